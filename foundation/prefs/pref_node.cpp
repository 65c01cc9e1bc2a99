/*
 * Gives preference nodes typed reads and writes, and connects them to the node database. A node
 * keeps only a pointer to its parent and a handle with its number. A public call checks the
 * handle, then a Node... function passes it up the parent chain until an LPrefStore applies it to
 * m_db. Parents must therefore outlive their children, and once the store is closed its lookups
 * and changes fail and its enumerations are empty. Numbers, rectangles and file locations are all
 * kept as text, so the typed functions format or parse around GetString and PutString.
 */
#include "foundation/prefs/pref_node.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/text/numbers.h"
#include "foundation/files/stream.h"
#include "foundation/text/text_read.h"
#include "foundation/text/text_stream.h"
#include "foundation/text/crc32.h"
#include "foundation/runtime/ticks.h"

namespace {

// Numbers separated by white space, read as the C library's scanf would:
// each number is the longest prefix the scanner takes; after it, white space
// or the end goes on to the next word, a "." (when `skip_fraction`) skips the
// rest of the word, and anything else ends the reading after this number.
template <typename T, typename Scan>
int32_t ParseWords(std::string_view text, T* values, uint32_t n, bool skip_fraction, Scan scan) {
  // With `skip_fraction`, "12.7 5" gives 12 and 5: the scan stops at the ".", and ".7" is passed
  // over. "12,5" gives only 12, because the comma ends the reading. A null `values` lifts the
  // limit `n`, so that the numbers are just counted.
  int32_t count = 0;
  size_t position = 0;
  while (!values || static_cast<uint32_t>(count) < n) {
    while (position < text.size() && IsSpaceChar(text[position])) ++position;
    // Needed for the space that PutIntArray and PutNumArray leave after the last number; it must
    // not be scanned as another word.
    if (position >= text.size()) break;
    const auto number = scan(text.substr(position));
    // A word that is no number ends the reading but keeps what came before: "3 x 4" counts 1.
    if (number.length == 0) break;
    if (values) values[count] = number.value;
    ++count;
    position += number.length;
    if (position >= text.size() || IsSpaceChar(text[position])) continue;
    if (!skip_fraction || text[position] != '.') break;
    while (position < text.size() && !IsSpaceChar(text[position])) ++position;
  }
  return count;
}

// Where long has 64 bits, a plain cast would wrap; here 3000000000 becomes 2147483647.
int32_t ClampToI32(long value) noexcept {
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// The span borrows the text's memory, so it must not outlive it.
std::span<const uint8_t> BytesOf(std::string_view text) noexcept {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// ---- LPrefNode -----------------------------------------------------------------------

LPrefNode::LPrefNode() noexcept = default;

// A child that is neither found nor created leaves the handle null. Such a node is still usable:
// reads find nothing, changes return false and enumerations are empty. Nodes opened below it are
// just as inert, since no lookup is tried under a parent without a handle.
LPrefNode::LPrefNode(LPrefNode& parent, std::string_view name, LPrefOpen how) : m_parent(&parent) {
  if (!parent.m_handle) return;
  if (how == LPrefOpen::kByMode && parent.NodeMode() == kWritable) {
    m_handle = parent.NodeCreateChild(parent.m_handle.get(), name);
  } else {
    m_handle = parent.NodeFindChild(parent.m_handle.get(), name);
  }
}

// A node with no parent answers 0, the mode a store also has when its stream is not read-write, so
// nothing is created below it.
uint32_t LPrefNode::NodeMode() const { return m_parent ? m_parent->NodeMode() : 0; }

// The handle passes through unchanged: it names the node meant, while the nodes in between only
// relay the call.
LPrefHandlePtr LPrefNode::NodeCreateChild(const LPrefHandle* node, std::string_view name) {
  return m_parent ? m_parent->NodeCreateChild(node, name) : nullptr;
}

LPrefHandlePtr LPrefNode::NodeFindChild(const LPrefHandle* node, std::string_view name) const {
  return m_parent ? m_parent->NodeFindChild(node, name) : nullptr;
}

bool LPrefNode::NodeRemoveChild(const LPrefHandle* node, std::string_view name) {
  return m_parent && m_parent->NodeRemoveChild(node, name);
}

bool LPrefNode::NodeRemoveValue(const LPrefHandle* node, std::string_view key) {
  return m_parent && m_parent->NodeRemoveValue(node, key);
}

bool LPrefNode::NodeGetBlob(const LPrefHandle* node, std::string_view key, uint8_t* buffer,
                            uint32_t& length) const {
  if (m_parent) return m_parent->NodeGetBlob(node, key, buffer, length);
  length = 0;
  return false;
}

bool LPrefNode::NodeGetString(const LPrefHandle* node, std::string_view key, LStr& out) const {
  return m_parent && m_parent->NodeGetString(node, key, out);
}

bool LPrefNode::NodePutBlob(const LPrefHandle* node, std::string_view key, std::span<const uint8_t> data) {
  return m_parent && m_parent->NodePutBlob(node, key, data);
}

bool LPrefNode::NodePutString(const LPrefHandle* node, std::string_view key, std::string_view text) {
  return m_parent && m_parent->NodePutString(node, key, text);
}

// False means only that the callback stopped the listing, so having no parent to ask counts as a
// complete, empty one.
bool LPrefNode::NodeEnumChildren(const LPrefHandle* node, const LPrefEnumFunction& each) const {
  return !m_parent || m_parent->NodeEnumChildren(node, each);
}

bool LPrefNode::NodeEnumValues(const LPrefHandle* node, const LPrefEnumFunction& each) const {
  return !m_parent || m_parent->NodeEnumValues(node, each);
}

bool LPrefNode::RemoveChild(std::string_view name) {
  return m_handle && NodeRemoveChild(m_handle.get(), name);
}

bool LPrefNode::RemoveValue(std::string_view key) {
  return m_handle && NodeRemoveValue(m_handle.get(), key);
}

bool LPrefNode::GetBlob(std::string_view key, uint8_t* buffer, uint32_t& length) const {
  if (m_handle) return NodeGetBlob(m_handle.get(), key, buffer, length);
  length = 0;
  return false;
}

bool LPrefNode::GetString(std::string_view key, LStr& out) const {
  return m_handle && NodeGetString(m_handle.get(), key, out);
}

bool LPrefNode::PutBlob(std::string_view key, std::span<const uint8_t> data) {
  return m_handle && NodePutBlob(m_handle.get(), key, data);
}

bool LPrefNode::PutString(std::string_view key, std::string_view text) {
  return m_handle && NodePutString(m_handle.get(), key, text);
}

bool LPrefNode::EnumChildren(const LPrefEnumFunction& each) const {
  return !m_handle || NodeEnumChildren(m_handle.get(), each);
}

bool LPrefNode::EnumValues(const LPrefEnumFunction& each) const {
  return !m_handle || NodeEnumValues(m_handle.get(), each);
}

// The names are copied because each view is good only during its callback: NodeEnumChildren takes
// it from a string local to one round.
std::vector<std::string> LPrefNode::ChildNames() const {
  std::vector<std::string> names;
  EnumChildren([&names](std::string_view name) {
    names.emplace_back(name);
    return true;
  });
  return names;
}

// An absent value gives -1, while one that is there but starts with no number gives 0.
int32_t LPrefNode::GetIntArray(std::string_view key, long* values, uint32_t n) const {
  LStr text;
  if (!GetString(key, text)) return -1;
  return ParseWords(text.View(), values, n, true,
                    [](std::string_view word) { return ScanLong(word, 10); });
}

// No fraction is skipped here, as the scanner takes it as part of the number; a second "." as in
// "1.5.2 7" ends the reading after 1.5.
int32_t LPrefNode::GetNumArray(std::string_view key, double* values, uint32_t n) const {
  LStr text;
  if (!GetString(key, text)) return -1;
  return ParseWords(text.View(), values, n, false, [](std::string_view word) { return ScanDouble(word); });
}

// Each number is followed by a space, so {1, 2} is stored as "1 2 ". An empty span stores an empty
// text, which GetIntArray reports as 0 numbers, not as absent.
bool LPrefNode::PutIntArray(std::string_view key, std::span<const long> values) {
  LInlineTextStream text;
  for (const long value : values) {
    text.WriteText(FormatLong(value));
    text.AppendChar(' ');
  }
  // The stream's error is checked first, so that a list cut short never replaces the stored one.
  return text.Error() == 0 && PutString(key, text.View());
}

bool LPrefNode::PutNumArray(std::string_view key, std::span<const double> values) {
  LInlineTextStream text;
  for (const double value : values) {
    text.WriteText(FormatShortest(value));
    text.AppendChar(' ');
  }
  return text.Error() == 0 && PutString(key, text.View());
}

// The fallback serves both an absent value and one that does not start with a number. Of several
// numbers the first counts: "7 8" gives 7.
long LPrefNode::GetInt(std::string_view key, long fallback) const {
  long value = 0;
  return GetIntArray(key, &value, 1) == 1 ? value : fallback;
}

double LPrefNode::GetNum(std::string_view key, double fallback) const {
  double value = 0;
  return GetNumArray(key, &value, 1) == 1 ? value : fallback;
}

bool LPrefNode::PutInt(std::string_view key, long value) { return PutIntArray(key, {&value, 1}); }

bool LPrefNode::PutNum(std::string_view key, double value) { return PutNumArray(key, {&value, 1}); }

// `rect` changes only once four numbers were read: "1 2 3" fails and leaves it alone, and anything
// after a fourth is ignored.
bool LPrefNode::GetRect(std::string_view key, std::array<int32_t, 4>& rect) const {
  long values[4] = {};
  if (GetIntArray(key, values, 4) != 4) return false;
  for (size_t i = 0; i < 4; ++i) rect[i] = ClampToI32(values[i]);
  return true;
}

bool LPrefNode::PutRect(std::string_view key, const std::array<int32_t, 4>& rect) {
  const long values[4] = {rect[0], rect[1], rect[2], rect[3]};
  return PutIntArray(key, values);
}

bool LPrefNode::GetFileSpec(std::string_view key, LStr& location) const {
  LStr text;
  if (!GetString(key, text) || text.IsEmpty()) return false;
  return FileSpecFromURLText(text.View(), location, false);
}

// A location without a file name is refused before anything is written, so an earlier value under
// the key stays.
bool LPrefNode::PutFileSpec(std::string_view key, const LStr& location) {
  if (GetPathFileName(location).empty()) return false;
  return PutString(key, FileSpecToURLText(location).View());
}

// Asks for the length with a null buffer, sizes the block, then reads into it. An empty value
// succeeds without the second read, and a second read that reports another length fails.
bool LPrefNode::GetHandle(std::string_view key, LGrowBuffer<uint8_t>& block) const {
  uint32_t length = 0;
  if (!GetBlob(key, nullptr, length)) return false;
  if (!block.Resize(length, false)) return false;
  if (length == 0) return true;
  uint32_t read = length;
  return GetBlob(key, block.Data(), read) && read == length;
}

// An empty text is stored as no value at all, so the result is then that of RemoveValue.
// GetScrambled likewise treats an empty value as absent.
bool LPrefNode::PutScrambled(std::string_view key, std::string_view text, uint32_t seed) {
  if (text.empty()) return RemoveValue(key);
  LInlineTextStream scrambled;
  ScrambleText(text, seed, scrambled);
  return scrambled.Error() == 0 && PutBlob(key, BytesOf(scrambled.View()));
}

// The text is rebuilt in a local stream and assigned last, so a failure leaves the caller's string
// unchanged.
bool LPrefNode::GetScrambled(std::string_view key, LStr& text, uint32_t seed) const {
  LGrowBuffer<uint8_t> stored;
  if (!GetHandle(key, stored) || stored.Capacity() == 0) return false;
  LInlineTextStream plain;
  UnscrambleText({stored.Data(), stored.Capacity()}, seed, plain);
  if (plain.Error() != 0) return false;
  text = plain.ToStr();
  return true;
}

// ---- LPrefStore ------------------------------------------------------------------------

LPrefStore::LPrefStore(LStrm& stream)
    : m_mode(stream.Mode() == LStrm::kReadWrite ? kWritable : 0),
      m_db(stream, m_mode != kWritable, LTicks::Now().ms) {
  // The store is the top of every parent chain, and this handle makes its own inherited functions
  // work on the root node.
  m_handle = std::make_unique<LPrefHandle>(LPrefHandle{LPrefDb::kRoot});
}

// Closing may still flush to the stream, so the stream must outlive the store. The error is lost
// here; call Close first to learn it.
LPrefStore::~LPrefStore() { Close(); }

// The flag is what turns the Node... functions off. A second call closes nothing and only reports
// the error.
uint32_t LPrefStore::Close() {
  if (!m_closed) {
    m_closed = true;
    m_db.Close();
  }
  return m_db.Error();
}

LPrefHandlePtr LPrefStore::NodeCreateChild(const LPrefHandle* node, std::string_view name) {
  if (!node || m_mode != kWritable || m_closed) return nullptr;
  // 0 can stand for failure because it is the root's number, which no child has.
  const uint32_t child = m_db.CreateChild(node->node, name);
  return child != 0 ? std::make_unique<LPrefHandle>(LPrefHandle{child}) : nullptr;
}

LPrefHandlePtr LPrefStore::NodeFindChild(const LPrefHandle* node, std::string_view name) const {
  if (!node || m_closed) return nullptr;
  const uint32_t child = m_db.FindChild(node->node, name);
  return child != 0 ? std::make_unique<LPrefHandle>(LPrefHandle{child}) : nullptr;
}

bool LPrefStore::NodeRemoveChild(const LPrefHandle* node, std::string_view name) {
  if (!node || m_mode != kWritable || m_closed) return false;
  // The database removes by number, so the name is looked up first. Handles hold bare numbers and
  // are not told of the removal; since a new child may take over a removed one's number, drop
  // nodes opened at or below this child beforehand.
  const uint32_t child = m_db.FindChild(node->node, name);
  return child != 0 && m_db.RemoveChild(node->node, child);
}

bool LPrefStore::NodeRemoveValue(const LPrefHandle* node, std::string_view key) {
  if (!node || m_mode != kWritable || m_closed) return false;
  return m_db.RemoveValue(node->node, key);
}

bool LPrefStore::NodeGetBlob(const LPrefHandle* node, std::string_view key, uint8_t* buffer,
                             uint32_t& length) const {
  if (!node || m_closed) {
    length = 0;
    return false;
  }
  return m_db.GetValue(node->node, key, buffer, length);
}

// Reads the length first, then the bytes. For an empty value the buffer may be null, which makes
// the second call another length query, and `out` becomes an empty string.
bool LPrefStore::NodeGetString(const LPrefHandle* node, std::string_view key, LStr& out) const {
  uint32_t length = 0;
  if (!NodeGetBlob(node, key, nullptr, length)) return false;
  std::vector<char> text(length);
  uint32_t read = length;
  if (!NodeGetBlob(node, key, reinterpret_cast<uint8_t*>(text.data()), read)) return false;
  out = LStr(text.data(), read);
  return true;
}

bool LPrefStore::NodePutBlob(const LPrefHandle* node, std::string_view key, std::span<const uint8_t> data) {
  return node && !m_closed && m_db.PutValue(node->node, key, data);
}

// A string is stored as its bare bytes, with no terminator or type mark, so GetBlob can read it
// too.
bool LPrefStore::NodePutString(const LPrefHandle* node, std::string_view key, std::string_view text) {
  return NodePutBlob(node, key, BytesOf(text));
}

// Children are fetched by index in each round, so the callback must not remove any: with child 1
// of 0, 1, 2 gone, the last one slides to 1 while the loop moves on to 2.
bool LPrefStore::NodeEnumChildren(const LPrefHandle* node, const LPrefEnumFunction& each) const {
  if (!node || m_closed) return true;
  for (uint32_t i = 0;; ++i) {
    const uint32_t child = m_db.ChildAt(node->node, i);
    if (child == 0) return true;
    const LStr name = m_db.NodeName(child);
    if (!each(name.View())) return false;
  }
}

// The callback must not write values of this node either. PutValue moves an entry to the end:
// rewriting a in a, b, c gives b, c, a, and index 1 then skips b.
bool LPrefStore::NodeEnumValues(const LPrefHandle* node, const LPrefEnumFunction& each) const {
  if (!node || m_closed) return true;
  LStr key;
  for (uint32_t i = 0; m_db.KeyAt(node->node, i, key); ++i) {
    if (!each(key.View())) return false;
  }
  return true;
}

// ---- Helpers ---------------------------------------------------------------------------

LStr MakeIndexedKey(std::string_view prefix, long n) {
  // Nothing separates prefix and number: "item" and 3 give "item3". A prefix ending in a digit can
  // clash, as "a1" with 2 and "a" with 12 both give "a12".
  LInlineTextStream key;
  key.WriteText(prefix);
  key.WriteText(FormatLong(n));
  return key.ToStr();
}

// `key` names a child node of `parent`, not a value; the identity is the value "devid" inside it.
void SaveDevIdPref(const LStr& identity, LPrefNode& parent, std::string_view key) {
  LPrefNode node(parent, key);
  node.PutString("devid", identity.View());
}

// `identity` keeps its old content when the child node or its value is absent, and the result is
// false.
bool LoadDevIdPref(LStr& identity, LPrefNode& parent, std::string_view key) {
  const LPrefNode node(parent, key);
  return node.GetString("devid", identity);
}
