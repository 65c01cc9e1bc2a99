// Records arrive as chunks in documents and payloads from other users. Over
// the registered test schemas, reading any byte string must neither crash
// nor hang nor leak; a record that was read must write out and read back to
// the same bytes; reading into an open document must leave a sound tree.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/records/chunk_payload.h"
#include "foundation/records/rec.h"
#include "foundation/files/stream.h"
#include "tests/support/rec_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Check(bool sound) {
  if (!sound) std::abort();
}

Bytes ChunkOf(const LRec* record) {
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    LRec::WriteChunkTop(stream, record);
    Check(stream.Close() == 0);
  }
  return Bytes(buffer.Data(), buffer.Data() + buffer.Capacity());
}

// Every child knows its parent, field and list index.
void CheckTree(const LRec* record) {
  for (uint32_t i = 0; i < record->FieldCount(); ++i) {
    const auto field = static_cast<uint8_t>(i);
    if (const LRec* child = record->GetNested(field)) {
      Check(child->Parent() == record && child->IndexInParent() == 0);
      CheckTree(child);
    }
    if (record->Schema().Field(i).type != LRecType::kList) continue;
    for (uint32_t n = 0; n < record->ItemCount(field); ++n) {
      const LRec* item = record->Item(field, n);
      if (!item) continue;
      Check(item->Parent() == record && item->ListIndex() == static_cast<int32_t>(n));
      CheckTree(item);
    }
  }
}

// An open document: a NODE with kids and an optional leaf, so that reads in
// place and replacements both happen.
LRecPtr Document() {
  LRecPtr root = rec_test::NewNode();
  LRecRef ref(root.get());
  for (int i = 0; i < 3; ++i) ref.InsertItem(nullptr, rec_test::kKids, 9, rec_test::NewNode());
  ref.SetNested(nullptr, rec_test::kOptLeaf, rec_test::NewLeaf());
  return root;
}

uint32_t g_heard = 0;
void Hear(void*, LRecChange&) { ++g_heard; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rec_test::RegisterRecTestSchemas();
  chunk_test::RegisterChunkTestSchemas();
  const std::span<const uint8_t> bytes(data, size);

  if (LRecPtr record = LRec::ReadFromBytes(bytes)) {
    CheckTree(record.get());
    const Bytes once = ChunkOf(record.get());
    LRecPtr again = LRec::ReadFromBytes(once);
    Check(again != nullptr);
    Check(ChunkOf(again.get()) == once);
  }
  {
    CRecNotifier notifier(Document());
    notifier.AddListener(nullptr, &Hear);
    LMemStrm stream(bytes);
    (void)LRec::ReadNextChunkFromStream(stream, notifier);
    CheckTree(notifier.Root());
  }
  {
    LFormStrm form(bytes);
    for (int i = 0; i < 10000 && !form.AtEnd(); ++i) {
      if (LRecPtr record = form.GetRecord()) CheckTree(record.get());
    }
  }
  return 0;
}
