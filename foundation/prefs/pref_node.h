// Preference nodes: the handle through which every part of the program reads
// and writes preferences. A node is opened by name under a parent node
// (created when the store is writable, else only looked up); its primitive
// operations are handed up the chain of parents to the store at the top,
// LPrefStore, which keeps the tree in a preference node database. Typed
// helpers keep numbers as text, so a value written as an integer reads as a
// number and the reverse:
//   integers   each as "%ld" and one blank ("1 2 3 ")
//   doubles    each as the shortest text that reads back exactly, and one
//              blank (readers take any precision)
//   rectangle  four integers: left, top, right, bottom
//   location   the location text of a file
//   scrambled  the text run through the CRC-keyed scrambler with a seed
// A node whose parent failed to open stays unopened: its reads give their
// defaults and its writes store nothing; writes to a store opened for reading
// are dropped. A node must not outlive its parent.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/text/lstr.h"
#include "foundation/prefs/pref_db.h"

class LStrm;

// One node of an open store, by number.
struct LPrefHandle {
  uint32_t node = 0;
};
using LPrefHandlePtr = std::unique_ptr<LPrefHandle>;

// How a node is opened: created when missing on a writable store (the
// default), or only looked up (readers that must not leave empty nodes).
enum class LPrefOpen : uint8_t { kByMode, kFindOnly };

// Called with each child name or value key; false stops the walk.
using LPrefEnumFunction = std::function<bool(std::string_view)>;

class LPrefNode {
 public:
  static constexpr uint32_t kWritable = 1;  // GetMode of a store opened for writing

  // Opens the child `name` of `parent`; see the header comment.
  LPrefNode(LPrefNode& parent, std::string_view name, LPrefOpen how = LPrefOpen::kByMode);
  virtual ~LPrefNode() = default;
  LPrefNode(const LPrefNode&) = delete;
  LPrefNode& operator=(const LPrefNode&) = delete;

  bool IsOpen() const noexcept { return m_handle != nullptr; }
  // The node's number in its store: the same node, however it was reached,
  // has the same number (0 for the store itself, or a node not open).
  uint32_t NodeNumber() const noexcept { return m_handle ? m_handle->node : 0; }
  uint32_t GetMode() const { return NodeMode(); }

  // ---- Primitives on this node ----
  bool RemoveChild(std::string_view name);
  bool RemoveValue(std::string_view key);
  // Copies min(length, value length) bytes and sets length; length 0 and
  // false when absent.
  bool GetBlob(std::string_view key, uint8_t* buffer, uint32_t& length) const;
  // The value as a string; an empty value gives "" and true.
  bool GetString(std::string_view key, LStr& out) const;
  bool PutBlob(std::string_view key, std::span<const uint8_t> data);
  bool PutString(std::string_view key, std::string_view text);
  // In order; false when the function stopped the walk.
  bool EnumChildren(const LPrefEnumFunction& each) const;
  bool EnumValues(const LPrefEnumFunction& each) const;
  // The children's names in order, gathered first so the caller may open
  // (or remove) children while going through them.
  std::vector<std::string> ChildNames() const;

  // ---- Typed helpers ----
  // Up to n integers (all of them with a null array); -1 when the key is
  // missing. A number followed by "." skips the rest of its word ("12.5"
  // gives 12); any other character after a number ends the reading.
  int32_t GetIntArray(std::string_view key, long* values, uint32_t n) const;
  // The same for doubles; reading stops at the first word that is no number.
  int32_t GetNumArray(std::string_view key, double* values, uint32_t n) const;
  bool PutIntArray(std::string_view key, std::span<const long> values);
  bool PutNumArray(std::string_view key, std::span<const double> values);
  long GetInt(std::string_view key, long fallback) const;
  double GetNum(std::string_view key, double fallback) const;
  bool PutInt(std::string_view key, long value);
  bool PutNum(std::string_view key, double value);
  // Left, top, right, bottom. True only when four integers were read;
  // otherwise the rectangle is left as it was.
  bool GetRect(std::string_view key, std::array<int32_t, 4>& rect) const;
  bool PutRect(std::string_view key, const std::array<int32_t, 4>& rect);
  // Resolves the stored location text without creating folders; false when
  // missing or unresolvable.
  bool GetFileSpec(std::string_view key, LStr& location) const;
  // Stores nothing for a location without a file name.
  bool PutFileSpec(std::string_view key, const LStr& location);
  // Sizes the block to the stored length and reads the value into it; false
  // when missing or out of memory.
  bool GetHandle(std::string_view key, LGrowBuffer<uint8_t>& block) const;
  // An empty text removes the key instead.
  bool PutScrambled(std::string_view key, std::string_view text, uint32_t seed);
  // False for a missing or empty value.
  bool GetScrambled(std::string_view key, LStr& text, uint32_t seed) const;

 protected:
  // The store itself: no parent, the root handle.
  LPrefNode() noexcept;

  // The primitive operations, on any node of the tree by handle. Here each
  // hands the call to the parent; the store answers them.
  virtual uint32_t NodeMode() const;
  virtual LPrefHandlePtr NodeCreateChild(const LPrefHandle* node, std::string_view name);
  virtual LPrefHandlePtr NodeFindChild(const LPrefHandle* node, std::string_view name) const;
  virtual bool NodeRemoveChild(const LPrefHandle* node, std::string_view name);
  virtual bool NodeRemoveValue(const LPrefHandle* node, std::string_view key);
  virtual bool NodeGetBlob(const LPrefHandle* node, std::string_view key, uint8_t* buffer,
                           uint32_t& length) const;
  virtual bool NodeGetString(const LPrefHandle* node, std::string_view key, LStr& out) const;
  virtual bool NodePutBlob(const LPrefHandle* node, std::string_view key, std::span<const uint8_t> data);
  virtual bool NodePutString(const LPrefHandle* node, std::string_view key, std::string_view text);
  virtual bool NodeEnumChildren(const LPrefHandle* node, const LPrefEnumFunction& each) const;
  virtual bool NodeEnumValues(const LPrefHandle* node, const LPrefEnumFunction& each) const;

  LPrefNode* m_parent = nullptr;
  LPrefHandlePtr m_handle;
};

// The root node of an open store, over a stream positioned at the store (the
// preferences file puts it at offset 8). Writable when the stream is.
class LPrefStore final : public LPrefNode {
 public:
  explicit LPrefStore(LStrm& stream);
  // Closes the store (see Close).
  ~LPrefStore() override;

  // Closes the B-tree store (flushing it unless it failed or is read-only)
  // and returns its error; later operations find nothing.
  uint32_t Close();
  uint32_t Error() const noexcept { return m_db.Error(); }
  bool FoundStore() const noexcept { return m_db.FoundStore(); }
  LPrefDb& Db() noexcept { return m_db; }

 protected:
  uint32_t NodeMode() const override { return m_mode; }
  LPrefHandlePtr NodeCreateChild(const LPrefHandle* node, std::string_view name) override;
  LPrefHandlePtr NodeFindChild(const LPrefHandle* node, std::string_view name) const override;
  bool NodeRemoveChild(const LPrefHandle* node, std::string_view name) override;
  bool NodeRemoveValue(const LPrefHandle* node, std::string_view key) override;
  bool NodeGetBlob(const LPrefHandle* node, std::string_view key, uint8_t* buffer,
                   uint32_t& length) const override;
  bool NodeGetString(const LPrefHandle* node, std::string_view key, LStr& out) const override;
  bool NodePutBlob(const LPrefHandle* node, std::string_view key, std::span<const uint8_t> data) override;
  bool NodePutString(const LPrefHandle* node, std::string_view key, std::string_view text) override;
  bool NodeEnumChildren(const LPrefHandle* node, const LPrefEnumFunction& each) const override;
  bool NodeEnumValues(const LPrefHandle* node, const LPrefEnumFunction& each) const override;

 private:
  uint32_t m_mode;
  mutable LPrefDb m_db;
  bool m_closed = false;
};

// prefix followed by n in decimal ("a" and 3 give "a3").
LStr MakeIndexedKey(std::string_view prefix, long n);

// A device identity kept under "devid" in the child `key` of `parent`.
void SaveDevIdPref(const LStr& identity, LPrefNode& parent, std::string_view key);
bool LoadDevIdPref(LStr& identity, LPrefNode& parent, std::string_view key);
