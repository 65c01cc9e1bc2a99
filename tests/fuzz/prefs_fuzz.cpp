// Preferences files may come from another machine or another user: every
// file must either open and answer reads, writes and removals and close, or
// set an error; a store that found an error at open must leave the bytes
// exactly as they were, and a store that closed cleanly must open again.
// The input is the file: "PREF" and a zero word, then the B-tree store (a
// file without that header is taken as a bare store at offset 0, so that
// mutations of the store need not keep the header intact).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/prefs/btree.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "tests/support/pref_support.h"

namespace {

constexpr size_t kMaxInput = 256 * 1024;
constexpr int kMaxDepth = 6;
constexpr int kMaxVisits = 200;

uint64_t StoreBase(LStrm& stream) {
  if (ReadPrefHeader(stream)) return 8;
  stream.SetPos(0);
  return 0;
}

// Reads every value of every node it reaches, within bounds.
void Walk(LPrefNode& node, int depth, int& visits) {
  if (depth > kMaxDepth || ++visits > kMaxVisits) return;
  std::vector<std::string> keys;
  node.EnumValues([&keys](std::string_view key) {
    keys.emplace_back(key);
    return keys.size() < 64;
  });
  for (const std::string& key : keys) {
    LStr text;
    (void)node.GetString(key, text);
    (void)node.GetIntArray(key, nullptr, 0);
    (void)node.GetNum(key, 0.0);
  }
  std::vector<std::string> children;
  node.EnumChildren([&children](std::string_view name) {
    children.emplace_back(name);
    return children.size() < 16;
  });
  for (const std::string& name : children) {
    LPrefNode child(node, name);
    Walk(child, depth + 1, visits);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::vector<uint8_t> original(data, data + size);

  // Reading never writes.
  {
    std::vector<uint8_t> bytes = original;
    LVectorStrm stream(bytes, 0);
    StoreBase(stream);
    {
      LPrefStore store(stream);
      int visits = 0;
      Walk(store, 0, visits);
      store.Close();
    }
    if (bytes != original) std::abort();
  }

  // Writing: a store in error at open writes nothing at all.
  std::vector<uint8_t> bytes = original;
  uint64_t base = 0;
  uint32_t closed = 0;
  bool failed_at_open = false;
  {
    LVectorStrm stream(bytes);
    base = StoreBase(stream);
    LPrefStore store(stream);
    failed_at_open = store.Error() != 0;
    {
      LPrefNode group(store, "Monitor");
      group.PutString("title", "Front wash");
      group.PutInt("count", static_cast<long>(size));
      group.PutString("long", std::string(size % 300, 'x'));
      LStr text;
      (void)group.GetString("title", text);
      LPrefNode child(group, "window");
      child.PutRect("place", {1, 2, 3, 4});
      group.RemoveValue("count");
    }
    int visits = 0;
    Walk(store, 0, visits);
    store.RemoveChild("Monitor");
    store.PutNum("last", 0.1);
    closed = store.Close();
  }
  if (failed_at_open && bytes != original) std::abort();

  // A store that closed cleanly opens again.
  if (!failed_at_open && closed == 0) {
    LVectorStrm stream(bytes, 0);
    stream.SetPos(base);
    LBTree tree;
    if (tree.Open(stream, 4, true) != 0) std::abort();
    tree.Close();
  }
  return 0;
}
