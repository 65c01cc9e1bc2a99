/*
 * Checks the edit commands and the drag and drop of a list held in a record. The command tests act
 * directly on a root node with numbered kids and compare the remaining numbers, the clipboard and
 * the count of undo steps. The drag tests put a list pane in a window and play a whole gesture:
 * press, hold and move start the platform's drag, and a hook answers it by sending enter, move and
 * drop to the window's listener. The list's tracking then changes the record, all before the mouse
 * move returns.
 */
#include "ui/dnd/rec_list_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "platform/system/clock.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/headless_loop.h"
#include "foundation/runtime/scrap.h"
#include "platform/headless/clipboard_headless.h"
#include "tests/support/rec_support.h"
#include "tests/support/window_support.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/frames/frame.h"
#include "ui/lists/list_pane.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_list_edit_test {

namespace {

using namespace rec_test;

// A clipboard that takes nothing.
class RefusingClipboard final : public platform::Clipboard {
 public:
  // Returns nothing, so a caller can learn of the refusal only by asking what the clipboard holds
  // afterwards.
  void SetContent(const platform::ClipboardContent&) override {}
  std::vector<std::string> Formats() const override { return {}; }
  std::optional<std::vector<uint8_t>> Data(std::string_view) const override { return std::nullopt; }
  std::optional<std::string> Text() const override { return std::nullopt; }
};

// The returned function keeps a view, not a copy, so the text behind `command` must outlive it. It
// answers true for exactly one name.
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
  // The number stored in the record identifies it after a move, a paste or an undo, when its index
  // no longer does.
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
  // Optional, so that a test can replace the scrap by one over another clipboard. It is built on
  // `clipboard` and therefore declared after it, which also destroys it first.
  std::optional<LScrap> scrap{std::in_place, clipboard};
};

TEST_F(RecListEdit, CutIsUndoneInOneStep) {
  // The commands take no scrap as an argument, so the fixture's has to be the current one.
  ASSERT_EQ(LScrap::Current(), &*scrap);
  // The result is -1 for a cut, copy or delete that was carried out, the number of records for a
  // paste, and 0 when nothing was done.
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, Rows({1, 3, 4}), 1, kNodes, Command(LStdCmd_Cut)), -1);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 2, 5}));
  EXPECT_TRUE(scrap->HasType(FourCC("QNOD")));
  EXPECT_EQ(host.buffer.UndoCount(), 1u);
  // A single replay brings back all three records at their old places, so their removals share one
  // step.
  ASSERT_TRUE(host.buffer.Replay(false));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(RecListEdit, DeleteRemovesTheLaterItemFirst) {
  std::vector<uint32_t> removed;
  notifier.AddListener(&removed, [](void* context, LRecChange& change) {
    if (change.kind == LRecChangeKind::kRemove) static_cast<std::vector<uint32_t>*>(context)->push_back(change.item);
  });
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, Rows({2, 5}), 1, kNodes, Command(LStdCmd_Delete)), -1);
  // Going from the back keeps the remaining indices valid: with item 2 removed first, item 5 would
  // have become item 4.
  EXPECT_EQ(removed, (std::vector<uint32_t>{5, 2}));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 3, 4}));
}

TEST_F(RecListEdit, CopyThenPastePastTheEndAppends) {
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, Rows({0, 2}), 1, kNodes, Command(LStdCmd_Copy)), -1);
  // 99 is past the six kids, so the paste starts at 6; two records later the index stands at 6 + 2
  // = 8.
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
  // Undo is not one of the list's commands and gives 0 even with a row selected.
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
  // The payload is the same as before, so only the field's schema can make the difference.
  EXPECT_EQ(PasteRecListRecords(&host, Root(), kAny, *leaves, kNodes), 2u) << "the any-schema list takes them";
  EXPECT_EQ(Root()->ItemCount(kAny), 2u);
}

TEST_F(RecListEdit, APayloadCutShortInsertsNothingAndLeavesNoUndoStep) {
  CRecScrapWriter writer(kNodes.code);
  for (const int32_t number : {10, 11, 12}) writer.PutRecord(Kid(number).get());
  LHandle<LScrapData> data = writer.MakeDragData(kNodes);
  ASSERT_TRUE(data);
  const auto* item = static_cast<const LScrapItem*>(data->Items().First());
  ASSERT_NE(item, nullptr);
  const std::vector<uint8_t> whole(item->Bytes().begin(), item->Bytes().end());
  // A payload of the first two records alone; its size tells where the third record begins in the
  // full one.
  CRecScrapWriter two_writer(kNodes.code);
  for (const int32_t number : {10, 11}) two_writer.PutRecord(Kid(number).get());
  LHandle<LScrapData> two = two_writer.MakeDragData(kNodes);
  ASSERT_TRUE(two);
  const size_t third_record_at = static_cast<const LScrapItem*>(two->Items().First())->Bytes().size();
  // Every cut, from inside the first record to the last byte of the third;
  // and the cuts inside the third with the payload's own length rewritten to
  // fit, so that only the third record is found short.
  for (const bool fitted : {false, true}) {
    // Fitted cuts start one byte past the second record: a cut exactly there, with its length
    // corrected, would leave two whole records and nothing short.
    for (size_t size = fitted ? third_record_at + 1 : whole.size() / 4; size < whole.size(); ++size) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      // The length is four bytes from offset 4, highest byte first, and counts what follows the
      // first 8 bytes. For a size of 300 it is 292, or 0x124, written as 00 00 01 24.
      const auto length = static_cast<uint32_t>(size - 8);
      for (int i = 0; fitted && i < 4; ++i) cut[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
      uint32_t index = 2;
      // All or nothing: even when the first two records are complete, neither may stay in the
      // list, and no undo step may remain.
      EXPECT_EQ(InsertRecListRecords(&host, Root(), kKids, kNodes, BytesScrapSource(cut), index), 0u) << size;
      EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5})) << size;
      EXPECT_EQ(host.buffer.UndoCount(), 0u) << size;
    }
  }
  uint32_t index = 2;
  // The uncut bytes do go in at index 2, which shows that the refusals above came from the cutting
  // and not from the payload.
  EXPECT_EQ(InsertRecListRecords(&host, Root(), kKids, kNodes, BytesScrapSource(whole), index), 3u);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 10, 11, 12, 2, 3, 4, 5}));
}

TEST_F(RecListEdit, CutWithAFailingClipboardDeletesNothing) {
  RefusingClipboard refusing;
  scrap.reset();
  scrap.emplace(refusing);
  // The result is 0, not -1: a cut may remove records only once the clipboard has taken them, or
  // they would be lost.
  EXPECT_EQ(DoRecListEditCmd(&host, Root(), kKids, Rows({1, 2}), 1, kNodes, Command(LStdCmd_Cut)), 0);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(host.buffer.UndoCount(), 0u);
  // `refusing` is a local and dies before the fixture's members, so the scrap built on it has to
  // go now.
  scrap.reset();
}

TEST_F(RecListEdit, EnablesCutCopyDeleteWithASelectionAndPasteWithItsType) {
  std::vector<std::string> enabled;
  const LEnableCommandFn enable = [&](std::string_view command, const LStr&) { enabled.emplace_back(command); };
  EnableRecListEditCmds(enable, {}, kNodes);
  EXPECT_TRUE(enabled.empty());
  // Puts a record of the right type on the clipboard, which paste needs; the selection alone
  // accounts for cut, copy and delete.
  DoRecListEditCmd(&host, Root(), kKids, Rows({1}), 1, kNodes, Command(LStdCmd_Copy));
  EnableRecListEditCmds(enable, Rows({1}), kNodes);
  EXPECT_EQ(enabled, (std::vector<std::string>{"LStdCmd_Cut", "LStdCmd_Copy", "LStdCmd_Delete", "LStdCmd_Paste"}));
}

TEST_F(RecListEdit, MoveKeepsTheOrderOfTheMovedItems) {
  CUndoStrmGroup group(&host, {});
  // The target 5 is a gap counted before anything is taken out. Two moved items lie before it, so
  // they land at 5 - 2 = 3, ahead of number 5.
  EXPECT_EQ(MoveRecListSelection(&host, Root(), kKids, Rows({0, 2}), 1, 5), 2u);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 3, 4, 0, 2, 5}));
}

// The window's owner: gives the mouse to whoever asks and lets the drop
// protocol's messages return to the drag.
class Owner : public LHandler {
 public:
  explicit Owner(LMouseState& mouse) : m_mouse(mouse) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LPane_ReqCapture)) m_mouse.SetCapture(in.Origin());
    // Matches the id's prefix. These messages need the base handler, because the empty message
    // below would end them here.
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }

 private:
  LMouseState& m_mouse;
};

// A list of the kids of a record, with record drag and drop.
class KidsList : public LListPane {
 public:
  KidsList(LFrame& frame, LRecRef record, UndoHost& host)
      : LListPane(&frame, &frame, LListSelTracker::kModeMultiple), m_record(record), m_host(host) {}

  LMessage Handle(const LMessage& in) override {
    // Messages about destruction go straight to the base list, without using the helper, the
    // record or the undo host.
    if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return LListPane::Handle(in);
    uint32_t index = 0;
    // A positive result is the number of records dropped, with `index` filled in. -2 sends the
    // message back to its origin, and 0 leaves it to the list; anything else is used up here.
    const int32_t result =
        TrackRecListDragDrop(&m_host, m_record, kKids, Selection(), kRows, kType, helper, in, &index, 0);
    if (result > 0) drops.push_back({result, index});
    if (result == -2) return LMessage::Retarget(in, in.Origin());
    return result == 0 ? LListPane::Handle(in) : LMessage::Empty();
  }
  void DrawCell(LDrawContext&, CLPoint, const CLRect&) override {}

  struct Drop {
    int32_t count;
    uint32_t index;
    bool operator==(const Drop&) const = default;
  };
  static inline const LScrapFlavor kType{LStr(), FourCC("QNOD")};
  CListDragDropHelper helper{this, kRows, 0};
  std::vector<Drop> drops;

 private:
  LRecRef m_record;
  UndoHost& m_host;
};

class RecListDragTest : public window_support::WindowTest {
 protected:
  RecListDragTest() : notifier(NewNode()) {
    for (uint32_t n = 0; n < 6; ++n) {
      LRecPtr kid = NewNode();
      kid->SetSlotRaw(kNum, n);
      LRecRef(notifier.Root()).InsertItem(nullptr, kKids, n, std::move(kid));
    }
    window->SetBounds({100, 100, 300, 300});
    window->SelectWindow();
    // The list starts at the content's corner, so row n covers y = 10 * n to 10 * n + 10 in the
    // coordinates that At() takes.
    list->SetFrame({0, 0, 100, 100});
    list->SetCellSize(100, 10);
    list->InsertColumns(0, 1);
    list->InsertRows(0, 6);
  }
  // The list was given the window as owner and parent, so it goes first. Both go before the base
  // class tears down.
  void TearDown() override {
    list.reset();
    window.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    WindowTest::TearDown();
  }

  // A point of the window's content, global.
  LMousePoint At(int32_t x, int32_t y) const {
    const CLRect content = window->WindowContentRect();
    return {content.left + x, content.top + y};
  }
  void Mouse(LEventId id, LMousePoint where) {
    mouse.Update(nullptr, where, 0);
    LHandler* receiver = mouse.Capture() && !StrEqual(id, LMouse_Click) ? mouse.Capture() : list.get();
    LMessage(id, &mouse, receiver).Send();
    if (StrEqual(id, LMouse_Release)) mouse.SetCapture(nullptr);
  }
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }
  // The platform's drag, carried onto the window at `drop_at`.
  void DropDragsAt(LMousePoint drop_at) {
    // Runs later, inside the platform's drag, when the argument of DropDragsAt is gone; `drop_at`
    // is therefore captured by value.
    platform::headless::SystemHeadlessDragDrop().SetHook([this, drop_at](const auto& drag) -> uint32_t {
      platform::DropListener* listener =
          platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
      if (!listener) return platform::kDragOpNone;
      // The event points to this local, so enter, move and drop must all be finished before the
      // hook returns.
      const platform::MemoryDropData data(drag.content.data);
      const platform::DropEvent event{{drop_at.x, drop_at.y}, platform::kDragOpsLocal, 0, &data};
      listener->OnDragEnter(event);
      listener->OnDragMove(event);
      // The returned operation tells the source how the drag ended: a move if the drop was
      // accepted, otherwise none.
      return listener->OnDrop(event) ? platform::kDragOpMove : platform::kDragOpNone;
    });
  }
  // Presses on a row, holds, and drags 4 pixels down.
  void DragRow(int32_t row) {
    const LMousePoint press = At(50, row * 10 + 5);
    Mouse(LMouse_Click, press);
    // One wake step longer than the hold, because the loop may not wake earlier for a timer that
    // is due.
    Pass(CListDragDropHelper::kHoldMs + CMainLoopBase::kMinWakeMs);
    ASSERT_NE(list->helper.Request(), nullptr);
    // This move reaches the 4-pixel limit and runs the drag to its end, so DropDragsAt has to be
    // called before DragRow.
    Mouse(LMouse_Move, {press.x, press.y + 4});
  }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> numbers;
    for (uint32_t n = 0; n < notifier.Root()->ItemCount(kKids); ++n) {
      numbers.push_back(static_cast<int32_t>(notifier.Root()->Item(kKids, n)->Slot(kNum)));
    }
    return numbers;
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  Owner owner{mouse};
  UndoHost host{16 * 1024 * 1024};
  CRecNotifier notifier;
  std::unique_ptr<LFrame> window =
      std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  // Declared after the record and the undo host that it works on; it keeps the host by reference.
  std::unique_ptr<KidsList> list = std::make_unique<KidsList>(*window, notifier.Root(), host);
};

TEST_F(RecListDragTest, DraggingARowWithinItsListMovesItToTheGap) {
  // y = 38 lies in row 3, 2 pixels from the gap at 40 and 8 from the one at 30.
  DropDragsAt(At(50, 38));  // nearest the gap before row 4
  DragRow(1);
  // Once row 1 is taken out, gap 4 becomes index 3. The record lands there, and 4 is the index
  // just after it.
  EXPECT_EQ(list->drops, (std::vector<KidsList::Drop>{{1, 4}}));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 2, 3, 1, 4, 5}));
  ASSERT_EQ(host.buffer.UndoCount(), 1u);
  host.buffer.Replay(false);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5})) << "one undo step";
}

TEST_F(RecListDragTest, DroppingARowOntoItsOwnPlaceChangesNothing) {
  for (const int32_t gap : {1, 2}) {
    // y = 9 is nearest the gap above row 1 and y = 19 nearest the gap below it: the two gaps where
    // the row already lies.
    DropDragsAt(At(50, gap * 10 - 1));
    DragRow(1);
    // Ends the gesture and the capture, so that the second round starts from a fresh press.
    Mouse(LMouse_Release, At(50, 15));
    EXPECT_TRUE(list->drops.empty()) << gap;
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5})) << gap;
  }
  EXPECT_EQ(host.buffer.UndoCount(), 0u);
}

}  // namespace

}  // namespace rec_list_edit_test
