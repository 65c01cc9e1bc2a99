/*
 * Keeps byte-string keys and their values in one stream as a B-tree, and records the stream's free
 * space in the same tree. Open checks the stored node image and copies it into scratch storage,
 * where Node objects then work on nodes by number. Values under 5 bytes live inside their entry;
 * longer ones go straight to the stream, at offsets that Allocate hands out and FreeExtent takes
 * back. Flush writes the nodes to a new place and then points the header at them, so changed
 * entries reach the stream at a Flush or at Close. Failures are gathered in m_error, which callers
 * test after helpers that can fail.
 */
#include "foundation/prefs/btree.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/files/file_temp.h"
#include "foundation/files/stream.h"

namespace {

// Sized for the largest key, since the buffer that stands for node 0 is made before the tree's own
// key size is known.
constexpr uint32_t kMaxNodeSize = LBTree::GeometryFor(LBTree::kMaxKeySize).node_size;
constexpr uint32_t kMaxEntrySize = LBTree::kMaxKeySize + 12;
constexpr uint32_t kMaxDepth = 64;     // far deeper than any sound tree (at least 5 entries a node)
constexpr uint32_t kCopyPiece = 4096;  // node image transfers

// Entry fields.
constexpr uint32_t kLengthField = 0;
// Holds the value itself when the length is below 5, otherwise the value's stream offset counted
// from m_base.
constexpr uint32_t kValueField = 4;
constexpr uint32_t kRightField = 8;
constexpr uint32_t kKeyField = 12;

// Worked sizes for the smallest key, 5 bytes: an entry is 12 + 5 = 17, and 29 of them after the
// 5-byte node head take 498 of 512 bytes, while a 30th would need 515. A split shares out 30
// entries as 15 + 1 + 14, which is where high and low come from.
static_assert(LBTree::GeometryFor(5).entry_size == 17);
static_assert(LBTree::GeometryFor(5).node_size == 512);
static_assert(LBTree::GeometryFor(5).max_entries == 29);
static_assert(LBTree::GeometryFor(5).low == 14);
static_assert(LBTree::GeometryFor(5).high == 15);

// Big-endian, which matters for more than the stored format: free extents carry their offset
// inside the key, and memcmp sorts such bytes in numeric order (255 is 00 00 00 FF, 256 is 00 00
// 01 00).
uint32_t GetU32(const uint8_t* p) noexcept {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void PutU32(uint8_t* p, uint32_t value) noexcept {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

// The bytes an extent of a value occupies: 0 below 5, else a multiple of 8.
uint64_t Rounded(uint64_t length) noexcept { return length < 5 ? 0 : (length + 7) & ~uint64_t{7}; }

}  // namespace

// A copy of one entry held outside the node storage, so it stays valid while nodes are edited or
// the storage moves. It starts as zeros, which gives a new entry no right child and a zero-filled
// key tail; Walk rejects a free extent whose tail is not zero.
struct LBTree::EntryBytes {
  uint8_t bytes[kMaxEntrySize] = {};

  uint32_t Length() const noexcept { return GetU32(bytes + kLengthField); }
  uint32_t Word() const noexcept { return GetU32(bytes + kValueField); }
  uint32_t Right() const noexcept { return GetU32(bytes + kRightField); }
  void SetLength(uint32_t value) noexcept { PutU32(bytes + kLengthField, value); }
  void SetWord(uint32_t value) noexcept { PutU32(bytes + kValueField, value); }
  void SetRight(uint32_t value) noexcept { PutU32(bytes + kRightField, value); }
  uint8_t* Key() noexcept { return bytes + kKeyField; }
};

// The node storage: scratch storage addressed by byte offset, mapped into
// memory so that reaching a node costs no system call. It grows (doubling)
// before a node past its end is touched.
class LBTree::NodeFile {
 public:
  NodeFile() : m_file("btxs") {}
  // The mapping goes first; m_file is destroyed after this body has run.
  ~NodeFile() {
    if (m_map) munmap(m_map, m_capacity);
  }
  NodeFile(const NodeFile&) = delete;
  NodeFile& operator=(const NodeFile&) = delete;

  bool IsOpen() const noexcept { return m_file.IsOpen(); }
  uint64_t Size() const noexcept { return m_capacity; }
  uint8_t* Data() const noexcept { return m_map; }
  // The bytes of the empty node that stands for node 0.
  uint8_t* Empty() noexcept { return m_empty; }

  // Makes bytes [0, size) addressable; false when the storage cannot grow.
  bool Reserve(uint64_t size) noexcept {
    if (size <= m_capacity) return true;
    if (!m_file.IsOpen()) return false;
    // Starts at 64 KiB and doubles: a request for 200 KiB on a fresh store gives 256 KiB.
    uint64_t capacity = std::max<uint64_t>(m_capacity * 2, 64 * 1024);
    while (capacity < size) capacity *= 2;
    if (ftruncate(m_file.Descriptor(), static_cast<off_t>(capacity)) != 0) return false;
    // The file is lengthened before it is mapped, because touching mapped pages past the end of a
    // file raises a signal. mremap may move the mapping, so a pointer taken from Data() or Entry()
    // must not be kept across a call that can reserve storage. On failure the old mapping and
    // m_capacity stay in force.
    void* map = m_map ? mremap(m_map, m_capacity, capacity, MREMAP_MAYMOVE)
                      : mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, m_file.Descriptor(), 0);
    if (map == MAP_FAILED) return false;
    m_map = static_cast<uint8_t*>(map);
    m_capacity = capacity;
    return true;
  }
  bool Read(uint64_t offset, uint8_t* out, uint64_t length) const noexcept {
    // Written as a subtraction so that a huge offset plus length cannot wrap around and pass the
    // test.
    if (offset > m_capacity || length > m_capacity - offset) return false;
    if (length != 0) std::memcpy(out, m_map + offset, length);
    return true;
  }
  bool Write(uint64_t offset, const uint8_t* bytes, uint64_t length) noexcept {
    if (offset + length < offset || !Reserve(offset + length)) return false;
    if (length != 0) std::memcpy(m_map + offset, bytes, length);
    return true;
  }
  void Fill(uint64_t offset, uint64_t length) noexcept {
    if (offset <= m_capacity && length <= m_capacity - offset) std::memset(m_map + offset, 0, length);
  }

 private:
  LScratchFile m_file;
  uint8_t m_empty[kMaxNodeSize] = {};
  uint8_t* m_map = nullptr;
  uint64_t m_capacity = 0;
};

// One node, worked on in place in the node storage. Node 0 (none), or a
// number past the storage, is an empty node of its own that nothing reads
// back. The storage may move when it grows, so every access finds the node
// again.
class LBTree::Node {
 public:
  Node(LBTree& tree, uint32_t number) : m_tree(tree), m_number(number) {
    const uint32_t size = tree.m_geometry.node_size;
    // Node n ends at byte n * size, so this compares the end of the node with the mapped size. A
    // number outside falls back to node 0, and the caller learns of it from m_error.
    if (number != 0 && uint64_t{number} * size > tree.m_nodes->Size()) {
      tree.SetError(kBadData);
      m_number = 0;
    }
    if (m_number == 0) {
      // The empty node is one buffer shared by the tree, so it is cleared each time to drop
      // whatever an earlier Node wrote there.
      std::memset(tree.m_nodes->Empty(), 0, kMaxNodeSize);
    } else if (Bytes()[4] > tree.m_geometry.max_entries) {
      // The node keeps its number here, but Count() reports 0 for it, so loops over its entries do
      // not run past the node's end.
      tree.SetError(kBadData);
    }
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  uint32_t Number() const noexcept { return m_number; }
  uint32_t Count() const noexcept {
    const uint32_t count = Bytes()[4];
    return count > m_tree.m_geometry.max_entries ? 0 : count;
  }
  void SetCount(uint32_t count) noexcept { Bytes()[4] = static_cast<uint8_t>(count); }
  uint32_t Left() const noexcept { return GetU32(Bytes()); }
  void SetLeft(uint32_t child) noexcept { PutU32(Bytes(), child); }

  // Five bytes come before the entries: the left child in four and the count in one. With 17-byte
  // entries, entry 2 starts at 5 + 2 * 17 = 39.
  uint8_t* Entry(uint32_t i) const noexcept { return Bytes() + 5 + i * m_tree.m_geometry.entry_size; }
  uint32_t Length(uint32_t i) const noexcept { return GetU32(Entry(i) + kLengthField); }
  uint32_t Word(uint32_t i) const noexcept { return GetU32(Entry(i) + kValueField); }
  uint32_t Right(uint32_t i) const noexcept { return GetU32(Entry(i) + kRightField); }
  const uint8_t* Key(uint32_t i) const noexcept { return Entry(i) + kKeyField; }
  uint8_t KeyClass(uint32_t i) const noexcept { return Key(i)[0]; }
  void SetLength(uint32_t i, uint32_t value) noexcept { PutU32(Entry(i) + kLengthField, value); }
  void SetWord(uint32_t i, uint32_t value) noexcept { PutU32(Entry(i) + kValueField, value); }
  void SetRight(uint32_t i, uint32_t value) noexcept { PutU32(Entry(i) + kRightField, value); }
  // Clears the field first, so a value shorter than 4 bytes leaves no remains of the previous one.
  // The bytes keep their given order, unlike SetWord, which stores a number.
  void SetValueBytes(uint32_t i, std::span<const uint8_t> value) noexcept {
    uint8_t* field = Entry(i) + kValueField;
    std::memset(field, 0, 4);
    if (!value.empty()) std::memcpy(field, value.data(), std::min<size_t>(value.size(), 4));
  }
  // Skips the class byte. For a free extent the key's offset and the value word must stay equal,
  // so this goes together with SetWord.
  void SetKeyOffset(uint32_t i, uint32_t offset) noexcept { PutU32(Entry(i) + kKeyField + 1, offset); }

  // The child before entry 0 (position -1) or after entry `position`.
  uint32_t Child(int32_t position) const noexcept {
    return position < 0 ? Left() : Right(static_cast<uint32_t>(position));
  }

  void CopyEntry(uint32_t i, EntryBytes& out) const noexcept {
    std::memcpy(out.bytes, Entry(i), m_tree.m_geometry.entry_size);
  }
  void SetEntry(uint32_t i, const EntryBytes& entry) noexcept {
    std::memcpy(Entry(i), entry.bytes, m_tree.m_geometry.entry_size);
  }
  // Needs Count() < M.
  void InsertAt(uint32_t i, const EntryBytes& entry) noexcept {
    const uint32_t count = Count();
    const uint32_t size = m_tree.m_geometry.entry_size;
    // Source and target overlap, hence memmove. An entry carries its right child along, and the
    // left child in the node head is untouched.
    std::memmove(Entry(i + 1), Entry(i), (count - i) * size);
    std::memcpy(Entry(i), entry.bytes, size);
    SetCount(count + 1);
  }
  // The entry's right child link goes with it. Callers therefore remove either a leaf entry or one
  // whose right child has already been linked or merged elsewhere.
  void RemoveAt(uint32_t i) noexcept {
    const uint32_t count = Count();
    if (i >= count) return;
    const uint32_t size = m_tree.m_geometry.entry_size;
    std::memmove(Entry(i), Entry(i + 1), (count - i - 1) * size);
    SetCount(count - 1);
  }

  // Binary search: found at the index, or the entry whose right child holds
  // the key (-1: the left child). An empty node gives 0, not found.
  int32_t Search(const uint8_t* slot, bool& found) const noexcept {
    found = false;
    const uint32_t count = Count();
    if (count == 0) return 0;
    const uint32_t key_size = m_tree.m_geometry.key_size;
    uint32_t lo = 0;
    uint32_t hi = count - 1;
    // hi starts at the last index rather than past it, so lo always names a real entry for the
    // comparison after the loop, even when the key is above them all.
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      if (std::memcmp(Key(mid), slot, key_size) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    const int order = std::memcmp(Key(lo), slot, key_size);
    if (order == 0) {
      found = true;
      return static_cast<int32_t>(lo);
    }
    // With keys 10, 20, 30: searching 25 ends at 30, which is greater, so the result is 1, the
    // right child of 20. Searching 35 ends at 30, which is smaller, giving 2; searching 5 gives
    // -1, the left child.
    return order > 0 ? static_cast<int32_t>(lo) - 1 : static_cast<int32_t>(lo);
  }

 private:
  // Node numbers start at 1 so that 0 can mean no child; node 3 of 512 bytes starts at byte 1024.
  uint8_t* Bytes() const noexcept {
    if (m_number == 0) return m_tree.m_nodes->Empty();
    return m_tree.m_nodes->Data() + uint64_t{m_number - 1} * m_tree.m_geometry.node_size;
  }

  LBTree& m_tree;
  uint32_t m_number;
};

// Defined here, where NodeFile is a complete type, because m_nodes has to be able to destroy it.
LBTree::LBTree() = default;

// Closing may write to the stream, so the stream must outlive the tree. The error result is lost
// here; a caller who needs it calls Close first.
LBTree::~LBTree() { Close(); }

// ---- The stream ----------------------------------------------------------------

void LBTree::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  // Offsets inside the store count from m_base, the stream position at Open, so the store need not
  // begin at the stream's start. Errors are not looked at here; callers pick them up from the
  // stream afterwards.
  m_stream->SetPos(m_base + offset);
  m_stream->Write(bytes);
}

uint64_t LBTree::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
  m_stream->SetPos(m_base + offset);
  return m_stream->Read(bytes);
}

// Carries the stream's error over into the tree's own codes; an error the tree has no code for
// becomes kBadData.
void LBTree::TakeStreamError() noexcept {
  if (!m_stream) return;
  switch (m_stream->Error()) {
    case 0: break;
    case LStrm::kWriteFailed: SetError(kWriteFailed); break;
    case LStrm::kReadFailed: SetError(kReadFailed); break;
    default: SetError(kBadData); break;
  }
}

// ---- Open and close ------------------------------------------------------------

uint32_t LBTree::Open(LStrm& stream, uint32_t key_bytes, bool read_only) {
  // A tree that is still open is closed first, which writes its pending changes to the old stream.
  // The new stream's current position becomes offset 0 of the store.
  if (m_stream) Close();
  m_stream = &stream;
  m_base = stream.Pos();
  m_read_only = read_only;
  m_error = 0;
  // Bit 1 means entries changed, bit 2 means space was freed since the last flush. Both start set,
  // so the first long value written under a new key flushes beforehand, and a writable store gets
  // its image written at Close even without changes.
  m_flags = 3;
  m_found = false;
  m_used.clear();
  m_nodes = std::make_unique<NodeFile>();
  if (!m_nodes->IsOpen()) SetError(kWriteFailed);

  uint8_t header[kHeaderSize] = {};
  const uint64_t got = ReadAt(0, header);
  if (got == kHeaderSize && GetU32(header) == kMagic) {
    m_found = true;
    // An existing store decides the key size; the key_bytes argument counts only when a new one is
    // made.
    const uint32_t key_size = GetU32(header + 4);
    m_end = GetU32(header + 8);
    m_root = GetU32(header + 12);
    m_image_offset = GetU32(header + 16);
    m_image_length = GetU32(header + 20);
    if (key_size < kMinKeySize || key_size > kMaxKeySize) {
      SetError(kBadData);
      return m_error;
    }
    m_geometry = GeometryFor(key_size);
    if (m_error == 0) Load();
    return m_error;
  }
  // From here on no store was recognised. A stream that failed is not given a header, and
  // read-only access has nothing to open.
  TakeStreamError();
  if (read_only) SetError(kBadData);
  if (m_error != 0) return m_error;
  // One byte is added for the key class. At least 4 key bytes are needed because a free extent
  // puts its 32-bit offset there: a request for 0 or 4 gives 5-byte slots.
  m_geometry = GeometryFor(std::clamp(key_bytes, 4u, kMaxKeySize - 1) + 1);
  m_end = kHeaderSize;
  m_root = 0;
  m_image_offset = 0;
  m_image_length = 0;
  // Six words: mark, key size, end of the used area, root node, image offset and image length.
  // Flush later rewrites the last four.
  PutU32(header, kMagic);
  PutU32(header + 4, m_geometry.key_size);
  PutU32(header + 8, m_end);
  PutU32(header + 12, 0);
  PutU32(header + 16, 0);
  PutU32(header + 20, 0);
  WriteAt(0, header);
  if (m_stream->Error() != 0) SetError(kWriteFailed);
  return m_error;
}

uint32_t LBTree::Close() {
  if (!m_stream) return m_error;
  if (Writable() && m_flags != 0) {
    // Runs before the flush so that the image can reuse merged space and the header records the
    // shortened end.
    CoalesceAndTrim();
    Flush();
    // The stream is cut at the new end after the flush has succeeded; otherwise the header in the
    // stream could name bytes beyond the cut.
    if (m_error == 0) {
      m_stream->SetPos(m_base + m_end);
      m_stream->SetEOF();
      TakeStreamError();
    }
  }
  m_nodes.reset();
  m_stream = nullptr;
  return m_error;
}

bool LBTree::Load() {
  const uint32_t node_size = m_geometry.node_size;
  // An empty image goes with root 0. Any other must be a whole number of nodes lying between the
  // header and the used end, with the root inside it: 1536 bytes of 512-byte nodes admit roots 1
  // to 3.
  const bool image_ok =
      m_end >= kHeaderSize &&
      (m_image_length == 0
           ? m_root == 0
           : m_image_length % node_size == 0 && m_image_offset >= kHeaderSize &&
                 uint64_t{m_image_offset} + m_image_length <= m_end && m_root >= 1 &&
                 m_root <= m_image_length / node_size);
  if (!image_ok) {
    SetError(kBadData);
    return false;
  }
  // The file must really hold the used area it records.
  uint8_t last = 0;
  if (ReadAt(m_end - 1, {&last, 1}) != 1) {
    TakeStreamError();
    SetError(kBadData);
    return false;
  }
  uint8_t piece[kCopyPiece];
  for (uint32_t done = 0; done < m_image_length;) {
    const uint32_t want = std::min(kCopyPiece, m_image_length - done);
    const uint64_t got = ReadAt(uint64_t{m_image_offset} + done, {piece, want});
    // A read may return less than asked, so the loop advances by what arrived; nothing at all
    // means the image is cut short.
    if (got == 0) {
      TakeStreamError();
      SetError(kBadData);
      return false;
    }
    if (!m_nodes->Write(done, piece, got)) {
      SetError(kWriteFailed);
      return false;
    }
    done += static_cast<uint32_t>(got);
  }
  // Besides checking the tree, this walk rebuilds m_used, without which AllocateNode would hand
  // out numbers that are in use.
  if (!Walk(false, nullptr).empty()) {
    SetError(kBadData);
    return false;
  }
  return true;
}

// ---- Walking and checking ------------------------------------------------------

std::string LBTree::Walk(bool strict, std::vector<Extent>* extents_out) {
  // Visits the tree in key order with a stack of its own and returns the first problem as text, or
  // an empty string. Loading uses the loose form, which allows gaps in the stream and builds
  // m_used; the strict form, for an open store, accounts for each byte up to m_end and compares
  // m_used instead of replacing it.
  const Geometry& g = m_geometry;
  const uint64_t max_node = strict ? uint64_t{m_used.size()} * 8 : m_image_length / g.node_size;
  std::vector<uint8_t> reached;
  std::vector<Extent> extents;
  extents.push_back({0, kHeaderSize});
  // The stored image takes up stream space without having an entry in the tree, as does the
  // header, so both are added by hand.
  if (m_image_length >= 5) extents.push_back({m_image_offset, m_image_length});

  // Holds a copy of the node, so the walk does not depend on where the node storage is mapped.
  struct Frame {
    uint32_t number;
    uint32_t depth;
    uint32_t next;  // 0: left child next; k: entry k - 1, then its right child
    std::vector<uint8_t> bytes;
  };
  std::vector<Frame> stack;
  std::vector<uint8_t> previous_key;
  uint32_t leaf_depth = 0;

  auto push = [&](uint32_t number, uint32_t depth) -> std::string {
    if (number == 0 || number > max_node) return "child node number outside the image";
    if (depth > kMaxDepth) return "tree too deep";
    const size_t byte = number / 8;
    if (reached.size() <= byte) reached.resize(byte + 1, 0);
    // Catches loops as well as two parents sharing a child; either would make later edits damage
    // both places.
    if (reached[byte] & (1u << (number % 8))) return "node reached twice";
    reached[byte] |= static_cast<uint8_t>(1u << (number % 8));
    Frame frame{number, depth, 0, std::vector<uint8_t>(g.node_size)};
    if (!m_nodes->Read(uint64_t{number - 1} * g.node_size, frame.bytes.data(), g.node_size)) {
      return "node storage unreadable";
    }
    const uint32_t count = frame.bytes[4];
    if (count == 0 || count > g.max_entries) return "bad entry count";
    const bool leaf = GetU32(frame.bytes.data()) == 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t right = GetU32(frame.bytes.data() + 5 + i * g.entry_size + kRightField);
      // Either all child links of a node are zero or none is. DeleteBelow relies on this when it
      // takes a zero right child as proof of a leaf.
      if ((right == 0) != leaf) return "node mixes leaf and inner children";
    }
    if (leaf) {
      // Depths start at 1, so 0 can stand for no leaf seen yet; the first leaf sets the depth that
      // the others must match.
      if (leaf_depth == 0) leaf_depth = depth;
      if (leaf_depth != depth) return "leaves at different depths";
    }
    stack.push_back(std::move(frame));
    return {};
  };

  auto visit = [&](const uint8_t* entry) -> std::string {
    const uint8_t* key = entry + kKeyField;
    // The previous key is carried across nodes, so this also checks separators against their
    // subtrees. Equal neighbours fail too: keys must strictly rise.
    if (!previous_key.empty() && std::memcmp(previous_key.data(), key, g.key_size) >= 0) {
      return "keys out of order";
    }
    previous_key.assign(key, key + g.key_size);
    const uint32_t length = GetU32(entry + kLengthField);
    const uint32_t word = GetU32(entry + kValueField);
    if (key[0] == kKeyClass) {
      if (length >= 5) {
        // The rounded size is what the value occupies: a 9-byte value must have 16 bytes inside
        // the used area. The sum is taken in 64 bits so that it cannot wrap.
        const uint64_t size = Rounded(length);
        if (word < kHeaderSize || word + size > m_end) return "value extent outside the used area";
        extents.push_back({word, static_cast<uint32_t>(size)});
      }
      return {};
    }
    if (key[0] != kFreeClass) return "unknown key class";
    // The offset is stored twice, in the key for ordering and in the value word for use, and the
    // two have to agree.
    if (GetU32(key + 1) != word) return "free extent key and offset differ";
    for (uint32_t i = 5; i < g.key_size; ++i) {
      if (key[i] != 0) return "free extent key not zero-filled";
    }
    if (length == 0 || length % 8 != 0) return "free extent length not a multiple of 8";
    if (word < kHeaderSize || uint64_t{word} + length > m_end) return "free extent outside the used area";
    extents.push_back({word, length});
    return {};
  };

  std::string problem;
  if (m_root != 0) problem = push(m_root, 1);
  while (problem.empty() && !stack.empty()) {
    Frame& top = stack.back();
    const uint32_t count = top.bytes[4];
    // A node with 2 entries takes steps 0 to 2: left child, entry 0 with its right child, entry 1
    // with its right child. Step 3 drops it.
    if (top.next > count) {
      stack.pop_back();
      continue;
    }
    uint32_t child = 0;
    if (top.next == 0) {
      child = GetU32(top.bytes.data());
    } else {
      const uint8_t* entry = top.bytes.data() + 5 + (top.next - 1) * g.entry_size;
      problem = visit(entry);
      child = GetU32(entry + kRightField);
    }
    // Both uses of top come before push, because adding to the stack may move the frames and leave
    // the reference dangling.
    ++top.next;
    const uint32_t depth = top.depth + 1;
    if (problem.empty() && child != 0) problem = push(child, depth);
  }
  if (!problem.empty()) return problem;

  // Extents lie apart; a sound open store also leaves no gap.
  std::sort(extents.begin(), extents.end(),
            [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
  // The end of the space seen so far. In offset order, an extent starting below it overlaps its
  // predecessor; one starting above it leaves a gap, which counts as a problem in the strict form.
  uint64_t covered = 0;
  for (const Extent& extent : extents) {
    if (extent.offset < covered) return "extents overlap";
    if (strict && extent.offset > covered) return "unaccounted bytes before an extent";
    covered = uint64_t{extent.offset} + extent.length;
  }
  if (strict && covered != m_end) return "unaccounted bytes at the end";

  if (strict) {
    // Trailing zero bytes are dropped from both maps, since their lengths may differ without any
    // difference in the nodes marked.
    std::vector<uint8_t> used = m_used;
    while (!used.empty() && used.back() == 0) used.pop_back();
    while (!reached.empty() && reached.back() == 0) reached.pop_back();
    if (used != reached) return "used-node map differs from the reachable nodes";
  } else {
    // Nodes in the image that the root does not reach stay unmarked and so become available again.
    m_used = std::move(reached);
  }
  if (extents_out) *extents_out = std::move(extents);
  return {};
}

// An empty string means the store is sound; otherwise the text names the first problem found.
std::string LBTree::CheckConsistency() {
  if (!m_stream) return "not open";
  if (m_error != 0) return "error set";
  return Walk(true, nullptr);
}

// Starts from an all-zero slot, which is not above any key, and steps by asking for the next key
// strictly above the last. Free extents sort before the value keys, so the first entry of another
// class ends the list.
std::vector<LBTree::Extent> LBTree::FreeExtents() {
  std::vector<Extent> extents;
  if (!m_stream || m_error != 0) return extents;
  uint8_t slot[kMaxKeySize] = {};
  Location at;
  for (bool more = LowerBound(slot, false, at); more; more = LowerBound(slot, true, at)) {
    const Node node(*this, at.node);
    const auto i = static_cast<uint32_t>(at.index);
    if (node.KeyClass(i) != kFreeClass) break;
    extents.push_back({node.Word(i), node.Length(i)});
    std::memcpy(slot, node.Key(i), m_geometry.key_size);
  }
  return extents;
}

// Starts at the lowest possible slot of the value class, which skips the free extents, and runs to
// the end of the tree. The keys come back as stored, with class byte and zero padding; the number
// beside each is the value's length.
std::vector<std::pair<std::vector<uint8_t>, uint32_t>> LBTree::Keys() {
  std::vector<std::pair<std::vector<uint8_t>, uint32_t>> keys;
  if (!m_stream || m_error != 0) return keys;
  uint8_t slot[kMaxKeySize] = {};
  slot[0] = kKeyClass;
  Location at;
  for (bool more = LowerBound(slot, false, at); more; more = LowerBound(slot, true, at)) {
    const Node node(*this, at.node);
    const auto i = static_cast<uint32_t>(at.index);
    keys.emplace_back(std::vector<uint8_t>(node.Key(i), node.Key(i) + m_geometry.key_size),
                      node.Length(i));
    std::memcpy(slot, node.Key(i), m_geometry.key_size);
  }
  return keys;
}

// ---- Nodes -----------------------------------------------------------------------

bool LBTree::IsNodeUsed(uint32_t number) const noexcept {
  const size_t byte = number / 8;
  return byte < m_used.size() && (m_used[byte] & (1u << (number % 8))) != 0;
}

// Gives the image its length, so unused nodes below the highest one are written too. With map
// bytes 06 01 the answer is 1 * 8 + 0 = 8; an empty map gives 0.
uint32_t LBTree::HighestNode() const noexcept {
  for (size_t byte = m_used.size(); byte-- > 0;) {
    if (m_used[byte] == 0) continue;
    for (uint32_t bit = 8; bit-- > 0;) {
      if (m_used[byte] & (1u << bit)) return static_cast<uint32_t>(byte * 8 + bit);
    }
  }
  return 0;
}

// Takes the lowest free number, which keeps the image short. Returns 0 with the error set when it
// fails. The storage may move here; Node objects survive that because they find their bytes anew
// on each access.
uint32_t LBTree::AllocateNode() {
  uint32_t number = 1;
  while (IsNodeUsed(number)) ++number;
  const uint32_t node_size = m_geometry.node_size;
  // Image lengths and offsets are 32-bit, and this limit lets Flush multiply the highest number by
  // the node size without overflow.
  if (uint64_t{number} * node_size > UINT32_MAX) {
    SetError(kNoMemory);
    return 0;
  }
  try {
    while (m_used.size() <= number / 8) m_used.push_back(0);
  } catch (const std::bad_alloc&) {
    SetError(kNoMemory);
    return 0;
  }
  if (!m_nodes->Reserve(uint64_t{number} * node_size)) {
    SetError(kWriteFailed);
    return 0;
  }
  // A number may be in its second use, with old entries still in place; cleared bytes mean no left
  // child and no entries.
  m_nodes->Fill(uint64_t{number - 1} * node_size, node_size);
  m_used[number / 8] |= static_cast<uint8_t>(1u << (number % 8));
  return number;
}

// Clears the mark and nothing else; the node's bytes stay until the number is handed out again.
void LBTree::ReleaseNode(uint32_t number) noexcept {
  const size_t byte = number / 8;
  if (byte < m_used.size()) m_used[byte] &= static_cast<uint8_t>(~(1u << (number % 8)));
}

// Builds the fixed-length form in which keys are compared: class byte, key bytes, zeros. Longer
// keys are cut, so with 5-byte slots "prefs1" and "prefs2" both become "pref" and name the same
// entry; a key and the same key with trailing zero bytes also coincide.
void LBTree::MakeSlot(uint8_t key_class, std::span<const uint8_t> key, uint8_t* slot) const noexcept {
  const uint32_t key_size = m_geometry.key_size;
  std::memset(slot, 0, key_size);
  slot[0] = key_class;
  if (!key.empty()) std::memcpy(slot + 1, key.data(), std::min<size_t>(key.size(), key_size - 1));
}

// The location it gives holds until the tree next changes, since inserts and deletes shift entries
// and move them between nodes. A false result may also mean an error, so callers that go on check
// m_error.
bool LBTree::Find(const uint8_t* slot, Location& at) {
  uint32_t number = m_root;
  for (uint32_t depth = 0; number != 0 && m_error == 0; ++depth) {
    if (depth > kMaxDepth) {
      SetError(kBadData);
      return false;
    }
    const Node node(*this, number);
    bool found = false;
    const int32_t position = node.Search(slot, found);
    if (found) {
      at = {number, position};
      return true;
    }
    number = node.Child(position);
  }
  return false;
}

// Finds the smallest entry at or above the slot, or strictly above it, which is how the scans step
// forward while the tree changes between steps.
bool LBTree::LowerBound(const uint8_t* slot, bool strictly, Location& at) {
  const uint32_t key_size = m_geometry.key_size;
  bool any = false;
  uint32_t number = m_root;
  for (uint32_t depth = 0; number != 0 && m_error == 0; ++depth) {
    if (depth > kMaxDepth) {
      SetError(kBadData);
      return false;
    }
    const Node node(*this, number);
    const uint32_t count = node.Count();
    // The first entry above (or at, unless strictly) the slot.
    uint32_t lo = 0;
    uint32_t hi = count;
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      const int order = std::memcmp(node.Key(mid), slot, key_size);
      if (order < 0 || (strictly && order == 0)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    // A match further down is closer to the slot and replaces the one from above. With root 20 and
    // left child 5, 10: slot 7 notes 20, then 10, and gives 10; slot 15 finds nothing lower down
    // and keeps 20.
    if (lo < count) {
      at = {number, static_cast<int32_t>(lo)};
      any = true;
    }
    number = node.Child(static_cast<int32_t>(lo) - 1);
  }
  return any && m_error == 0;
}

// The entry travels both ways: on kPromote it holds what the caller must insert one level up.
// Reaching child 0 below a leaf promotes the new entry itself, so leaf and inner nodes share the
// same code. Errors come back as kDone, with m_error set.
LBTree::InsertResult LBTree::InsertBelow(uint32_t node_number, EntryBytes& entry, uint32_t depth) {
  if (node_number == 0) return InsertResult::kPromote;
  if (depth > kMaxDepth) {
    SetError(kBadData);
    return InsertResult::kDone;
  }
  Node node(*this, node_number);
  bool found = false;
  const int32_t position = node.Search(entry.Key(), found);
  // Nothing has been changed at this point, so the caller may update the existing entry in place.
  if (found) return InsertResult::kExists;
  const InsertResult below = InsertBelow(node.Child(position), entry, depth + 1);
  if (below != InsertResult::kPromote || m_error != 0) return below;

  const Geometry& g = m_geometry;
  const uint32_t count = node.Count();
  // Position is the last entry below the key, or -1 for none, so the new entry belongs one further
  // on, at 0 in the latter case.
  const auto at = static_cast<uint32_t>(position + 1);
  if (count < g.max_entries) {
    node.InsertAt(at, entry);
    return InsertResult::kDone;
  }

  // Split: of the M + 1 entries in order, 0..H-1 stay, H goes up, H+1..M
  // move to a new right sibling.
  const uint32_t sibling_number = AllocateNode();
  if (sibling_number == 0) return InsertResult::kDone;
  // Gathers the full node plus the new entry before either half is written, because writing in
  // place would overwrite entries still to be moved.
  std::vector<EntryBytes> all(g.max_entries + 1);
  for (uint32_t i = 0, from = 0; i <= g.max_entries; ++i) {
    if (i == at) {
      all[i] = entry;
    } else {
      node.CopyEntry(from++, all[i]);
    }
  }
  Node sibling(*this, sibling_number);
  // With 29 entries and a new one, 0 to 14 stay, 15 goes up and 16 to 29 fill the sibling, 14 in
  // number. Both halves thus keep the minimum of 14.
  for (uint32_t i = 0; i < g.high; ++i) node.SetEntry(i, all[i]);
  node.SetCount(g.high);
  for (uint32_t i = g.high + 1; i <= g.max_entries; ++i) sibling.SetEntry(i - g.high - 1, all[i]);
  sibling.SetCount(g.low);
  entry = all[g.high];
  // The promoted entry's old right subtree lies between it and the sibling's first entry, so it
  // becomes the sibling's left child before the link is replaced by the sibling.
  sibling.SetLeft(entry.Right());
  entry.SetRight(sibling_number);
  return InsertResult::kPromote;
}

// The tree gains height here, when a promoted entry leaves the root. An empty tree takes the same
// path: root 0 promotes at once, and the new root gets left child 0, which makes it a leaf.
LBTree::InsertResult LBTree::InsertEntry(EntryBytes& entry) {
  const InsertResult result = InsertBelow(m_root, entry, 0);
  if (result != InsertResult::kPromote || m_error != 0) return result;
  const uint32_t new_root = AllocateNode();
  if (new_root == 0) return InsertResult::kDone;
  Node root(*this, new_root);
  root.SetLeft(m_root);
  root.InsertAt(0, entry);
  m_root = new_root;
  return InsertResult::kDone;
}

// Deletes below a node and repairs on the way back up: each level checks the child it went into
// and leaves its own shortage to its parent. Returns whether the key was found.
bool LBTree::DeleteBelow(uint32_t node_number, const uint8_t* slot, uint32_t depth) {
  if (node_number == 0 || m_error != 0) return false;
  if (depth > kMaxDepth) {
    SetError(kBadData);
    return false;
  }
  Node node(*this, node_number);
  bool found = false;
  const int32_t position = node.Search(slot, found);
  bool deleted = false;
  int32_t child_index = position;
  if (found) {
    const auto i = static_cast<uint32_t>(position);
    // No right child means a leaf, where the entry can simply go.
    if (node.Right(i) == 0) {
      node.RemoveAt(i);
      return true;
    }
    // Replace the entry by its successor, the first entry of the leftmost
    // leaf of its right subtree, and delete that one below.
    uint8_t successor[kMaxKeySize];
    {
      uint32_t leaf = node.Right(i);
      for (uint32_t steps = 0;; ++steps) {
        const Node down(*this, leaf);
        if (steps > kMaxDepth || down.Count() == 0) {
          SetError(kBadData);
          return false;
        }
        if (down.Left() == 0) {
          // Key, length and value word are taken over, but not the right child link, which must
          // keep pointing to this entry's own subtree.
          uint8_t* target = node.Entry(i);
          std::memcpy(target + kKeyField, down.Key(0), m_geometry.key_size);
          PutU32(target + kLengthField, down.Length(0));
          PutU32(target + kValueField, down.Word(0));
          std::memcpy(successor, down.Key(0), m_geometry.key_size);
          break;
        }
        leaf = down.Left();
      }
    }
    // The successor now exists twice until this call removes it from the leaf it came from.
    deleted = DeleteBelow(node.Right(i), successor, depth + 1);
  } else {
    deleted = DeleteBelow(node.Child(position), slot, depth + 1);
  }
  if (m_error != 0) return deleted;
  // Asked for again after the recursion. Child index i is the subtree right of entry i, -1 the
  // leftmost, whether the key was found here or further down.
  const uint32_t child = node.Child(child_index);
  if (child != 0 && Node(*this, child).Count() < m_geometry.low) Restore(node, child_index);
  return deleted;
}

// The root may fall below the minimum, but not stay empty: its left child takes over, which is the
// merged node, or 0 when the last entry has gone. This is where the tree loses height.
bool LBTree::DeleteKey(const uint8_t* slot) {
  const bool deleted = DeleteBelow(m_root, slot, 0);
  if (m_root != 0 && m_error == 0) {
    uint32_t old_root = m_root;
    {
      const Node root(*this, m_root);
      if (root.Count() != 0) return deleted;
      m_root = root.Left();
    }
    ReleaseNode(old_root);
  }
  return deleted;
}

// Brings a child that is one entry short back to the minimum, by borrowing when a neighbour can
// spare an entry and by merging otherwise. The leftmost child uses its right neighbour, the others
// their left one.
void LBTree::Restore(Node& parent, int32_t index) {
  const Geometry& g = m_geometry;
  if (parent.Count() == 0) return;
  if (index < 0) {
    bool merge = false;
    {
      Node child(*this, parent.Left());
      Node neighbour(*this, parent.Right(0));
      // A neighbour at the minimum has nothing to spare. Merging then fits: with 5-byte keys 13 +
      // 1 + 14 = 28 entries, below the limit of 29.
      if (neighbour.Count() <= g.low) {
        merge = true;
      } else if (child.Count() >= g.max_entries || child.Number() == 0) {
        SetError(kBadData);
      } else {
        // Borrow from the right neighbour through the parent's entry 0.
        EntryBytes down;
        // Entries rotate through the parent to keep the order: with 20 in the parent and 30, 40 on
        // the right, 20 moves down to the child's end and 30 moves up. The neighbour's left
        // subtree, holding keys between the two, goes under the entry moving down.
        parent.CopyEntry(0, down);
        down.SetRight(neighbour.Left());
        child.InsertAt(child.Count(), down);
        EntryBytes up;
        neighbour.CopyEntry(0, up);
        // The risen entry's right subtree becomes the neighbour's left child before its link is
        // turned to the neighbour itself; in the other order that subtree would be lost.
        neighbour.SetLeft(up.Right());
        up.SetRight(parent.Right(0));
        parent.SetEntry(0, up);
        neighbour.RemoveAt(0);
      }
    }
    if (merge) Merge(parent, 0);
    return;
  }
  const auto i = static_cast<uint32_t>(index);
  bool merge = false;
  {
    Node child(*this, parent.Right(i));
    Node neighbour(*this, i == 0 ? parent.Left() : parent.Right(i - 1));
    if (neighbour.Count() <= g.low) {
      merge = true;
    } else if (child.Count() >= g.max_entries || child.Number() == 0) {
      SetError(kBadData);
    } else {
      // Borrow from the left neighbour through the parent's entry i.
      EntryBytes down;
      parent.CopyEntry(i, down);
      // The mirror image: the child's old left subtree goes under the entry coming down, and the
      // right subtree of the neighbour's last entry becomes the child's new left child.
      down.SetRight(child.Left());
      child.InsertAt(0, down);
      const uint32_t last = neighbour.Count() - 1;
      EntryBytes up;
      neighbour.CopyEntry(last, up);
      child.SetLeft(up.Right());
      up.SetRight(parent.Right(i));
      parent.SetEntry(i, up);
      neighbour.RemoveAt(last);
    }
  }
  if (merge) Merge(parent, i);
}

// Joins the two children on either side of the parent's entry `index`, with that entry between
// them, into the left one. The parent loses an entry and may fall short itself, which the level
// above repairs.
void LBTree::Merge(Node& parent, uint32_t index) {
  const uint32_t left_number = index == 0 ? parent.Left() : parent.Right(index - 1);
  const uint32_t right_number = parent.Right(index);
  {
    Node left(*this, left_number);
    const Node right(*this, right_number);
    if (left_number == 0 || right_number == 0 ||
        left.Count() + 1 + right.Count() > m_geometry.max_entries) {
      SetError(kBadData);
      return;
    }
    EntryBytes down;
    parent.CopyEntry(index, down);
    // The right node's left subtree has no entry of its own to hang on, so the entry coming down
    // takes it.
    down.SetRight(right.Left());
    left.InsertAt(left.Count(), down);
    for (uint32_t i = 0; i < right.Count(); ++i) {
      EntryBytes moved;
      right.CopyEntry(i, moved);
      left.InsertAt(left.Count(), moved);
    }
  }
  // Removing the entry also removes the parent's link to the right node, whose number can then be
  // given back.
  parent.RemoveAt(index);
  ReleaseNode(right_number);
}

// ---- Space -------------------------------------------------------------------------

bool LBTree::ScanFree(uint32_t need, Location& at) {
  // Looks for the first free extent, by offset, that can hold the request, and joins adjacent
  // extents on the way. Keys sort by offset, so neighbours in the stream are neighbours in the
  // scan.
  const uint32_t key_size = m_geometry.key_size;
  const uint64_t rounded = Rounded(need);
  // During a flush the stored image is already entered as free while the header still points to
  // it. It must be neither handed out nor merged into another extent until the header has changed.
  auto is_image = [this](uint32_t offset) { return m_image_length >= 5 && offset == m_image_offset; };
  uint8_t slot[kMaxKeySize] = {};
  Location current;
  if (!LowerBound(slot, false, current)) return false;
  for (;;) {
    uint32_t offset = 0;
    uint32_t length = 0;
    {
      const Node node(*this, current.node);
      const auto i = static_cast<uint32_t>(current.index);
      if (node.KeyClass(i) != kFreeClass) return false;
      offset = node.Word(i);
      length = node.Length(i);
      std::memcpy(slot, node.Key(i), key_size);
    }
    if (!is_image(offset) && length >= need && length >= rounded) {
      at = current;
      return true;
    }
    Location next;
    {
      // Within a leaf the next entry is the one beside; otherwise search.
      const Node node(*this, current.node);
      // In an inner node the next key lies in the right subtree, so the step beside is limited to
      // leaves.
      if (node.Left() == 0 && static_cast<uint32_t>(current.index) + 1 < node.Count()) {
        next = {current.node, current.index + 1};
      } else if (!LowerBound(slot, true, next)) {
        return false;
      }
    }
    uint32_t next_offset = 0;
    uint32_t next_length = 0;
    uint8_t next_slot[kMaxKeySize];
    {
      const Node node(*this, next.node);
      const auto i = static_cast<uint32_t>(next.index);
      if (node.KeyClass(i) != kFreeClass) return false;
      next_offset = node.Word(i);
      next_length = node.Length(i);
      std::memcpy(next_slot, node.Key(i), key_size);
    }
    // Extents at 96 with length 16 and at 112 with length 8 touch, since 96 + 16 = 112, and become
    // one at 96 with length 24.
    if (!is_image(offset) && !is_image(next_offset) && uint64_t{offset} + length == next_offset) {
      {
        Node node(*this, current.node);
        node.SetLength(static_cast<uint32_t>(current.index), length + next_length);
      }
      DeleteKey(next_slot);
      // The deletion may have moved the enlarged extent to another node or index, so its location
      // is looked up again by key.
      if (m_error != 0 || !Find(slot, current)) {
        SetError(kBadData);
        return false;
      }
      // The same extent is tried again without moving on: it may be large enough now, or touch the
      // next one as well.
      continue;
    }
    current = next;
  }
}

uint32_t LBTree::Allocate(uint32_t length) {
  // Space is handed out in multiples of 8, first from free extents and then by extending the used
  // area. The result 0 also stands for failure, so callers look at m_error.
  const uint64_t rounded = Rounded(length);
  Location at;
  if (ScanFree(length, at)) {
    uint8_t slot[kMaxKeySize];
    uint32_t offset = 0;
    bool whole = false;
    {
      Node node(*this, at.node);
      const auto i = static_cast<uint32_t>(at.index);
      offset = node.Word(i);
      const uint32_t extent = node.Length(i);
      if (extent > rounded) {
        // Takes the front of the extent: 20 bytes from one at 96 with length 64 round to 24, give
        // offset 96 and leave 40 free at 120. The key is changed in place, which keeps the order
        // because the new offset is still below the next extent's.
        const auto rest_offset = static_cast<uint32_t>(offset + rounded);
        node.SetLength(i, static_cast<uint32_t>(extent - rounded));
        node.SetWord(i, rest_offset);
        node.SetKeyOffset(i, rest_offset);
      } else {
        whole = true;
        std::memcpy(slot, node.Key(i), m_geometry.key_size);
      }
    }
    if (whole) DeleteKey(slot);
    return offset;
  }
  if (m_error != 0) return 0;
  if (m_end + rounded > UINT32_MAX) {
    SetError(kWriteFailed);
    return 0;
  }
  const uint32_t offset = m_end;
  m_end += static_cast<uint32_t>(rounded);
  return offset;
}

void LBTree::FreeExtent(uint32_t offset, uint32_t length) {
  // Accepts the value's true length and rounds it as Allocate did. Values kept inside their entry
  // round to 0 and have nothing to free.
  const uint64_t rounded = Rounded(length);
  if (rounded == 0 || m_error != 0) return;
  EntryBytes entry;
  entry.SetLength(static_cast<uint32_t>(rounded));
  entry.SetWord(offset);
  uint8_t* key = entry.Key();
  key[0] = kFreeClass;
  PutU32(key + 1, offset);
  // An extent already entered at this offset means the space was freed twice.
  if (InsertEntry(entry) == InsertResult::kExists) SetError(kBadData);
  m_flags |= 2;
}

void LBTree::CoalesceAndTrim() {
  Location at;
  ScanFree(m_end, at);  // nothing fits, so the scan only merges
  if (m_error != 0) return;
  uint8_t slot[kMaxKeySize] = {};
  for (bool more = LowerBound(slot, false, at); more && m_error == 0; more = LowerBound(slot, true, at)) {
    uint32_t offset = 0;
    uint32_t length = 0;
    {
      const Node node(*this, at.node);
      const auto i = static_cast<uint32_t>(at.index);
      if (node.KeyClass(i) != kFreeClass) return;
      offset = node.Word(i);
      length = node.Length(i);
      std::memcpy(slot, node.Key(i), m_geometry.key_size);
    }
    // Extents do not overlap, so one at most reaches the end, and the merge pass has made it as
    // large as it can be. With the end at 200, a free extent at 160 of length 40 goes and the end
    // becomes 160.
    if (uint64_t{offset} + length >= m_end) {
      DeleteKey(slot);
      m_end = offset;
      return;
    }
  }
}

void LBTree::Flush() {
  if (m_error != 0) return;
  // Entered before the length is worked out, as the insertion may itself add a node that the image
  // has to include.
  if (m_image_length >= 5) FreeExtent(m_image_offset, m_image_length);
  const uint32_t length = HighestNode() * m_geometry.node_size;
  // Has to come before the copy, since taking space alters the free entries held in the very nodes
  // being written.
  const uint32_t offset = Allocate(length);
  if (m_error != 0) return;
  uint8_t piece[kCopyPiece];
  for (uint32_t done = 0; done < length;) {
    const uint32_t want = std::min(kCopyPiece, length - done);
    if (!m_nodes->Read(done, piece, want)) {
      SetError(kBadData);
      return;
    }
    WriteAt(uint64_t{offset} + done, {piece, want});
    done += want;
  }
  if (m_stream->Error() != 0) {
    SetError(kWriteFailed);
    return;
  }
  // Written last, after the nodes: until then the header names the old image, whose bytes the
  // allocation has kept clear of. The words go in from offset 8, after the mark and the key size,
  // which do not change.
  uint8_t fields[16];
  PutU32(fields, m_end);
  PutU32(fields + 4, m_root);
  PutU32(fields + 8, offset);
  PutU32(fields + 12, length);
  WriteAt(8, fields);
  if (m_stream->Error() != 0) {
    SetError(kWriteFailed);
    return;
  }
  // Set after the header is written, because ScanFree uses these fields to protect the old image
  // up to that moment.
  m_image_offset = offset;
  m_image_length = length;
  m_flags = 0;
}

// ---- Values ----------------------------------------------------------------------

bool LBTree::Put(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  if (!Writable() || data.size() > UINT32_MAX) return false;
  const auto length = static_cast<uint32_t>(data.size());
  uint8_t slot[kMaxKeySize];
  MakeSlot(kKeyClass, key, slot);
  Location at;
  if (Find(slot, at)) {
    bool same_size = false;
    bool flush = false;
    {
      Node node(*this, at.node);
      const auto i = static_cast<uint32_t>(at.index);
      const uint32_t old_length = node.Length(i);
      // Equal rounded sizes allow writing in place: 9 and 16 bytes both occupy 16, and lengths 0
      // to 4 all stay inside the entry.
      if (Rounded(old_length) == Rounded(length)) {
        same_size = true;
        if (length < 5) {
          node.SetValueBytes(i, data);
        } else {
          WriteAt(node.Word(i), data);
        }
        node.SetLength(i, length);
        m_flags |= 1;
        // The new bytes are already in the stream while the stored image still gives the old
        // length, so the image is brought up to date at once.
        flush = length >= 5 && length != old_length;
      }
    }
    if (same_size) {
      if (flush) Flush();
      TakeStreamError();
      return m_error == 0;
    }
  }
  if (m_error != 0) return false;

  uint32_t offset = 0;
  if (length >= 5) {
    // Space freed since the last flush is still part of the stored image.
    if (m_flags & 2) Flush();
    offset = Allocate(length);
    if (m_error != 0) return false;
    WriteAt(offset, data);
  }
  EntryBytes entry;
  entry.SetLength(length);
  if (length >= 5) {
    entry.SetWord(offset);
  } else {
    if (length != 0) std::memcpy(entry.bytes + kValueField, data.data(), length);
  }
  std::memcpy(entry.Key(), slot, m_geometry.key_size);
  // The key exists with another size, and the insertion changed nothing. It is looked up again
  // because the flush and the allocation may have moved it since the first search.
  if (InsertEntry(entry) == InsertResult::kExists && Find(slot, at)) {
    uint32_t old_length = 0;
    uint32_t old_offset = 0;
    {
      Node node(*this, at.node);
      const auto i = static_cast<uint32_t>(at.index);
      old_length = node.Length(i);
      old_offset = node.Word(i);
      node.SetLength(i, length);
      if (length >= 5) {
        node.SetWord(i, offset);
      } else {
        node.SetValueBytes(i, data);
      }
    }
    // Freed after the entry has been pointed to the new place. This inserts into the tree, so the
    // old offset and length were copied out beforehand.
    if (old_length >= 5) FreeExtent(old_offset, old_length);
  }
  m_flags |= 1;
  TakeStreamError();
  return m_error == 0;
}

// On entry, length is the room in the buffer; on return, the bytes copied. A longer value is cut
// and still counts as success: 10 stored bytes and room for 4 give 4 and true. A null buffer is
// accepted when nothing is to be copied.
bool LBTree::Get(std::span<const uint8_t> key, uint8_t* buffer, uint32_t& length) {
  uint32_t stored = 0;
  uint32_t offset = 0;
  uint8_t inline_value[4] = {};
  {
    if (!m_stream || m_error != 0) {
      length = 0;
      return false;
    }
    uint8_t slot[kMaxKeySize];
    MakeSlot(kKeyClass, key, slot);
    Location at;
    if (!Find(slot, at)) {
      length = 0;
      return false;
    }
    const Node node(*this, at.node);
    const auto i = static_cast<uint32_t>(at.index);
    stored = node.Length(i);
    offset = node.Word(i);
    std::memcpy(inline_value, node.Entry(i) + kValueField, 4);
  }
  const uint32_t count = std::min(length, stored);
  if (count != 0 && !buffer) {
    length = 0;
    return false;
  }
  if (stored < 5) {
    if (count != 0) std::memcpy(buffer, inline_value, count);
  } else if (count != 0 && ReadAt(offset, {buffer, count}) != count) {
    TakeStreamError();
    SetError(kBadData);
    length = 0;
    return false;
  }
  length = count;
  return true;
}

// Gives the full stored length without reading the value, so a caller can size its buffer for Get.
// A false result with length 0 tells a missing key from an empty value, which gives true.
bool LBTree::GetSize(std::span<const uint8_t> key, uint32_t& length) {
  length = 0;
  if (!m_stream || m_error != 0) return false;
  uint8_t slot[kMaxKeySize];
  MakeSlot(kKeyClass, key, slot);
  Location at;
  if (!Find(slot, at)) return false;
  const Node node(*this, at.node);
  length = node.Length(static_cast<uint32_t>(at.index));
  return true;
}

bool LBTree::Remove(std::span<const uint8_t> key) {
  if (!Writable()) return false;
  uint8_t slot[kMaxKeySize];
  MakeSlot(kKeyClass, key, slot);
  Location at;
  if (!Find(slot, at)) return false;
  uint32_t length = 0;
  uint32_t offset = 0;
  {
    const Node node(*this, at.node);
    const auto i = static_cast<uint32_t>(at.index);
    length = node.Length(i);
    offset = node.Word(i);
  }
  // This insertion may shift the entry being removed, so the deletion that follows goes by key and
  // not by the location found earlier.
  if (length >= 5) FreeExtent(offset, length);
  DeleteKey(slot);
  m_flags |= 1;
  TakeStreamError();
  return m_error == 0;
}
