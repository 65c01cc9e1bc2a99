// The cue sequences window: creating, selecting, renaming and deleting
// sequences against the document and its undo, the list following the
// document, copies and drags of sequences (with their cues) between two
// sheets, pastes that do not read, and the window's kept place.
#include "cuesheet/window/cue_seq_win.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cuesheet/lists/cue_seq_list.h"
#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/modules/flow_chart_win.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "foundation/runtime/scrap.h"
#include "platform/headless/clipboard_headless.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/system/clipboard.h"
#include "platform/system/clock.h"
#include "tests/support/layout_support.h"
#include "tests/support/rec_support.h"
#include "tests/support/window_support.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_seq_win_test {
namespace {

using rec_test::UndoHost;

// The window's owner: gives the mouse to whoever asks and lets the drop
// protocol's messages return to the drag.
class Owner : public LHandler {
 public:
  explicit Owner(LMouseState& mouse) : m_mouse(mouse) {}
  LMessage Handle(const LMessage& in) override {
    // The pane that sent the request becomes the mouse's capture. CsSeqDrag::Mouse reads that
    // capture to decide who receives the moves after a press, so without this line the drag helper
    // would never get them.
    if (in.Is(LPane_ReqCapture)) m_mouse.SetCapture(in.Origin());
    // rfind with start 0 can match only at the beginning, so this is a prefix test. A drop message
    // takes the base handler's path and its answer gets back to the sender; whatever else arrives
    // is answered with an empty message and stops here.
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }

 private:
  LMouseState& m_mouse;
};

// A sheet with its undo and its sequences window.
struct Sheet {
  Sheet(Owner& owner, const CLRect& place) {
    window = std::make_unique<CCsSeqWin>(&owner, nullptr, doc, &undo);
    window->SetWindowContentRect(place);
  }
  // The window was given the document by reference and the undo host by address, so it has to go
  // before both. Destroying the members in reverse order of declaration would give the same order.
  ~Sheet() { window.reset(); }

  // Appends a sequence with cues at the times given.
  void AddSequence(const char* name, std::vector<int32_t> times) {
    // The sequence is filled while it still belongs to no document, then appended with a null undo
    // argument. Sheets set up this way start with an undo count of 0, which the tests rely on when
    // they expect exactly one step afterwards.
    LRecPtr sequence = LRec::Create(&CueSequenceSchema());
    sequence->SetStringRaw(kCsqName, name);
    for (const int32_t time : times) {
      LRecPtr cue = CCueSheetDoc::NewCue();
      cue->SetSlotRaw(kCueTime, static_cast<uint32_t>(time));
      LRecRef(sequence.get()).InsertItem(nullptr, kCsqCues, sequence->ItemCount(kCsqCues), std::move(cue));
    }
    LRecRef(doc.Sequences()).InsertItem(nullptr, kCsqsSequences, doc.SequenceCount(), std::move(sequence));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < doc.SequenceCount(); ++i) names.push_back(doc.SequenceAt(i)->GetString(kCsqName).ToString());
    return names;
  }
  // Yields an empty list both for a sequence without cues and for an index that has no record, so
  // a test should check the names as well.
  std::vector<int32_t> Times(uint32_t sequence) const {
    std::vector<int32_t> times;
    const LRec* record = doc.SequenceAt(sequence);
    for (uint32_t i = 0; record && i < record->ItemCount(kCsqCues); ++i) {
      times.push_back(record->Item(kCsqCues, i)->GetI32(kCueTime));
    }
    return times;
  }
  CCsSeqList& List() const { return window->List(); }
  // The row's cell as the list shows it.
  CCsSeqCell& Row(int32_t row) const {
    // A row without a live cell is prepared first, so the frame shows that row's content before it
    // is read. The reference handed back outlives `ref`; Markers therefore copies each text before
    // it asks for the next row.
    const CCellListPane::CellRef ref(List(), {0, row}, false);
    auto* cell = static_cast<CCsSeqCell*>(ref.Frame());
    if (!ref.IsLive()) List().PrepareCellAt({0, row});
    return *cell;
  }
  std::vector<std::string> Markers() const {
    std::vector<std::string> markers;
    for (int32_t row = 0; row < List().Rows(); ++row) markers.push_back(Row(row).Marker().Text());
    return markers;
  }
  // Sends the command straight to the window, with no menu pass in between, so whether a real menu
  // would have the item enabled plays no part. Menu and item live on the stack and last just for
  // this call.
  void Command(const char* command) {
    LMenu menu(nullptr, "Edit");
    LMenuItem item(&menu, "item", command);
    LMessage(LMenuItem_Selected, &item, window.get()).Send();
  }

  UndoHost undo{16 * 1024 * 1024};
  CCueSheetDoc doc;
  std::unique_ptr<CCsSeqWin> window;
};

// Two sheets with their own documents and undo buffers share one owner, mouse, clipboard and
// settings. Their windows lie side by side, the first from x 100 to 320 and the second from 400 to
// 620, so a global drop point falls into one of them at most.
class CsSeqWin : public window_support::WindowTest {
 protected:
  // Resources and record schemas come first, because building a sheet creates both a document and
  // a window from them.
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterCueSheetSchemas();
    first = std::make_unique<Sheet>(owner, CLRect{100, 100, 320, 360});
    second = std::make_unique<Sheet>(owner, CLRect{400, 100, 620, 360});
  }
  // The sheets go while the scrap and the rest of the fixture still exist. Resetting the drag
  // service then drops the hook from DropDragsAt, which refers to a window that is gone by now and
  // must not be run by a later test.
  void TearDown() override {
    first.reset();
    second.reset();
    scrap.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    window_support::WindowTest::TearDown();
  }

  // Time stands still until a test calls Advance, so holding the mouse button down in DragRow
  // costs no real waiting.
  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  Owner owner{mouse};
  CAppSettings settings;
  platform::headless::MemoryClipboard clipboard;
  // Optional so that TearDown can end the scrap at a chosen moment, before the base class tears
  // down, instead of at the fixture's destruction.
  std::optional<LScrap> scrap{std::in_place, clipboard};
  std::unique_ptr<Sheet> first;
  std::unique_ptr<Sheet> second;
};

TEST_F(CsSeqWin, ANewSequenceIsAppendedWhateverIsSelectedAndUndoesInOneStep) {
  first->AddSequence("A", {});
  first->AddSequence("B", {});
  // The arguments are a first row and a count, so this selects row 0 alone. A paste would go in
  // front of that row; the new sequence must still end up last, at index 2.
  first->List().SelectSequences(0, 1);
  first->Command(CAppCmd_Create);
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"A", "B", ""}));
  EXPECT_EQ(first->List().Rows(), 3);
  EXPECT_EQ(first->List().SelectedSequences(), (std::vector<uint32_t>{2}));
  // Setting up A and B recorded nothing, so the one step counted is the creation. Replay(false)
  // below runs it backwards.
  EXPECT_EQ(first->undo.buffer.UndoCount(), 1u);
  ASSERT_TRUE(first->undo.buffer.Replay(false));
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(first->List().Rows(), 2);
}

TEST_F(CsSeqWin, AClickedSequenceBecomesCurrentAndCarriesTheMarker) {
  for (const char* name : {"A", "B", "C"}) first->AddSequence(name, {});
  first->doc.SetParam(nullptr, kCsCurrentSeq, -1);
  EXPECT_EQ(first->Markers(), (std::vector<std::string>{"", "", ""}));
  first->List().MakeCurrent(1);
  EXPECT_EQ(first->doc.CurrentCueList().record, first->doc.SequenceAt(1));
  EXPECT_EQ(first->Markers(), (std::vector<std::string>{"", ">", ""}));
  // The marker stays on its sequence when another moves in front of it.
  LRecRef(first->doc.Sequences()).MoveItem(nullptr, kCsqsSequences, 2, 0);
  // Moving C from index 2 to 0 pushes B from 1 to 2. The current-sequence parameter holds an
  // index, so it has to be renumbered from 1 to 2 to keep meaning B.
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(first->Markers(), (std::vector<std::string>{"", "", ">"}));
  first->List().MakeCurrent(7);
  EXPECT_EQ(first->doc.Param(kCsCurrentSeq), 2) << "a row past the list changes nothing";
}

TEST_F(CsSeqWin, DeletingTheCurrentSequenceFallsBackToTheMainList) {
  for (const char* name : {"A", "B", "C"}) first->AddSequence(name, {});
  first->List().MakeCurrent(1);
  // Being current and being selected are separate states: MakeCurrent moves the marker, while
  // Delete works on the selection. Both are put on row 1 so that the current sequence is the one
  // deleted.
  first->List().SelectSequences(1, 1);
  first->Command(LStdCmd_Delete);
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(first->List().Rows(), 2);
  // After the delete C sits at index 1, where B was. A parameter left at 1 would quietly make C
  // current, so it has to fall back to the main list.
  EXPECT_EQ(first->doc.CurrentCueList().record, first->doc.Root()) << "the main cue list";
  EXPECT_TRUE(first->List().SelectedSequences().empty());
  EXPECT_EQ(first->Markers(), (std::vector<std::string>{"", ""}));
  ASSERT_TRUE(first->undo.buffer.Replay(false));
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(CsSeqWin, ShowingTheWindowWorksOnASequenceAndHidingItOnTheMainList) {
  first->AddSequence("A", {});
  first->AddSequence("B", {});
  first->doc.SetParam(nullptr, kCsCurrentSeq, -1);
  first->window->ShowWindow();
  EXPECT_EQ(first->doc.Param(kCsCurrentSeq), 0) << "the first sequence when none was current";
  first->List().MakeCurrent(1);
  // Gives hiding a selection to clear; with nothing selected the check below would prove nothing.
  first->List().SelectSequences(1, 1);
  first->window->HideWindow();
  EXPECT_EQ(first->doc.CurrentCueList().record, first->doc.Root());
  EXPECT_TRUE(first->List().SelectedSequences().empty()) << "no sequence is current";
  // Set while the window is hidden, so the next showing finds a valid index and must leave it at 1
  // instead of starting again at 0.
  first->doc.SetParam(nullptr, kCsCurrentSeq, 1);
  first->window->ShowWindow();
  EXPECT_EQ(first->doc.Param(kCsCurrentSeq), 1) << "a current sequence stays";
}

TEST_F(CsSeqWin, ANameIsEditedOnlyOnTheOneSelectedRowAndRenamesWithUndo) {
  first->AddSequence("A", {});
  first->AddSequence("B", {});
  first->List().SelectSequences(0, 2);
  // A slow click on a name: the field starts its editing timer unless the
  // list consumed the click.
  const auto click_starts_editing = [&](int32_t row) {
    const CCellListPane::CellRef ref(first->List(), {0, row}, false);
    auto& cell = *static_cast<CCsSeqCell*>(ref.Frame());
    // The click is sent by the name field to its own cell, the path on which the list can consume
    // it. IsWaiting then tells whether the field's timer was started.
    LMessage(CLatentEditText_Click, &cell.Name(), &cell).Send();
    return cell.Name().IsWaiting();
  };
  EXPECT_FALSE(click_starts_editing(0)) << "two rows are selected";
  EXPECT_FALSE(click_starts_editing(1)) << "two rows are selected";
  first->List().SelectSequences(1, 1);
  EXPECT_TRUE(click_starts_editing(1));
  EXPECT_FALSE(click_starts_editing(0)) << "a row that is not the selected one";

  const CCellListPane::CellRef ref(first->List(), {0, 1}, false);
  ASSERT_TRUE(ref.IsLive());
  auto& cell = *static_cast<CCsSeqCell*>(ref.Frame());
  cell.Name().SetText("Encore");
  // The test changes the text itself and then sends the message that reports the change; the
  // document takes the new name from there, as one undoable step.
  LMessage(LEditText_Change, &cell.Name(), &cell).Send();
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"A", "Encore"}));
  ASSERT_TRUE(first->undo.buffer.Replay(false));
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(first->Row(1).Name().GetText(), "B") << "the row follows the document";
}

TEST_F(CsSeqWin, CopiedSequencesArriveInAnotherSheetWithTheirCues) {
  first->AddSequence("Intro", {1000, 2500});
  first->AddSequence("Finale", {0});
  second->AddSequence("Own", {});
  first->List().SelectSequences(0, 2);
  first->Command(LStdCmd_Copy);
  EXPECT_TRUE(scrap->HasType("org.quorvane.csseq"));
  // The selection in the receiving sheet sets the place: the pasted sequences go in front of row
  // 0, which moves "Own" to index 2.
  second->List().SelectSequences(0, 1);
  second->Command(LStdCmd_Paste);
  EXPECT_EQ(second->Names(), (std::vector<std::string>{"Intro", "Finale", "Own"}));
  EXPECT_EQ(second->Times(0), (std::vector<int32_t>{1000, 2500}));
  EXPECT_EQ(second->Times(1), (std::vector<int32_t>{0}));
  EXPECT_EQ(second->List().SelectedSequences(), (std::vector<uint32_t>{0, 1}));
  // Two sequences with three cues between them arrive as a single step, so one undo would take
  // back the whole paste.
  EXPECT_EQ(second->undo.buffer.UndoCount(), 1u);
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"Intro", "Finale"})) << "a copy leaves the source";
}

TEST_F(CsSeqWin, APasteThatDoesNotReadChangesNothing) {
  first->AddSequence("Intro", {1000, 2500});
  first->List().SelectSequences(0, 1);
  first->Command(LStdCmd_Copy);
  const std::string mime = CueSequenceScrapType().MimeType();
  const std::optional<std::vector<uint8_t>> entry = clipboard.Data(mime);
  ASSERT_TRUE(entry);
  const auto items = platform::UnframeClipboardItems(*entry);
  ASSERT_TRUE(items && items->size() == 1);
  const std::vector<uint8_t> whole((*items)[0].begin(), (*items)[0].end());
  // The first two cases are cut from the bytes of a real copy, so reading gets through a proper
  // beginning before it fails. A paste that inserted records while still reading would leave half
  // a sequence behind here.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"cut inside the second cue", {whole.begin(), whole.end() - 6}},
      {"cut inside the sequence's name", {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3)}},
      {"no payload at all", {'j', 'u', 'n', 'k'}},
  };
  second->AddSequence("Own", {});
  for (const auto& bad : cases) {
    // The damaged bytes are framed again as one complete item. The clipboard entry itself is
    // therefore well formed, and the failure comes from the sequence data inside it.
    const std::span<const uint8_t> item(bad.bytes);
    clipboard.SetContent({{{mime, platform::FrameClipboardItems(std::span(&item, 1))}}, std::nullopt});
    second->Command(LStdCmd_Paste);
    EXPECT_EQ(second->Names(), (std::vector<std::string>{"Own"})) << bad.what;
    EXPECT_EQ(second->List().Rows(), 1) << bad.what;
    EXPECT_EQ(second->undo.buffer.UndoCount(), 0u) << bad.what;
  }
}

// Drags: a press held still on a row of one list starts the drag, which the
// platform carries to a point of either window.
class CsSeqDrag : public CsSeqWin {
 protected:
  // The global point of a list's row, `dy` pixels below its top.
  static LMousePoint RowPoint(CCsSeqList& list, int32_t row, int32_t dy) {
    const CLRect cell = list.CellRect({0, row});
    // The local position of the global origin is the list's global position negated, so
    // subtracting it turns local into global. For a list at global (100, 130) it is (-100, -130),
    // and local x 20 becomes 120.
    const CLPoint origin = list.GlobalToLocal({0, 0});
    return {cell.left + 20 - origin.x, cell.top + dy - origin.y};
  }
  void Mouse(LEventId id, LMousePoint where, CCsSeqList& list) {
    mouse.Update(nullptr, where, 0);
    // A click goes to the list under it; later events go to whichever pane took the capture on
    // that click, or to the list if none did.
    LHandler* receiver = mouse.Capture() && !StrEqual(id, LMouse_Click) ? mouse.Capture() : &list;
    LMessage(id, &mouse, receiver).Send();
    if (StrEqual(id, LMouse_Release)) mouse.SetCapture(nullptr);
  }
  // The platform's drag, carried onto `target`'s window at `drop_at`.
  void DropDragsAt(CCsSeqWin& target, LMousePoint drop_at) {
    // The hook stands in for the platform's drag and plays the receiving side: enter, move and
    // drop, in that order, at one point. It must be set before DragRow, since the drag runs
    // through it as soon as it starts.
    platform::headless::SystemHeadlessDragDrop().SetHook([&target, drop_at](const auto& drag) -> uint32_t {
      platform::DropListener* listener =
          platform::headless::SystemHeadlessDragDrop().Listener(*target.Window()->Native());
      // A window without a registered listener takes no drops, and the source is told that nothing
      // happened.
      if (!listener) return platform::kDragOpNone;
      const platform::MemoryDropData data(drag.content.data);
      const platform::DropEvent event{{drop_at.x, drop_at.y}, platform::kDragOpsLocal, 0, &data};
      listener->OnDragEnter(event);
      listener->OnDragMove(event);
      return listener->OnDrop(event) ? platform::kDragOpMove : platform::kDragOpNone;
    });
  }
  // Presses on a row, holds, and drags 4 pixels down.
  void DragRow(CCsSeqList& list, int32_t row) {
    const LMousePoint press = RowPoint(list, row, 4);
    Mouse(LMouse_Click, press, list);
    // Moves the clock past the hold time and the loop's shortest wake, so the hold is due. The
    // loop turn that follows lets it take effect before the mouse moves; a move made earlier would
    // not follow a held press.
    clock.Advance(CListDragDropHelper::kHoldMs + CMainLoopBase::kMinWakeMs);
    events.RunOnce(0);
    Mouse(LMouse_Move, {press.x, press.y + 4}, list);
  }
};

TEST_F(CsSeqDrag, ASequenceDraggedToAnotherSheetArrivesWithItsCues) {
  first->AddSequence("Intro", {1000, 2500});
  first->AddSequence("Finale", {0});
  for (const char* name : {"X", "Y"}) second->AddSequence(name, {});
  first->window->SelectWindow();
  second->window->ShowWindow();
  DropDragsAt(*second->window, RowPoint(second->List(), 1, 1));  // the gap before row 1
  DragRow(first->List(), 0);
  // One pixel below the top of row 1 counts as the gap above it, so the copy lands at index 1,
  // between X and Y.
  EXPECT_EQ(second->Names(), (std::vector<std::string>{"X", "Intro", "Y"}));
  EXPECT_EQ(second->Times(1), (std::vector<int32_t>{1000, 2500}));
  EXPECT_EQ(second->List().SelectedSequences(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"Intro", "Finale"})) << "copied, not moved";
  EXPECT_EQ(second->undo.buffer.UndoCount(), 1u);
  EXPECT_EQ(first->undo.buffer.UndoCount(), 0u);
}

TEST_F(CsSeqDrag, ASequenceDraggedWithinItsListMoves) {
  for (const char* name : {"A", "B", "C", "D"}) first->AddSequence(name, {});
  first->window->SelectWindow();
  DropDragsAt(*first->window, RowPoint(first->List(), 3, 1));  // the gap before row 3
  DragRow(first->List(), 0);
  // The gap before row 3 is counted with A still in the list. Taking A out of row 0 shifts what
  // follows up by one, so A ends at index 2, in front of D.
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(first->List().SelectedSequences(), (std::vector<uint32_t>{2}));
  ASSERT_EQ(first->undo.buffer.UndoCount(), 1u);
  first->undo.buffer.Replay(false);
  EXPECT_EQ(first->Names(), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(CsSeqWinPlace, ThePlaceIsKeptAsAnApplicationSettingWhenItIsAProperRectangle) {
  layout_support::UseAppResources();
  RegisterCueSheetSchemas();
  CAppSettings settings;
  window_support::WindowOwner owner;
  CCueSheetDoc doc;
  const CLRect moved{300, 200, 520, 480};
  {
    // The inner scope ends the window before the setting is read, because closing it is what
    // stores the place here. The text holds left, top, right and bottom.
    CCsSeqWin window(&owner, nullptr, doc, nullptr);
    window.SetWindowContentRect(moved);
  }
  EXPECT_EQ(settings.GetString(CCsSeqWin::kPlaceKey).ToString(), "300 200 520 480");
  {
    CCsSeqWin window(&owner, nullptr, doc, nullptr);
    EXPECT_EQ(window.WindowContentRect(), moved);
    window.SetWindowContentRect({50, 60, 250, 300});
    // Stores the place while the window stays open, so the check below doesn't depend on its
    // closing.
    window.SavePlace();
    EXPECT_EQ(settings.GetString(CCsSeqWin::kPlaceKey).ToString(), "50 60 250 300");
  }
  // Stored texts that are no proper rectangle leave the window where it opens.
  const char* improper[] = {"0 0 0 0", "300 200 100 480", "300 200 520 200", "300 200", "left"};
  // In turn: an empty rectangle, a right edge (100) left of the left edge (300), a height of zero
  // (200 to 200), too few numbers, and no number at all.
  for (const char* text : improper) {
    // Written anew on each pass, since the window closed at the end of the pass before stored its
    // own proper place over the text.
    settings.SetString(CCsSeqWin::kPlaceKey, text);
    CCsSeqWin window(&owner, nullptr, doc, nullptr);
    const CLRect place = window.WindowContentRect();
    EXPECT_NE(place, moved) << text;
    EXPECT_LT(place.left, place.right) << text;
    EXPECT_LT(place.top, place.bottom) << text;
  }
  // This test doesn't use the CsSeqWin fixture, so it checks for leftover windows and resets the
  // shared desktop itself.
  EXPECT_TRUE(window_support::Desktop().AllWindows().empty());
  window_support::Desktop().Reset();
}

}  // namespace
}  // namespace cue_seq_win_test
