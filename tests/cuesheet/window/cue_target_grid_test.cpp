// The cue sheet's target header, target grid and operation lists in a
// headless window over a sheet whose operations address two Monitor modules
// of a real module manager (their windows record what they run): drops of
// cue-sheet operations onto the grid and the operation lists, a click on an
// operation running it through the player, the empty-command message after
// the drag, and a target column dragged to another place.
#include "cuesheet/window/cue_target_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cuesheet/document/cue_sheet_file.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/playback/cue_sheet_player.h"
#include "cuesheet/window/cue_op_list.h"
#include "cuesheet/window/cue_target_list.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "engine/modules/module_win.h"
#include "engine/timecode/sync_source.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/system/clipboard.h"
#include "platform/system/clock.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"
#include "ui/dnd/dragger.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_target_grid_test {

namespace {

using Lines = std::vector<std::string>;

// Every operation a module ran: "<module name>: <command>".
Lines g_ran;

class RecordingWin final : public CModuleWin {
 public:
  RecordingWin(LHandler* manager, LPane* parent, std::string label)
      : CModuleWin(manager, parent,
                   LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled, 0)), nullptr),
        m_label(std::move(label)) {}
  void RunOp(std::string_view operation) override { g_ran.push_back(m_label + ": " + std::string(operation)); }

 private:
  std::string m_label;
};

bool MakeRecording(const SModuleMakeArgs& args, SModuleParts& parts) {
  parts.driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  parts.window = std::make_unique<RecordingWin>(&args.manager, args.window_parent, std::string(args.name));
  return true;
}

// The window's owner: the undo queue, the mouse capture, and what the header
// reports.
class Owner : public LHandler {
 public:
  Owner(LMouseState& mouse, LHandler& modal_root) : m_mouse(mouse), m_modal_root(modal_root) {}
  LMessage Handle(const LMessage& in) override {
    if (undo.AnswerFind(in)) return LMessage::Empty();
    if (in.Is(LHandler_Mode)) return LMessage::Retarget(in, &m_modal_root);
    if (in.Is(LPane_ReqCapture)) m_mouse.SetCapture(in.Origin());
    if (in.Is(CCsTgtList_Select)) ++header_selects;
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }

  CUndoBuffer undo{16 * 1024 * 1024};
  int header_selects = 0;

 private:
  LMouseState& m_mouse;
  LHandler& m_modal_root;  // where a message box's modal steps run
};

// The bytes of one 'CSOP' item for a Monitor module.
std::vector<uint8_t> OperationItem(std::string_view module, std::string_view command) {
  LHandle<LScrapData> scrap(new LScrapData());
  EXPECT_TRUE(PutCueSheetOp(*scrap, "Monitor", module, 0, command));
  const auto* item = static_cast<const LScrapItem*>(scrap->Items().First());
  if (!item) return {};
  return std::vector<uint8_t>(item->Bytes().begin(), item->Bytes().end());
}

constexpr int32_t kColumnWidth = 120;
constexpr int32_t kRowHeight = 64;  // room for three operations a cell
constexpr int32_t kHeaderHeight = 40;

class CueTargetGrid : public window_support::WindowTest {
 protected:
  CueTargetGrid() { layout_support::UseAppResources(); }

  void SetUp() override {
    RegisterModuleKind(kModuleKindMonitor, &MakeRecording);
    ASSERT_TRUE(manager.AddInterface(0));
    for (const char* name : {"A", "B", "C"}) {
      ASSERT_GE(manager.AddModule(0, kModuleKindMonitor, name, 0, nullptr, false), 0);
    }
    g_ran.clear();
    player.AttachDoc(&doc);
    window->SetBounds({100, 100, 700, 500});
    window->SelectWindow();
    header = std::make_unique<CCsTgtList>(window.get(), window.get(), doc);
    header->SetFrame({0, 0, 4 * kColumnWidth, kHeaderHeight});
    header->SetColumnWidth(kColumnWidth);
    grid = std::make_unique<CCsTgtCueList>(window.get(), window.get(), doc);
    grid->SetFrame({0, kHeaderHeight, 4 * kColumnWidth, kHeaderHeight + 6 * kRowHeight});
    grid->SetCellExtent(kColumnWidth, kRowHeight);
  }
  void TearDown() override {
    grid.reset();
    header.reset();
    player.AttachDoc(nullptr);
    window.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    WindowTest::TearDown();
  }

  // A cue at the end with operations on modules ("A", "cmd").
  LRec* AddCue(int32_t time, const std::vector<std::pair<std::string, std::string>>& operations = {}) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, time);
    const int32_t at = doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false);
    LRec* inserted = doc.CueAt(at);
    for (const auto& [module, command] : operations) {
      doc.InsertOperation(nullptr, inserted, 1000, CCueSheetDoc::NewOperation("Monitor", module, 0, command));
    }
    return inserted;
  }
  // "<module>:<command>" for each operation of a cue.
  Lines Operations(uint32_t cue) const {
    Lines out;
    const LRec* record = doc.CueAt(cue);
    for (uint32_t op = 0; record && op < record->ItemCount(kCueOperations); ++op) {
      const LRec* each = record->Item(kCueOperations, op);
      out.push_back(each->GetString(kCueOpModuleName).ToString() + ":" + each->GetString(kCueOpCommand).ToString());
    }
    return out;
  }
  Lines Targets() const {
    Lines out;
    for (uint32_t t = 0; t < doc.TargetCount(); ++t) out.push_back(doc.TargetAt(t)->GetString(kCueOpModuleName).ToString());
    return out;
  }

  // A point relative to a pane's top left corner, global.
  LMousePoint At(LPane& pane, int32_t x, int32_t y) {
    const CLPoint origin = pane.GlobalToLocal({0, 0});
    return {pane.Frame().left + x - origin.x, pane.Frame().top + y - origin.y};
  }
  // The middle of a grid cell, or `dy` below its top, global.
  LMousePoint AtCell(int32_t column, int32_t row, int32_t dy = kRowHeight / 2) {
    return At(*grid, column * kColumnWidth + kColumnWidth / 2, row * kRowHeight + dy);
  }

  // The height of an operation list's row.
  int32_t LineHeight() {
    CCellFrame* frame = grid->PrototypeCell();
    return frame ? static_cast<CCsTgtCueCell*>(frame)->Operations().CellHeight() : 0;
  }

  // A drag from another program carrying one 'CSOP' item, dropped at
  // `where`; true when the window took it.
  bool DropOperation(const std::vector<uint8_t>& item, LMousePoint where) {
    const std::span<const uint8_t> view(item);
    platform::ClipboardContent content;
    content.entries.emplace_back("application/x-quorvane-CSOP",
                                 platform::FrameClipboardItems(std::span<const std::span<const uint8_t>>(&view, 1)));
    const platform::MemoryDropData data(content);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    if (!listener) return false;
    const platform::DropEvent event{{where.x, where.y}, platform::kDragOpCopy, 0, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
  }

  // The window routes a click to the pane under it; the rest goes to the
  // pane holding the mouse.
  void Mouse(LEventId id, LMousePoint where) {
    mouse.Update(nullptr, where, 0);
    if (StrEqual(id, LMouse_Click)) {
      window_support::Headless(*window).Report(platform::WindowEvent::kClick);
    } else if (mouse.Capture()) {
      LMessage(id, &mouse, mouse.Capture()).Send();
    }
    if (StrEqual(id, LMouse_Release)) mouse.SetCapture(nullptr);
  }
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }
  // A press and release in place, with time for the drag request between.
  void Click(LMousePoint where) {
    Mouse(LMouse_Click, where);
    Pass(CListDragDropHelper::kHoldMs + CMainLoopBase::kMinWakeMs);
    Mouse(LMouse_Release, where);
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  modal_support::ModalRoot<CCsTgtCueList> root;  // answers every message box
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  Owner owner{mouse, root};
  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  CSyncSourceSet sources;
  CCueSheetDoc doc{&manager};
  CCueSheetPlayer player{nullptr, &host, &sources, nullptr, &manager};
  std::unique_ptr<LFrame> window =
      std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  std::unique_ptr<CCsTgtList> header;
  std::unique_ptr<CCsTgtCueList> grid;
};

TEST_F(CueTargetGrid, FollowsTheTargetsAndTheCuesOfTheCurrentList) {
  AddCue(0, {{"A", "a0"}});
  AddCue(1000, {{"B", "b1"}});
  AddCue(2000);
  EXPECT_EQ(header->Columns(), 2);
  EXPECT_EQ(grid->Columns(), 2);
  EXPECT_EQ(grid->Rows(), 3);
  doc.DeleteCue(nullptr, 0);
  EXPECT_EQ(grid->Rows(), 2);

  // Another cue list becoming current rebuilds the rows from its cues.
  LRecPtr sequence = LRec::Create(&CueSequenceSchema());
  LRecRef(doc.Sequences()).InsertItem(nullptr, kCsqsSequences, 0, std::move(sequence));
  doc.SetSequencesOn(true);
  EXPECT_EQ(grid->Rows(), 0);
  AddCue(500, {{"A", "seq"}});
  EXPECT_EQ(grid->Rows(), 1);
  doc.SetSequencesOn(false);
  EXPECT_EQ(grid->Rows(), 2);
}

TEST_F(CueTargetGrid, CellsListTheOperationsOfTheirCueAndTarget) {
  AddCue(0, {{"A", "a1"}, {"B", "b1"}, {"A", "a2"}});
  AddCue(1000, {{"B", "b2"}});
  struct Case {
    int32_t column;
    int32_t row;
    Lines commands;
  };
  const Case cases[] = {
      {0, 0, {"a1", "a2"}},
      {1, 0, {"b1"}},
      {0, 1, {}},
      {1, 1, {"b2"}},
  };
  for (const Case& each : cases) {
    CCellFrame* frame = grid->PrepareCellAt({each.column, each.row});
    ASSERT_NE(frame, nullptr);
    CCsTgtOpList& list = static_cast<CCsTgtCueCell*>(frame)->Operations();
    Lines commands;
    for (int32_t row = 0; row < list.Rows(); ++row) {
      std::string text;
      bool dimmed = false;
      list.GetCellText({0, row}, text, dimmed);
      commands.push_back(text);
    }
    EXPECT_EQ(commands, each.commands) << "cell " << each.column << ", " << each.row;
  }
  EXPECT_EQ(grid->PrepareCellAt({2, 0}), nullptr) << "no third target";
  EXPECT_EQ(grid->PrepareCellAt({0, 2}), nullptr) << "no third cue";
}

TEST_F(CueTargetGrid, DropIsRefusedForAnUnknownTargetAndAcceptedOnceItExists) {
  AddCue(0, {{"A", "a0"}});
  AddCue(1000, {{"A", "a1"}});
  const std::vector<uint8_t> b_item = OperationItem("B", "go");

  EXPECT_FALSE(DropOperation(b_item, AtCell(0, 1)));
  EXPECT_EQ(Operations(1), (Lines{"A:a1"}));
  EXPECT_EQ(owner.undo.UndoCount(), 0u) << "a refused drop leaves no undo step";

  // The target comes in through a cue (as a drop on the cue list does).
  doc.InsertOperation(nullptr, doc.CueAt(0), 10, CCueSheetDoc::NewOperation("Monitor", "B", 0, "b0"));
  ASSERT_EQ(Targets(), (Lines{"A", "B"}));
  // Dropped on cue 1 in A's column: appended to the cue, shown under B.
  EXPECT_TRUE(DropOperation(b_item, AtCell(0, 1)));
  EXPECT_EQ(Operations(1), (Lines{"A:a1", "B:go"}));
  EXPECT_EQ(owner.undo.UndoCount(), 1u) << "the drop is one undo step";
  EXPECT_EQ(owner.undo.NextName(false).ToString(), "Drop Operation");
  ASSERT_TRUE(owner.undo.Replay(false));
  EXPECT_EQ(Operations(1), (Lines{"A:a1"}));
  ASSERT_TRUE(owner.undo.Replay(true));

  // Past the last row there is no cell to drop on.
  EXPECT_FALSE(DropOperation(b_item, AtCell(0, 3)));
  EXPECT_EQ(Operations(0), (Lines{"A:a0", "B:b0"}));
  EXPECT_EQ(Operations(1), (Lines{"A:a1", "B:go"}));
}

TEST_F(CueTargetGrid, ArrowsScrollACellWhoseOperationsDoNotFit) {
  AddCue(0, {{"A", "a1"}, {"A", "a2"}, {"A", "a3"}, {"A", "a4"}, {"A", "a5"}, {"A", "a6"}, {"B", "b1"}});
  auto* cell = static_cast<CCsTgtCueCell*>(grid->PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  CCsTgtOpList& operations = cell->Operations();
  const int32_t last = operations.MaxScrollRow();
  ASSERT_GT(last, 0) << "six operations overflow the cell";
  EXPECT_TRUE(cell->UpArrow().IsVisible());
  EXPECT_TRUE(cell->DownArrow().IsVisible());
  EXPECT_LE(operations.Frame().right, cell->UpArrow().Frame().left) << "the arrows keep clear of the list";
  struct Step {
    CStateButton* arrow;
    int32_t first_row;
    bool up_enabled;
    bool down_enabled;
  };
  const Step steps[] = {
      {nullptr, 0, false, true},
      {&cell->DownArrow(), 1, true, true},
      {&cell->UpArrow(), 0, false, true},
      {&cell->UpArrow(), 0, false, true},  // not above the top
  };
  for (const Step& step : steps) {
    if (step.arrow) LMessage(LStdCtl_Selected, step.arrow, cell).Send();
    EXPECT_EQ(operations.FirstRow(), step.first_row);
    EXPECT_EQ(cell->UpArrow().IsEnabled(), step.up_enabled) << step.first_row;
    EXPECT_EQ(cell->DownArrow().IsEnabled(), step.down_enabled) << step.first_row;
  }
  for (int32_t i = 0; i < last + 2; ++i) LMessage(LStdCtl_Selected, &cell->DownArrow(), cell).Send();
  EXPECT_EQ(operations.FirstRow(), last) << "not beyond the last scroll row";
  EXPECT_FALSE(cell->DownArrow().IsEnabled());
  EXPECT_TRUE(cell->UpArrow().IsEnabled());

  // B's single operation fits: no arrows.
  cell = static_cast<CCsTgtCueCell*>(grid->PrepareCellAt({1, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->UpArrow().IsVisible());
  EXPECT_FALSE(cell->DownArrow().IsVisible());
}

TEST_F(CueTargetGrid, AnOperationListTakesItsOwnTargetAtTheDropRow) {
  AddCue(0, {{"A", "a1"}, {"B", "b1"}, {"A", "a2"}});
  // The top of the first row of A's cell: before a1.
  EXPECT_TRUE(DropOperation(OperationItem("A", "new"), AtCell(0, 0, 2)));
  EXPECT_EQ(Operations(0), (Lines{"A:new", "A:a1", "B:b1", "A:a2"}));
  // Below the last of B's operations: after it, before the next A.
  EXPECT_TRUE(DropOperation(OperationItem("B", "late"), AtCell(1, 0, LineHeight() - 2)));
  EXPECT_EQ(Operations(0), (Lines{"A:new", "A:a1", "B:b1", "B:late", "A:a2"}));
}

TEST_F(CueTargetGrid, EmptyCommandShowsItsMessageOnlyAfterTheDrag) {
  AddCue(0, {{"A", "a0"}, {"B", "b0"}});
  struct Case {
    const char* module;
    LMousePoint where;
    const char* path;
  };
  const Case cases[] = {
      {"A", AtCell(0, 0, 2), "A's operation list, first row"},
      {"A", AtCell(0, 0, kRowHeight - 4), "A's operation list, past its rows"},
      {"B", AtCell(0, 0, 2), "the grid (B's operation over A's column)"},
  };
  for (const Case& each : cases) {
    root.messages.clear();
    EXPECT_FALSE(DropOperation(OperationItem(each.module, ""), each.where)) << each.path;
    EXPECT_EQ(Operations(0), (Lines{"A:a0", "B:b0"})) << each.path;
    EXPECT_TRUE(root.messages.empty()) << "no dialog while the drop is under way: " << each.path;
    Pass(CMainLoopBase::kMinWakeMs);
    ASSERT_EQ(root.messages.size(), 1u) << each.path;
    EXPECT_NE(root.messages[0].find("no command"), std::string::npos) << root.messages[0];
  }
  EXPECT_EQ(owner.undo.UndoCount(), 0u);
}

TEST_F(CueTargetGrid, ClickingAnOperationRunsItOnce) {
  AddCue(0, {{"A", "a0"}, {"B", "b0"}});
  AddCue(1000, {{"A", "a1"}, {"A", "a2"}});
  Click(AtCell(0, 1, LineHeight() + 2));  // the second line of A's cell in cue 1
  EXPECT_EQ(g_ran, (Lines{"A: a2"}));
  g_ran.clear();
  Click(AtCell(1, 0, 7));
  EXPECT_EQ(g_ran, (Lines{"B: b0"}));
  g_ran.clear();

  // The setting keeps clicks from running anything.
  CAppSettings settings;
  LRecRef(settings.Root()).SetU8(nullptr, kSetCseo, 1);
  Click(AtCell(0, 0, 7));
  EXPECT_TRUE(g_ran.empty());
}

TEST_F(CueTargetGrid, AnOperationDraggedWithinItsCellMovesInTheCue) {
  AddCue(0, {{"A", "a1"}, {"B", "b1"}, {"A", "a2"}, {"A", "a3"}});
  LMousePoint drop_at{};
  platform::headless::SystemHeadlessDragDrop().SetHook([&](const auto& drag) -> uint32_t {
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    const platform::MemoryDropData data(drag.content.data);
    const platform::DropEvent event{{drop_at.x, drop_at.y}, platform::kDragOpsLocal, 0, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event) ? platform::kDragOpMove : platform::kDragOpNone;
  });
  const int32_t kLine = LineHeight();
  // Row `from` of A's cell dragged to the gap before row `gap`.
  const auto drag_row = [&](int32_t from, int32_t gap) {
    const LMousePoint press = AtCell(0, 0, from * kLine + kLine / 2);
    drop_at = AtCell(0, 0, gap * kLine + 1);
    Mouse(LMouse_Click, press);
    Pass(CListDragDropHelper::kHoldMs + CMainLoopBase::kMinWakeMs);
    Mouse(LMouse_Move, {press.x + 6, press.y});
    Mouse(LMouse_Release, {press.x + 6, press.y});
  };
  struct Case {
    int32_t from;
    int32_t gap;
    Lines operations;
  };
  const Case cases[] = {
      {0, 2, {"B:b1", "A:a2", "A:a1", "A:a3"}},  // past B's operation, before a3
      {0, 0, {"B:b1", "A:a2", "A:a1", "A:a3"}},  // onto itself
      {0, 1, {"B:b1", "A:a2", "A:a1", "A:a3"}},  // just below itself
      {2, 0, {"B:b1", "A:a3", "A:a2", "A:a1"}},  // before the first of A's operations
      {0, 3, {"B:b1", "A:a2", "A:a1", "A:a3"}},  // past the end: after the last of A's
  };
  for (const Case& each : cases) {
    drag_row(each.from, each.gap);
    EXPECT_EQ(Operations(0), each.operations) << each.from << " to " << each.gap;
  }
  EXPECT_TRUE(g_ran.empty()) << "a drag runs nothing";
  EXPECT_EQ(owner.undo.UndoCount(), 3u) << "one step per move, none for a drop in place";
  EXPECT_EQ(owner.undo.NextName(false).ToString(), "Move Operation");
  // After the drags, a click released before its drag request runs the
  // clicked operation (not the one dragged last), and so does a held click.
  Mouse(LMouse_Click, AtCell(0, 0, kLine + kLine / 2));
  Mouse(LMouse_Release, AtCell(0, 0, kLine + kLine / 2));
  Pass(CMainLoopBase::kMinWakeMs);
  EXPECT_EQ(g_ran, (Lines{"A: a1"}));
  g_ran.clear();
  Click(AtCell(0, 0, kLine / 2));
  EXPECT_EQ(g_ran, (Lines{"A: a2"}));
}

TEST_F(CueTargetGrid, DeleteRemovesTheSelectedOperationFromTheCue) {
  AddCue(0, {{"A", "a1"}, {"B", "b1"}, {"A", "a2"}});
  Click(AtCell(0, 0, LineHeight() + 2));  // selects a2 (and runs it)
  auto* cell = static_cast<CCsTgtCueCell*>(grid->PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  CCsTgtOpList* list = nullptr;
  for (LPane* pane = grid->HitTest(grid->GlobalToLocal({AtCell(0, 0, 2).x, AtCell(0, 0, 2).y})); pane;
       pane = pane->ParentPane()) {
    if ((list = dynamic_cast<CCsTgtOpList*>(pane))) break;
  }
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->SelectedCell().y, 1);
  list->DeleteSelected();
  EXPECT_EQ(Operations(0), (Lines{"A:a1", "B:b1"}));
  ASSERT_EQ(owner.undo.UndoCount(), 1u);
}

TEST_F(CueTargetGrid, MovingATargetColumnReordersTheSavedTargets) {
  AddCue(0, {{"A", "a"}, {"B", "b"}, {"C", "c"}});
  ASSERT_EQ(Targets(), (Lines{"A", "B", "C"}));
  LMousePoint drop_at{};
  platform::headless::SystemHeadlessDragDrop().SetHook([&](const auto& drag) -> uint32_t {
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    const platform::MemoryDropData data(drag.content.data);
    const platform::DropEvent event{{drop_at.x, drop_at.y}, platform::kDragOpsLocal, 0, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event) ? platform::kDragOpMove : platform::kDragOpNone;
  });
  // Column `from` dragged to the gap before column `gap`.
  const auto drag_column = [&](int32_t from, int32_t gap) {
    const LMousePoint press = At(*header, from * kColumnWidth + kColumnWidth / 2, kHeaderHeight / 2);
    drop_at = At(*header, gap * kColumnWidth + 2, kHeaderHeight / 2);
    Mouse(LMouse_Click, press);
    Pass(CListDragDropHelper::kHoldMs + CMainLoopBase::kMinWakeMs);
    ASSERT_NE(header->DragHelper().Request(), nullptr);
    Mouse(LMouse_Move, {press.x + 6, press.y});
    Mouse(LMouse_Release, {press.x + 6, press.y});
  };
  struct Case {
    int32_t from;
    int32_t gap;
    Lines targets;
  };
  const Case cases[] = {
      {0, 2, {"B", "A", "C"}},
      {2, 0, {"C", "B", "A"}},
      {1, 1, {"C", "B", "A"}},  // its own gap
      {1, 2, {"C", "B", "A"}},  // the next one
      {0, 3, {"B", "A", "C"}},
  };
  for (const Case& each : cases) {
    drag_column(each.from, each.gap);
    EXPECT_EQ(Targets(), each.targets) << each.from << " to " << each.gap;
  }
  EXPECT_EQ(owner.header_selects, 0) << "only a click selects";
  Click(At(*header, kColumnWidth + 10, kHeaderHeight / 2));
  EXPECT_EQ(owner.header_selects, 1);
  EXPECT_EQ(Targets(), (Lines{"B", "A", "C"}));
  // The grid's columns followed: column 0 shows B's operation now.
  CCellFrame* frame = grid->PrepareCellAt({0, 0});
  ASSERT_NE(frame, nullptr);
  std::string text;
  bool dimmed = false;
  static_cast<CCsTgtCueCell*>(frame)->Operations().GetCellText({0, 0}, text, dimmed);
  EXPECT_EQ(text, "b");

  // A drag of that kind from anywhere else is not the header's.
  const std::vector<uint8_t> nothing;
  const std::span<const uint8_t> view(nothing);
  platform::ClipboardContent content;
  content.entries.emplace_back("application/x-quorvane-CSTG",
                               platform::FrameClipboardItems(std::span<const std::span<const uint8_t>>(&view, 1)));
  const platform::MemoryDropData data(content);
  platform::DropListener* listener = platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
  const LMousePoint where = At(*header, 2, kHeaderHeight / 2);
  const platform::DropEvent event{{where.x, where.y}, platform::kDragOpCopy | platform::kDragOpMove, 0, &data};
  listener->OnDragEnter(event);
  listener->OnDragMove(event);
  EXPECT_FALSE(listener->OnDrop(event));
  EXPECT_EQ(Targets(), (Lines{"B", "A", "C"}));

  // The order is what the sheet saves.
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm stream(buffer);
    WriteCueSheet(stream, doc);
    ASSERT_EQ(stream.Error(), 0u);
    length = stream.Length();
  }
  CCueSheetDoc read(nullptr);
  LMemStrm in(std::span<const uint8_t>(buffer.Data(), static_cast<size_t>(length)));
  ASSERT_TRUE(ReadCueSheet(in, read, LStr()));
  Lines read_targets;
  for (uint32_t t = 0; t < read.TargetCount(); ++t) {
    read_targets.push_back(read.TargetAt(t)->GetString(kCueOpModuleName).ToString());
  }
  EXPECT_EQ(read_targets, (Lines{"B", "A", "C"}));
}

TEST_F(CueTargetGrid, HeaderShowsTheTargetLabelAndItsDocumentName) {
  AddCue(0, {{"A", "a"}, {"Z", "z"}});
  ASSERT_EQ(header->Columns(), 2);
  auto* cell = static_cast<CCsTgtCell*>(header->PrepareCellAt({1, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Label().Text(), "Z #1");
  EXPECT_EQ(cell->DocName().Text(), "") << "a module without a document";
}

}  // namespace

}  // namespace cue_target_grid_test
