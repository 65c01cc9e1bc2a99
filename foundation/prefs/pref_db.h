// The preference node database: a tree of named nodes, each holding named
// values (byte strings) and child nodes, kept in a B-tree store with 4-byte
// keys: every node is one B-tree value stored under its node number
// (big-endian).
// Node record, integers big-endian: u16 name length N, u16 child count C, the
// name, C u32 child numbers in order of creation, then value entries (u16 key
// length, u16 value length, key, value) in the order they were last written.
// A record shorter than 4 bytes (or whose name and child list run past its
// end) is no node; an empty record is the tombstone a removed node leaves.
// Node 0 is the root (N = 0). A child's number comes from a hash over the
// parent's number (4 bytes, big-endian) and the name, taken bit by bit from
// each byte's least significant bit: h = (2h + bit) mod (2^31 - 1); an
// unnamed child hashes 8 bytes instead: a fresh random number (least
// significant byte first) and four zero bytes. Collisions probe linearly
// (h + 1, wrapping from 0x7FFFFFFF to 1); a probe steps over tombstones and
// stops only at a number without a record, and a new child may take the
// first tombstone it passed, so removing one of two colliding names never
// hides the other.
// Main thread only (the preferences are opened, used and closed there).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/prefs/btree.h"
#include "foundation/text/lstr.h"
#include "foundation/random.h"

class LStrm;

class LPrefDb {
 public:
  static constexpr uint32_t kRoot = 0;
  static constexpr uint32_t kLastNode = 0x7FFFFFFE;
  static constexpr uint32_t kMaxLength = 0xFFFF;  // longest name, key or value
  // Hash of a named child; replaceable in tests to force collisions.
  using HashFunction = uint32_t (*)(uint32_t parent, std::string_view name);

  // Opens the B-tree store at the stream's position (4-byte keys) and, unless
  // read-only, stores the root record when it is missing.
  LPrefDb(LStrm& stream, bool read_only, uint32_t random_seed);
  ~LPrefDb();
  LPrefDb(const LPrefDb&) = delete;
  LPrefDb& operator=(const LPrefDb&) = delete;

  // Closes the store (flushing it unless it failed or is read-only) and
  // returns its error.
  uint32_t Close();
  uint32_t Error() const noexcept { return m_tree.Error(); }
  bool FoundStore() const noexcept { return m_tree.FoundStore(); }
  bool IsReadOnly() const noexcept { return m_read_only; }
  LBTree& Tree() noexcept { return m_tree; }

  // The child's number, or 0 when the parent has no child of that name.
  uint32_t FindChild(uint32_t parent, std::string_view name);
  // The existing child of that name, or a new one; 0 when none can be made.
  uint32_t CreateChild(uint32_t parent, std::string_view name);
  // Removes the child and everything below it; the parent's other children
  // keep their order.
  bool RemoveChild(uint32_t parent, uint32_t child);
  // The i-th child's number; 0 past the end.
  uint32_t ChildAt(uint32_t node, uint32_t i);
  LStr NodeName(uint32_t node);
  bool IsNode(uint32_t node);

  // Copies min(length, value length) bytes (with a null buffer only reports
  // the length) and sets length; false when absent.
  bool GetValue(uint32_t node, std::string_view key, uint8_t* buffer, uint32_t& length);
  // The key of the i-th value entry; false past the end.
  bool KeyAt(uint32_t node, uint32_t i, LStr& key);
  // Refused for keys or values of 65536 bytes or more. The entry moves to
  // the end of the node's values.
  bool PutValue(uint32_t node, std::string_view key, std::span<const uint8_t> data);
  bool RemoveValue(uint32_t node, std::string_view key);

  static uint32_t HashName(uint32_t parent, std::string_view name) noexcept;
  void SetHashForTesting(HashFunction hash) noexcept { m_hash = hash ? hash : &HashName; }

 private:
  struct Record;

  bool Load(uint32_t node);
  bool Store(uint32_t node, std::vector<uint8_t> bytes);
  bool RecordExists(uint32_t node, uint32_t& size);
  uint32_t Probe(uint32_t parent, std::string_view name, bool create);
  void Tombstone(uint32_t node);

  LBTree m_tree;
  LRandom m_random;
  HashFunction m_hash = &HashName;
  bool m_read_only;
  // One-record cache: every change is written through at once.
  uint32_t m_cached = UINT32_MAX;
  std::vector<uint8_t> m_record;
  bool m_record_exists = false;
  uint32_t m_cursor_index = 0;   // value cursor of the cached record
  uint32_t m_cursor_offset = 0;
};
