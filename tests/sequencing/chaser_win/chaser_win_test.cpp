/*
 * Drives the chaser window as its user and the engine would: rows are selected, dropped, pasted
 * and edited, commands are run, and output frames are made after the clock of a manual host has
 * been moved on. Edits go from a field or list into the window's chase set, and from there to the
 * sequencer, the step list and the undo queue, so tests check several of these after one action.
 * Frames are made under the host's lock. The last-used values and last settings are shared by all
 * windows, so the tests that change them put them back. A second fixture opens the menus and plays
 * the dialogs they bring up.
 */
#include "sequencing/chaser_win/chaser_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/modules/last_used.h"
#include "engine/modules/module_kinds.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/scrap.h"
#include "foundation/threads/async.h"
#include "platform/headless/clipboard_headless.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/input/key_event.h"
#include "platform/system/clipboard.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/runtime/mouse_state.h"
#include "sequencing/module_registry.h"
#include "tests/support/file_support.h"
#include "tests/support/level_window_support.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/panes/key_state.h"
#include "ui/windows/window_placer.h"
#include "platform/input/key_event.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/windows/window.h"
#include "sequencing/chaser_win/speed_dlg.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace chaser_win_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Adds to the level window fixture a clipboard, drag-and-drop input and a place for a second
// window. The helpers fill chases straight through the set, by index, rather than by the window's
// commands.
class ChaserWin : public level_window_support::LevelWindowTest<CChaserWin, CChsDriver> {
 protected:
  // Each window starts from the defaults, not from what an earlier test
  // chose last.
  void SetUp() override {
    // Comes before the base SetUp, so that a window made there already finds the defaults.
    CChaserWin::LastSettings() = {};
    LevelWindowTest::SetUp();
  }
  void TearDown() override {
    // The second window holds plain pointers to the host and its owner, so it goes before the base
    // class tears anything down.
    second.reset();
    // The headless drag-and-drop service belongs to the whole process, so what one test leaves
    // there would reach the next.
    platform::headless::SystemHeadlessDragDrop().Reset();
    LevelWindowTest::TearDown();
    CChaserWin::LastSettings() = {};
  }

  // A chase named `name` whose steps hold `levels` on slot 1.
  uint32_t AddChase(CChaserWin& win, const char* name, std::vector<uint8_t> levels, float rate = 2.0f) {
    CChaseSet& set = win.Chases();
    auto chase = std::make_unique<CChase>();
    // Inserting at Count() appends. The set takes the chase over, and from here on it is changed
    // through its index.
    const auto index = static_cast<uint32_t>(set.InsertChase(set.Count(), std::move(chase)));
    set.SetName(index, name);
    set.SetRate(index, rate);
    for (const uint8_t level : levels) {
      CDmxFrame step;
      // The length is set before the level is written. A full frame makes the step cover all
      // slots, with slot 1 as the one the tests look at.
      step.SetLength(CDmxFrame::kMaxLength);
      step[1] = level;
      set.InsertStep(index, set.Chase(index)->StepCount(), step);
    }
    return index;
  }
  std::vector<std::string> Names(CChaserWin& win) {
    std::vector<std::string> names;
    for (uint32_t k = 0; k < win.Chases().Count(); ++k) names.emplace_back(win.Chases().Chase(k)->Name().View());
    return names;
  }
  void SelectRows(LListPane& list, std::initializer_list<int32_t> rows) {
    CLRegion region;
    // One rectangle per row, one cell wide: row 3 becomes left 0, top 3, right 1, bottom 4.
    // Joining them allows selections with gaps, such as rows 1 and 3.
    for (const int32_t row : rows) region.Union(CLRect{0, row, 1, row + 1});
    list.SetSelection(region);
  }
  // One frame made from an input whose slots 1.. hold `input`: the
  // output's slot 1.
  uint8_t Output(const std::vector<uint8_t>& input = {}) {
    // The extra byte is the start code, so input[0] lands on slot 1. With no input the frame is
    // the start code alone.
    CDmxFrame frame;
    frame.SetLength(static_cast<uint32_t>(input.size()) + 1);
    for (size_t k = 0; k < input.size(); ++k) frame[static_cast<uint32_t>(k + 1)] = input[k];
    // MakeFrame works on the frame in place, turning input into output, and is called with the
    // host's lock held.
    LHostLock lock(host);
    window->MakeFrame(frame);
    return frame[1];
  }

  // A point of list `list` (from its frame's top left corner), global.
  static LMousePoint AtList(LListPane& list, int32_t x, int32_t y) {
    // Converting the global origin to local coordinates gives the offset with its sign turned, so
    // subtracting it leads back to global. If the origin comes out as -100 and the list starts at
    // 10, x = 20 becomes 10 + 20 + 100 = 130.
    const CLPoint origin = list.GlobalToLocal({0, 0});
    return {list.Frame().left + x - origin.x, list.Frame().top + y - origin.y};
  }
  // A drag from another program (copy only) carrying `items` under the
  // MIME type, dropped on row `row` of `list` (its middle; `gap`: its top
  // edge); true when the window took it.
  bool Drop(CChaserWin& target, LListPane& list, const std::string& mime_type, const std::vector<Bytes>& items,
            int32_t row, bool gap, uint32_t modifiers = 0) {
    // The views point into `items`, which therefore has to outlive the packing two lines further
    // on.
    std::vector<std::span<const uint8_t>> views(items.begin(), items.end());
    platform::ClipboardContent content;
    content.entries.emplace_back(mime_type, platform::FrameClipboardItems(views));
    const platform::MemoryDropData data(content);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*target.Window()->Native());
    // No listener means that the window never registered for drops. That counts as a refusal, not
    // as a crash.
    if (!listener) return false;
    // With cells 20 high, row 2 is hit at y = 41 for the gap above it and at y = 50 for its
    // middle.
    const LMousePoint where =
        AtList(list, 20, row * list.CellHeight() + (gap ? 1 : list.CellHeight() / 2));
    // Only copying is offered, as by a foreign program, so the window cannot treat the drop as a
    // move of its own rows.
    const platform::DropEvent event{{where.x, where.y}, platform::kDragOpCopy, modifiers, &data};
    // The three calls follow the order of a real drag: the pointer enters, moves, then lets go.
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
  }
  static Bytes SceneBytes(std::vector<uint8_t> levels) {
    CSceneHandle scene;
    EXPECT_TRUE(scene.CreateNew());
    // SetLevels takes the start code as its first byte, so {50} becomes {0, 50} and 50 lands on
    // slot 1.
    levels.insert(levels.begin(), 0);  // start code
    scene.SetLevels(nullptr, levels.data(), static_cast<uint32_t>(levels.size()));
    return SceneItemBytes(scene.Record());
  }
  static Bytes ChaseBytes(const char* name) {
    CChase chase;
    // The name is set through a set, so a throwaway one without a host carries the chase until it
    // is written.
    CChaseSet scratch(nullptr);
    auto made = std::make_unique<CChase>();
    scratch.InsertChase(0, std::move(made));
    scratch.SetName(0, name);
    LGrowBuffer<uint8_t> buffer;
    uint64_t length = 0;
    {
      // The length is read while the stream exists. The buffer lies outside the block and keeps
      // the bytes for the copy below.
      LMemStrm out(buffer);
      scratch.Chase(0)->WriteSingle(out);
      length = out.Length();
    }
    return {buffer.Data(), buffer.Data() + length};
  }

  // An owner that lets drop messages go back to their origin.
  class DropOwner : public LHandler {
   public:
    LMessage Handle(const LMessage& in) override {
      // rfind with position 0 can match at the very start only, which makes it a prefix test. Drop
      // messages get the default handling, and all others are answered with an empty message.
      if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
      return LMessage::Empty();
    }
  };

  // The window's chases written as `name` in `dir`.
  LStr LocalDocument(const file_test::TempTree& dir, const char* name) {
    // Writing also clears the set's modified mark, so the window has nothing to save afterwards.
    const LStr location = LocationFromPath(dir.Path(name));
    EXPECT_TRUE(window->WriteDocumentTo(location));
    return location;
  }

  // Declaration order matters, since members go in reverse: the scrap refers to the clipboard, and
  // the second window may have drop_owner as its owner, so both must be there first.
  platform::headless::MemoryClipboard clipboard;
  LScrap scrap{clipboard};
  DropOwner drop_owner;
  std::unique_ptr<CChaserWin> second;
};

TEST_F(ChaserWin, DroppedScenesBecomeStepsAndAShiftDropReplacesTheStepUnderThePointer) {
  LMouseState mouse;  // where the drop's modifiers go
  // Owned by drop_owner rather than the fixture's manager, so that the messages sent during a drop
  // find their way back to the list.
  second = std::make_unique<CChaserWin>(&drop_owner, nullptr, &host, nullptr);
  CChaserWin& target = *second;
  target.SelectWindow();
  AddChase(target, "Drops", {1, 2, 3});
  // Shows the chase's steps. A step drop goes into the chase that the step list is showing.
  target.RunOp("Drops");
  CPlomChaseStepList& steps = target.StepList();
  const CChase& chase = *target.Chases().Chase(0);
  // The top edge of row 1 is the gap between the first two steps, so the levels become 1, 50, 2,
  // 3.
  ASSERT_TRUE(Drop(target, steps, "application/x-quorvane-FDST", {SceneBytes({50})}, 1, true));
  ASSERT_EQ(chase.StepCount(), 4u);
  EXPECT_EQ((*chase.Step(1))[1], 50) << "inserted at the gap";
  EXPECT_EQ((*chase.Step(2))[1], 2);
  // Shift and the middle of row 2 replace that step: 1, 50, 77, 3, with the count unchanged.
  ASSERT_TRUE(Drop(target, steps, "application/x-quorvane-FDST", {SceneBytes({77, 78})}, 2, false, platform::kEventShift));
  ASSERT_EQ(chase.StepCount(), 4u);
  EXPECT_EQ((*chase.Step(2))[1], 77) << "replaced the step under the pointer";
  EXPECT_EQ((*chase.Step(2))[2], 78);
  // Three bytes that form no scene are turned down, and the chase stays as it was.
  EXPECT_FALSE(Drop(target, steps, "application/x-quorvane-FDST", {Bytes{9, 9, 9}}, 0, true));
  EXPECT_EQ(chase.StepCount(), 4u);

  // Chases dropped from elsewhere go in at the gap.
  AddChase(target, "Last", {1});
  ASSERT_TRUE(Drop(target, target.ChaseList(), "application/x-quorvane-CHSE", {ChaseBytes("X"), ChaseBytes("Y")}, 1, true));
  EXPECT_EQ(Names(target), (std::vector<std::string>{"Drops", "X", "Y", "Last"}));
  // The dropped chases end up selected at their new rows, not the rows that were selected before.
  EXPECT_EQ(target.ChaseList().SelectedRows(), (std::vector<uint32_t>{1, 2}));
  second.reset();
}

TEST_F(ChaserWin, RowsDraggedWithinTheirListMove) {
  for (const char* name : {"A", "B", "C", "D"}) AddChase(*window, name, {1});
  CPlomChaseList& list = window->ChaseList();
  struct Case {
    // The row that moves, and the gap it goes to. Gaps are counted while the row is still in its
    // place: gap 3 lies above row 3, and a gap equal to the number of rows is the end.
    int32_t source;
    uint32_t gap;
    std::vector<std::string> names;
  };
  // Each case starts from the order the one before left. In the first, taking out row 0 shifts gap
  // 3 down to index 2, so A lands between C and D. Gaps 1 and 2 both border row 1, so neither
  // moves it.
  const Case kCases[] = {
      {0, 3, {"B", "C", "A", "D"}},  // down: lands above the gap's row
      {3, 0, {"D", "B", "C", "A"}},  // up
      {1, 1, {"D", "B", "C", "A"}},  // onto itself: nothing
      {1, 2, {"D", "B", "C", "A"}},  // the gap below itself: nothing
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    // A source row marks the drop as a move within the list, so no chase data needs to come with
    // it.
    list.DropChases({}, c.gap, c.source);
    EXPECT_EQ(Names(*window), c.names);
  }

  // After the moves above D stands in row 0, and it already has the step of level 1 that AddChase
  // gave it.
  const uint32_t chase = 0;
  window->RunOp("D");
  for (uint8_t level : {2, 3}) {
    CDmxFrame step;
    step.SetLength(2);
    step[1] = level;
    window->Chases().InsertStep(chase, window->Chases().Chase(chase)->StepCount(), step);
  }
  // Steps 1, 2, 3: the first moved below the last.
  ASSERT_TRUE(window->StepList().DropFrame(SceneBytes({1}), 3, false, 0));
  const CChase& d = *window->Chases().Chase(chase);
  ASSERT_EQ(d.StepCount(), 3u);
  EXPECT_EQ((*d.Step(0))[1], 2);
  EXPECT_EQ((*d.Step(2))[1], 1);
}

TEST_F(ChaserWin, RowsMovedWithinTheirListAreUndoneAndRedone) {
  for (const char* name : {"A", "B", "C", "D"}) AddChase(*window, name, {1});
  CPlomChaseList& list = window->ChaseList();
  CUNDOQ& undo = window->UndoQueue();
  const std::vector<std::string> kStart{"A", "B", "C", "D"};
  struct Case {
    int32_t source;
    uint32_t gap;
    std::vector<std::string> moved;
  };
  // Gap 4 is the end of four rows. With B taken out of row 1 it becomes index 3.
  const Case kCases[] = {
      {0, 3, {"B", "C", "A", "D"}},  // down
      {3, 1, {"A", "D", "B", "C"}},  // up
      {1, 4, {"A", "C", "D", "B"}},  // to the end
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    ASSERT_EQ(list.DropChases({}, c.gap, c.source), 1u);
    ASSERT_EQ(Names(*window), c.moved);
    // false asks for the entry that undo would replay next, and true for the redo side. Replay
    // takes the same flag.
    EXPECT_EQ(undo.Buffer().NextName(false).ToString(), "Drop Chases");
    ASSERT_TRUE(undo.Replay(false));
    EXPECT_EQ(Names(*window), kStart);
    // Undo restores the selection too: the row is selected at the place it came from.
    EXPECT_EQ(list.SelectedRows(), (std::vector<uint32_t>{static_cast<uint32_t>(c.source)}));
    ASSERT_TRUE(undo.Replay(true));
    EXPECT_EQ(Names(*window), c.moved);
    // Undone once more, so that the next case starts from A, B, C, D again.
    ASSERT_TRUE(undo.Replay(false));
  }

  // A step moved within the step list, undone and redone with its frame.
  AddChase(*window, "Steps", {1, 2, 3, 4});
  window->RunOp("Steps");
  // Index 4, since the four chases of the first part are back in place.
  const CChase& chase = *window->Chases().Chase(4);
  // Reads the steps afresh on each call, so one helper serves after every replay.
  auto levels = [&] {
    std::vector<int> out;
    for (uint32_t k = 0; k < chase.StepCount(); ++k) out.push_back((*chase.Step(k))[1]);
    return out;
  };
  // Step 1 goes to gap 4, the end: taken out first, it lands at index 3.
  ASSERT_TRUE(window->StepList().DropFrame(SceneBytes({2}), 4, false, 1));
  ASSERT_EQ(levels(), (std::vector<int>{1, 3, 4, 2}));
  EXPECT_EQ(undo.Buffer().NextName(false).ToString(), "Drop Steps");
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_EQ(levels(), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_TRUE(undo.Replay(true));
  EXPECT_EQ(levels(), (std::vector<int>{1, 3, 4, 2}));
  ASSERT_TRUE(undo.Replay(false));
  // An upward move needs no correction of the gap: the last step lands at index 0.
  ASSERT_TRUE(window->StepList().DropFrame(SceneBytes({4}), 0, false, 3));
  ASSERT_EQ(levels(), (std::vector<int>{4, 1, 2, 3}));
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_EQ(levels(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ChaserWin, AFieldTakingTheFocusPlaysItsChaseAndLeavingItSelectsItsRow) {
  AddChase(*window, "A", {10});
  AddChase(*window, "B", {20});
  AddChase(*window, "C", {30});
  CPlomChaseList& list = window->ChaseList();
  auto name_field = [&list](int32_t row) {
    // Reaches the cell that stands for the row. The null check covers a row for which the list has
    // no cell.
    CCellListPane::CellRef ref(list, {0, row}, false);
    auto* cell = static_cast<CPlomChaseCell*>(ref.Frame());
    return cell ? &cell->Name() : nullptr;
  };
  window->RunOp("A");
  ASSERT_EQ(window->Sequencer().Current(), 0);

  // Editing row 2 plays chase 3 and shows its steps; the selection stays.
  LEditText* field = name_field(2);
  ASSERT_NE(field, nullptr);
  // The message is sent by hand from the field to the list, which is how the list learns that a
  // field wants the focus.
  LMessage(LPane_ReqFocus, field, &list).Send();
  EXPECT_EQ(list.FocusRow(), 2);
  EXPECT_EQ(window->Sequencer().Current(), 2);
  EXPECT_EQ(window->StepList().ShownChase(), 2);
  // The selection stays on row 0 while the sequencer and the step list have moved on to row 2.
  EXPECT_EQ(list.SelectedRows(), (std::vector<uint32_t>{0}));
  // Moves the host's clock on before the frame is made, so that the output comes from the newly
  // chosen chase.
  host.Advance(23);
  EXPECT_EQ(Output(), 30);
  // In chase mix mode every chase plays on; only the steps shown follow.
  window->SetChaseMixMode(true);
  LMessage(LPane_ReqFocus, name_field(1), &list).Send();
  // A negative current chase means that the sequencer plays no single one.
  EXPECT_LT(window->Sequencer().Current(), 0);
  EXPECT_EQ(window->StepList().ShownChase(), 1);
  window->SetChaseMixMode(false);

  // Leaving a field selects its row only while no row is selected.
  LMessage(LEditText_Unfocused, name_field(1), &list).Send();
  EXPECT_EQ(list.SelectedRows(), (std::vector<uint32_t>{0}));
  list.ClearSelection();
  LMessage(LEditText_Unfocused, name_field(1), &list).Send();
  EXPECT_EQ(list.SelectedRows(), (std::vector<uint32_t>{1}));
}

TEST_F(ChaserWin, DeleteRemovesExactlyTheSelectedChases) {
  for (const char* name : {"A", "B", "C", "D", "E"}) AddChase(*window, name, {1});
  // Two rows that do not touch. Deleting row 1 moves D from row 3 to row 2, so a deletion that
  // went on with the old index would take E instead.
  SelectRows(window->ChaseList(), {1, 3});
  EXPECT_EQ(window->ChaseList().SelectedRows(), (std::vector<uint32_t>{1, 3}));
  window->ChaseList().DeleteSelected();
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"A", "C", "E"}));

  // Cut copies exactly what it deletes.
  SelectRows(window->ChaseList(), {0, 2});
  window->ChaseList().Cut();
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"C"}));
  EXPECT_EQ(scrap.Count("CHSE"), 2u);
}

TEST_F(ChaserWin, CopiedChasesCarryCueOperationsAndPasteWholeIntoAnotherWindow) {
  // The operations checked below carry the name and the number 2 given here, not the title.
  window->SetModuleName("Chaser #3", "Chaser", "Chaser", 2);
  // The rate, the number of steps and the fade differ from those of the other chases, so a copy
  // that lost one of them would show.
  AddChase(*window, "Sweep", {10, 20, 30}, 3.5f);
  AddChase(*window, "Skip", {1});
  AddChase(*window, "Pulse", {255, 0});
  window->Chases().SetFade(2, 40);
  SelectRows(window->ChaseList(), {0, 2});
  ASSERT_TRUE(window->ChaseList().Copy());
  // The copy puts two kinds of data on the clipboard, the chases and the cue operations, with one
  // item per selected chase in each. "Skip" is not selected and appears in neither.
  EXPECT_EQ(scrap.Count("CHSE"), 2u);
  ASSERT_EQ(scrap.Count("CSOP"), 2u);

  // Each operation names this module and one chase.
  const platform::ClipboardEntry ops = scrap.ReadEntry("CSOP");
  const char* const kCommands[] = {"Sweep", "Pulse"};
  for (size_t k = 0; k < 2; ++k) {
    // The form is checked before its record is taken out, so unreadable bytes stop the test here.
    LFormStrm form(*ops.Item(k));
    ASSERT_TRUE(form.IsValid());
    LRecPtr op = form.GetRecord();
    ASSERT_TRUE(op);
    EXPECT_EQ(op->GetString(kCueOpTypeKey).View(), "Chaser");
    EXPECT_EQ(op->GetString(kCueOpModuleName).View(), "Chaser");
    EXPECT_EQ(op->GetI32(kCueOpNumber), 2);
    EXPECT_EQ(op->GetString(kCueOpCommand).View(), kCommands[k]);
  }

  second = std::make_unique<CChaserWin>(&manager, nullptr, &host, nullptr);
  AddChase(*second, "Keep", {5});
  second->ChaseList().SelectRow(0);
  // Pasting puts the chases above the selected row, which pushes "Keep" from row 0 to row 2, and
  // returns how many went in.
  EXPECT_EQ(second->ChaseList().Paste(), 2u);
  EXPECT_EQ(Names(*second), (std::vector<std::string>{"Sweep", "Pulse", "Keep"}));
  const CChase& sweep = *second->Chases().Chase(0);
  EXPECT_FLOAT_EQ(sweep.Rate(), 3.5f);
  ASSERT_EQ(sweep.StepCount(), 3u);
  EXPECT_EQ((*sweep.Step(2))[1], 30);
  EXPECT_EQ(second->Chases().Chase(1)->Fade(), 40u);
  EXPECT_EQ(second->ChaseList().SelectedRows(), (std::vector<uint32_t>{0, 1}));
}

TEST_F(ChaserWin, ConsoleScenesPasteAsStepsAndAShiftDropReplacesOne) {
  const uint32_t chase = AddChase(*window, "Look", {7});
  window->ChaseList().SelectRow(chase);
  // Makes the window follow the selected row. Until the step list shows a chase, there is none for
  // the paste to go into.
  window->ChaseSelected();
  ASSERT_EQ(window->StepList().ShownChase(), 0);

  // A console scene with levels on slots 1 and 512, and one whose level
  // array stops after slot 2 (the rest reads 0).
  auto scene_bytes = [](std::vector<uint8_t> levels) {
    CSceneHandle scene;
    EXPECT_TRUE(scene.CreateNew());
    levels.insert(levels.begin(), 0);  // start code
    scene.SetLevels(nullptr, levels.data(), static_cast<uint32_t>(levels.size()));
    return SceneItemBytes(scene.Record());
  };
  // Without the start code the array counts from 0, so full[0] is slot 1 and full[511] is slot
  // 512.
  std::vector<uint8_t> full(512, 0);
  full[0] = 11;
  full[511] = 99;
  const Bytes first = scene_bytes(full);
  // Scenes are put on the clipboard by hand, as a console would leave them, and are then read by
  // the step list's own Paste.
  LHandle<LScrapData> payload(new LScrapData("FDST"));
  ASSERT_TRUE(AddScrapItem(payload->Items(), "", FourCC("FDST"), first, 0));
  scrap.Put(LHandle<LScrapProvider>(payload.Get()));
  // The pasted scene follows the existing step and becomes step 1. Step 0 keeps its level of 7.
  EXPECT_EQ(window->StepList().Paste(), 1u);
  const CChase& look = *window->Chases().Chase(chase);
  ASSERT_EQ(look.StepCount(), 2u);
  EXPECT_EQ(look.Step(1)->Length(), CDmxFrame::kMaxLength);
  EXPECT_EQ((*look.Step(1))[1], 11);
  EXPECT_EQ((*look.Step(1))[512], 99);
  EXPECT_EQ(window->StepList().Rows(), 2);

  // Shift-drop onto step 1 replaces it; a plain drop inserts.
  const Bytes shortened = scene_bytes({42, 43});
  // The whole step is replaced and not merged: slot 3, which the short scene does not mention,
  // reads 0.
  ASSERT_TRUE(window->StepList().DropFrame(shortened, 0, true));
  ASSERT_EQ(look.StepCount(), 2u);
  EXPECT_EQ((*look.Step(0))[1], 42);
  EXPECT_EQ((*look.Step(0))[2], 43);
  EXPECT_EQ((*look.Step(0))[3], 0);
  // Goes in at index 1, pushing the step pasted earlier to index 2.
  ASSERT_TRUE(window->StepList().DropFrame(first, 1, false));
  EXPECT_EQ(look.StepCount(), 3u);
  EXPECT_EQ((*look.Step(1))[512], 99);
  // Bytes that are no scene change nothing.
  EXPECT_FALSE(window->StepList().DropFrame(Bytes{1, 2, 3}, 0, true));
  EXPECT_EQ((*look.Step(0))[1], 42);

  // Steps copy out as console scenes.
  SelectRows(window->StepList(), {0, 2});
  ASSERT_TRUE(window->StepList().Copy());
  const platform::ClipboardEntry steps = scrap.ReadEntry("FDST");
  ASSERT_EQ(steps.Count(), 2u);
  LRecPtr scene = ReadSceneItem(*steps.Item(0));
  ASSERT_TRUE(scene);
  // The scene's level array keeps the start code at index 0, so index 1 is slot 1.
  EXPECT_EQ(scene->U8Items(kScnTurn)[1], 42);
}

TEST_F(ChaserWin, RateModesAndChaseMixChangeTheColumns) {
  AddChase(*window, "Wave", {1}, 1.5f);
  struct Case {
    bool fixed;
    bool mix;
  };
  // The four combinations follow one another on the same window, so columns hidden by one case
  // have to come back in a later one.
  const Case kCases[] = {{true, false}, {false, false}, {false, true}, {true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "fixed " << c.fixed << ", mix " << c.mix);
    window->SetFixedRateMode(c.fixed);
    window->SetChaseMixMode(c.mix);
    // Preparing the cell brings its columns in line with the current modes, so it is fetched anew
    // in each case.
    auto* row = static_cast<CPlomChaseCell*>(window->ChaseList().PrepareCellAt({0, 0}));
    ASSERT_NE(row, nullptr);
    // The number only in chase mix mode, the chase's own rate only in
    // relative mode, the fade times only outside chase mix mode.
    EXPECT_EQ(row->Number().IsVisible(), c.mix);
    EXPECT_EQ(row->Rate().IsVisible(), !c.fixed);
    EXPECT_EQ(row->FadeIn().IsVisible(), !c.mix);
    EXPECT_EQ(row->FadeOut().IsVisible(), !c.mix);
    EXPECT_TRUE(row->Name().IsVisible());
    EXPECT_TRUE(row->Fade().IsVisible());
    EXPECT_TRUE(row->Order().IsVisible());
    EXPECT_EQ(window->FixedRateField().IsVisible(), c.fixed);
    EXPECT_EQ(window->RelativeRateField().IsVisible(), !c.fixed);
  }
}

TEST_F(ChaserWin, TheRateModeShowsItsRateFrameWithItsFieldFillingIt) {
  SLastUsedValues& last = CChaserWin::LastUsed();
  // The last-used values are shared by all windows, and a fixed rate entered below goes into them.
  // This copy puts them back at the end.
  const SLastUsedValues before = last;
  window->SetBounds({100, 100, 800, 400});
  struct Case {
    bool fixed;
    float value;
  };
  // The relative case comes first, while the shared rate still has its old value, so that it can
  // be seen to stay that way.
  const Case kCases[] = {{false, 150.0f}, {true, 6.5f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "fixed " << c.fixed);
    window->SetFixedRateMode(c.fixed);
    CLayoutFrame& shown = c.fixed ? window->FixedRateFrame() : window->RelativeRateFrame();
    CLayoutFrame& hidden = c.fixed ? window->RelativeRateFrame() : window->FixedRateFrame();
    CNumVol& field = c.fixed ? window->FixedRateField() : window->RelativeRateField();
    EXPECT_TRUE(shown.IsVisible());
    EXPECT_FALSE(hidden.IsVisible());
    // The field sits inside the frame, so its messages have to pass through the frame to reach the
    // window.
    ASSERT_EQ(field.ParentPane(), &shown);
    // The window gives the frame its measured size: as high as its field
    // and six characters wide; the field fills it.
    const CLRect& frame = shown.Frame();
    EXPECT_EQ(frame.Width(), shown.PrefWidth(0));
    EXPECT_GT(frame.Height(), 0);
    EXPECT_EQ(frame.Height(), field.PrefHeight(0));
    EXPECT_GE(frame.Width(), 6 * field.PrefWidth(-13));
    EXPECT_EQ(field.Frame(), (CLRect{0, 0, frame.right - frame.left, frame.bottom - frame.top}));
    EXPECT_GE(window->MinimumSize().x, frame.right);
    // A click on the frame's middle reaches the field, and a fixed value
    // reaches the window through the frame.
    EXPECT_EQ(window->HitTest({(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2}), &field);
    field.SetValue(c.value);
    LMessage(CNumVol_Fix, &field, &shown).Send();
    // A relative rate is a percentage on the chases' own rates and must not become the rate of new
    // chases. Only the fixed 6.5 does.
    EXPECT_DOUBLE_EQ(last.chase_rate, c.fixed ? 6.5 : before.chase_rate);
  }
  last = before;
}

TEST_F(ChaserWin, CaptionsStandOverTheColumnsTheRowsShow) {
  AddChase(*window, "Wave", {1}, 1.5f);
  window->SetBounds({100, 100, 800, 400});
  CPlomChaseHeader& header = window->ChaseHeader();
  CPlomChaseList& list = window->ChaseList();
  EXPECT_LE(header.Frame().bottom, list.Frame().top) << "the captions sit above the rows";
  EXPECT_GT(header.CellHeight(), 0);
  EXPECT_EQ(header.CellWidth(), static_cast<int32_t>(header.Frame().Width()));
  struct Case {
    bool fixed;
    bool mix;
    std::vector<std::string> captions;
  };
  const Case kCases[] = {
      {true, false, {"Name", "Fade", "Fade In", "Fade Out", "Order"}},
      {false, false, {"Name", "Rate", "Fade", "Fade In", "Fade Out", "Order"}},
      {false, true, {"No.", "Name", "Rate", "Fade", "Order"}},
      {true, true, {"No.", "Name", "Fade", "Order"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "fixed " << c.fixed << ", mix " << c.mix);
    window->SetFixedRateMode(c.fixed);
    window->SetChaseMixMode(c.mix);
    const std::vector<CPlomChaseHeader::SCaption> captions = header.Captions();
    std::vector<std::string> texts;
    for (const auto& caption : captions) texts.push_back(caption.text);
    EXPECT_EQ(texts, c.captions);
    // Each caption starts where a row shows its column.
    auto* row = static_cast<CPlomChaseCell*>(list.PrepareCellAt({0, 0}));
    ASSERT_NE(row, nullptr);
    ASSERT_FALSE(captions.empty());
    // The cast gives both arms of the conditional one type. The number leads the row in chase mix
    // mode, otherwise the name does.
    EXPECT_EQ(captions.front().left, (c.mix ? static_cast<LPane&>(row->Number()) : row->Name()).Frame().left);
    EXPECT_EQ(captions.back().left, row->Order().Frame().left);
    // No caption runs into the next one, whatever the font makes of them.
    LTextStyle measure;
    measure.SetFont(LFont(platform::FontKind::kSmallSystem));
    // Starts at 1 because each caption is compared with the one before it. A caption's end is its
    // left edge plus its measured text, and 2 more must stay free.
    for (size_t k = 1; k < captions.size(); ++k) {
      measure.SetText(captions[k - 1].text);
      EXPECT_GE(captions[k].left, captions[k - 1].left + measure.GetWidth() + 2)
          << '"' << captions[k - 1].text << "\" touches \"" << captions[k].text << '"';
    }
    EXPECT_LE(row->Order().Frame().right, list.CellWidth()) << "the last column stays in the row";
  }
  // A wider window widens the captions' row with the list.
  window->SetBounds({100, 100, 1000, 400});
  EXPECT_EQ(header.CellWidth(), static_cast<int32_t>(header.Frame().Width()));
}

TEST_F(ChaserWin, RowEditsReachTheChaseAndBecomeTheLastValues) {
  SLastUsedValues& last = CChaserWin::LastUsed();
  const SLastUsedValues before = last;
  AddChase(*window, "Edit", {1});
  // The fields of row 0 report what the user set.
  CCellListPane::CellRef ref(window->ChaseList(), {0, 0}, false);
  auto* row = static_cast<CPlomChaseCell*>(ref.Frame());
  ASSERT_NE(row, nullptr);
  CPlomChaseList& list = window->ChaseList();
  // Setting the value alone tells nobody. The message stands for the user finishing the entry, and
  // it is what makes the list pass the value on.
  auto fix = [&list](CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, &list).Send();
  };
  fix(row->Rate(), 4.5f);
  fix(row->Fade(), 60);
  fix(row->FadeIn(), 1.5f);
  fix(row->FadeOut(), 2.5f);
  row->Order().Select(CChase::kBounce);
  // The popup reports a choice by a message of its own, which is likewise sent by hand.
  LMessage(LPopupList_Changed, &row->Order(), &list).Send();
  row->Name().SetText("Renamed");
  LMessage(LEditText_Change, &row->Name(), &list).Send();
  const CChase& chase = *window->Chases().Chase(0);
  EXPECT_EQ(chase.Name().View(), "Renamed");
  EXPECT_FLOAT_EQ(chase.Rate(), 4.5f);
  EXPECT_EQ(chase.Fade(), 60u);
  EXPECT_FLOAT_EQ(chase.FadeIn(), 1.5f);
  EXPECT_FLOAT_EQ(chase.FadeOut(), 2.5f);
  EXPECT_EQ(chase.OrderOf(), static_cast<uint32_t>(CChase::kBounce));
  // Rate, fade, both fade times and order go to two places, the chase and the shared last-used
  // values.
  EXPECT_DOUBLE_EQ(last.chase_rate, 4.5);
  EXPECT_EQ(last.chase_fade, 60);
  EXPECT_DOUBLE_EQ(last.chase_fade_in, 1.5);
  EXPECT_DOUBLE_EQ(last.chase_fade_out, 2.5);
  EXPECT_EQ(last.chase_direction, CChase::kBounce);

  // A new chase starts from them, after the selected row.
  AddChase(*window, "Tail", {1});
  window->ChaseList().SelectRow(0);
  // The new chase goes in right below selected row 0, so it gets index 1 and "Tail" moves to 2. It
  // also becomes the selected row.
  EXPECT_EQ(window->CreateChase(), 1);
  const CChase& created = *window->Chases().Chase(1);
  EXPECT_FLOAT_EQ(created.Rate(), 4.5f);
  EXPECT_EQ(created.Fade(), 60u);
  EXPECT_EQ(created.OrderOf(), static_cast<uint32_t>(CChase::kBounce));
  EXPECT_EQ(window->ChaseList().SelectedRow(), 1);
  last = before;
}

TEST_F(ChaserWin, EachRowEditIsOneUndoStepOverAllSixFields) {
  const SLastUsedValues before = CChaserWin::LastUsed();
  AddChase(*window, "Edit", {1}, 2.0f);
  CPlomChaseList& list = window->ChaseList();
  // Three edits of different fields on the same row. They must give three undo entries and not be
  // merged into one.
  list.EditRate(0, 6.5f);
  list.EditName(0, "Renamed");
  list.EditOrder(0, CChase::kRandom);
  const CChase& chase = *window->Chases().Chase(0);
  CUNDOQ& undo = window->UndoQueue();
  EXPECT_EQ(undo.Buffer().NextName(false).ToString(), "Order");
  // The entries come back newest first: the order returns to forward, then the name to "Edit",
  // then the rate to 2.0. Each replay leaves the edits older than itself in force.
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_EQ(chase.OrderOf(), static_cast<uint32_t>(CChase::kForward));
  EXPECT_EQ(chase.Name().View(), "Renamed");
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_EQ(chase.Name().View(), "Edit");
  EXPECT_FLOAT_EQ(chase.Rate(), 6.5f);
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_FLOAT_EQ(chase.Rate(), 2.0f);
  // Two redos bring back the rate and the name. The third is not replayed, so the order stays
  // forward.
  ASSERT_TRUE(undo.Replay(true));
  ASSERT_TRUE(undo.Replay(true));
  EXPECT_FLOAT_EQ(chase.Rate(), 6.5f);
  EXPECT_EQ(chase.Name().View(), "Renamed");
  EXPECT_EQ(chase.OrderOf(), static_cast<uint32_t>(CChase::kForward));
  // An edit that changes nothing records nothing.
  list.EditRate(0, 6.5f);
  EXPECT_EQ(undo.Buffer().NextName(false).ToString(), "Name");
  CChaserWin::LastUsed() = before;
}

TEST_F(ChaserWin, DeletePasteAndNewChaseAreUndoneWhole) {
  const char* const kNames[] = {"A", "B", "C", "D", "E"};
  // The first level tells the chases apart: 10 times the index, so D, the fourth, starts with 30.
  for (uint8_t k = 0; k < 5; ++k) AddChase(*window, kNames[k], {static_cast<uint8_t>(10 * k), 7});
  CUNDOQ& undo = window->UndoQueue();
  SelectRows(window->ChaseList(), {1, 3});
  window->ChaseList().DeleteSelected();
  ASSERT_EQ(Names(*window), (std::vector<std::string>{"A", "C", "E"}));
  EXPECT_EQ(undo.Buffer().NextName(false).ToString(), "Delete Chases");
  // Both chases return to their old rows in one replay, though they were not next to each other.
  ASSERT_TRUE(undo.Replay(false));
  ASSERT_EQ(Names(*window), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  const CChase& d = *window->Chases().Chase(3);
  ASSERT_EQ(d.StepCount(), 2u) << "the steps come back too";
  EXPECT_EQ((*d.Step(0))[1], 30);
  EXPECT_EQ(window->ChaseList().SelectedRows(), (std::vector<uint32_t>{1, 3}));
  ASSERT_TRUE(undo.Replay(true));
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"A", "C", "E"}));

  // Paste, then undo: the pasted chases go again.
  SelectRows(window->ChaseList(), {0});
  ASSERT_TRUE(window->ChaseList().Copy());
  window->ChaseList().SelectRow(2);
  // Row 2 of A, C, E is selected, so the copy of A goes in above E.
  ASSERT_EQ(window->ChaseList().Paste(), 1u);
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"A", "C", "A", "E"}));
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"A", "C", "E"}));

  // Without a selection there is no row to insert after, so the new chase goes to the end, at
  // index 3.
  window->ChaseList().ClearSelection();
  EXPECT_EQ(window->CreateChase(), 3);
  EXPECT_EQ(undo.Buffer().NextName(false).ToString(), "New Chase");
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_EQ(window->Chases().Count(), 3u);
}

TEST_F(ChaserWin, StepEditsAreUndoneWithTheirFrames) {
  AddChase(*window, "Steps", {1, 2, 3, 4});
  window->RunOp("Steps");
  CPlomChaseStepList& steps = window->StepList();
  CUNDOQ& undo = window->UndoQueue();
  const CChase& chase = *window->Chases().Chase(0);
  auto levels = [&] {
    std::vector<int> out;
    for (uint32_t k = 0; k < chase.StepCount(); ++k) out.push_back((*chase.Step(k))[1]);
    return out;
  };
  // Rows 0 and 2 hold levels 1 and 3, which leaves 2 and 4. Undo has to put each back at its own
  // index, not both in one place.
  SelectRows(steps, {0, 2});
  steps.DeleteSelected();
  EXPECT_EQ(levels(), (std::vector<int>{2, 4}));
  EXPECT_EQ(undo.Buffer().NextName(false).ToString(), "Delete Steps");
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_EQ(levels(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(chase.Step(0)->Length(), CDmxFrame::kMaxLength) << "whole frames come back";

  // A Shift-drop's replacement, undone and redone.
  ASSERT_TRUE(steps.DropFrame(SceneBytes({99}), 1, true));
  EXPECT_EQ(levels(), (std::vector<int>{1, 99, 3, 4}));
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_EQ(levels(), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_TRUE(undo.Replay(true));
  EXPECT_EQ(levels(), (std::vector<int>{1, 99, 3, 4}));
  // A dropped step, undone.
  ASSERT_TRUE(steps.DropFrame(SceneBytes({55}), 4, false));
  EXPECT_EQ(levels(), (std::vector<int>{1, 99, 3, 4, 55}));
  ASSERT_TRUE(undo.Replay(false));
  EXPECT_EQ(levels(), (std::vector<int>{1, 99, 3, 4}));
}

TEST_F(ChaserWin, StateChunkAndKeysRoundTrip) {
  AddChase(*window, "One", {1, 2});
  AddChase(*window, "Two", {3});
  // Values unlike those of a new window, so that a setting lost on the way shows up in the
  // comparison.
  window->SetBypass(true);
  window->SetMixIn(true);
  window->SetFixedRateMode(false);
  window->SetChaseMixMode(true);
  window->FixedRateField().SetValue(7.25f);
  window->RelativeRateField().SetValue(150);
  window->SetSpeedControl(true, 17);

  Bytes bytes;
  {
    LVectorStrm out(bytes);
    // The block ends the parent chunk, so the bytes are complete before they are read back.
    LChunkWriter parent(out, FourCC("TEST"));
    window->WriteChunk(parent);
  }
  second = std::make_unique<CChaserWin>(&manager, nullptr, &host, nullptr);
  {
    LVectorStrm in(bytes, 0);
    LChunkReader parent(in);
    second->ReadChunk(parent);
  }
  // Checks the settings alone. It serves both ways of saving, the state chunk and the preference
  // keys, while names and steps are checked for the chunk only.
  auto expect_same = [&](CChaserWin& read) {
    EXPECT_TRUE(read.Bypassed());
    EXPECT_TRUE(read.MixIn());
    EXPECT_FALSE(read.FixedRateMode());
    EXPECT_TRUE(read.ChaseMixMode());
    EXPECT_FLOAT_EQ(read.FixedRateField().GetValue(), 7.25f);
    EXPECT_FLOAT_EQ(read.RelativeRateField().GetValue(), 150);
    EXPECT_TRUE(read.SpeedControl());
    EXPECT_EQ(read.SpeedChannel(), 17u);
  };
  expect_same(*second);
  EXPECT_EQ(Names(*second), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(second->Chases().Chase(0)->StepCount(), 2u);
  // Chases restored from a saved state are not an edit, so they must not lead to a question about
  // saving.
  EXPECT_FALSE(second->Chases().IsModified());

  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "chaser");
  window->WriteKeys(node);
  // Mode 1 is the relative rate, matching the false passed to SetFixedRateMode above.
  EXPECT_EQ(node.GetInt("ratemode", -1), 1);
  EXPECT_EQ(node.GetInt("patmix", -1), 1);
  second.reset();
  // A new window, so that the settings can come from the keys alone and not from the chunk read
  // before.
  second = std::make_unique<CChaserWin>(&manager, nullptr, &host, nullptr);
  second->ReadKeys(node);
  expect_same(*second);
}

TEST_F(ChaserWin, AShortStateChunkKeepsWhatItLacks) {
  // Set before reading. The chunk ends without a relative rate, so this value has to survive.
  window->RelativeRateField().SetValue(250);
  // 'CHSR' ending after the fixed rate: bypass 1, mix-in 0, relative mode,
  // fixed rate 4.0.
  const Bytes chunk = {
      'C', 'H', 'S', 'R', 0, 0, 0, 10,
      0x00, 0x01,              // bypass
      0x00, 0x00,              // mix-in
      0x00, 0x01,              // rate mode: relative
      0x40, 0x80, 0x00, 0x00,  // fixed rate 4.0
  };
  // The 10 bytes are three words of 2 and a float of 4. The reader has to stop at the end of the
  // chunk and leave the remaining fields alone.
  ReadChunks(chunk);
  EXPECT_TRUE(window->Bypassed());
  EXPECT_FALSE(window->FixedRateMode());
  EXPECT_FLOAT_EQ(window->FixedRateField().GetValue(), 4.0f);
  EXPECT_FLOAT_EQ(window->RelativeRateField().GetValue(), 250);
}

TEST_F(ChaserWin, SpeedChannelSetsTheRateOnASquareCurve) {
  SLastUsedValues& last = CChaserWin::LastUsed();
  const double last_rate = last.chase_rate;
  window->SetSpeedControl(true, 5);
  struct Case {
    uint8_t level;
    float fixed_rate;
  };
  // x = v / 256 up to 128, v / 255 above; rate = 20 x².
  const Case kCases[] = {{0, 0.0f}, {64, 1.25f}, {128, 5.0f}, {255, 20.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.level);
    std::vector<uint8_t> input(200, 0);
    // Index 4 of the input lands on slot 5, the speed channel, because Output puts the first entry
    // on slot 1.
    input[4] = c.level;
    // The order matters: making the frame is what shows the window the channel's level, and
    // SpeedUpdate then carries it into the rate field.
    Output(input);
    window->SpeedUpdate();
    EXPECT_NEAR(window->FixedRateField().GetValue(), c.fixed_rate, 0.01f);
  }
  EXPECT_EQ(last.chase_rate, last_rate) << "a rate from the desk is no edit";
  // The sequencer runs at that rate: 20 steps per second change the step
  // within 60 ms.
  AddChase(*window, "Fast", {10, 20});
  window->RunOp("Fast");
  host.Advance(5);
  const uint8_t first = Output();
  host.Advance(60);
  EXPECT_NE(Output(), first);

  // Relative mode: a quarter of 0-400.
  window->SetFixedRateMode(false);
  std::vector<uint8_t> input(200, 0);
  // 128 gives x = 0.5 and x² = 0.25, and a quarter of 400 is 100.
  input[4] = 128;
  Output(input);
  window->SpeedUpdate();
  EXPECT_FLOAT_EQ(window->RelativeRateField().GetValue(), 100.0f);

  // A channel past the input, or speed control off, leaves the rate alone.
  window->SetFixedRateMode(true);
  window->FixedRateField().SetValue(3.0f);
  // The input has 200 slots, so channel 512 is not in it. The full level on all the others must
  // not be taken in its place.
  window->SetSpeedControl(true, 512);
  Output(std::vector<uint8_t>(200, 255));
  window->SpeedUpdate();
  EXPECT_FLOAT_EQ(window->FixedRateField().GetValue(), 3.0f);
  // Channel 5 is within the input this time, so it is the switch alone that keeps the rate at 3.
  window->SetSpeedControl(false, 5);
  Output(std::vector<uint8_t>(200, 255));
  window->SpeedUpdate();
  EXPECT_FLOAT_EQ(window->FixedRateField().GetValue(), 3.0f);
}

TEST_F(ChaserWin, RunOpSelectsTheNamedChaseAndItPlays) {
  AddChase(*window, "Red", {100});
  AddChase(*window, "Blue", {200});
  window->RunOp("Blue");
  EXPECT_EQ(window->ChaseList().SelectedRow(), 1);
  EXPECT_EQ(window->Sequencer().Current(), 1);
  EXPECT_EQ(window->StepList().ShownChase(), 1);
  EXPECT_EQ(window->StepList().Rows(), 1);
  // The clock moves before the frame is made, so that the sequencer has a turn to play the chosen
  // chase.
  host.Advance(23);
  EXPECT_EQ(Output(), 200);

  // A name that no chase has leaves the selection and the playing chase as they are.
  window->RunOp("Green");
  EXPECT_EQ(window->ChaseList().SelectedRow(), 1);
  EXPECT_EQ(window->Sequencer().Current(), 1);
  window->RunOp("Red");
  host.Advance(23);
  EXPECT_EQ(Output(), 100);
}

TEST_F(ChaserWin, OutputStepsAtTheFixedRate) {
  AddChase(*window, "Three", {10, 20, 30});
  window->FixedRateField().SetValue(2.0f);
  // Hands the rate just set in the field on to the sequencer before the chase starts.
  window->ApplyRate(true);
  window->RunOp("Three");
  // At 2 steps per second the step changes every 500 ms: sampled in 23 ms
  // turns, each step is seen for 21 or 22 turns.
  std::vector<uint8_t> seen;
  // 66 turns of 23 ms make 1518 ms, just past the third change at 1500 ms. Turn 65, at 1495 ms,
  // still shows the third step, so the last turn is the one that sees the first step come round
  // again.
  for (int turn = 0; turn < 66; ++turn) {
    host.Advance(23);
    const uint8_t level = Output();
    // Keeps a level only when it differs from the one before, so the result lists the changes and
    // not the turns.
    if (seen.empty() || seen.back() != level) seen.push_back(level);
  }
  EXPECT_EQ(seen, (std::vector<uint8_t>{10, 20, 30, 10}));
}

TEST_F(ChaserWin, TakesChaseDocumentsOnlyAndSavesThemByteForByte) {
  file_test::TempTree dir;
  AddChase(*window, "Saved", {1, 2, 3});
  const LStr saved = LocationFromPath(dir.Path("show.dmc"));
  ASSERT_TRUE(window->WriteDocumentTo(saved));
  EXPECT_FALSE(window->Chases().IsModified());
  EXPECT_EQ(window->DocName().View(), "show.dmc");

  second = std::make_unique<CChaserWin>(&manager, nullptr, &host, nullptr);
  AddChase(*second, "Before", {9});
  // Cleared so that taking a file later in this test does not first ask about unsaved chases.
  second->Chases().SetModified(false);
  // Other files are declined untouched: another extension, or a ".dmc"
  // that holds no chase document.
  const std::string other = dir.Path("show.dms");
  // The content is a valid chase document, so only the extension can be the reason for refusing
  // it.
  std::filesystem::copy_file(dir.Path("show.dmc"), other);
  EXPECT_FALSE(second->TakeFile(LocationFromPath(other)));
  const std::string bogus = dir.Path("bogus.dmc");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // window tries the file.
  std::ofstream(bogus) << "not a chase document";
  EXPECT_FALSE(second->TakeFile(LocationFromPath(bogus)));
  EXPECT_EQ(Names(*second), (std::vector<std::string>{"Before"}));

  EXPECT_TRUE(second->TakeFile(saved));
  EXPECT_EQ(Names(*second), (std::vector<std::string>{"Saved"}));
  EXPECT_EQ(second->DocumentLocation().View(), saved.View());
  const LStr again = LocationFromPath(dir.Path("again.dmc"));
  ASSERT_TRUE(second->WriteDocumentTo(again));
  // The second window has read the file and written it anew, so equal bytes show that nothing was
  // lost or reordered on the way.
  EXPECT_EQ(file_test::ReadFile(dir.Path("show.dmc")), file_test::ReadFile(dir.Path("again.dmc")));
}

// Plays the dialogs a command opens: `play` (else Cancel) on each modal step.
class Player : public LHandler {
 public:
  // Messages other than LHandler_Mode get the default handling. The origin tells which dialog is
  // running, and anything that is not a modal dialog is left alone.
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LHandler_Mode)) return LHandler::Handle(in);
    if (auto* dialog = dynamic_cast<LModalDialog*>(in.Origin())) {
      ++steps;
      // A script that does not close its dialog is called again on the next step. It gets 19
      // calls, and from the 20th step on the dialog is cancelled, so a faulty test ends instead of
      // hanging.
      if (play && steps < 20) {
        play(*dialog);
      } else {
        LMessage(LDialog_Escape, dialog, dialog).Send();
      }
    }
    return LMessage::Empty();
  }
  std::function<void(LModalDialog&)> play;
  int steps = 0;
};

// Searches depth first, so a submenu's items come before the entries below it. Returns null when
// no item has the command.
LMenuItem* FindItem(LMenu& menu, std::string_view command) {
  for (uint32_t k = 0; k < menu.Items().Count(); ++k) {
    LMenuItem* item = menu.ItemAt(k);
    if (item->HasCommand(command)) return item;
    if (item->Submenu()) {
      if (LMenuItem* found = FindItem(*item->Submenu(), command)) return found;
    }
  }
  return nullptr;
}

// Holds one window whose owner is the Player, so that the dialogs its commands open report there.
// Commands are chosen by sending the message of a selected menu item, without opening a menu.
class ChaserMenu : public window_support::WindowTest {
 protected:
  void SetUp() override {
    CChaserWin::LastSettings() = {};
    // The application's resources have to be in use before the window is made.
    layout_support::UseAppResources();
    window = std::make_unique<CChaserWin>(&player, nullptr, &host, nullptr);
  }
  void TearDown() override {
    // The window goes before the base class tears down. It holds pointers to the player and the
    // host, which as members last longer.
    window.reset();
    CChaserWin::LastSettings() = {};
    window_support::WindowTest::TearDown();
  }
  LMenuItem* Item(std::string_view command) {
    for (LMenu* menu : window->Window()->MenuBar()->OwnMenus()) {
      if (LMenuItem* item = FindItem(*menu, command)) return item;
    }
    return nullptr;
  }
  // Does what opening the menu would do: the old states are dropped, then the window is asked to
  // set them anew. Checks read before this call show the states of the last time.
  void Ready() {
    CWindowMenuBar* bar = window->Window()->MenuBar();
    bar->ResetStates();
    LMessage(LMenuBar_Ready, bar, window.get()).Send();
  }
  bool Checked(std::string_view command) {
    LMenuItem* item = Item(command);
    // A missing or disabled item counts as not checked, so a true result says all three things at
    // once.
    return item && item->IsEnabled() && item->IsChecked();
  }
  void Choose(std::string_view command, std::function<void(LModalDialog&)> play = {}) {
    LMenuItem* item = Item(command);
    ASSERT_NE(item, nullptr) << command;
    // An empty `play` makes the player cancel any dialog that comes up. The step count starts over
    // for each command.
    player.play = std::move(play);
    player.steps = 0;
    LMessage(LMenuItem_Selected, item, window.get()).Send();
  }

  // Declared ahead of the window, which points to both, so they are still there when it is
  // destroyed.
  Player player;
  engine_test::ManualHost host;
  std::unique_ptr<CChaserWin> window;
};

TEST_F(ChaserMenu, CommandsToggleTheModesAndTheSpeedDialogSetsTheChannel) {
  Ready();
  for (const char* command : {"CAppCmd_Create", "CChsCmd_FixRate", "CChsCmd_ChsMix", "CChsCmd_SpdCtl"}) {
    LMenuItem* item = Item(command);
    ASSERT_NE(item, nullptr) << command;
    EXPECT_TRUE(item->IsEnabled()) << command;
  }
  EXPECT_TRUE(Checked("CChsCmd_FixRate"));
  EXPECT_FALSE(Checked("CChsCmd_ChsMix"));
  EXPECT_TRUE(Item("CChsCmd_SpdCtl")->Title().View().ends_with("…")) << "it opens a dialog";

  Choose("CChsCmd_FixRate");
  Choose("CChsCmd_ChsMix");
  // The marks do not follow the modes by themselves, so the menu is made ready again before they
  // are read.
  Ready();
  EXPECT_FALSE(Checked("CChsCmd_FixRate"));
  EXPECT_TRUE(Checked("CChsCmd_ChsMix"));
  EXPECT_TRUE(CChaserWin::LastSettings().relative) << "new windows take the rate mode";

  // New Chase: selected, from the last values.
  Choose("CAppCmd_Create");
  EXPECT_EQ(window->Chases().Count(), 1u);
  EXPECT_EQ(window->ChaseList().SelectedRow(), 0);

  // Speed: checked on channel 17 by OK; Cancel changes nothing.
  Choose("CChsCmd_SpdCtl", [](LModalDialog& dialog) {
    auto& speed = dynamic_cast<CChsSpeedDlg&>(dialog);
    EXPECT_FALSE(speed.ChannelField().IsVisible());
    // Stands for a click on the check box. The channel field appears at once, while the dialog is
    // still open.
    LMessage(LStdCheck_Change, &speed.OnCheck(), &speed).Send();
    EXPECT_TRUE(speed.ChannelField().IsVisible());
    speed.ChannelField().SetNumText("17");
    LMessage(LDialog_Default, &dialog, &dialog).Send();
  });
  EXPECT_TRUE(window->SpeedControl());
  EXPECT_EQ(window->SpeedChannel(), 17u);
  Choose("CChsCmd_SpdCtl", [](LModalDialog& dialog) {
    auto& speed = dynamic_cast<CChsSpeedDlg&>(dialog);
    EXPECT_TRUE(speed.ChannelField().IsVisible());
    // Switched off and then cancelled: the dialog must work on a copy of the setting, as speed
    // control is still on afterwards.
    LMessage(LStdCheck_Change, &speed.OnCheck(), &speed).Send();
    LMessage(LDialog_Escape, &dialog, &dialog).Send();
  });
  EXPECT_TRUE(window->SpeedControl());
  Ready();
  EXPECT_TRUE(Checked("CChsCmd_SpdCtl"));
  Choose("CChsCmd_SpdCtl", [](LModalDialog& dialog) {
    auto& speed = dynamic_cast<CChsSpeedDlg&>(dialog);
    // 900 lies past the last slot and is brought down to 512.
    speed.ChannelField().SetNumText("900");
    LMessage(LDialog_Default, &dialog, &dialog).Send();
  });
  EXPECT_EQ(window->SpeedChannel(), 512u);
}

TEST_F(ChaserWin, ArrowKeysInAListMoveItsSelectionWithoutWrapping) {
  for (const char* name : {"A", "B", "C"}) AddChase(*window, name, {1, 2, 3});
  LKeyState keys;
  // Sends the key to whatever has the focus, so the same helper serves both lists.
  auto press = [&](const char* key) {
    platform::KeyEvent event;
    event.characters = key;
    event.characters_ignoring_modifiers = key;
    keys.DeliverKeyDown(std::move(event), window->FocusTarget());
  };
  // Arrow keys arrive as characters from the private use area, written here as their UTF-8 bytes.
  const char* const kUp = "\xEF\x9C\x80";    // U+F700
  const char* const kDown = "\xEF\x9C\x81";  // U+F701
  window->RunOp("B");
  window->SelectWindow();
  window->ChaseList().RequestFocus();
  ASSERT_EQ(window->FocusTarget(), &window->ChaseList());
  press(kDown);
  EXPECT_EQ(window->ChaseList().SelectedRow(), 2);
  EXPECT_EQ(window->Sequencer().Current(), 2);
  press(kDown);  // the last row: swallowed, no wrap
  EXPECT_EQ(window->ChaseList().SelectedRow(), 2);
  // Three presses from row 2 go to 1, then 0, and the third has nowhere to go.
  press(kUp);
  press(kUp);
  press(kUp);
  EXPECT_EQ(window->ChaseList().SelectedRow(), 0);
  EXPECT_EQ(window->Sequencer().Current(), 0);

  window->StepList().SelectCell({0, 0});
  window->StepList().RequestFocus();
  ASSERT_EQ(window->FocusTarget(), &window->StepList());
  // The steps have levels 1, 2, 3, so moving from row 0 to row 1 has to put level 2 on the output.
  press(kDown);
  EXPECT_EQ(window->StepList().SelectedRow(), 1);
  EXPECT_TRUE(window->Sequencer().IsHeld()) << "the step is held";
  host.Advance(23);
  EXPECT_EQ(Output(), 2);
}

TEST_F(ChaserWin, ChaseMixPlaysEveryChaseAtItsInputLevel) {
  // Chase 1 lights slot 10, chase 2 slot 11, each at 200.
  for (const uint32_t slot : {10u, 11u}) {
    CChaseSet& set = window->Chases();
    const auto index = static_cast<uint32_t>(set.InsertChase(set.Count(), std::make_unique<CChase>()));
    CDmxFrame step;
    step.SetLength(CDmxFrame::kMaxLength);
    step[slot] = 200;
    set.InsertStep(index, 0, step);
  }
  window->SetChaseMixMode(true);
  host.Advance(23);
  CDmxFrame frame;
  // Length 3 is the start code and two slots. Slot 1 is the level of the first chase and slot 2
  // that of the second.
  frame.SetLength(3);
  frame[1] = 255;
  frame[2] = 128;
  {
    LHostLock lock(host);
    window->MakeFrame(frame);
  }
  EXPECT_EQ(frame[10], 200) << "input 255: full";
  // 200 * 128 / 255 is 100 in whole numbers, the fraction of 0.39 being dropped.
  EXPECT_EQ(frame[11], 200 * 128 / 255) << "input 128: about half";
  EXPECT_EQ(frame[1], 0) << "the input is not mixed in";

  // Leaving chase mix mode plays the selected chase alone.
  window->ChaseList().SelectRow(1);
  window->SetChaseMixMode(false);
  host.Advance(23);
  // The frame was overwritten with output, so its length is set back to that of an input before it
  // is used again.
  frame.SetLength(3);
  {
    LHostLock lock(host);
    window->MakeFrame(frame);
  }
  EXPECT_EQ(frame[10], 0);
  EXPECT_EQ(frame[11], 200);

  // Mix-in merges the input into the output by the higher level.
  for (const bool mix_in : {false, true}) {
    window->SetMixIn(mix_in);
    frame.SetLength(6);
    // No chase lights slot 5, so 77 can come from the input alone.
    frame[5] = 77;
    frame[11] = 90;
    {
      LHostLock lock(host);
      window->MakeFrame(frame);
    }
    EXPECT_EQ(frame[5], mix_in ? 77 : 0);
    // The chase's 200 is above the 90 put on slot 11, so this result is the same with mix-in and
    // without.
    EXPECT_EQ(frame[11], 200);
  }
}

TEST_F(ChaserWin, TheWindowKeepsRoomForThreeChaseRows) {
  LWindowPlacer placer(nullptr, true);
  placer.SetSizeRequest(10, 10, 4000, 4000);
  // Handled directly: the window answers the placer's question by raising the small minimum it was
  // given.
  window->Handle(LMessage(LWindowPlacer_Grow, &placer, window.get()));
  const int32_t row = window->ChaseList().CellHeight();
  ASSERT_GT(row, 0);
  // Taking the rows off the minimum height leaves what lies above the lists, which has to be more
  // than nothing.
  const int32_t list_top = window->MinimumSize().y - CChaserWin::kMinRows * row;
  EXPECT_GT(list_top, 0) << "the controls' row lies above the lists";
  EXPECT_EQ(placer.MinHeight(), window->MinimumSize().y);
  EXPECT_GE(placer.MinWidth(), CChaserWin::kMinWidth);
  EXPECT_GE(placer.MinHeight(), 3 * row);
}

// A Chaser whose save-changes question answers as the test says.
class AnsweringChaser final : public CChaserWin {
 public:
  using CChaserWin::CChaserWin;
  // Takes the place of the dialog: the question is noted and the prepared answer given, so nothing
  // waits for a user.
  uint32_t AskSaveChanges(std::string_view, uint32_t question) override {
    questions.push_back(question);
    return answer;
  }
  uint32_t answer = CSaveChangesDialog::kAnswerCancel;
  std::vector<uint32_t> questions;
};

TEST_F(ChaserWin, UnsavedChasesAskBeforeTheWindowClosesOrTakesAnotherFile) {
  file_test::TempTree dir;
  AddChase(*window, "Other", {1});
  // Written by the fixture's own window, which is then no longer needed and is destroyed before
  // the other is made.
  const LStr other = LocalDocument(dir, "other.dmc");
  window.reset();
  auto asking = std::make_unique<AnsweringChaser>(&manager, nullptr, &host, nullptr);
  EXPECT_TRUE(asking->CanClose()) << "nothing to save";
  AddChase(*asking, "Unsaved", {1});
  ASSERT_TRUE(asking->Chases().IsModified());
  EXPECT_FALSE(asking->CanClose());
  // A single entry shows that the first CanClose, with nothing to save, did not ask.
  EXPECT_EQ(asking->questions, (std::vector<uint32_t>{CSaveChangesDialog::kQuestionClose}));
  // Cancelled: the file is taken (it is a chase document) but nothing changes.
  EXPECT_TRUE(asking->TakeFile(other));
  EXPECT_EQ(Names(*asking), (std::vector<std::string>{"Unsaved"}));
  asking->answer = CSaveChangesDialog::kAnswerDontSave;
  EXPECT_TRUE(asking->TakeFile(other));
  EXPECT_EQ(Names(*asking), (std::vector<std::string>{"Other"}));
  EXPECT_FALSE(asking->Chases().IsModified());
  // The answer is still "don't save", but the chases just read are unmodified, so closing has
  // nothing to ask about.
  EXPECT_TRUE(asking->CanClose());
}

TEST(ChaserRegistration, OffersTheKindAndKeepsTheFamilyGroup) {
  // The registry is shared by the whole process. Cleared first, it cannot owe the kind to an
  // earlier test, and it is cleared again at the end.
  ClearModuleKindsForTesting();
  EXPECT_FALSE(IsModuleKindOffered(CChaserWin::kKind));
  RegisterSequencingModules();
  EXPECT_TRUE(IsModuleKindOffered(CChaserWin::kKind));
  EXPECT_EQ(ModuleTypeName(CChaserWin::kKind), "Chaser");

  // A reference to the live settings, so the loading below has to show through it.
  CChaserWin::SLastSettings& last = CChaserWin::LastSettings();
  last.mix_in = true;
  last.relative = true;
  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode common(store, "common");
  SaveModuleGroups(common);
  LPrefNode group(common, "chs");
  // The settings go into the "chs" group below the common node, with booleans stored as 1.
  EXPECT_EQ(group.GetInt("lastmix", -1), 1);
  EXPECT_EQ(group.GetInt("lastratemode", -1), 1);
  // Turned off in between, so that the true values after loading can come from the stored group
  // alone.
  last.mix_in = false;
  last.relative = false;
  LoadModuleGroups(common);
  EXPECT_TRUE(last.mix_in);
  EXPECT_TRUE(last.relative);
  last = {};
  ClearModuleKindsForTesting();
}

}  // namespace

}  // namespace chaser_win_test
