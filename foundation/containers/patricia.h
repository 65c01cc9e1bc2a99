// A PATRICIA (crit-bit) tree for exact lookup of C-text keys: each node tests
// one bit of the key (bit i is bit i mod 8, counted from the least
// significant, of byte i / 8; bits past the key's length read 0) and a search
// ends with one full comparison. A link to a node whose bit index is not
// greater than the current one is an up link and ends a search.
// The head node has bit index -1 and no key. The empty key has no bit set to
// 1, so it can never be told apart by a bit: the head keeps it in a slot of
// its own.
// Nodes inserted below a head belong to it: DeleteAll, or the head's
// destructor, deletes them. Keys are not owned: their texts must outlive the
// nodes.
// Not thread-safe: one tree is used by one thread (the cue sheet's name
// index, on the main thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class LPatNode {
 public:
  // A head: bit index -1, both links to itself.
  LPatNode() noexcept;
  // A node for `key` (length bytes of text, not owned).
  LPatNode(const char* key, uint32_t length) noexcept;
  explicit LPatNode(std::string_view key) noexcept
      : LPatNode(key.data(), static_cast<uint32_t>(key.size())) {}
  // A head deletes every node below it; other nodes delete nothing.
  virtual ~LPatNode();
  LPatNode(const LPatNode&) = delete;
  LPatNode& operator=(const LPatNode&) = delete;

  // Bit i of the key; 0 at and past 8 x length.
  virtual uint32_t GetBit(uint32_t i) const noexcept;
  // The keys compare equal as texts.
  virtual bool Equals(const LPatNode& other) const noexcept;

  // The node whose key equals the probe's, or null.
  static LPatNode* Find(LPatNode& head, const LPatNode& probe) noexcept;
  // Inserts the node and takes it (null is returned, `node` is left empty);
  // when a node with an equal key is there already, that node is returned and
  // `node` is left with the caller.
  static LPatNode* Insert(LPatNode& head, std::unique_ptr<LPatNode>& node);
  // Deletes every node below the head and empties it.
  static void DeleteAll(LPatNode& head) noexcept;

  int32_t BitIndex() const noexcept { return m_bit; }
  std::string_view Key() const noexcept { return {m_key, m_length}; }

 private:
  bool IsHead() const noexcept { return m_bit < 0; }
  LPatNode*& LinkFor(uint32_t bit) noexcept { return bit ? m_right : m_left; }

  int32_t m_bit;
  LPatNode* m_left;
  LPatNode* m_right;
  const char* m_key;
  uint32_t m_length;
  LPatNode* m_empty_key = nullptr;  // head only: the node of the empty key
};
