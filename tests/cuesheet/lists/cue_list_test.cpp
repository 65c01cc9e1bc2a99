// The cue list in a headless window over a sheet played by a real player and
// module manager whose Console and Serial controller modules record what
// they run: time edits that reorder the list, pastes from another sheet,
// the change-time shift, the position band and what it redraws, and
// operations dropped onto rows.
#include "cuesheet/lists/cue_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cuesheet/dialogs/change_time_dlg.h"
#include "cuesheet/dialogs/trg_key_asnr.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/playback/cue_sheet_player.h"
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
#include "ui/dnd/list_drag_drop.h"
#include "ui/dnd/rec_list_edit.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_list_test {

namespace {

using Lines = std::vector<std::string>;
using platform::headless::DrawCall;

// Every operation a module ran: "<type key> <module name>: <command>".
Lines g_ran;

// Takes the place of a real module window: whatever operation the player sends to the module ends
// up as one line in g_ran, so a test can compare exactly what ran and in what order.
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

// The type key is a template argument so that each kind has its own plain function, whose address
// SetUp can register. The key reaches the window's label, which is how a line in g_ran tells a
// Console from a Serial module.
template <const char* kKey>
bool MakeRecording(const SModuleMakeArgs& args, SModuleParts& parts) {
  parts.driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  parts.window =
      std::make_unique<RecordingWin>(&args.manager, args.window_parent, std::string(kKey) + " " + std::string(args.name));
  return true;
}

// Named arrays and not bare literals, because C++ does not accept a string literal as a template
// argument, while an array with static storage is accepted.
constexpr char kConsole[] = "Console";
constexpr char kSerial[] = "Serial";

// The handler above the window and the list. It answers what they ask of their surroundings: the
// undo buffer, the modal root for dialogs, and mouse capture.
class Owner : public LHandler {
 public:
  Owner(LMouseState& mouse, LHandler& modal_root) : m_mouse(mouse), m_modal_root(modal_root) {}
  LMessage Handle(const LMessage& in) override {
    // Checked first: this is how an edit in the list finds the buffer below, so the tests can
    // count, name and replay its steps.
    if (undo.AnswerFind(in)) return LMessage::Empty();
    // Dialogs and message boxes look for their modal root with this message. Passing it on to the
    // test's root lets on_step drive them and root.messages collect their texts.
    if (in.Is(LHandler_Mode)) return LMessage::Retarget(in, &m_modal_root);
    // The pane that asks becomes the capture, and the fixture's Mouse() later sends moves and
    // releases to that pane. Without this a drag would stop after the press.
    if (in.Is(LPane_ReqCapture)) m_mouse.SetCapture(in.Origin());
    // A prefix test: drop messages take the base handler's normal course, while other messages end
    // here with an empty answer.
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }

  CUndoBuffer undo{16 * 1024 * 1024};

 private:
  LMouseState& m_mouse;
  LHandler& m_modal_root;
};

// The bytes of one 'CSOP' item.
std::vector<uint8_t> OperationItem(std::string_view type_key, std::string_view module, std::string_view command) {
  LHandle<LScrapData> scrap(new LScrapData());
  EXPECT_TRUE(PutCueSheetOp(*scrap, type_key, module, 0, command));
  const auto* item = static_cast<const LScrapItem*>(scrap->Items().First());
  // EXPECT does not leave the function, so a failed PutCueSheetOp can still arrive here with no
  // item. An empty vector comes back then.
  if (!item) return {};
  // Copied out, since the scrap that holds the bytes is let go when the function returns.
  return std::vector<uint8_t>(item->Bytes().begin(), item->Bytes().end());
}

// A 'CSCU' payload of cues (time, name), as another sheet's copy writes it.
std::vector<uint8_t> CuePayload(const std::vector<std::pair<int32_t, std::string>>& cues, uint32_t type = 0) {
  // A type of 0 stands for the normal cue type. Another code produces the same cue records under a
  // wrong payload type, which the paste test needs for its refusals.
  CRecScrapWriter writer(type ? type : CueScrapType().code);
  for (const auto& [time, name] : cues) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, time);
    LRecRef(cue.get()).SetString(nullptr, kCueName, LStr(name));
    writer.PutRecord(cue.get());
  }
  LHandle<LScrapData> scrap = writer.MakeDragData(CueScrapType());
  const auto* item = scrap ? static_cast<const LScrapItem*>(scrap->Items().First()) : nullptr;
  if (!item) return {};
  return std::vector<uint8_t>(item->Bytes().begin(), item->Bytes().end());
}

constexpr int32_t kListWidth = 360;
// The list's frame is exactly this many rows high. The scrolling test counts on it: with 40 cues
// the last full page starts at row 40 - 8 = 32.
constexpr int32_t kVisibleRows = 8;

class CueList : public window_support::WindowTest {
 protected:
  // The body runs after the members below are built and before SetUp creates the list.
  CueList() { layout_support::UseAppResources(); }

  // The order matters: the module kinds are registered before AddModule asks for them, and the
  // modules exist before the player is attached to the sheet. A failed ASSERT here keeps the test
  // body from running.
  void SetUp() override {
    RegisterModuleKind(ModuleTypeFromName(kConsole), &MakeRecording<kConsole>);
    RegisterModuleKind(ModuleTypeFromName(kSerial), &MakeRecording<kSerial>);
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_GE(manager.AddModule(0, ModuleTypeFromName(kConsole), "main", 0, nullptr, false), 0);
    ASSERT_GE(manager.AddModule(0, ModuleTypeFromName(kSerial), "ctl", 0, nullptr, false), 0);
    // g_ran is a global shared by the tests of this file, so lines from an earlier test are
    // dropped here.
    g_ran.clear();
    player.AttachDoc(&doc);
    window->SetBounds({100, 100, 100 + kListWidth + 40, 600});
    window->SelectWindow();
    list = std::make_unique<CCsCueList>(window.get(), window.get(), doc, &owner);
    // The row height comes from the list itself. The frame and the mouse positions are computed
    // from it, so a height of zero would make them meaningless; hence the ASSERT that follows.
    row_height = list->CellHeight();
    ASSERT_GT(row_height, 0);
    list->SetFrame({0, 0, kListWidth, kVisibleRows * row_height});
  }
  // Takes things down from the top: the list holds a plain pointer to the window, so it goes
  // first. The drag and drop service is shared between tests and is reset, as one test gives it a
  // hook that refers to its own local variables. The modules go before the kinds they were made
  // from.
  void TearDown() override {
    list.reset();
    player.AttachDoc(nullptr);
    window.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    WindowTest::TearDown();
  }

  // Cues are appended in the order given, whatever their times, so callers pass ascending times.
  // The null undo argument keeps this setup out of the undo buffer, and the step counts in the
  // tests start from 0.
  void AddCues(const std::vector<int32_t>& times) {
    for (const int32_t time : times) {
      LRecPtr cue = CCueSheetDoc::NewCue();
      LRecRef(cue.get()).SetI32(nullptr, kCueTime, time);
      LRecRef(cue.get()).SetString(nullptr, kCueName, LStr("c" + std::to_string(time)));
      doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false);
    }
  }
  // "name@time" for each cue of the current list.
  Lines Cues() const {
    // The name is set from the first time and does not follow later changes, so "c0@2500" reads as
    // the cue made at 0 that now stands at 2500. A cue without a name reads as "@1500".
    Lines out;
    for (uint32_t i = 0; i < doc.CueCount(); ++i) {
      out.push_back(doc.CueAt(i)->GetString(kCueName).ToString() + "@" + std::to_string(doc.CueAt(i)->GetI32(kCueTime)));
    }
    return out;
  }
  std::vector<uint32_t> Selected() const { return list->SelectedCues(); }

  // A point one pixel inside the row's left edge and halfway down it, in global coordinates.
  // GlobalToLocal of (0, 0) gives the negated origin of the list, so subtracting it adds the
  // origin: with the list at (100, 100) it gives (-100, -100), and local x = 1 becomes 101.
  LMousePoint AtRow(int32_t row) {
    const CLRect cell = list->CellRect({0, row});
    const CLPoint origin = list->GlobalToLocal({0, 0});
    return {cell.left + 1 - origin.x, cell.top + row_height / 2 - origin.y};
  }

  // Plays a whole drag from outside: enter, move and drop on the window's own listener, with copy
  // as the one operation offered. The result is the listener's answer to the drop, or false when
  // the window has no listener.
  bool Drop(std::string_view mime, const std::vector<uint8_t>& item, LMousePoint where) {
    // The clipboard format frames a list of items, so the single item is wrapped as a span of one
    // span.
    const std::span<const uint8_t> view(item);
    platform::ClipboardContent content;
    content.entries.emplace_back(std::string(mime),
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

  // The position is updated first, as the receivers read it from the mouse state. A click enters
  // through the native window, so the window finds the pane under the point. Moves and releases go
  // straight to the pane that holds the capture and are dropped when there is none.
  void Mouse(LEventId id, LMousePoint where) {
    mouse.Update(nullptr, where, 0);
    if (StrEqual(id, LMouse_Click)) {
      window_support::Headless(*window).Report(platform::WindowEvent::kClick);
    } else if (mouse.Capture()) {
      LMessage(id, &mouse, mouse.Capture()).Send();
    }
    // Cleared after the release has been sent, because the message above needs the capture as its
    // destination.
    if (StrEqual(id, LMouse_Release)) mouse.SetCapture(nullptr);
  }
  // The clock moves first, so that the one turn of the loop already sees the new time.
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }
  void Click(LMousePoint where) {
    Mouse(LMouse_Click, where);
    Mouse(LMouse_Release, where);
    Pass(CMainLoopBase::kMinWakeMs);
  }

  // The live cell of a row, made the edit cell.
  CCsCueCell& LiveCell(int32_t row) {
    // The click makes the row's cell the edit cell. The reference returned outlives the CellRef
    // below, so it depends on the cell being live, and callers fetch it anew after the rows have
    // changed.
    list->ClickCellAt({0, row}, {1, 1});
    CCellListPane::CellRef cell(*list, {0, row}, true);
    EXPECT_TRUE(cell.IsLive());
    return *static_cast<CCsCueCell*>(cell.Frame());
  }

  // The order of these members matters. C++ builds them from top to bottom and destroys them in
  // reverse, and later ones hold addresses of earlier ones: the loop of root and events, the owner
  // of mouse and root, the sheet and player of the manager, the window of the owner.
  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  modal_support::ModalRoot<CChangeTimeDlg> root;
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
  std::unique_ptr<CCsCueList> list;
  int32_t row_height = 0;
};

TEST_F(CueList, RowsFollowTheCurrentListAndShowTheCueFields) {
  AddCues({0, 1000, 2000});
  EXPECT_EQ(list->Rows(), 3);
  LRecRef(doc.CueAt(1)).SetString(nullptr, kCueKey, LStr("Q"));
  LRecRef(doc.CueAt(1)).SetString(nullptr, kCueNumber, LStr("7"));
  doc.SetParam(nullptr, kCsTimeMode, 1);
  doc.SetParam(nullptr, kCsUseNumbers, 1);
  auto* cell = static_cast<CCsCueCell*>(list->PrepareCellAt({0, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Name().GetText(), "c1000");
  EXPECT_EQ(cell->Number().GetText(), "7");
  EXPECT_EQ(cell->Trigger().GetTitle().ToString(), "Q");
  EXPECT_EQ(cell->Time().GetTime(1000), 1000);
  EXPECT_TRUE(cell->Time().IsVisible());
  EXPECT_TRUE(cell->Number().IsVisible());
  // Out of time mode and without numbers the fields go.
  doc.SetParam(nullptr, kCsTimeMode, 0);
  doc.SetParam(nullptr, kCsUseNumbers, 0);
  // Asked for again after the parameters changed, so the checks look at a cell prepared for the
  // new mode and not at the earlier pointer.
  cell = static_cast<CCsCueCell*>(list->PrepareCellAt({0, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->Time().IsVisible());
  EXPECT_FALSE(cell->Number().IsVisible());
  EXPECT_LT(cell->Name().Frame().left, 60) << "the name takes the room";

  // Another list becoming current rebuilds the rows.
  LRecPtr sequence = LRec::Create(&CueSequenceSchema());
  LRecRef(doc.Sequences()).InsertItem(nullptr, kCsqsSequences, 0, std::move(sequence));
  // The new sequence becomes the current list and has no cues, so the rows drop from 3 to 0. The
  // cue added next goes into it, and the main list still has its three when sequences are switched
  // off.
  doc.SetSequencesOn(true);
  EXPECT_EQ(list->Rows(), 0);
  AddCues({500});
  EXPECT_EQ(list->Rows(), 1);
  doc.SetSequencesOn(false);
  EXPECT_EQ(list->Rows(), 3);
}

TEST_F(CueList, ATimeTypedPastTheNextCueMovesTheRowAndKeepsTheEdit) {
  AddCues({0, 1000, 2000, 3000});
  doc.SetParam(nullptr, kCsTimeMode, 1);
  CCsCueCell& cell = LiveCell(0);
  // Setting the field changes nothing in the sheet by itself; the message below, sent from the
  // field to its cell, is what completes the entry. 2500 passes 1000 and 2000 but not 3000, so the
  // cue lands on row 2.
  cell.Time().SetTime(2500, 1000);
  LMessage(CNumVol_Fix, &cell.Time(), &cell).Send();
  EXPECT_EQ(Cues(), (Lines{"c1000@1000", "c2000@2000", "c0@2500", "c3000@3000"}));
  EXPECT_EQ(Selected(), (std::vector<uint32_t>{2}));
  CLPoint focus;
  ASSERT_TRUE(list->GetFocusCell(focus));
  EXPECT_EQ(focus.y, 2) << "the moved cue's time edit stays the one edited";
  CCellListPane::CellRef moved(*list, focus, true);
  auto* moved_cell = static_cast<CCsCueCell*>(moved.Frame());
  EXPECT_EQ(moved_cell->FocusedChild(), &moved_cell->Time());
  EXPECT_EQ(owner.undo.UndoCount(), 1u);
  EXPECT_EQ(owner.undo.NextName(false).ToString(), "Change Cue Time");
  // Replay(false) undoes the latest step and Replay(true) redoes it. Both the time and the row
  // come back with a single undo.
  ASSERT_TRUE(owner.undo.Replay(false));
  EXPECT_EQ(Cues(), (Lines{"c0@0", "c1000@1000", "c2000@2000", "c3000@3000"}));

  // With following on, the later cues move by the same amount.
  doc.SetParam(nullptr, kCsFollowing, 1);
  // The change from 1000 to 3000 is +2000, so the cues after it go from 2000 to 4000 and from 3000
  // to 5000. The cue before it stays at 0.
  CCsCueCell& second = LiveCell(1);
  second.Time().SetTime(3000, 1000);
  LMessage(CNumVol_Fix, &second.Time(), &second).Send();
  EXPECT_EQ(Cues(), (Lines{"c0@0", "c1000@3000", "c2000@4000", "c3000@5000"}));
}

TEST_F(CueList, CaptureTimesTheEditedCueOrAddsOneAtItsTime) {
  AddCues({0, 1000, 2000});
  doc.SetParam(nullptr, kCsTimeMode, 1);
  // No time edit has the focus: a new cue at its time's place, selected.
  list->Capture(1500);
  EXPECT_EQ(Cues(), (Lines{"c0@0", "c1000@1000", "@1500", "c2000@2000"}));
  EXPECT_EQ(Selected(), (std::vector<uint32_t>{2}));
  // The cue whose time edit has the focus takes the time.
  CCsCueCell& cell = LiveCell(3);
  // Puts the focus in the time field, which the ASSERT confirms. This focus is what makes Capture
  // retime the cue and not add another one.
  list->FocusCellAt({0, 3});
  ASSERT_EQ(cell.FocusedChild(), &cell.Time());
  list->Capture(2500);
  EXPECT_EQ(Cues(), (Lines{"c0@0", "c1000@1000", "@1500", "c2000@2500"}));
  // Without a time a new cue goes after the selected one.
  list->SelectCues(0, 1);
  // The new cue takes row 1, after the selected row 0, and its time stays 0. It is not fitted
  // between its neighbours at 0 and 1000.
  EXPECT_EQ(list->NewCue(), 1);
  EXPECT_EQ(doc.CueCount(), 5u);
  EXPECT_EQ(doc.CueAt(1)->GetI32(kCueTime), 0);
}

TEST_F(CueList, CuesPastedFromAnotherSheetGoToTheirTimesPlaces) {
  AddCues({0, 1000, 2000, 3000});
  // Deliberately out of time order. Each cue finds its own place: 500 after c0, 2500 after c2000,
  // and 3000 behind the cue already at 3000, since equal times put the pasted one last. That gives
  // rows 1, 4 and 6.
  const std::vector<uint8_t> payload = CuePayload({{2500, "x"}, {500, "y"}, {3000, "z"}});
  EXPECT_EQ(list->PasteCues(payload), 3u);
  EXPECT_EQ(Cues(), (Lines{"c0@0", "y@500", "c1000@1000", "c2000@2000", "x@2500", "c3000@3000", "z@3000"}));
  EXPECT_EQ(Selected(), (std::vector<uint32_t>{1, 4, 6}));
  EXPECT_EQ(owner.undo.UndoCount(), 1u);
  EXPECT_EQ(owner.undo.NextName(false).ToString(), "Paste Cues");

  // Untrusted bytes: cut short, of another type, or not cues at all.
  std::vector<uint8_t> short_payload = payload;
  // The length stored inside the payload stays as it was, so it now promises 5 bytes more than
  // there are.
  short_payload.resize(payload.size() - 5);
  // Cut inside the last record, the payload's own length mended to match:
  // the payload reads, its last record does not.
  std::vector<uint8_t> short_record = payload;
  short_record.resize(payload.size() - 6);
  // The length is a big-endian 32-bit number in bytes 4 to 7. It is lowered by the same 6 bytes
  // that were cut, so a length of 100 would become 94.
  const uint32_t length = (uint32_t{short_record[4]} << 24 | uint32_t{short_record[5]} << 16 |
                           uint32_t{short_record[6]} << 8 | short_record[7]) - 6;
  // Writes the length back highest byte first: i = 0 shifts by 24 and i = 3 by 0.
  for (int i = 0; i < 4; ++i) short_record[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  const std::vector<uint8_t> sequences = CuePayload({{0, "s"}}, kCueSequenceType);
  const std::vector<uint8_t> operation = OperationItem(kConsole, "", "1");
  // as_const gives the four addresses one type. The first two vectors are not const, and a braced
  // list of mixed pointer types would not compile.
  for (const std::vector<uint8_t>* bad : {&std::as_const(short_payload), &std::as_const(short_record), &sequences, &operation}) {
    EXPECT_EQ(list->PasteCues(*bad), 0u);
  }
  EXPECT_EQ(doc.CueCount(), 7u);
  EXPECT_EQ(owner.undo.UndoCount(), 1u) << "a refused paste leaves no undo step";
}

TEST_F(CueList, ChangeTimeShiftsTheSelectionAndClampsAtZero) {
  AddCues({1000, 3000, 5000, 9000});
  // The arguments are the first row and a count, so this takes rows 1 and 2. The new time 500 is
  // meant for the first of them, at 3000, which makes the shift -2500 and brings the other from
  // 5000 to 2500.
  list->SelectCues(1, 2);
  // Earlier by 2.5 s: the first selected cue passes the cue before it.
  list->ChangeTimeOfSelection(500);
  EXPECT_EQ(Cues(), (Lines{"c3000@500", "c1000@1000", "c5000@2500", "c9000@9000"}));
  EXPECT_EQ(Selected(), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(owner.undo.UndoCount(), 1u);

  // A shift that would go below 0 holds the cues there.
  list->SelectCues(0, 4);
  // The limit applies to each cue by itself and does not shorten the shift for the rest: 500 and
  // 1000 both stop at 0, while 2500 becomes 500 and 9000 becomes 7000.
  list->ShiftSelection(-2000);
  EXPECT_EQ(Cues(), (Lines{"c3000@0", "c1000@0", "c5000@500", "c9000@7000"}));
  // Later by 3 s: the latest cue moves first, so none overtakes another.
  list->SelectCues(0, 2);
  // Both cues go from 0 to 3000 and pass c5000 at 500. Their times are equal again, so their order
  // among themselves shows whether one overtook the other.
  list->ShiftSelection(3000);
  EXPECT_EQ(Cues(), (Lines{"c5000@500", "c3000@3000", "c1000@3000", "c9000@7000"}));
  EXPECT_EQ(Selected(), (std::vector<uint32_t>{1, 2}));

  // The dialog answers the time typed, nothing on Cancel.
  root.on_step = [](CChangeTimeDlg& dialog, int) {
    dialog.TimeField().SetText("00:00:04.50");
    decltype(root)::Ok(dialog);
  };
  EXPECT_EQ(RunChangeTimeDialog(&owner, window.get(), 1000), 4500);
  root.on_step = [](CChangeTimeDlg& dialog, int) { decltype(root)::Cancel(dialog); };
  EXPECT_EQ(RunChangeTimeDialog(&owner, window.get(), 1000), std::nullopt);
}

TEST_F(CueList, AnOperationDroppedOnARowAddsItAndItsTarget) {
  AddCues({0, 1000});
  const std::vector<uint8_t> console = OperationItem(kConsole, "main", "2");
  EXPECT_TRUE(Drop("application/x-quorvane-CSOP", console, AtRow(1)));
  ASSERT_EQ(doc.CueAt(1)->ItemCount(kCueOperations), 1u);
  EXPECT_EQ(doc.CueAt(0)->ItemCount(kCueOperations), 0u);
  ASSERT_EQ(doc.TargetCount(), 1u) << "the new target's column";
  EXPECT_EQ(doc.TargetAt(0)->GetString(kCueOpTypeKey).ToString(), kConsole);
  EXPECT_EQ(owner.undo.UndoCount(), 1u);
  ASSERT_TRUE(owner.undo.Replay(false));
  EXPECT_EQ(doc.CueAt(1)->ItemCount(kCueOperations), 0u);
  EXPECT_EQ(doc.TargetCount(), 0u) << "the target goes with the undo";
  // Redone so that cue 2 has its operation again; the click on row 1 further down needs it.
  ASSERT_TRUE(owner.undo.Replay(true));

  // A Serial controller scene runs by its name when the cue fires.
  EXPECT_TRUE(Drop("application/x-quorvane-CSOP", OperationItem(kSerial, "ctl", "Intro"), AtRow(0)));
  EXPECT_EQ(doc.TargetCount(), 2u);
  // Takes the whole path from the mouse through the list, the player and the module manager to
  // RecordingWin, which writes the line checked next.
  Click(AtRow(0));
  EXPECT_EQ(g_ran, (Lines{"Serial ctl: Intro"}));
  g_ran.clear();
  Click(AtRow(1));
  EXPECT_EQ(g_ran, (Lines{"Console main: 2"}));

  // Bytes that do not read, and a drop past the rows, change nothing.
  std::vector<uint8_t> broken = console;
  broken.resize(broken.size() / 2);
  // Noted before the two refused drops, so the last check can show that neither of them left an
  // undo step.
  const size_t steps = owner.undo.UndoCount();
  EXPECT_FALSE(Drop("application/x-quorvane-CSOP", broken, AtRow(0)));
  // With two cues, row 5 is empty but still lies within the eight rows of the list's frame. The
  // refusal therefore comes from the missing cue and not from missing the list.
  EXPECT_FALSE(Drop("application/x-quorvane-CSOP", console, AtRow(5)));
  EXPECT_EQ(doc.CueAt(0)->ItemCount(kCueOperations), 1u);
  EXPECT_EQ(doc.CueAt(1)->ItemCount(kCueOperations), 1u);
  EXPECT_EQ(owner.undo.UndoCount(), steps);
}

TEST_F(CueList, AClickFiresItsCueUnlessInEditMode) {
  AddCues({0, 1000});
  doc.InsertOperation(nullptr, doc.CueAt(1), 0, CCueSheetDoc::NewOperation(kConsole, "main", 0, "5"));
  Click(AtRow(1));
  EXPECT_EQ(g_ran, (Lines{"Console main: 5"}));
  g_ran.clear();
  CAppSettings settings;
  // Edit mode is an application setting and not a parameter of the sheet, so the same click on the
  // same cue gives a different result without any change to the document.
  LRecRef(settings.Root()).SetU8(nullptr, kSetCseo, 1);
  Click(AtRow(1));
  EXPECT_TRUE(g_ran.empty());
}

TEST_F(CueList, ADraggedCueDropsAtTheRowWithItsTimeFitted) {
  AddCues({0, 1000, 2000});
  // From another sheet: copied at the drop row, its time fitted between.
  const LMousePoint gap = AtRow(1);
  // The point is 2 pixels below the top of row 1, which the list takes as the gap above that row.
  // The cue's own time of 9000 does not fit between 0 and 1000, so it gets the middle, 500.
  EXPECT_TRUE(Drop("application/x-quorvane-CSCU", CuePayload({{9000, "n"}}), {gap.x, gap.y - row_height / 2 + 2}));
  const Lines cues = Cues();
  ASSERT_EQ(cues.size(), 4u);
  EXPECT_EQ(cues[1].substr(0, 2), "n@");
  EXPECT_EQ(doc.CueAt(1)->GetI32(kCueTime), 500) << "between its neighbours";
  EXPECT_EQ(Selected(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(owner.undo.NextName(false).ToString(), "Drop Cues");
}

TEST_F(CueList, SelectedCuesDraggedWithinTheListMoveToTheGap) {
  AddCues({0, 1000, 2000, 3000});
  LMousePoint drop_at{};
  // The hook runs when the list starts its drag and plays the other half of it, handing the
  // dragged data back to the same window's listener. It reads drop_at by reference, so the point
  // can be filled in later, but before the mouse moves.
  platform::headless::SystemHeadlessDragDrop().SetHook([&](const auto& drag) -> uint32_t {
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    const platform::MemoryDropData data(drag.content.data);
    const platform::DropEvent event{{drop_at.x, drop_at.y}, platform::kDragOpsLocal, 0, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event) ? platform::kDragOpMove : platform::kDragOpNone;
  });
  list->SelectCues(0, 2);
  const LMousePoint press = AtRow(0);
  const LMousePoint gap = AtRow(3);
  drop_at = {gap.x, gap.y - row_height / 2 + 2};  // the gap above the last cue
  Mouse(LMouse_Click, press);
  Pass(CMainLoopBase::kMinWakeMs);
  // Six pixels sideways with the button down are enough to turn the press into a drag, which calls
  // the hook above.
  Mouse(LMouse_Move, {press.x + 6, press.y});
  Mouse(LMouse_Release, {press.x + 6, press.y});
  // Each moved cue takes a time between its new neighbours.
  EXPECT_EQ(Cues(), (Lines{"c2000@2000", "c0@2500", "c1000@2750", "c3000@3000"}));
  // The times are fitted one after another: c0 gets the middle of 2000 and 3000, 2500, then c1000
  // the middle of 2500 and 3000, 2750. The two keep their order and their selection.
  EXPECT_EQ(Selected(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(owner.undo.UndoCount(), 1u);
  EXPECT_EQ(owner.undo.NextName(false).ToString(), "Drop Cues");
  EXPECT_TRUE(g_ran.empty()) << "a drag fires nothing";
  ASSERT_TRUE(owner.undo.Replay(false));
  EXPECT_EQ(Cues(), (Lines{"c0@0", "c1000@1000", "c2000@2000", "c3000@3000"}));
}

TEST_F(CueList, AKeyHeldByAnotherCueMovesOnlyWhenConfirmed) {
  AddCues({0, 1000});
  LRecRef(doc.CueAt(0)).SetString(nullptr, kCueKey, LStr("Q"));
  list->SelectCues(1, 1);
  std::vector<std::string> asked;
  bool answer = false;
  list->SetConfirm([&](std::string_view question) {
    asked.emplace_back(question);
    return answer;
  });
  // The question is asked and answered no: the call returns false, both keys stay as they were and
  // no undo step appears.
  EXPECT_FALSE(list->AssignKey("Q"));
  EXPECT_EQ(doc.CueAt(0)->GetString(kCueKey).ToString(), "Q");
  EXPECT_EQ(doc.CueAt(1)->GetString(kCueKey).ToString(), "");
  EXPECT_EQ(owner.undo.UndoCount(), 0u);
  answer = true;
  EXPECT_TRUE(list->AssignKey("Q"));
  EXPECT_EQ(doc.CueAt(0)->GetString(kCueKey).ToString(), "");
  EXPECT_EQ(doc.CueAt(1)->GetString(kCueKey).ToString(), "Q");
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(owner.undo.UndoCount(), 1u) << "both cues change in one step";
  // A free key is taken without asking.
  EXPECT_TRUE(list->AssignKey("F3"));
  EXPECT_EQ(asked.size(), 2u);

  // Without a hook the question is a message box (answered OK here).
  list->SetConfirm({});
  // Cue 2 holds F3 by now, so giving it to cue 1 raises the question again, this time through the
  // modal root, which keeps the text in root.messages.
  list->SelectCues(0, 1);
  EXPECT_TRUE(list->AssignKey("F3"));
  ASSERT_EQ(root.messages.size(), 1u);
  EXPECT_NE(root.messages[0].find("already"), std::string::npos) << root.messages[0];
  EXPECT_EQ(doc.CueAt(0)->GetString(kCueKey).ToString(), "F3");
  EXPECT_EQ(doc.CueAt(1)->GetString(kCueKey).ToString(), "");
}

TEST_F(CueList, TheKeyAssignerFollowsTheSelectionAndAssignsToIt) {
  AddCues({0, 1000});
  LRecRef(doc.CueAt(0)).SetString(nullptr, kCueKey, LStr("F12"));
  CTrgKeyAsnr assigner(window.get());
  list->SetKeyAssigner(&assigner);
  EXPECT_FALSE(assigner.IsEnabled()) << "nothing selected";
  list->SelectCues(0, 1);
  EXPECT_TRUE(assigner.IsEnabled());
  EXPECT_EQ(assigner.KeyText().ToString(), "F12");
  list->SelectCues(1, 1);
  assigner.SetKeyText("W");
  // Sent as the assigner itself would send it, with the assigner as origin. The list reads the key
  // from there and gives it to the selected cue.
  LMessage(CTrgKeyAsnr_Assign, &assigner, list.get()).Send();
  EXPECT_EQ(doc.CueAt(1)->GetString(kCueKey).ToString(), "W");
  list->SelectCues(0, 0);
  EXPECT_FALSE(assigner.IsEnabled());
  // The assigner is a local variable and ends with the test, while the list lives on until
  // TearDown. The list must let go of the pointer first.
  list->SetKeyAssigner(nullptr);
}

TEST_F(CueList, ANumberEnteredWithOrderByNumberMovesTheCueToItsPlace) {
  AddCues({0, 1000, 2000});
  doc.SetParam(nullptr, kCsUseNumbers, 1);
  doc.NumberCuesByOrder(nullptr, "");
  CAppSettings settings;
  struct Case {
    bool order_by_number;
    Lines cues;
    uint32_t selected;
  };
  // The last column is the row where the edited cue ends up. When ordering by number, 2.5 goes
  // between the second and third cue, and the time is fitted there as well: halfway between 1000
  // and 2000 is 1500.
  const Case cases[] = {
      {false, {"c0@0", "c1000@1000", "c2000@2000"}, 0},
      {true, {"c1000@1000", "c0@1500", "c2000@2000"}, 1},
  };
  for (const Case& each : cases) {
    LRecRef(settings.Root()).SetU8(nullptr, kSetObyn, each.order_by_number ? 1 : 0);
    const size_t steps = owner.undo.UndoCount();
    CCsCueCell& cell = LiveCell(0);
    cell.Number().SetText("2.5");
    LMessage(LNumEdit_Enter, &cell.Number(), &cell).Send();
    EXPECT_EQ(Cues(), each.cues) << each.order_by_number;
    EXPECT_EQ(doc.CueAt(each.selected)->GetString(kCueNumber).ToString(), "2.5");
    EXPECT_EQ(owner.undo.UndoCount(), steps + 1) << "one step";
    EXPECT_EQ(owner.undo.NextName(false).ToString(), "Edit Cue Number");
    // Undone so that the next case starts from the same sheet. The step count is read anew in each
    // round for the same reason.
    ASSERT_TRUE(owner.undo.Replay(false));
  }
}

TEST_F(CueList, ShowCueByJumpKeepsTheCueNearTheTop) {
  std::vector<int32_t> times;
  for (int32_t i = 0; i < 40; ++i) times.push_back(1000 * i);
  AddCues(times);
  doc.SetParam(nullptr, kCsScrollByJump, 1);
  ASSERT_EQ(list->FullRows(), kVisibleRows);
  struct Case {
    int32_t top;       // first visible row before
    int32_t selected;  // -1: none
    int32_t shown;
    int32_t new_top;
  };
  // The new top is the shown row less its offset in the view. Offset 2 is the goal: 10 - 2 = 8. A
  // selection in view at another offset moves one row towards it: from 0 to 1 gives 21 - 1 = 20,
  // from 5 to 4 gives 19 - 4 = 15. At the ends the top is limited: 39 - 2 = 37 becomes 32, and 1 -
  // 2 = -1 becomes 0.
  const Case cases[] = {
      {0, -1, 10, 8},    // nothing selected: two rows above it
      {8, 10, 11, 9},    // moving on from offset 2 keeps the offset
      {20, 20, 21, 20},  // from the top row it steps one row down the view
      {15, 20, 19, 15},  // back from offset 5: one row up the view
      {0, 30, 5, 3},     // the selection out of view: offset 2 again
      {0, -1, 39, 32},   // held to the last full page
      {30, -1, 1, 0},    // and to the top
  };
  for (const Case& each : cases) {
    list->ScrollTo(0, each.top);
    if (each.selected >= 0) {
      list->SelectCues(static_cast<uint32_t>(each.selected), 1);
    } else {
      // A count of 0 clears the selection, so a selection left by the previous case does not
      // affect this one.
      list->SelectCues(0, 0);
    }
    list->ShowCue(each.shown);
    EXPECT_EQ(list->FirstRow(), each.new_top) << each.top << " " << each.selected << " " << each.shown;
    EXPECT_EQ(Selected(), (std::vector<uint32_t>{static_cast<uint32_t>(each.shown)}));
  }
}

// The band's fills in the window's last update.
std::vector<DrawCall> BandFills(const std::vector<DrawCall>& calls) {
  std::vector<DrawCall> out;
  for (const DrawCall& call : calls) {
    // There is no tag for the band among the recorded calls, so it is recognised by its exact
    // height and by full green or red without blue. The callers check which of the two colours it
    // was.
    if (call.kind == DrawCall::Kind::kFill && call.rect.bottom - call.rect.top == kCueBandHeight &&
        (call.color.green == 255 || call.color.red == 255) && call.color.blue == 0) {
      out.push_back(call);
    }
  }
  return out;
}

TEST_F(CueList, TheBandMarksThePositionAndTurnsRedWhileACueIsHeld) {
  AddCues({1000, 2000, 3000, 4000, 5000, 6000});
  EXPECT_EQ(list->BandRow(), -1) << "no band out of time mode";
  doc.SetParam(nullptr, kCsTimeMode, 1);
  player.LocateToCue(2);
  EXPECT_EQ(list->BandRow(), static_cast<int32_t>(player.Position()));
  EXPECT_FALSE(list->BandIsRed());
  const CLRect band = list->BandRect();
  EXPECT_EQ(band.bottom - band.top, kCueBandHeight);
  // Half of the band lies above the row's top edge and half below, so it also covers the bottom of
  // the row before.
  EXPECT_EQ(band.top + kCueBandHeight / 2, list->CellRect({0, list->BandRow()}).top) << "centred on the row's top";

  list->HandTriggerRow(3);
  EXPECT_TRUE(list->BandIsRed());
  auto& surface = window_support::Headless(*window).Surface();
  // Earlier painting is forgotten before the list is invalidated and redrawn, so a green band
  // drawn before cannot be counted with the red one.
  surface.ClearCalls();
  window_support::Headless(*window).InvalRect({0, 0, kListWidth, kVisibleRows * row_height});
  window_support::Headless(*window).UpdateNow();
  const std::vector<DrawCall> red = BandFills(surface.Calls());
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0].color.red, 255);
  EXPECT_EQ(red[0].color.green, 0);
  list->HandTriggerRow(3);
  EXPECT_FALSE(list->BandIsRed()) << "fired again, the cue lets go";
}

TEST_F(CueList, MovingTheBandByOneCueRedrawsOnlyTheRowsItLeavesAndEnters) {
  std::vector<int32_t> times;
  for (int32_t i = 0; i < 20; ++i) times.push_back(1000 * (i + 1));
  AddCues(times);
  doc.SetParam(nullptr, kCsTimeMode, 1);
  doc.SetParam(nullptr, kCsPosition, 3);
  auto& native = window_support::Headless(*window);
  // Paints everything once with the band at row 3. Nothing may be left invalid afterwards, or the
  // area measured below would include more than the move of the band.
  native.InvalRect({0, 0, kListWidth + 40, 500});
  native.UpdateNow();
  native.Surface().ClearCalls();
  ASSERT_TRUE(native.InvalidRects().empty());

  doc.SetParam(nullptr, kCsPosition, 4);
  // What is invalid: the old band and the new one, nothing else.
  int32_t area = 0;
  for (const platform::Rect& rect : native.InvalidRects()) {
    EXPECT_GE(rect.top, list->CellRect({0, 3}).top - kCueBandHeight);
    EXPECT_LE(rect.bottom, list->CellRect({0, 4}).top + kCueBandHeight);
    // The total shows that nothing beyond the bands was marked: two strips of the list's width, 2
    // * 360 * kCueBandHeight. Whole rows would give a larger sum even if they passed the limits
    // above.
    area += (rect.right - rect.left) * (rect.bottom - rect.top);
  }
  EXPECT_EQ(area, 2 * kCueBandHeight * kListWidth);
  native.UpdateNow();
  // Every paint of the update falls inside the two bands' rows.
  const int32_t top = list->CellRect({0, 2}).top;
  // The old band reaches up into row 2 and the new one down into row 4, so rows 2 to 4 bound what
  // may be painted.
  const int32_t bottom = list->CellRect({0, 4}).bottom;
  size_t painted = 0;
  for (const DrawCall& call : native.Surface().Calls()) {
    if (call.kind != DrawCall::Kind::kFill && call.kind != DrawCall::Kind::kText) continue;
    // Looks at the parts of a call that really show after clipping, since a cell may issue drawing
    // that reaches beyond the invalid area.
    for (const platform::Rect& rect : call.VisibleArea()) {
      ++painted;
      EXPECT_GE(rect.top, top);
      EXPECT_LE(rect.bottom, bottom);
    }
  }
  // Without this the loop would also pass if the update had painted nothing at all.
  EXPECT_GT(painted, 0u);
  const std::vector<DrawCall> green = BandFills(native.Surface().Calls());
  ASSERT_EQ(green.size(), 1u);
  EXPECT_EQ(green[0].rect.top + kCueBandHeight / 2, list->CellRect({0, 4}).top);
}

}  // namespace

}  // namespace cue_list_test
