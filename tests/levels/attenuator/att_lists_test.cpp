// The Attenuator's fader list and curve list over a curve set: gang edits of
// gains and curve numbers and how their undo steps merge, the scene and gain
// data a fader drag carries and a drop takes, and the curve list's copy,
// paste, delete and drops, with the curve editor following the list.
#include "levels/attenuator/att_curve_list.h"
#include "levels/attenuator/att_fader_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "console/window/dmx_line_state.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "foundation/runtime/scrap.h"
#include "levels/attenuator/att_curve_editor.h"
#include "platform/headless/clipboard_headless.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/input/key_event.h"
#include "platform/headless/headless_loop.h"
#include "platform/system/clipboard.h"
#include "platform/system/clock.h"
#include "tests/support/layout_support.h"
#include "tests/support/rec_support.h"
#include "tests/support/window_support.h"
#include "ui/frames/frame.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window.h"

namespace att_lists_test {
namespace {

// A new curve already has its two end points, so `inner` holds just the points to add between
// them.
std::unique_ptr<CAttCurve> Curve(const char* name, std::vector<SAttPoint> inner) {
  auto curve = std::make_unique<CAttCurve>();
  curve->SetName(name);
  for (const SAttPoint point : inner) curve->AddPoint(point);
  return curve;
}

// Serialises one curve the way a drag or the clipboard carries it. The length is taken while the
// stream is alive, and the bytes are copied out before the local buffer goes.
std::vector<uint8_t> CurveBytes(const CAttCurve& curve) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    CAttCurveSet::WriteCurveChunk(out, curve);
    length = out.Length();
  }
  return {buffer.Data(), buffer.Data() + length};
}

// The set, its window's undo queue and both lists in a window.
class AttLists : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    window = std::make_unique<LFrame>(&undo, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetWindowContentRect({50, 50, 650, 450});
    // Both lists work on the same set and share the window, the faders in its upper 200 pixels and
    // the curves in the lower 200. The edits of either one therefore land in one undo queue.
    faders = std::make_unique<CAttFaderList>(window.get(), window.get(), set);
    faders->SetFrame({0, 0, 600, 200});
    curves = std::make_unique<CAttCurveList>(window.get(), window.get(), set);
    curves->SetFrame({0, 200, 600, 400});
  }
  void TearDown() override {
    platform::headless::SystemHeadlessDragDrop().Reset();
    // The lists go before the window they were built on, and the scrap before the base class tears
    // down. Member destruction alone would come only after this function has returned.
    curves.reset();
    faders.reset();
    window.reset();
    scrap.reset();
    window_support::WindowTest::TearDown();
  }

  // Each curve gets a different inner point (y = 0.1, 0.3, 0.5 and so on), so comparing points
  // tells the curves apart. Passing nullptr as the first argument leaves no undo step, which lets
  // the tests count steps from 0.
  void AddCurves(std::initializer_list<const char*> names) {
    float y = 0.1f;
    for (const char* name : names) {
      set.InsertCurve(nullptr, set.CurveCount(), Curve(name, {{0.5f, y}}));
      y += 0.2f;
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // The name is read as a C string, so it ends at its first zero byte.
    for (uint32_t n = 0; n < set.CurveCount(); ++n) names.push_back(set.GetCurve(n)->Name().View().data());
    return names;
  }
  // A drag from another program carrying one curve, dropped at a point of
  // the curve list; true when the window took it.
  bool DropCurve(const std::vector<uint8_t>& item, CLPoint at, uint32_t modifiers) {
    // This is the screen's origin in the list's coordinates; subtracting it turns a list point
    // into a screen point. If it were (-50, -50), the list point (20, 210) would become (70, 260).
    const CLPoint origin = curves->GlobalToLocal({0, 0});
    const std::vector<std::span<const uint8_t>> items = {item};
    platform::ClipboardContent content;
    content.entries.emplace_back("application/x-quorvane-ATCV", platform::FrameClipboardItems(items));
    const platform::MemoryDropData data(content);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    // Without a listener on the native window nothing could take the drop, which counts as
    // refused.
    if (!listener) return false;
    // Shift is given twice, in the mouse state and in the drop event, so that both tell the same
    // story whichever one the list asks. The flags are cleared after the drop, or later clicks of
    // the test would seem shifted.
    mouse.SetFlags(modifiers & platform::kEventShift ? kModifierShift : 0);
    const platform::DropEvent event{{at.x - origin.x, at.y - origin.y}, platform::kDragOpCopy, modifiers, &data};
    // The listener gets the calls in the order of a real drag: enter, move, then the drop, whose
    // answer is the result.
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    const bool taken = listener->OnDrop(event);
    mouse.SetFlags(0);
    return taken;
  }
  // Channels run across in a single row and curves run down in a single column. `end` is exclusive
  // in both helpers, so Columns(0, 3) means channels 1 to 3.
  static CLRegion Columns(int32_t first, int32_t end) { return CLRegion::Create({first, 0, end, 1}); }
  static CLRegion Rows(int32_t first, int32_t end) { return CLRegion::Create({0, first, 1, end}); }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  CAppSettings settings;
  platform::headless::MemoryClipboard clipboard;
  // Optional so that TearDown can end it early, while the clipboard it was given still exists.
  std::optional<LScrap> scrap{std::in_place, clipboard};
  rec_test::UndoHost undo{4 * 1024 * 1024};
  CAttCurveSet set{&undo, nullptr};
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CAttFaderList> faders;
  std::unique_ptr<CAttCurveList> curves;
};

TEST_F(AttLists, AFaderOfTheSelectionSetsEveryChannelOfItAndRepeatedMovesAreOneStep) {
  faders->SetSelection(Columns(0, 3));
  // Channel index 1 lies inside the selection, so the gain goes to all three channels. The second
  // call has the same target and replaces the value within the same step.
  faders->SetGains(1, faders->Selection(), 100);
  faders->SetGains(1, faders->Selection(), 90);
  for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(set.Gains().gain[c], 90) << c;
  EXPECT_EQ(set.Gains().gain[3], 256);
  EXPECT_EQ(undo.buffer.UndoCount(), 1u) << "the second move merges";
  // A fader outside the selection moves alone, as a step of its own.
  faders->SetGains(10, faders->Selection(), 50);
  EXPECT_EQ(set.Gains().gain[10], 50);
  EXPECT_EQ(set.Gains().gain[0], 90);
  EXPECT_EQ(undo.buffer.UndoCount(), 2u);
  // The first replay takes back channel 11 alone, the second both moves of the selection at once,
  // straight to 256 without a stop at 100.
  ASSERT_TRUE(undo.buffer.Replay(false));
  ASSERT_TRUE(undo.buffer.Replay(false));
  for (uint32_t c = 0; c < 11; ++c) EXPECT_EQ(set.Gains().gain[c], 256) << c;
}

TEST_F(AttLists, TypingACurveNumberIntoASelectedChannelAssignsItToTheWholeSelection) {
  AddCurves({"A", "B", "C"});
  faders->SetSelection(Columns(0, 20));  // channels 1-20
  // Channels are counted from 0 here, while curve numbers start at 1 and 0 means none. Index 9 is
  // channel 10, and 3 is the curve "C".
  faders->SetCurves(9, 3);
  for (uint32_t c = 0; c < 20; ++c) EXPECT_EQ(set.ChannelCurve(c), 3) << c;
  EXPECT_EQ(set.ChannelCurve(20), 0);
  faders->SetCurves(30, 2);  // outside the selection: that channel alone
  EXPECT_EQ(set.ChannelCurve(30), 2);
  EXPECT_EQ(set.ChannelCurve(31), 0);
  faders->SetCurves(30, 0);
  EXPECT_EQ(set.ChannelCurve(30), 0) << "0 takes the curve away";
  EXPECT_EQ(undo.buffer.UndoCount(), 2u) << "the second entry into channel 31 merges with the first";
  // This takes back both entries into channel 31. The channel was at 0 before them and after them,
  // so the value alone proves little; the step count above shows the merge, and channel 1 still at
  // 3 shows that the earlier step was left alone.
  ASSERT_TRUE(undo.buffer.Replay(false));
  EXPECT_EQ(set.ChannelCurve(30), 0);
  EXPECT_EQ(set.ChannelCurve(0), 3);
  ASSERT_TRUE(undo.buffer.Replay(false));
  for (uint32_t c = 0; c < 20; ++c) EXPECT_EQ(set.ChannelCurve(c), 0) << "one step for the 20 channels";
}

TEST_F(AttLists, AFaderDragCarriesTheGainsAndASceneOfTheirLevels) {
  CChanGainTable gains;
  gains.gain[0] = 256;
  gains.gain[1] = 128;
  gains.gain[2] = 0;
  gains.gain[3] = 600;  // a boosted gain from a file drags out at full
  set.ApplyGainTable(nullptr, gains);
  const LHandle<LScrapData> payload = faders->DragPayload();
  ASSERT_TRUE(payload);
  std::optional<std::vector<uint8_t>> scene_item;
  std::optional<std::vector<uint8_t>> gain_item;
  // The payload is a linked list closed by a sentinel, so the walk stops at End() as well as at
  // null. Matching items are copied out by type code, whatever order they come in.
  for (SSLink* link = payload->Items().First(); link && link != SSLink::End(); link = link->Next()) {
    const auto* item = static_cast<const LScrapItem*>(link);
    if (item->type_code == SceneDragFlavor().code) scene_item.emplace(item->Bytes().begin(), item->Bytes().end());
    if (item->type_code == kAttGainType) gain_item.emplace(item->Bytes().begin(), item->Bytes().end());
  }
  ASSERT_TRUE(scene_item && gain_item);
  const LRecPtr scene = ReadSceneItem(*scene_item);
  ASSERT_TRUE(scene);
  const auto levels = scene->U8Items(kScnTurn);
  // Slot 0 holds the start code, so channel n stands at index n and 512 channels need 513 slots.
  ASSERT_GE(levels.size(), 513u);
  EXPECT_EQ(levels[0], 0) << "start code";
  EXPECT_EQ(levels[1], 255);
  // A gain becomes a level by (gain x 255 + 128) >> 8: 128 gives 32768 >> 8 = 128, and 256 gives
  // 65408 >> 8 = 255. The boosted 600 would not fit in a byte and is held at 255.
  EXPECT_EQ(levels[2], 128);
  EXPECT_EQ(levels[3], 0);
  EXPECT_EQ(levels[4], 255);
  const std::span<const uint8_t> gain_bytes(*gain_item);
  LMemStrm in(gain_bytes);
  CChanGainTable read;
  ASSERT_TRUE(ReadGainFile(in, read));
  // The gain item carries the table as the set holds it, without the cap that the scene's levels
  // need.
  EXPECT_EQ(read.gain, set.Gains().gain);
}

TEST_F(AttLists, ADroppedSceneBecomesGainsInOneStepAndAnotherStartCodeIsRefused) {
  CSceneHandle scene;
  ASSERT_TRUE(scene.CreateNew());
  std::vector<uint8_t> levels(513, 0);
  levels[1] = 255;
  levels[2] = 128;
  levels[3] = 1;
  scene.SetLevels(nullptr, levels.data(), static_cast<uint32_t>(levels.size()));
  ASSERT_TRUE(faders->DropScene(SceneItemBytes(scene.Record())));
  // The way back is (level x 256 + 127) / 255, so full level meets unity exactly: 65407 / 255 =
  // 256. Level 1 gives 383 / 255 = 1, so the faintest level does not drop to 0.
  EXPECT_EQ(set.Gains().gain[0], 256);
  EXPECT_EQ(set.Gains().gain[1], 129);  // (128 x 256 + 127) / 255
  EXPECT_EQ(set.Gains().gain[2], 1);
  EXPECT_EQ(set.Gains().gain[3], 0);
  EXPECT_EQ(undo.buffer.UndoCount(), 1u);
  levels[0] = 0x17;
  // Channel 4 would change from 0 to 200 levels' worth of gain if this scene were applied, so its
  // gain still at 0 shows that the refusal came before any edit.
  levels[4] = 200;
  scene.SetLevels(nullptr, levels.data(), static_cast<uint32_t>(levels.size()));
  EXPECT_FALSE(faders->DropScene(SceneItemBytes(scene.Record())));
  EXPECT_EQ(set.Gains().gain[3], 0);
  EXPECT_FALSE(faders->DropGains(std::vector<uint8_t>{'Z', 'O', 'Z', 'O'}));
}

TEST_F(AttLists, TwoCopiedCurvesPasteAsTheSelectedRowAndTheOneAfterIt) {
  AddCurves({"A", "B", "C"});
  // Rows 0 and 2 with a gap between them: the copy must take the selected rows, not the range they
  // span.
  CLRegion both = Rows(0, 1);
  both.Union(CLRect{0, 2, 1, 3});
  curves->SetSelection(both);
  ASSERT_TRUE(curves->Copy());
  curves->SetSelection(Rows(1, 2));
  // The paste goes in at the selected row and pushes it down. With row 1 selected, the copies of A
  // and C become rows 1 and 2, and the old B and C move to 3 and 4.
  EXPECT_EQ(curves->Paste(), 2u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "A", "C", "B", "C"}));
  // Row 2 is the pasted C and row 4 the original, so the points came along with the name.
  EXPECT_EQ(set.GetCurve(2)->Points(), set.GetCurve(4)->Points());
  EXPECT_EQ(curves->SelectedRows(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(curves->Rows(), 5);
  ASSERT_TRUE(undo.buffer.Replay(false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"})) << "the paste is one step";
}

TEST_F(AttLists, APasteStopsAtTheFirstItemThatIsNoCurve) {
  AddCurves({"A"});
  const std::vector<uint8_t> good = CurveBytes(*set.GetCurve(0));
  const std::vector<uint8_t> bad = {'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'X', 'X', 'X', 'X'};
  // The unreadable item stands between two good ones. A paste that merely skipped it would insert
  // 2 curves; stopping there gives 1, and what was inserted before it stays.
  const std::vector<std::span<const uint8_t>> items = {good, bad, good};
  platform::ClipboardContent content;
  content.entries.emplace_back("application/x-quorvane-ATCV", platform::FrameClipboardItems(items));
  clipboard.SetContent(content);
  EXPECT_EQ(curves->Paste(), 1u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "A"}));
}

TEST_F(AttLists, DeletingSelectedCurvesIsOneStepAndFreesTheirChannels) {
  AddCurves({"A", "B", "C"});
  set.SetChannelCurve(nullptr, 0, 1);
  // Channel 1 uses a curve that is about to go, channel 2 one that stays but will be renumbered
  // from 3 to 1. Both kinds of change must come back with the single replay below.
  set.SetChannelCurve(nullptr, 1, 3);
  CLRegion rows = Rows(0, 1);
  rows.Union(CLRect{0, 1, 1, 2});
  curves->SetSelection(rows);
  curves->DeleteSelected();
  EXPECT_EQ(Names(), (std::vector<std::string>{"C"}));
  EXPECT_EQ(set.ChannelCurve(0), 0);
  EXPECT_EQ(set.ChannelCurve(1), 1) << "C moved up to number 1";
  ASSERT_TRUE(undo.buffer.Replay(false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(set.ChannelCurve(0), 1);
  EXPECT_EQ(set.ChannelCurve(1), 3);
}

TEST_F(AttLists, CurveDropsMoveCopyOrReplacePoints) {
  AddCurves({"A", "B", "C"});
  const std::vector<uint8_t> b = CurveBytes(*set.GetCurve(1));
  // The arguments are the curve's bytes, the target gap or row, whether to replace points, and the
  // row the drag started from, with -1 for a drag from elsewhere. Moving row 1 to gap 1 or gap 2
  // would leave the order as it was, so both are refused and record no step.
  EXPECT_FALSE(curves->DropCurves(b, 1, false, 1)) << "onto its own row";
  EXPECT_FALSE(curves->DropCurves(b, 2, false, 1)) << "onto the gap after it";
  EXPECT_EQ(undo.buffer.UndoCount(), 0u);
  // Shift: row 0 takes B's points and keeps its name.
  ASSERT_TRUE(curves->DropCurves(b, 0, true, -1));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(set.GetCurve(0)->Points(), set.GetCurve(1)->Points());
  // A move of row 0 to the end, and a copy from elsewhere at the front.
  const std::vector<uint8_t> a = CurveBytes(*set.GetCurve(0));
  // The target gap is counted before the row is taken out: gap 3 is the end of three rows, and the
  // moved curve ends up in row 2.
  ASSERT_TRUE(curves->DropCurves(a, 3, false, 0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(curves->SelectedRows(), (std::vector<uint32_t>{2}));
  ASSERT_TRUE(curves->DropCurves(a, 0, false, -1));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "A"}));
  // Two replays undo the copy and then the move. The replacement of A's points is an older step
  // and remains.
  ASSERT_TRUE(undo.buffer.Replay(false));
  ASSERT_TRUE(undo.buffer.Replay(false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"})) << "each drop is one step";
}

TEST_F(AttLists, TheEditorFollowsTheListAndNeverKeepsARemovedCurve) {
  AddCurves({"A", "B", "C"});
  curves->OpenEditor(1);
  ASSERT_TRUE(curves->Editor());
  EXPECT_TRUE(curves->IsEditorOpen());
  EXPECT_EQ(curves->Editor()->Graph().Curve(), set.GetCurve(1));
  // Selecting a row leaves the editor on curve B for now. Only when B is removed does the editor
  // need another curve, and it takes the one of the selected row.
  curves->SetSelection(Rows(0, 1));
  set.RemoveCurve(nullptr, 1);
  EXPECT_EQ(curves->Editor()->Graph().Curve(), set.GetCurve(0)) << "the selected row's curve";
  curves->ClearSelection();
  // "C" is still in the set, but with no row selected the editor has nothing to turn to and shows
  // no curve.
  set.RemoveCurve(nullptr, 0);
  EXPECT_EQ(curves->Editor()->Graph().Curve(), nullptr);
  curves->CloseEditor();
  EXPECT_FALSE(curves->IsEditorOpen());
}

TEST_F(AttLists, TypingANameRenamesTheCurveAndTheKeystrokesAreOneStep) {
  AddCurves({"A", "B"});
  // The cell at column 0, row 1 belongs to curve "B". The test sets each text itself and sends the
  // change message that the list acts on.
  const CCellListPane::CellRef ref(*curves, {0, 1}, false);
  auto& cell = static_cast<CAttCurveCell&>(*ref.Frame());
  for (const char* typed : {"S", "So", "Sof", "Soft"}) {
    cell.Name().SetText(typed);
    LMessage(LEditText_Change, &cell.Name(), curves.get()).Send();
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Soft"}));
  EXPECT_EQ(undo.buffer.UndoCount(), 1u);
  // One replay goes from "Soft" back to "B", past the three texts typed in between.
  ASSERT_TRUE(undo.buffer.Replay(false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(AttLists, ADoubleClickOnARowOpensTheEditorOnItsCurveAndAClickSwitchesIt) {
  AddCurves({"A", "B"});
  mouse.RecordClick(1, LTicks{5000}, {10, 10});
  curves->RowClicked(1);
  EXPECT_FALSE(curves->IsEditorOpen()) << "one click opens nothing";
  // 100 ticks after the first click and on the same row, so the two make a double click.
  mouse.RecordClick(2, LTicks{5000 + 100}, {10, 10});
  curves->RowClicked(1);
  ASSERT_TRUE(curves->IsEditorOpen());
  EXPECT_EQ(curves->Editor()->Graph().Curve(), set.GetCurve(1));
  // 1900 ticks later this is a single click again. It would open nothing, but an editor that is
  // already open turns to the clicked row.
  mouse.RecordClick(3, LTicks{5000 + 2000}, {10, 10});
  curves->RowClicked(0);
  EXPECT_EQ(curves->Editor()->Graph().Curve(), set.GetCurve(0));
  // Clicks on two rows in quick succession are no double click.
  curves->CloseEditor();
  // Just 100 ticks after the click on row 0 and at the same recorded position. The row is all that
  // differs, so the list has to compare rows as well as time.
  mouse.RecordClick(4, LTicks{5000 + 2100}, {10, 10});
  curves->RowClicked(1);
  EXPECT_FALSE(curves->IsEditorOpen());
}

TEST_F(AttLists, ADoubleClickWithTheMouseOpensTheEditorThoughTheRowIsSelectedByThen) {
  AddCurves({"A", "B"});
  window->SelectWindow();
  const CLPoint origin = curves->GlobalToLocal({0, 0});
  const int32_t height = curves->CellHeight();
  // The middle of row 1, one and a half cell heights below the list's top, as a screen point.
  const LMousePoint row1{curves->Frame().left + 10 - origin.x, curves->Frame().top + height + height / 2 - origin.y};
  // The second press lands on a selected row, which the drag helper takes
  // until the release.
  for (const uint32_t click : {1u, 2u}) {
    mouse.RecordClick(click, LTicks{5000 + 100 * click}, row1);
    mouse.Update(nullptr, row1, 0);
    LMessage(LMouse_Click, &mouse, curves.get()).Send();
    // The release belongs to whoever holds the capture; the list gets it directly only when nobody
    // does. Sent to the list regardless, it would pass by a helper that is waiting for it.
    LMessage(LMouse_Release, &mouse, mouse.Capture() ? mouse.Capture() : curves.get()).Send();
    mouse.SetCapture(nullptr);
    // Time on this clock moves only when the test moves it. One pass of the loop after each click
    // lets it do its due work before the selection and the editor are checked.
    clock.Advance(CMainLoopBase::kMinWakeMs);
    events.RunOnce(0);
    EXPECT_EQ(curves->SelectedRow(), 1) << click;
  }
  ASSERT_TRUE(curves->IsEditorOpen());
  EXPECT_EQ(curves->Editor()->Graph().Curve(), set.GetCurve(1));
}

TEST_F(AttLists, EditCommandsAreOfferedForASelectionAndPasteForCopiedCurves) {
  AddCurves({"A", "B"});
  LMenuBar bar(nullptr, LResKey("APP"));
  // Runs one menu pass by hand: states are cleared, the list says what it can do, and the answers
  // are applied to the items. Without the reset, the answers of an earlier pass could show
  // through. A command with no item in the bar counts as disabled.
  const auto enabled = [&](const char* command) {
    bar.ResetStates();
    curves->Handle(LMessage(LMenuBar_Ready, &bar, curves.get()));
    bar.ApplyStates();
    bool on = false;
    bar.ForEachItem([&](LMenuItem& each) {
      if (each.HasCommand(command)) on = each.IsEnabled();
    });
    return on;
  };
  for (const char* command : {LStdCmd_Cut, LStdCmd_Copy, LStdCmd_Delete, LStdCmd_Paste}) {
    EXPECT_FALSE(enabled(command)) << command;
  }
  curves->SetSelection(Rows(1, 2));
  for (const char* command : {LStdCmd_Cut, LStdCmd_Copy, LStdCmd_Delete}) EXPECT_TRUE(enabled(command)) << command;
  // Paste depends on what the clipboard holds, not on the selection, and nothing has been copied
  // yet.
  EXPECT_FALSE(enabled(LStdCmd_Paste));
  ASSERT_TRUE(curves->Copy());
  EXPECT_TRUE(enabled(LStdCmd_Paste));
  // Cut through the menu: the copy goes to the clipboard, the row away.
  LMenu menu(nullptr, "Edit");
  LMenuItem cut(&menu, "item", LStdCmd_Cut);
  // Row 1 is still selected, so "B" is cut. The paste below then puts it in at the selected row 0,
  // ahead of "A".
  curves->Handle(LMessage(LMenuItem_Selected, &cut, curves.get()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
  curves->SetSelection(Rows(0, 1));
  LMenuItem paste(&menu, "item", LStdCmd_Paste);
  curves->Handle(LMessage(LMenuItem_Selected, &paste, curves.get()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(AttLists, ACurveDroppedFromElsewhereGoesInAtTheGapOrWithShiftReplacesThePointsUnderIt) {
  AddCurves({"A", "B"});
  window->SelectWindow();
  CAttCurve dropped;
  dropped.SetName("Other");
  dropped.AddPoint({0.5f, 0.9f});
  const std::vector<uint8_t> item = CurveBytes(dropped);
  const int32_t height = curves->CellHeight();
  const CLRect list = curves->Frame();
  // Half a cell height down is the middle of row 0, the row whose points a shifted drop replaces.
  ASSERT_TRUE(DropCurve(item, {list.left + 20, list.top + height / 2}, platform::kEventShift));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"})) << "the name stays";
  EXPECT_EQ(set.GetCurve(0)->Points(), dropped.Points());
  // One pixel below the border between rows 0 and 1, so the nearest gap is 1 and the curve goes in
  // between "A" and "B".
  ASSERT_TRUE(DropCurve(item, {list.left + 20, list.top + height + 1}, 0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Other", "B"}));
  EXPECT_EQ(curves->SelectedRows(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(undo.buffer.UndoCount(), 2u);
}

}  // namespace
}  // namespace att_lists_test
