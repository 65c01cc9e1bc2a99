// A small key/value store inside a byte stream: a B-tree of fixed-size keys
// whose values live in the tree entries (up to 4 bytes) or in extents of the
// same stream; free extents are entries of the tree too. The preference node
// database runs on it.
// Format (all integers big-endian), relative to the stream position at open
// (the base):
//   header, 24 bytes: "BTXS", key size K (class byte included, >= 5), end of
//   the used area, root node number (0 = empty), node image offset, node
//   image length.
//   geometry from K: entry size E = K + 12; node size S = the first of 512,
//   1024, ... that holds max(floor(507 / E), 8) entries and 5 bytes; at most
//   M = floor((S - 5) / E) entries per node, L = M / 2, H = M - L.
//   node n (1, 2, ...) at (n - 1) x S of the image: u32 left child, u8 entry
//   count, entries. Entry: u32 value length, 4 bytes (the value when shorter
//   than 5 bytes, else its offset), u32 right child, K-byte key slot.
//   key slot: class 0x80 (a caller's key, cut or zero-filled to K - 1 bytes)
//   or 0x00 (a free extent: its offset in bytes 1-4). Slots compare as
//   unsigned bytes, so free extents sort first, by offset.
//   value extents are rounded up to multiples of 8.
// While the store is open its nodes live in anonymous scratch storage (a
// memory-mapped O_TMPFILE or memfd file, nothing named); the stream holds the
// header, the extents and a copy of the node image, brought up to date
// (header and image together) by a flush.
// A damaged store is never written: open checks the header, the image and
// every reachable node (key size, image inside the used area and the file,
// child numbers inside the image, entry counts, no node reached twice, leaves
// at one depth, keys in order, extents inside the used area and apart), and
// once any error is set, Put and Remove do nothing and Close writes nothing
// more: a store found damaged at open leaves the stream exactly as it was.
// (The preferences file saves through a copy, so a failure at any point
// leaves the file itself untouched.)
// Used by one thread at a time (the main thread, for the preferences).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class LStrm;

class LBTree {
 public:
  static constexpr uint32_t kMagic = 0x42545853;  // "BTXS"
  static constexpr uint32_t kHeaderSize = 24;
  static constexpr uint32_t kMinKeySize = 5;
  static constexpr uint32_t kMaxKeySize = 256;  // a larger recorded key size marks a damaged header
  static constexpr uint8_t kKeyClass = 0x80;
  static constexpr uint8_t kFreeClass = 0x00;

  // Error codes; the first one is kept.
  static constexpr uint32_t kReadFailed = 1;   // the stream could not be read
  static constexpr uint32_t kWriteFailed = 2;  // the stream or the node storage could not be written
  static constexpr uint32_t kNoMemory = 3;     // no room for another node
  static constexpr uint32_t kBadData = 4;      // no store, a damaged store, or any other stream error

  struct Geometry {
    uint32_t key_size = 0;     // K
    uint32_t entry_size = 0;   // E
    uint32_t node_size = 0;    // S
    uint32_t max_entries = 0;  // M
    uint32_t low = 0;          // L
    uint32_t high = 0;         // H
  };
  static constexpr Geometry GeometryFor(uint32_t key_size) noexcept {
    Geometry g;
    g.key_size = key_size;
    g.entry_size = key_size + 12;
    const uint32_t fit = 507 / g.entry_size;
    const uint32_t need = (fit > 8 ? fit : 8) * g.entry_size + 5;
    g.node_size = 512;
    while (g.node_size < need) g.node_size *= 2;
    g.max_entries = (g.node_size - 5) / g.entry_size;
    g.low = g.max_entries / 2;
    g.high = g.max_entries - g.low;
    return g;
  }

  LBTree();
  // Closes the store when still open.
  ~LBTree();
  LBTree(const LBTree&) = delete;
  LBTree& operator=(const LBTree&) = delete;

  // Opens the store at the stream's position. An existing store is checked
  // and loaded; without one a writable open creates an empty store with
  // K = max(key_bytes, 4) + 1 and a read-only open fails with kBadData. A
  // read-only store never writes to the stream. Returns the error (0 = none).
  uint32_t Open(LStrm& stream, uint32_t key_bytes, bool read_only);
  // Unless an error is set or the store is read-only: merges adjacent free
  // extents, cuts a free extent at the end, flushes and cuts the stream at
  // base + end. Releases the node storage and returns the error.
  uint32_t Close();

  // Stores a value under the key (cut to K - 1 bytes). False when nothing
  // was stored (an error, or a read-only store).
  bool Put(std::span<const uint8_t> key, std::span<const uint8_t> data);
  // Copies min(length, stored length) bytes into `buffer` (which holds at
  // least `length` bytes) and sets length to that count. False when absent
  // or after an error.
  bool Get(std::span<const uint8_t> key, uint8_t* buffer, uint32_t& length);
  bool GetSize(std::span<const uint8_t> key, uint32_t& length);
  // False when the key was absent (or after an error).
  bool Remove(std::span<const uint8_t> key);

  uint32_t Error() const noexcept { return m_error; }
  bool IsOpen() const noexcept { return m_stream != nullptr; }
  // Whether Open found a store header (rather than creating a store or
  // failing on a missing one).
  bool FoundStore() const noexcept { return m_found; }
  const Geometry& Geom() const noexcept { return m_geometry; }
  uint32_t Root() const noexcept { return m_root; }
  uint32_t End() const noexcept { return m_end; }
  uint32_t ImageOffset() const noexcept { return m_image_offset; }
  uint32_t ImageLength() const noexcept { return m_image_length; }

  // ---- Inspection, for tests and tools ----
  struct Extent {
    uint32_t offset = 0;
    uint32_t length = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
  };
  // The free extents in key (= offset) order.
  std::vector<Extent> FreeExtents();
  // Every caller's key slot in order, with its value length.
  std::vector<std::pair<std::vector<uint8_t>, uint32_t>> Keys();
  // Empty when the open store is sound: the used-node map is exactly the set
  // of nodes reachable from the root, the tree's shape and order hold, and
  // the header, the value extents, the image and the free extents tile the
  // used area without gap or overlap. Otherwise what is wrong.
  std::string CheckConsistency();

 private:
  class Node;
  class NodeFile;
  struct EntryBytes;
  struct Location {
    uint32_t node = 0;
    int32_t index = -1;
  };
  enum class InsertResult { kDone, kExists, kPromote };

  void SetError(uint32_t code) noexcept {
    if (m_error == 0) m_error = code;
  }
  void TakeStreamError() noexcept;
  bool Writable() const noexcept { return m_stream && !m_read_only && m_error == 0; }

  // The structure.
  bool Load();
  std::string Walk(bool strict, std::vector<Extent>* extents);
  uint32_t AllocateNode();
  void ReleaseNode(uint32_t number) noexcept;
  bool IsNodeUsed(uint32_t number) const noexcept;
  uint32_t HighestNode() const noexcept;
  void MakeSlot(uint8_t key_class, std::span<const uint8_t> key, uint8_t* slot) const noexcept;
  bool Find(const uint8_t* slot, Location& at);
  // The first entry whose key is >= (or > when `strictly`) the slot.
  bool LowerBound(const uint8_t* slot, bool strictly, Location& at);
  InsertResult InsertBelow(uint32_t node_number, EntryBytes& entry, uint32_t depth);
  InsertResult InsertEntry(EntryBytes& entry);
  bool DeleteBelow(uint32_t node_number, const uint8_t* slot, uint32_t depth);
  bool DeleteKey(const uint8_t* slot);
  void Restore(Node& parent, int32_t index);
  void Merge(Node& parent, uint32_t index);

  // The space.
  bool ScanFree(uint32_t need, Location& at);
  uint32_t Allocate(uint32_t length);
  void FreeExtent(uint32_t offset, uint32_t length);
  void CoalesceAndTrim();
  void Flush();

  // The stream.
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  uint64_t ReadAt(uint64_t offset, std::span<uint8_t> bytes);

  LStrm* m_stream = nullptr;
  std::unique_ptr<NodeFile> m_nodes;
  Geometry m_geometry;
  uint64_t m_base = 0;
  uint32_t m_error = 0;
  uint32_t m_flags = 0;  // bit 0 entries changed, bit 1 an extent was freed, since the last flush
  uint32_t m_end = kHeaderSize;
  uint32_t m_root = 0;
  uint32_t m_image_offset = 0;
  uint32_t m_image_length = 0;
  std::vector<uint8_t> m_used;  // bit n: node n is in use
  bool m_read_only = false;
  bool m_found = false;
};
