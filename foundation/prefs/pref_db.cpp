/*
 * Keeps a tree of named nodes, each with a child list and values, as one record per node in an
 * LBTree keyed by node number. A child's number comes from hashing its parent's number and its
 * name, then stepping through consecutive numbers past records already there; a removed node may
 * leave an empty record so that later searches still get past it. Reads go through Load, which
 * holds a single record in m_record, so offsets and views into it last only until the next Load or
 * Store. Changes build a complete new record and hand it to Store, which writes the tree first and
 * then replaces the held record.
 */
#include "foundation/prefs/pref_db.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "foundation/files/stream.h"

namespace {

constexpr uint32_t kHashModulus = 0x7FFFFFFF;     // 2^31 - 1
constexpr uint32_t kMaxRecord = 64u << 20;        // a larger record is taken as damage, not read
constexpr uint32_t kMaxProbe = 1u << 20;          // longest run of records a probe walks
constexpr uint32_t kMaxSubtree = 1u << 22;        // most nodes one removal visits

uint16_t GetRecordU16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t GetRecordU32(const uint8_t* p) noexcept {
  // Each byte is widened before shifting, because a byte promoted to int could shift into the sign
  // bit at 24.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
// Keeps only the low 16 bits, so callers must limit lengths and counts beforehand.
void AppendU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  out.insert(out.end(), p, p + length);
}

// Big-endian bytes make the tree's byte order equal to numeric order, so consecutive node numbers
// are also neighbours among the tree's keys.
std::array<uint8_t, 4> NodeKey(uint32_t node) noexcept {
  return {static_cast<uint8_t>(node >> 24), static_cast<uint8_t>(node >> 16),
          static_cast<uint8_t>(node >> 8), static_cast<uint8_t>(node)};
}

// Stepping wraps between kLastNode and 1 and never yields 0. Probe goes forward with it; Tombstone
// uses both directions and needs them to be exact inverses.
uint32_t NextNumber(uint32_t node) noexcept { return node >= LPrefDb::kLastNode ? 1 : node + 1; }
uint32_t PreviousNumber(uint32_t node) noexcept { return node <= 1 ? LPrefDb::kLastNode : node - 1; }

// Bits enter lowest first: from h = 0, byte 0x01 gives 1 and then seven doublings, 128, while 0x80
// gives 1. Taking the remainder at each bit keeps h below the modulus. The result fixes where
// existing children are found, so changing it would lose them in stored files.
void HashBytes(uint64_t& h, std::span<const uint8_t> bytes) noexcept {
  for (const uint8_t byte : bytes) {
    for (int bit = 0; bit < 8; ++bit) h = (2 * h + ((byte >> bit) & 1u)) % kHashModulus;
  }
}

// One value entry inside a record.
struct ValueEntry {
  std::string_view key;
  std::span<const uint8_t> value;
  uint32_t size = 0;  // bytes of the whole entry
};

// The entry at `offset`, when a whole one is there.
bool EntryAt(const std::vector<uint8_t>& record, uint32_t offset, ValueEntry& entry) noexcept {
  // The offset is tested first because the unsigned subtraction would wrap if it lay past the end.
  // A key of 2 bytes with a value of 3 makes an entry of 4 + 2 + 3 = 9 bytes.
  if (offset > record.size() || record.size() - offset < 4) return false;
  const uint32_t key_length = GetRecordU16(record.data() + offset);
  const uint32_t value_length = GetRecordU16(record.data() + offset + 2);
  if (record.size() - offset - 4 < uint64_t{key_length} + value_length) return false;
  const auto* base = record.data() + offset + 4;
  entry.key = {reinterpret_cast<const char*>(base), key_length};
  entry.value = {base + key_length, value_length};
  entry.size = 4 + key_length + value_length;
  return true;
}

}  // namespace

// The layout of a loaded record.
struct LPrefDb::Record {
  bool is_node = false;
  uint32_t name_length = 0;
  uint32_t child_count = 0;
  uint32_t values_at = 0;

  // A node record is u16 name length, u16 child count, the name, u32 child numbers, then value
  // entries. With a 2-byte name and 3 children the values start at 4 + 2 + 12 = 18. Records under
  // 4 bytes, or too short for their own counts, are not nodes; this includes the empty record left
  // by a removal.
  static Record Of(const std::vector<uint8_t>& bytes) noexcept {
    Record record;
    if (bytes.size() < 4) return record;
    record.name_length = GetRecordU16(bytes.data());
    record.child_count = GetRecordU16(bytes.data() + 2);
    const uint64_t values_at = 4 + uint64_t{record.name_length} + 4 * uint64_t{record.child_count};
    if (values_at > bytes.size()) return record;
    record.values_at = static_cast<uint32_t>(values_at);
    record.is_node = true;
    return record;
  }
  std::string_view Name(const std::vector<uint8_t>& bytes) const noexcept {
    return {reinterpret_cast<const char*>(bytes.data() + 4), name_length};
  }
  // Does not check i; callers keep it below child_count.
  uint32_t Child(const std::vector<uint8_t>& bytes, uint32_t i) const noexcept {
    return GetRecordU32(bytes.data() + 4 + name_length + 4 * i);
  }
};

LPrefDb::LPrefDb(LStrm& stream, bool read_only, uint32_t random_seed)
    : m_random(random_seed), m_read_only(read_only) {
  // Node numbers are the keys, hence 4 key bytes.
  m_tree.Open(stream, 4, read_only);
  if (read_only || m_tree.Error() != 0) return;
  // Four zero bytes are the smallest node: no name, no children, no values. Probe needs a valid
  // parent record, so the root must exist before anything can be created.
  if (!IsNode(kRoot)) Store(kRoot, {0, 0, 0, 0});
}

LPrefDb::~LPrefDb() { Close(); }

uint32_t LPrefDb::Close() {
  // UINT32_MAX marks that no record is held; otherwise Load would go on answering from memory
  // after the tree is closed.
  m_cached = UINT32_MAX;
  return m_tree.Close();
}

uint32_t LPrefDb::HashName(uint32_t parent, std::string_view name) noexcept {
  uint64_t h = 0;
  HashBytes(h, NodeKey(parent));
  HashBytes(h, {reinterpret_cast<const uint8_t*>(name.data()), name.size()});
  return static_cast<uint32_t>(h);
}

// ---- Records -----------------------------------------------------------------------

bool LPrefDb::RecordExists(uint32_t node, uint32_t& size) {
  // Answers without reading the record's bytes or replacing the held one, which lets Tombstone
  // walk a long run cheaply.
  if (m_cached == node) {
    size = static_cast<uint32_t>(m_record.size());
    return m_record_exists;
  }
  return m_tree.GetSize(NodeKey(node), size);
}

bool LPrefDb::Load(uint32_t node) {
  if (m_cached == node) return m_record_exists;
  m_cached = node;
  m_record.clear();
  m_record_exists = false;
  uint32_t size = 0;
  if (m_tree.GetSize(NodeKey(node), size)) {
    m_record_exists = true;
    // A record that is too large or cannot be read is left empty but still counts as existing, so
    // a probe does not stop at it.
    if (size <= kMaxRecord) {
      m_record.resize(size);
      uint32_t length = size;
      if (!m_tree.Get(NodeKey(node), m_record.data(), length) || length != size) m_record.clear();
    }
  }
  // The KeyAt cursor belongs to the held record and restarts at its first value whenever that
  // record changes.
  m_cursor_index = 0;
  m_cursor_offset = Record::Of(m_record).values_at;
  return m_record_exists;
}

bool LPrefDb::Store(uint32_t node, std::vector<uint8_t> bytes) {
  if (m_read_only || bytes.size() > kMaxRecord || !m_tree.Put(NodeKey(node), bytes)) {
    // After a failed write the held record is dropped, so the next access asks the tree again.
    m_cached = UINT32_MAX;
    return false;
  }
  m_cached = node;
  m_record = std::move(bytes);
  m_record_exists = true;
  m_cursor_index = 0;
  m_cursor_offset = Record::Of(m_record).values_at;
  return true;
}

// On success the node's record is left in m_record, and callers parse it right after this call
// without loading it again.
bool LPrefDb::IsNode(uint32_t node) { return Load(node) && Record::Of(m_record).is_node; }

LStr LPrefDb::NodeName(uint32_t node) {
  if (!IsNode(node)) return LStr();
  const std::string_view name = Record::Of(m_record).Name(m_record);
  return LStr(name);
}

uint32_t LPrefDb::ChildAt(uint32_t node, uint32_t i) {
  if (!IsNode(node)) return 0;
  const Record record = Record::Of(m_record);
  return i < record.child_count ? record.Child(m_record, i) : 0;
}

// ---- Children ----------------------------------------------------------------------

uint32_t LPrefDb::Probe(uint32_t parent, std::string_view name, bool create) {
  if (name.size() > kMaxLength || !IsNode(parent)) return 0;
  // The child numbers are copied out because each Load in the probe loop replaces the parent's
  // record.
  std::vector<uint32_t> children;
  {
    const Record record = Record::Of(m_record);
    for (uint32_t i = 0; i < record.child_count; ++i) children.push_back(record.Child(m_record, i));
  }
  uint32_t h = 0;
  if (name.empty()) {
    // An unnamed child has nothing to hash beyond its parent, so the search starts at a random
    // number instead.
    const uint32_t random = m_random.Next();
    const uint8_t seed[8] = {static_cast<uint8_t>(random), static_cast<uint8_t>(random >> 8),
                             static_cast<uint8_t>(random >> 16), static_cast<uint8_t>(random >> 24),
                             0, 0, 0, 0};
    uint64_t wide = 0;
    HashBytes(wide, seed);
    h = static_cast<uint32_t>(wide);
  } else {
    h = m_hash(parent, name) % kHashModulus;
  }
  if (h == kRoot) h = 1;  // the root's number is never a child's

  uint32_t tombstone = 0;
  uint32_t probes = 0;
  for (;; h = NextNumber(h)) {
    if (++probes > kMaxProbe) return 0;
    if (!Load(h)) break;
    const Record record = Record::Of(m_record);
    if (record.is_node) {
      // A matching name is not enough: a child of another parent with the same name can sit in the
      // same run, so the number must also be in this parent's list.
      if (record.name_length == name.size() && record.Name(m_record) == name &&
          std::find(children.begin(), children.end(), h) != children.end()) {
        return h;
      }
    } else if (m_record.empty() && tombstone == 0) {
      // The first empty record is remembered but the search goes on, since the wanted child may
      // lie further along. If 7 is empty, 8 is another node and 9 is absent, a new child goes to
      // 7.
      tombstone = h;
    }
  }
  // A tree error also makes Load fail and ends the loop as if the number were free, so the error
  // is checked before creating.
  if (!create || m_read_only || m_tree.Error() != 0) return 0;
  // A parent whose child list is full could not link the child: none is made
  // (an unlinked one would never be found, and each try would leave another).
  if (children.size() >= kMaxLength) return 0;

  const uint32_t child = tombstone != 0 ? tombstone : h;
  std::vector<uint8_t> record;
  AppendU16(record, static_cast<uint32_t>(name.size()));
  AppendU16(record, 0);
  AppendBytes(record, name.data(), name.size());
  // The child is written before the parent links to it, so a failure here leaves no link to a
  // missing record.
  if (!Store(child, std::move(record))) return 0;

  // Link it into the parent; when the parent cannot be reloaded the child
  // stays, unlinked.
  if (!IsNode(parent)) return child;
  const Record parent_record = Record::Of(m_record);
  if (parent_record.child_count >= kMaxLength) return child;
  std::vector<uint8_t> updated;
  updated.reserve(m_record.size() + 4);
  AppendU16(updated, parent_record.name_length);
  AppendU16(updated, parent_record.child_count + 1);
  // The new number goes between the child list and the values. With a 2-byte name and 3 children
  // it takes bytes 18 to 21, and the values move from 18 to 22.
  const uint32_t children_end = 4 + parent_record.name_length + 4 * parent_record.child_count;
  AppendBytes(updated, m_record.data() + 4, children_end - 4);
  AppendU32(updated, child);
  AppendBytes(updated, m_record.data() + children_end, m_record.size() - children_end);
  Store(parent, std::move(updated));
  return child;
}

uint32_t LPrefDb::FindChild(uint32_t parent, std::string_view name) { return Probe(parent, name, false); }

uint32_t LPrefDb::CreateChild(uint32_t parent, std::string_view name) { return Probe(parent, name, true); }

bool LPrefDb::RemoveChild(uint32_t parent, uint32_t child) {
  if (child == kRoot || child == parent || m_read_only || m_tree.Error() != 0) return false;

  // Everything below the child, each node once (a damaged store may link a
  // node twice, or in a circle).
  std::vector<uint32_t> subtree{child};
  std::unordered_set<uint32_t> seen{child};
  for (size_t i = 0; i < subtree.size() && subtree.size() < kMaxSubtree; ++i) {
    if (!IsNode(subtree[i])) continue;
    const Record record = Record::Of(m_record);
    for (uint32_t c = 0; c < record.child_count; ++c) {
      const uint32_t grandchild = record.Child(m_record, c);
      if (grandchild != kRoot && grandchild != parent && seen.insert(grandchild).second) {
        subtree.push_back(grandchild);
      }
    }
  }

  if (IsNode(parent)) {
    const Record record = Record::Of(m_record);
    std::vector<uint8_t> updated;
    updated.reserve(m_record.size());
    AppendBytes(updated, m_record.data(), 4 + record.name_length);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < record.child_count; ++i) {
      const uint32_t other = record.Child(m_record, i);
      // Every link to the child is dropped, duplicates included: removing 5 from 5, 9, 5 keeps
      // one.
      if (other == child) continue;
      AppendU32(updated, other);
      ++kept;
    }
    // The copied header still holds the old count, and the new one is known only after the loop.
    // It is stored high byte first: 258 becomes 1, 2.
    updated[2] = static_cast<uint8_t>(kept >> 8);
    updated[3] = static_cast<uint8_t>(kept);
    AppendBytes(updated, m_record.data() + record.values_at, m_record.size() - record.values_at);
    if (kept != record.child_count) Store(parent, std::move(updated));
  }
  // Nodes are emptied only after the parent's link is gone, so the parent does not point at an
  // emptied record.
  for (const uint32_t node : subtree) Tombstone(node);
  return m_tree.Error() == 0;
}

void LPrefDb::Tombstone(uint32_t node) {
  if (!Store(node, {})) return;
  // The empty record stays while live records follow it in its run (a probe
  // for them must step over it); otherwise it and the empty records just
  // before it go.
  uint32_t size = 0;
  uint32_t after = NextNumber(node);
  // Looks for the end of the run, the first absent number. A record with content on the way means
  // a probe may still need to pass this node.
  for (uint32_t steps = 0; RecordExists(after, size); after = NextNumber(after)) {
    if (size != 0 || ++steps > kMaxProbe) return;
  }
  uint32_t last = PreviousNumber(after);
  // Removal goes backwards from the end of the run, so stopping midway leaves no gap before a live
  // record. With 5 live, 6 to 8 empty and 9 absent, it removes 8, 7 and 6 and stops at 5.
  for (uint32_t steps = 0; steps < kMaxProbe && RecordExists(last, size) && size == 0; ++steps) {
    // Store left the emptied record held, and it would otherwise still be reported as existing.
    if (m_cached == last) m_cached = UINT32_MAX;
    if (!m_tree.Remove(NodeKey(last))) return;
    last = PreviousNumber(last);
  }
}

// ---- Values ------------------------------------------------------------------------

bool LPrefDb::GetValue(uint32_t node, std::string_view key, uint8_t* buffer, uint32_t& length) {
  if (!IsNode(node)) {
    length = 0;
    return false;
  }
  ValueEntry entry;
  for (uint32_t offset = Record::Of(m_record).values_at; EntryAt(m_record, offset, entry);
       offset += entry.size) {
    if (entry.key != key) continue;
    // Without a buffer, length receives the full value size. With one, it is the capacity on entry
    // and the copied count on return: a 10-byte value read with length 4 returns true with 4
    // bytes.
    const auto count = buffer ? std::min<uint32_t>(length, static_cast<uint32_t>(entry.value.size()))
                              : static_cast<uint32_t>(entry.value.size());
    if (buffer && count != 0) std::memcpy(buffer, entry.value.data(), count);
    length = count;
    return true;
  }
  length = 0;
  return false;
}

bool LPrefDb::KeyAt(uint32_t node, uint32_t i, LStr& key) {
  if (!IsNode(node)) return false;
  // Ascending calls move the cursor one entry at a time instead of rescanning; a smaller index
  // starts again from the first value.
  if (i < m_cursor_index) {
    m_cursor_index = 0;
    m_cursor_offset = Record::Of(m_record).values_at;
  }
  ValueEntry entry;
  while (m_cursor_index < i) {
    if (!EntryAt(m_record, m_cursor_offset, entry)) return false;
    m_cursor_offset += entry.size;
    ++m_cursor_index;
  }
  if (!EntryAt(m_record, m_cursor_offset, entry)) return false;
  key = LStr(entry.key);
  return true;
}

bool LPrefDb::PutValue(uint32_t node, std::string_view key, std::span<const uint8_t> data) {
  if (m_read_only || key.size() > kMaxLength || data.size() > kMaxLength || !IsNode(node)) return false;
  const Record record = Record::Of(m_record);
  std::vector<uint8_t> updated;
  updated.reserve(m_record.size() + 4 + key.size() + data.size());
  AppendBytes(updated, m_record.data(), record.values_at);
  ValueEntry entry;
  for (uint32_t offset = record.values_at; EntryAt(m_record, offset, entry); offset += entry.size) {
    // Entries with the same key are left out and the new one is appended, so a replaced value
    // moves to the end and the indexes used by KeyAt shift.
    if (entry.key != key) AppendBytes(updated, m_record.data() + offset, entry.size);
  }
  AppendU16(updated, static_cast<uint32_t>(key.size()));
  AppendU16(updated, static_cast<uint32_t>(data.size()));
  AppendBytes(updated, key.data(), key.size());
  AppendBytes(updated, data.data(), data.size());
  return Store(node, std::move(updated));
}

bool LPrefDb::RemoveValue(uint32_t node, std::string_view key) {
  if (m_read_only || !IsNode(node)) return false;
  const Record record = Record::Of(m_record);
  std::vector<uint8_t> updated;
  updated.reserve(m_record.size());
  AppendBytes(updated, m_record.data(), record.values_at);
  bool found = false;
  ValueEntry entry;
  for (uint32_t offset = record.values_at; EntryAt(m_record, offset, entry); offset += entry.size) {
    if (entry.key == key) {
      found = true;
    } else {
      AppendBytes(updated, m_record.data() + offset, entry.size);
    }
  }
  // An absent key returns false without writing the record.
  return found && Store(node, std::move(updated));
}
