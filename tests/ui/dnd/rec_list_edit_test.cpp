#include "ui/dnd/rec_list_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/runtime/scrap.h"
#include "platform/headless/clipboard_headless.h"
#include "tests/support/rec_support.h"
#include "ui/menus/menu.h"

namespace {

using namespace rec_test;

// A clipboard that takes nothing.
class RefusingClipboard final : public platform::Clipboard {
 public:
  void SetContent(const platform::ClipboardContent&) override {}
  std::vector<std::string> Formats() const override { return {}; }
  std::optional<std::vector<uint8_t>> Data(std::string_view) const override { return std::nullopt; }
  std::optional<std::string> Text() const override { return std::nullopt; }
};

LCarriesCommandFn Command(std::string_view command) {
  return [command](std::string_view asked) { return asked == command; };
}

const LScrapFlavor kNodes{LStr(), FourCC("QNOD")};

// A document whose root node has kids numbered 0 .. 5 in its KIDS list.
class RecListEdit : public ::testing::Test {
 protected:
  RecListEdit() : notifier(NewNode()) {
    for (int32_t n = 0; n < 6; ++n) Root().InsertItem(nullptr, kKids, static_cast<uint32_t>(n), Kid(n));
  }
  static LRecPtr Kid(int32_t number) {
    LRecPtr kid = NewNode();
    kid->SetSlotRaw(kNum, static_cast<uint32_t>(number));
    return kid;
  }
  LRecRef Root() const { return notifier.Root(); }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> numbers;
    for (uint32_t n = 0; n < Root()->ItemCount(kKids); ++n) {
      numbers.push_back(static_cast<int32_t>(Root().Item(kKids, n)->Slot(kNum)));
    }
    return numbers;
  }
  static CLRegion Rows(std::initializer_list<int32_t> rows) {
    CLRegion region;
    for (const int32_t row : rows) region.Union(CLRect{0, row, 1, row + 1});
    return region;
  }

  UndoHost host{16 * 1024 * 1024};
  CRecNotifier notifier;
  platform::headless::MemoryClipboard clipboard;
  std::optional<LScrap> scrap{std::in_place, clipboard};
};

TEST_F(RecListEdit, CutIsUndoneInOneStep) {
  ASSERT_EQ(LScrap::Current(), &*scrap);
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, Rows({1, 3, 4}), 1, kNodes, Command(LStdCmd_Cut)), -1);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 2, 5}));
  EXPECT_TRUE(scrap->HasType(FourCC("QNOD")));
  EXPECT_EQ(host.buffer.UndoCount(), 1u);
  ASSERT_TRUE(host.buffer.Replay(false));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(RecListEdit, DeleteRemovesTheLaterItemFirst) {
  std::vector<uint32_t> removed;
  notifier.AddListener(&removed, [](void* context, LRecChange& change) {
    if (change.kind == LRecChangeKind::kRemove) static_cast<std::vector<uint32_t>*>(context)->push_back(change.item);
  });
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, Rows({2, 5}), 1, kNodes, Command(LStdCmd_Delete)), -1);
  EXPECT_EQ(removed, (std::vector<uint32_t>{5, 2}));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 3, 4}));
}

TEST_F(RecListEdit, CopyThenPastePastTheEndAppends) {
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, Rows({0, 2}), 1, kNodes, Command(LStdCmd_Copy)), -1);
  uint32_t index = 99;
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, {}, 1, kNodes, Command(LStdCmd_Paste), &index), 2);
  EXPECT_EQ(index, 8u) << "after the pasted records";
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0, 2}));
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, {}, 1, kNodes, Command(LStdCmd_Paste)), 0)
      << "no index to fill";
}

TEST_F(RecListEdit, EmptySelectionCopiesNothingAndLeavesTheClipboard) {
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, {}, 1, kNodes, Command(LStdCmd_Copy)), 0);
  EXPECT_TRUE(clipboard.Formats().empty());
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, Rows({1}), 1, kNodes, Command(LStdCmd_Undo)), 0);
}

TEST_F(RecListEdit, ForeignRecordsAreSkippedUnlessTheFieldTakesAnySchema) {
  // A payload of two leaves: the kids list takes only nodes.
  CRecScrapWriter writer(kNodes.code);
  LRecPtr leaf = NewLeaf();
  writer.PutRecord(leaf.get());
  writer.PutRecord(leaf.get());
  LHandle<LScrapData> leaves = writer.MakeDragData(kNodes);
  ASSERT_TRUE(leaves);
  uint32_t index = 0;
  EXPECT_EQ(PasteRecListRecords(&host, Root(), kKids, *leaves, kNodes, &index), 0u);
  EXPECT_EQ(Root()->ItemCount(kKids), 6u);
  EXPECT_EQ(PasteRecListRecords(&host, Root(), kAny, *leaves, kNodes), 2u) << "the any-schema list takes them";
  EXPECT_EQ(Root()->ItemCount(kAny), 2u);
}

TEST_F(RecListEdit, CutWithAFailingClipboardDeletesNothing) {
  RefusingClipboard refusing;
  scrap.reset();
  scrap.emplace(refusing);
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, Rows({1, 2}), 1, kNodes, Command(LStdCmd_Cut)), 0);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(host.buffer.UndoCount(), 0u);
  scrap.reset();
}

TEST_F(RecListEdit, EnablesCutCopyDeleteWithASelectionAndPasteWithItsType) {
  std::vector<std::string> enabled;
  const LEnableCommandFn enable = [&](std::string_view command, const LStr&) { enabled.emplace_back(command); };
  EnableRecListEditCmds(enable, {}, kNodes);
  EXPECT_TRUE(enabled.empty());
  DoRecListEditCmd(&host, Root(), kKids, Rows({1}), 1, kNodes, Command(LStdCmd_Copy));
  EnableRecListEditCmds(enable, Rows({1}), kNodes);
  EXPECT_EQ(enabled, (std::vector<std::string>{"LStdCmd_Cut", "LStdCmd_Copy", "LStdCmd_Delete", "LStdCmd_Paste"}));
}

TEST_F(RecListEdit, MoveKeepsTheOrderOfTheMovedItems) {
  CUndoStrmGroup group(&host, {});
  EXPECT_EQ(MoveRecListSelection(&host, Root(), kKids, Rows({0, 2}), 1, 5), 2u);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 3, 4, 0, 2, 5}));
}

}  // namespace
