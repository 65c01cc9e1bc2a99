// Pastes arbitrary payload bytes into a record list, as a drop from another
// program would: InsertRecListRecords must insert only what it can read and
// leave a sound tree, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tests/support/rec_support.h"
#include "ui/dnd/rec_list_edit.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rec_test::RegisterRecTestSchemas();
  const std::span<const uint8_t> bytes(data, size);
  const LScrapFlavor type{LStr(), 0x514E4F44};  // 'QNOD'
  for (const uint8_t field : {uint8_t{rec_test::kKids}, uint8_t{rec_test::kAny}}) {
    rec_test::UndoHost host;
    CRecNotifier notifier(rec_test::NewNode());
    LRecRef root(notifier.Root());
    uint32_t index = size % 3;  // past the end on an empty list: appended
    const uint32_t inserted = InsertRecListRecords(&host, root, field, type, BytesScrapSource(bytes), index);
    Check(root->ItemCount(field) == inserted);
    Check(index == inserted);
    for (uint32_t n = 0; n < inserted; ++n) Check(root.Item(field, n) != nullptr);
    // Undo takes every inserted record away in one step.
    if (inserted > 0 && host.buffer.CanUndo()) {
      host.buffer.Replay(false);
      Check(root->ItemCount(field) == 0);
    }
  }
  return 0;
}
