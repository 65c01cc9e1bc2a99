// The console's channel list on the headless desktop, over the console's
// engine side: level edits of the selected channels (absolute and relative),
// percent and toggle clicks, one undo step per gesture, the level in the next
// output frame, the single view's wrapping, meters that redraw only what
// changed, and the fader sections' drags and drops.
#include "console/window/console_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/scenes/scene_set.h"
#include "console/window/console_context.h"
#include "console/window/dmx_line_state.h"
#include "engine/selsets/sel_run_bytes.h"
#include "engine/selsets/sel_set_list.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/native_menu_headless.h"
#include "ui/buttons/mark_colors.h"
#include "ui/dnd/dragger.h"
#include "tests/support/console_support.h"
#include "tests/support/control_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/rec_support.h"
#include "tests/support/window_support.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_list_test {

namespace {

using window_support::Headless;

// The window's owner: answers the undo buffer and keeps what reaches it.
class Owner final : public rec_test::UndoHost {
 public:
  // The id is kept before the base class sees the message, so messages it has no answer for are
  // recorded as well.
  LMessage Handle(const LMessage& in) override {
    messages.emplace_back(in.Id());
    return rec_test::UndoHost::Handle(in);
  }
  std::vector<std::string> messages;
};

// Members are built in the order they are declared: the engine takes the host, the context is made
// from the engine, and the list built in SetUp keeps to that context. Moving a member above one it
// uses would hand out an object that does not exist yet.
class ConsoleList : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    window = std::make_unique<LFrame>(&undo, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetBounds({100, 100, 900, 600});
    window->SelectWindow();
    list = std::make_unique<CPlomConsoleList>(window.get(), &context);
    list->SetFrame({0, 0, 800, 500});
    list->OnLayoutChange();
  }
  // The list was built on the window, so it goes first, and both go before the base class tears
  // down its part.
  void TearDown() override {
    list.reset();
    window.reset();
    WindowTest::TearDown();
  }

  uint8_t Level(uint32_t group, uint32_t channel) const { return engine.state.GetGroupLevel(group, channel); }
  // The null in place of an undo buffer keeps this out of the undo count. The list is not told by
  // the test; it has to follow the record by itself.
  void SetStateByte(uint8_t field, uint8_t value) { LRecRef(engine.state.Root()).SetU8(nullptr, field, value); }
  void SetStateInt(uint8_t field, int32_t value) { LRecRef(engine.state.Root()).SetI32(nullptr, field, value); }
  // One output frame of an input of zeros, as the driver's turn computes it.
  uint8_t OutputSlot(uint32_t slot) {
    CDmxFrame frame;
    // Slot 0 comes before the channels, so 512 channels need 513 slots, and channel 0 of the state
    // is slot 1 here.
    frame.SetLength(513);
    // The host's lock is held until the slot has been read.
    LHostLock lock(host);
    engine.output.ComputeOutput(frame);
    return frame[slot];
  }
  size_t UndoSteps() const { return undo.buffer.UndoCount(); }
  // False replays backwards as undo; true replays forwards as redo.
  bool Undo() { return undo.buffer.Replay(false); }
  // The live frame of a channel's cell.
  CConsoleCell& LiveCell(uint32_t channel) {
    const CCellListPane::CellRef ref(*list, list->PositionOf(channel), false);
    return *static_cast<CConsoleCell*>(ref.Frame());
  }
  // Sends the click straight to the pane, with no search for what lies under the pointer. The
  // mouse state is set first because the message carries it, and is cleared afterwards so that the
  // modifiers do not reach the next click.
  void Click(LPane& pane, uint32_t flags = 0) {
    mouse.Update(nullptr, {0, 0}, flags);
    LMessage(LMouse_Click, &mouse, &pane).Send();
    mouse.Update(nullptr, {0, 0}, 0);
  }

  engine_test::ManualHost host;
  console_test::ConsoleEngine engine{&host};
  CConsoleContext context = engine.Context(&host);
  Owner undo;
  // A second name for the owner's list, so it has to stay declared after undo.
  std::vector<std::string>& owner_messages = undo.messages;
  LMouseState mouse;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CPlomConsoleList> list;
};

TEST_F(ConsoleList, AFaderDragReachesTheOutputOnEachTurnAndUndoesInOneStep) {
  CToggleSlider& slider = LiveCell(0).Fader(0).Slider();
  ASSERT_TRUE(control_support::Headless(slider).Press());
  for (int32_t move = 1; move <= 20; ++move) {
    // Whole-number division: move 1 gives 12, move 10 gives 127 and move 20 gives exactly 255.
    const int32_t value = move * 255 / 20;
    control_support::Headless(slider).Drag(value);
    EXPECT_EQ(Level(0, 0), value) << "move " << move;
    // The output is computed before the release, so a dragged level has to count at once and not
    // when the gesture ends.
    EXPECT_EQ(OutputSlot(1), value) << "move " << move;
  }
  control_support::Headless(slider).Release();
  // The twenty changes between press and release are one gesture, and undoing it goes back to the
  // level before the press.
  EXPECT_EQ(UndoSteps(), 1u);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Level(0, 0), 0);
  EXPECT_EQ(OutputSlot(1), 0);
}

TEST_F(ConsoleList, AChannelAtZeroReadsZeroInItsValueAndPercentFields) {
  CConsoleFaderFrame& fader = LiveCell(0).Fader(0);
  EXPECT_EQ(std::string(fader.Value().NumText().View()), "0");
  EXPECT_EQ(std::string(fader.Percent().NumText().View()), "0");
}

// In relative mode the difference is the asked value less the old level of the edited channel,
// taken before any limit: 270 - 250 = 20 moves the second channel from 10 to 30, though the first
// can rise by just 5.
TEST_F(ConsoleList, AnEditMovesEverySelectedChannelAbsolutelyOrByTheSameDifference) {
  struct Case {
    bool relative;
    int32_t first, second, moved_to;
    int32_t first_after, second_after;
  };
  const Case cases[] = {
      {true, 250, 10, 270, 255, 30},   // up by 20 (typed): the first stops at 255
      {true, 5, 100, 0, 0, 95},        // down by 5
      {true, 10, 3, 0, 0, 0},          // down by 10: the second stops at 0
      {false, 250, 10, 40, 40, 40},
  };
  for (const Case& c : cases) {
    // Levels set with a null undo buffer leave no step, so the count below covers the edit alone.
    engine.state.SetGroupLevel(nullptr, 0, 3, static_cast<uint8_t>(c.first));
    engine.state.SetGroupLevel(nullptr, 0, 7, static_cast<uint8_t>(c.second));
    engine.state.SetGroupLevel(nullptr, 0, 8, 77);  // not selected
    list->ClearSelection();
    list->AddChannelToSelection(3);
    list->AddChannelToSelection(7);
    list->SetRelative(c.relative);
    const size_t steps = UndoSteps();
    list->SetLevel(0, 3, c.moved_to);
    EXPECT_EQ(Level(0, 3), c.first_after) << c.first << " " << c.moved_to;
    EXPECT_EQ(Level(0, 7), c.second_after) << c.first << " " << c.moved_to;
    EXPECT_EQ(Level(0, 8), 77);
    // One step holds the change of both channels, including the one stopped at a limit; undo
    // restores the old levels and does not subtract the difference again.
    EXPECT_EQ(UndoSteps(), steps + 1);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Level(0, 3), c.first);
    EXPECT_EQ(Level(0, 7), c.second);
  }
}

// With percent set, the operand and the old level are both rounded to whole percents before the
// sum. Level 10 is 3.9 %, shown as 4; adding 10 gives 14 %, which is 35.7 and so level 36. Level
// 250 is 98 %; less 10 that is 88 %, or 224.4, so 224.
TEST_F(ConsoleList, TheCommandLineOperationWorksOnLevelsOrOnWholePercents) {
  struct Case {
    LevelOperation operation;
    bool percent;
    int32_t value;
    uint8_t first_after, second_after;  // from 250 and 10
  };
  const Case cases[] = {
      {LevelOperation::kAdd, false, 20, 255, 30},
      {LevelOperation::kSubtract, false, 20, 230, 0},
      {LevelOperation::kSet, false, 99, 99, 99},
      {LevelOperation::kAdd, true, 26, 255, 36},     // 26 is 10 %: 4 % + 10 % = 14 %
      {LevelOperation::kSubtract, true, 26, 224, 0},  // 98 % - 10 % = 88 %
  };
  // The selection is made once and has to last through the cases, while the levels are put back to
  // 250 and 10 each time.
  list->AddChannelToSelection(0);
  list->AddChannelToSelection(1);
  for (const Case& c : cases) {
    engine.state.SetGroupLevel(nullptr, 0, 0, 250);
    engine.state.SetGroupLevel(nullptr, 0, 1, 10);
    const size_t steps = UndoSteps();
    list->ModifySelected(0, c.value, c.operation, c.percent);
    EXPECT_EQ(Level(0, 0), c.first_after) << int(c.operation) << c.percent;
    EXPECT_EQ(Level(0, 1), c.second_after) << int(c.operation) << c.percent;
    EXPECT_EQ(UndoSteps(), steps + 1);
  }
}

// Percents and levels do not map one to one, so an edit to the percent already shown must leave
// the level alone. Otherwise leaving a field untouched could shift the level and add an undo step.
TEST_F(ConsoleList, APercentEditSetsTheLevelUnlessItIsThePercentShown) {
  list->SetPercent(0, 0, 50);
  // 50 % of 255 is 127.5, rounded up to 128.
  EXPECT_EQ(Level(0, 0), 128);
  list->SetLevel(0, 5, 9);  // another channel: the next edit of channel 1 is a step of its own
  ASSERT_EQ(UndoSteps(), 2u);
  list->SetPercent(0, 0, 50);  // 128 shows 50
  EXPECT_EQ(UndoSteps(), 2u);
  // 131 shows 51 %, which typed again would give 130.
  engine.state.SetGroupLevel(nullptr, 0, 0, 131);
  // 131 / 255 is 51.4 %, shown as 51, and 51 % of 255 is 130.05; writing it back would lose one
  // level.
  list->SetPercent(0, 0, 51);
  EXPECT_EQ(Level(0, 0), 131);
  EXPECT_EQ(UndoSteps(), 2u);
  list->SetPercent(0, 0, 100);
  EXPECT_EQ(Level(0, 0), 255);
  // The steps so far are the first 50 %, the edit of channel 5 and this one.
  EXPECT_EQ(UndoSteps(), 3u);
  // The field in the cell shows the level as a percent and goes the same way.
  CConsoleFaderFrame& fader = LiveCell(1).Fader(0);
  fader.Percent().SetValue(20.0f);
  // The test sends the field's message to the fader itself after setting the value. 20 % of 255 is
  // exactly 51, and the value field beside it has to follow.
  LMessage(CNumVol_Fix, &fader.Percent(), &fader).Send();
  EXPECT_EQ(Level(0, 1), 51);
  EXPECT_EQ(LiveCell(1).Fader(0).Value().GetValue(), 51.0f);
}

// The other end is judged from the figure the field shows: level 128 is above the middle and goes
// to 0, but as a percent the same level is 50, which is not above the middle, and goes to full.
TEST_F(ConsoleList, AClickOnAToggledFieldJumpsToTheOtherEnd) {
  struct Case {
    bool toggle;
    uint32_t modifiers;
    bool percent;
    uint8_t level;
    uint8_t expected;
  };
  const Case cases[] = {
      {true, 0, false, 128, 0},   // 0 + 255 < 256
      {true, 0, false, 127, 255},
      {true, 0, false, 200, 0},
      {true, 0, true, 128, 255},  // 50 % is not above the middle: to 100 %
      {false, kModifierOption, false, 100, 255},
      {false, 0, false, 100, 100},  // a plain click on an unfocused field only focuses it
  };
  SetStateByte(kCslShowPercent, 1);
  for (const Case& c : cases) {
    engine.state.SetGroupLevel(nullptr, 0, 2, c.level);
    // 1 turns the toggling on and 0 turns it off; with it off, the option key asks for the same
    // jump on a single click.
    list->SetValueDisplay(c.toggle ? 1 : 0);
    CConsoleFaderFrame& fader = LiveCell(2).Fader(0);
    // The cast gives both branches the type LPane&, without which the two field types might have
    // no common type to choose.
    Click(c.percent ? static_cast<LPane&>(fader.Percent()) : fader.Value(), c.modifiers);
    EXPECT_EQ(Level(0, 2), c.expected) << int(c.level) << (c.percent ? " percent" : "");
    // The focus is taken away again because the last case depends on its click meeting a field
    // without focus.
    window->Handle(LMessage(LPane_Unfocus, nullptr, window.get()));
  }
}

TEST_F(ConsoleList, APressOnAToggledSliderJumpsToTheOtherEnd) {
  engine.state.SetGroupLevel(nullptr, 0, 4, 200);
  list->SetValueDisplay(1);
  CToggleSlider& slider = LiveCell(4).Fader(0).Slider();
  // No drag comes between press and release, so the press alone has to move the level: 200 is in
  // the upper half and goes to 0.
  ASSERT_TRUE(control_support::Headless(slider).Press());
  control_support::Headless(slider).Release();
  EXPECT_EQ(Level(0, 4), 0);
}

TEST_F(ConsoleList, SingleViewWrapsTheChannelsAndMayWriteBothGroups) {
  SetStateInt(kCslChannelCount, 20);
  SetStateByte(kCslSceneDisplay, 1);
  SetStateByte(kCslSingleView, 1);
  // Room for eight and a half cells: the half does not count as a column. Twenty channels then
  // need three rows, 8 + 8 + 4.
  list->SetFrame({0, 0, 8 * list->CellWidth() + list->CellWidth() / 2, 500});
  list->OnLayoutChange();
  EXPECT_EQ(list->Columns(), 8);
  EXPECT_EQ(list->Rows(), 3);
  // Positions are column first, then row: 2 * 8 + 3 = 19, the last of the 20 channels. One column
  // further there is no channel, which ChannelAt reports as kChannels.
  EXPECT_EQ(list->ChannelAt({3, 2}), 19u);
  EXPECT_EQ(list->ChannelAt({4, 2}), CPlomConsoleList::kChannels) << "the last row holds 4 cells";
  list->SetFrame({0, 0, 5 * list->CellWidth(), 500});  // narrower: the cells wrap again
  EXPECT_EQ(list->Columns(), 5);
  EXPECT_EQ(list->Rows(), 4);
  list->SetFrame({0, 0, 8 * list->CellWidth(), 500});

  list->SetShownGroup(1);
  list->SetLevel(1, 5, 90);
  EXPECT_EQ(Level(1, 5), 90);
  EXPECT_EQ(Level(0, 5), 0);
  // With this flag on, an edit of the shown group writes the other one too. The level of 0 above
  // shows that they are separate without it.
  SetStateByte(kCslBothGroups, 1);
  list->SetLevel(1, 5, 60);
  EXPECT_EQ(Level(1, 5), 60);
  EXPECT_EQ(Level(0, 5), 60);

  // Out of single view: one row of all channels again.
  SetStateByte(kCslSingleView, 0);
  EXPECT_EQ(list->Rows(), 1);
  EXPECT_EQ(list->Columns(), 20);
}

TEST_F(ConsoleList, AMeterChangeRedrawsOnlyItsCell) {
  SetStateByte(kCslShowMeters, 1);
  // Known meter levels and a full redraw come first, so that what is counted later stems from the
  // one changed level.
  std::vector<uint8_t> levels(512, 0);
  list->UpdateMeters(levels);
  Headless(*window).InvalRect({0, 0, 800, 500});
  Headless(*window).UpdateNow();
  const uint64_t before = list->CellsDrawn();
  // The full redraw has to have drawn several cells, or a difference of one would prove nothing.
  ASSERT_GT(before, 1u);
  levels[3] = 200;
  list->UpdateMeters(levels);
  Headless(*window).UpdateNow();
  EXPECT_EQ(list->CellsDrawn() - before, 1u);
  list->UpdateMeters(levels);  // nothing changed
  Headless(*window).UpdateNow();
  EXPECT_EQ(list->CellsDrawn() - before, 1u);
}

// Gives a scene with these levels as record bytes, the form the drops take. The first byte stands
// before channel 0, so channel c is at index c + 1. The checks are EXPECT because the function
// returns a value.
std::vector<uint8_t> SceneBytes(std::vector<uint8_t> levels) {
  CSceneHandle scene;
  EXPECT_TRUE(scene.CreateNew());
  scene.Record()->SetArray(kScnTurn, levels.data(), static_cast<uint32_t>(levels.size()));
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  LRec::WriteChunkTop(stream, scene.Record());
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

TEST_F(ConsoleList, ADraggedGroupIsANewSceneWithTheGroupsLevelsAndTheDefaultTimes) {
  // The first and last channels are used to show the shift by one: they come out in slots 1 and
  // 512 of the frame, and slot 0 stays 0.
  engine.state.SetGroupLevel(nullptr, 1, 0, 11);
  engine.state.SetGroupLevel(nullptr, 1, 511, 99);
  const LHandle<LScrapData> payload = list->GroupDragPayload(1);
  // The handle is kept in a local so that the payload outlives the reference to its item below.
  ASSERT_EQ(payload->Items().Count(), 1u);
  const auto& item = *static_cast<const LScrapItem*>(payload->Items().First());
  EXPECT_EQ(item.type_code, FourCC("FDST"));
  EXPECT_TRUE(item.type_name.IsEmpty());
  CSceneHandle scene;
  ASSERT_TRUE(scene.AssignRecord(LRec::ReadFromBytes(item.Bytes())));
  uint8_t frame[kSceneTurnSize] = {};
  ASSERT_EQ(scene.GetLevels(frame, kSceneTurnSize), kSceneTurnSize);
  EXPECT_EQ(frame[0], 0);
  EXPECT_EQ(frame[1], 11);
  EXPECT_EQ(frame[512], 99);
  EXPECT_EQ(scene.Record()->GetFloat(kScnUpFade), 2.5f);
  EXPECT_EQ(scene.Record()->GetFloat(kScnDownFade), 2.5f);
  EXPECT_EQ(scene.Record()->GetFloat(kScnWait), 10.0f);

  // Into the other group it goes as it came.
  ASSERT_TRUE(list->DropScene(0, item.Bytes()));
  // Channel 0 is 11 again after slot 1, so the drop undoes the shift that the payload made.
  EXPECT_EQ(Level(0, 0), 11);
  EXPECT_EQ(Level(0, 511), 99);
  EXPECT_EQ(OutputSlot(512), 99);
}

TEST_F(ConsoleList, DroppedDataIsReadWithinItsBoundsAndARefusedDropChangesNothing) {
  std::vector<uint8_t> full(513, 0);
  full[1] = 40;
  full[512] = 41;
  // Three bytes cover two channels, 50 and 51. The channels past the end of the data are set to 0
  // and do not keep their old level.
  std::vector<uint8_t> short_frame = {0, 50, 51};
  // The first byte is not 0, so these are not taken as levels and the whole drop is refused.
  std::vector<uint8_t> start_code = {0x17, 60};
  // Each row is a number and its bytes, again with one byte before the first channel. The number
  // given to WriteDmxLineState picks the row: 4 finds the level 80, and 5 matches neither.
  const SDmxLineRow rows[] = {{3, {0, 70, 71}}, {4, {0, 80}}};
  struct Case {
    const char* what;
    bool scene;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint32_t, uint8_t>> levels;  // empty: refused
  };
  const Case cases[] = {
      {"a whole scene", true, SceneBytes(full), {{0, 40}, {511, 41}}},
      {"a scene of three bytes", true, SceneBytes(short_frame), {{0, 50}, {1, 51}, {2, 0}, {511, 0}}},
      {"a scene with a start code", true, SceneBytes(start_code), {}},
      {"not a scene", true, WriteDmxLineState(3, rows), {}},
      {"no record", true, {1, 2, 3, 4}, {}},
      {"the pointed row", false, WriteDmxLineState(4, rows), {{0, 80}, {1, 0}}},
      {"a row that is not there", false, WriteDmxLineState(5, rows), {}},
      {"a scene as rows", false, SceneBytes(full), {}},
  };
  for (const Case& c : cases) {
    // Filled with 1 so that a channel cleared to 0 by a drop can be told from one that was not
    // written.
    for (uint32_t channel = 0; channel < 512; ++channel) engine.state.SetGroupLevel(nullptr, 1, channel, 1);
    const size_t steps = UndoSteps();
    const bool taken = c.scene ? list->DropScene(1, c.bytes) : list->DropLineState(1, c.bytes);
    EXPECT_EQ(taken, !c.levels.empty()) << c.what;
    // An empty list of levels marks a refused case: no undo step may appear and the filling of 1
    // has to remain.
    if (c.levels.empty()) {
      EXPECT_EQ(UndoSteps(), steps) << c.what;
      EXPECT_EQ(Level(1, 0), 1) << c.what;
      continue;
    }
    EXPECT_EQ(UndoSteps(), steps + 1) << c.what;
    for (const auto& [channel, level] : c.levels) EXPECT_EQ(Level(1, channel), level) << c.what << " " << channel;
  }
}

TEST_F(ConsoleList, ADropOnAnotherGroupsFaderTakesTheLevelsButNotOnTheDraggedGroup) {
  SetStateByte(kCslSceneDisplay, 1);
  std::vector<uint8_t> levels(513, 0);
  levels[1] = 200;
  const std::vector<uint8_t> bytes = SceneBytes(levels);
  platform::ClipboardContent content;
  // The spans point into bytes, which has to live until the content has been framed from it.
  const std::span<const uint8_t> items[] = {bytes};
  content.entries.emplace_back(SceneDragFlavor().MimeType(), platform::FrameClipboardItems(items));
  const platform::MemoryDropData data(content);
  platform::DropListener* const listener =
      platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
  ASSERT_NE(listener, nullptr);
  // Works out a point in the given fader from the outside in: the window's content, the cell
  // within the list, then the fader within the cell, halfway across and 3 above its lower edge.
  // Enter, move and drop are then sent in the order of a real drag.
  const auto drop_on = [&](uint32_t section) {
    CConsoleCell& cell = LiveCell(0);
    const CLRect fader = cell.Fader(section).Frame();
    const CLRect place = list->CellRect(list->PositionOf(0));
    const CLRect content_rect = window->WindowContentRect();
    const platform::Point where{content_rect.left + place.left + (fader.left + fader.right) / 2,
                                content_rect.top + place.top + fader.bottom - 3};
    const platform::DropEvent event{where, platform::kDragOpsLocal, 0, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
  };
  // A drag of something else is nobody's here.
  platform::ClipboardContent text;
  text.entries.emplace_back("text/plain", std::vector<uint8_t>{'h', 'i'});
  const platform::MemoryDropData text_data(text);
  const CLRect content_rect = window->WindowContentRect();
  const platform::DropEvent text_event{{content_rect.left + 20, content_rect.top + 120}, platform::kDragOpsLocal, 0,
                                       &text_data};
  // No operation is offered for plain text, and a drop that comes all the same has to be turned
  // down.
  EXPECT_EQ(listener->OnDragEnter(text_event), 0u);
  EXPECT_FALSE(listener->OnDrop(text_event));

  // Marks group 0 as the source without a mouse gesture. The same data is then dropped on both
  // faders, so the source group alone accounts for the different results.
  list->StartGroupDrag(0);
  drop_on(0);
  EXPECT_EQ(Level(0, 0), 0) << "the dragged group takes no drop";
  drop_on(1);
  EXPECT_EQ(Level(1, 0), 200);
}

}  // namespace

namespace {

// Both calls for channel 1 join in one step that covers the selected channels, so undo goes back
// to mode 0 and not to the first of the two modes. The call for channel 5 changes nothing and adds
// no step.
TEST_F(ConsoleList, AModeGoesToEverySelectedChannelAndRepeatsOfOneChannelAreOneStep) {
  list->AddChannelToSelection(1);
  list->AddChannelToSelection(2);
  list->SetMode(1, static_cast<uint8_t>(ChannelMode::kAtt));
  list->SetMode(1, static_cast<uint8_t>(ChannelMode::kAdd));
  list->SetMode(5, 9);  // not a mode: Mix, which channel 5 has already
  EXPECT_EQ(engine.state.GetChannelMode(1), 4);
  EXPECT_EQ(engine.state.GetChannelMode(2), 4);
  EXPECT_EQ(engine.state.GetChannelMode(0), 0);
  EXPECT_EQ(engine.banks.Mode(2), 4) << "each channel's own mode reaches the banks";
  EXPECT_EQ(UndoSteps(), 1u);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(engine.state.GetChannelMode(1), 0);
  EXPECT_EQ(engine.state.GetChannelMode(2), 0);
}

TEST_F(ConsoleList, TypingANameIsOneStepPerChannel) {
  SetStateByte(kCslShowNames, 1);
  // Each call brings the whole name typed so far. The three join because they concern the same
  // channel; the name of channel 1 starts a second step.
  for (const char* typed : {"F", "Fr", "Front"}) list->SetName(0, typed);
  list->SetName(1, "Back");
  EXPECT_EQ(engine.scenes.GetChanName(0).ToString(), "Front");
  EXPECT_EQ(UndoSteps(), 2u);
  ASSERT_TRUE(Undo());
  ASSERT_TRUE(Undo());
  EXPECT_EQ(engine.scenes.GetChanName(0).ToString(), "");
  EXPECT_EQ(engine.scenes.GetChanName(1).ToString(), "");
  // Redo brings back the joined step in one go: the name is Front at once, without passing through
  // F.
  ASSERT_TRUE(undo.buffer.Replay(true));
  EXPECT_EQ(engine.scenes.GetChanName(0).ToString(), "Front");

  EXPECT_FALSE(list->CanColor()) << "nothing selected";
  list->AddChannelToSelection(0);
  list->AddChannelToSelection(3);
  EXPECT_TRUE(list->CanColor());
  list->SetSelectedColor(2);
  EXPECT_EQ(engine.scenes.GetChanColor(0), 2);
  EXPECT_EQ(engine.scenes.GetChanColor(3), 2);
  EXPECT_EQ(engine.scenes.GetChanColor(1), 0);
  // The name takes its mark's colour, dark enough to read on the light list.
  const LHandle<LColorSpec>& color = LiveCell(0).Name().TextColor();
  // Channel 0 has colour 2 from the edit above, so its cell has a text colour; channel 1 was not
  // selected and has none.
  ASSERT_TRUE(color);
  EXPECT_EQ(color->Rgb(), DarkMarkTint(kMarkPalette[2]));
  EXPECT_FALSE(LiveCell(1).Name().TextColor());
}

// Index 2 of SetSepTime is the up fade. Only channels that already have a timing record are
// written, so an edit on a mixed selection does not create records for the rest.
TEST_F(ConsoleList, ATimeEditWritesTheSelectedScenesOwnTimesOfTheSelectedChannels) {
  engine.AddScenes(1);
  CSceneHandle scene(engine.scenes.Scene(0));
  for (int32_t channel : {0, 1}) {
    // Channel 0 starts with 1 s and channel 1 with 2 s, so moving channel 0 to 3 s takes channel 1
    // to 4 s.
    LRecRef(scene.GetOrAddChanTiming(nullptr, channel)).SetFloat(nullptr, kSctUpFade, 1.0f + channel);
  }
  SetStateByte(kCslSceneDisplay, 1);
  SetStateByte(kCslSeparateFade, 1);
  list->AddChannelToSelection(0);
  list->AddChannelToSelection(1);
  list->AddChannelToSelection(2);
  list->SetRelative(true);
  // Nothing is selected in the state yet, so there is no scene to write to and no step is made.
  list->SetSepTime(0, 2, 3.0f);  // no scene selected yet
  EXPECT_EQ(UndoSteps(), 0u);
  SetStateInt(kCslSelectedScene, 0);
  list->SetSepTime(0, 2, 3.0f);
  EXPECT_EQ(scene.FindChanTiming(0)->GetFloat(kSctUpFade), 3.0f);
  EXPECT_EQ(scene.FindChanTiming(1)->GetFloat(kSctUpFade), 4.0f) << "moved by the same 2 s";
  EXPECT_EQ(scene.FindChanTiming(2), nullptr) << "a channel without own times gets none";
  EXPECT_EQ(scene.FindChanTiming(0)->GetFloat(kSctDownFade), 0.0f);
  EXPECT_EQ(UndoSteps(), 1u);
  list->SetSepTime(2, 0, 1.0f);  // no own times: nothing
  EXPECT_EQ(UndoSteps(), 1u);

  // With one delay and one fade, the up fade is the down fade too.
  SetStateByte(kCslSeparateFade, 2);
  list->SetRelative(false);
  // Relative is off, so both channels get 5.5 itself. The edit names the up fade, yet the down
  // fade is what is checked, as the two are one value in this mode.
  list->SetSepTime(1, 2, 5.5f);
  EXPECT_EQ(scene.FindChanTiming(0)->GetFloat(kSctDownFade), 5.5f);
  EXPECT_EQ(scene.FindChanTiming(1)->GetFloat(kSctDownFade), 5.5f);
  // The cell shows the times, the down edits hidden.
  CConsoleCell& cell = LiveCell(1);
  EXPECT_TRUE(cell.Times().IsVisible());
  EXPECT_EQ(cell.Time(2).GetValue(), 5.5f);
  EXPECT_FALSE(cell.Time(3).IsVisible());
  EXPECT_FALSE(LiveCell(2).Times().IsVisible());
}

TEST_F(ConsoleList, ADroppedSelectionSetSelectsItsChannelsUpToTheChannelCount) {
  SetStateInt(kCslChannelCount, 20);
  // Five runs of 128 channels: far past the frame.
  CSelSetRec set{LStr("all"), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  ASSERT_TRUE(list->DropSelectionSet(set.WriteBytes()));
  EXPECT_EQ(list->SelectedChannels().size(), 20u);
  // The right edge is the first channel not selected: 20 channels, 0 to 19.
  EXPECT_EQ(list->SelectedChannelRegion().Bounds().right, 20);
  // The end of the range is not part of it: 3 to 5 selects channels 3 and 4.
  CSelSetRec few{LStr("few"), EncodeSelRunBytes(SelChannelRange(3, 5))};
  ASSERT_TRUE(list->DropSelectionSet(few.WriteBytes()));
  EXPECT_EQ(list->SelectedChannels(), (std::vector<uint32_t>{3, 4}));
  // Bytes that cannot be read must be refused before the old selection is cleared.
  EXPECT_FALSE(list->DropSelectionSet(std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(list->SelectedChannels(), (std::vector<uint32_t>{3, 4}));
}

// The first byte of each array comes before channel 0. Channels 0, 2 and 3 are alike at 50, 7 and
// 0; channel 1 has 60 in one scene and 61 in the other and is left out.
TEST_F(ConsoleList, ChannelsAlikeInEverySceneAreSelectedWithThatLevel) {
  list->SelectConstantChannels();  // no scenes
  EXPECT_EQ(UndoSteps(), 0u);
  // Four channels match the four levels given after the first byte; channels beyond the count are
  // not to be selected.
  SetStateInt(kCslChannelCount, 4);
  const uint8_t first[] = {0, 50, 60, 7, 0};
  const uint8_t second[] = {0, 50, 61, 7, 0};
  engine.scenes.SetLevels(nullptr, static_cast<uint32_t>(engine.scenes.AppendNew(nullptr)), first, 5);
  engine.scenes.SetLevels(nullptr, static_cast<uint32_t>(engine.scenes.AppendNew(nullptr)), second, 5);
  // A level of 0 shared by the scenes counts as alike too, so this 9 has to be written down to 0.
  engine.state.SetGroupLevel(nullptr, 1, 3, 9);
  list->SelectConstantChannels();
  EXPECT_EQ(list->SelectedChannels(), (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_EQ(Level(0, 0), 50);
  EXPECT_EQ(Level(1, 0), 50);
  EXPECT_EQ(Level(0, 1), 0);
  EXPECT_EQ(Level(1, 2), 7);
  EXPECT_EQ(Level(1, 3), 0);
  // The selected channels and both fader groups are one action and so a single step.
  EXPECT_EQ(UndoSteps(), 1u);
}

TEST_F(ConsoleList, TheGridFollowsTheChannelCountAndTellsItsOwnerOfNewRows) {
  EXPECT_EQ(list->Columns(), 512);
  SetStateInt(kCslChannelCount, 30);
  EXPECT_EQ(list->Columns(), 30);
  EXPECT_EQ(list->Rows(), 1);
  // The last channel is chosen because wrapping moves its cell to a later row; the selection has
  // to hold the channel, not the position.
  list->AddChannelToSelection(29);
  // Drops what the owner heard during the set-up, so that the counts below belong to the one
  // switch.
  owner_messages.clear();
  SetStateByte(kCslSingleView, 1);
  EXPECT_GT(list->Rows(), 1);
  EXPECT_EQ(list->SelectedChannels(), (std::vector<uint32_t>{29})) << "the selection stays with its channel";
  EXPECT_EQ(std::count(owner_messages.begin(), owner_messages.end(), "CPlomConsoleList_Rows"), 1);
  EXPECT_EQ(std::count(owner_messages.begin(), owner_messages.end(), "CPlomConsoleList_Layout"), 1);
  // The state limits the count to 512, so 511 is the last channel with a cell and 512 finds none.
  SetStateInt(kCslChannelCount, 600);
  EXPECT_EQ(list->ChannelAt(list->PositionOf(511)), 511u);
  EXPECT_EQ(list->ChannelAt(list->PositionOf(512)), CPlomConsoleList::kChannels);
}

}  // namespace

namespace {

TEST_F(ConsoleList, AClickOnTheModeOffersTheFiveModes) {
  auto& menus = platform::headless::SystemHeadlessNativeMenus();
  CTextSlot& mode = LiveCell(6).ModeText();
  ASSERT_TRUE(mode.IsVisible()) << "each channel has its own mode in a fresh console";
  EXPECT_EQ(mode.Text(), "Mix");
  // No choice stands for a menu closed without picking; the popup still has to have been shown,
  // and the mode must stay as it is.
  menus.SetNextPopupChoice(std::nullopt);
  LMessage(CTextSlot_Click, &mode, mode.Parent()).Send();
  ASSERT_NE(menus.LastPopup(), nullptr);
  EXPECT_EQ(UndoSteps(), 0u) << "dismissed";
  menus.SetNextPopupChoice(platform::ChosenMenuItem{menus.LastPopup(), 3});
  LMessage(CTextSlot_Click, &mode, mode.Parent()).Send();
  EXPECT_EQ(engine.state.GetChannelMode(6), static_cast<uint8_t>(ChannelMode::kThru));
  EXPECT_EQ(LiveCell(6).ModeText().Text(), "Thru");
  // The headless menus are shared by the process, so the planned choice is cleared for the tests
  // that follow.
  menus.Reset();
}

TEST_F(ConsoleList, APressOnAFaderOutsideItsControlsDragsItsGroup) {
  SetStateByte(kCslSceneDisplay, 1);
  engine.state.SetGroupLevel(nullptr, 1, 0, 33);
  CConsoleCell& cell = LiveCell(0);
  CConsoleFaderFrame& fader = cell.Fader(1);
  // Below the level field, inside the fader's margin.
  const CLRect place = list->CellRect(list->PositionOf(0));
  const CLRect content = window->WindowContentRect();
  // One in from the left edge and one up from the bottom of the fader, a spot that no control
  // covers.
  const LMousePoint where{content.left + place.left + fader.Frame().left + 1,
                          content.top + place.top + fader.Frame().bottom - 1};
  mouse.Update(nullptr, where, 0);
  LMessage(LMouse_Click, &mouse, &fader).Send();
  ASSERT_NE(list->Dragger(), nullptr);
  EXPECT_EQ(list->DragSourceGroup(), 1);
  // The drag carries a scene in the same form as GroupDragPayload gives, so it is read back in the
  // same way.
  const auto& item = *static_cast<const LScrapItem*>(list->Dragger()->Payload()->Items().First());
  CSceneHandle scene;
  ASSERT_TRUE(scene.AssignRecord(LRec::ReadFromBytes(item.Bytes())));
  // Two bytes are enough: the one before the channels and the level of channel 0.
  uint8_t frame[2] = {};
  scene.GetLevels(frame, 2);
  EXPECT_EQ(frame[1], 33);
  // The end is reported by hand, as no real drag is running. The list has to let go of the dragger
  // and go back to -1, or later drops on that group would still be refused.
  LMessage(CDragger_End, list->Dragger(), list.get()).Send();
  EXPECT_EQ(list->Dragger(), nullptr);
  EXPECT_EQ(list->DragSourceGroup(), -1);
}

TEST_F(ConsoleList, WhileAFadeRunsTheTimeFieldsShowWhatRemains) {
  engine.AddScenes(1);
  CSceneHandle scene(engine.scenes.Scene(0));
  LRecRef(scene.GetOrAddChanTiming(nullptr, 0)).SetFloat(nullptr, kSctUpFade, 4.0f);
  SetStateByte(kCslSceneDisplay, 1);
  SetStateByte(kCslSeparateFade, 1);
  SetStateInt(kCslSelectedScene, 0);
  // 2.2 s is stored as whole seconds rounded up, so the field shows 3. The scene's own 4 s has to
  // differ from it to tell the two displays apart.
  engine.state.SetRunValueCeil(0, kCslUpFadeLeft, 2.2f);
  SetStateByte(kCslSceneFading, 1);
  CMonitorNumVol& up_fade = LiveCell(0).Time(2);
  EXPECT_TRUE(up_fade.IsMonitoring());
  EXPECT_EQ(up_fade.NumText().ToString(), "3");
  EXPECT_EQ(LiveCell(0).Time(0).NumText().ToString(), "") << "nothing remains: empty";
  // Leaving the monitoring shows the scene's time again.
  LMessage(CMonitorNumVol_ExitMonitor, &up_fade, &LiveCell(0)).Send();
  // The cell is filled again after the message, and has to stay out of monitoring although the
  // fade is still running.
  list->UpdateCell(list->PositionOf(0));
  EXPECT_FALSE(LiveCell(0).Time(2).IsMonitoring());
  EXPECT_EQ(LiveCell(0).Time(2).GetValue(), 4.0f);
  // The delay field was never taken out of monitoring by hand, so it shows that the end of the
  // fade does this by itself.
  SetStateByte(kCslSceneFading, 0);
  EXPECT_FALSE(LiveCell(0).Time(0).IsMonitoring());
}

}  // namespace

namespace {

TEST_F(ConsoleList, AConsoleReadInAnewIsShownAnew) {
  // The state as a document holds it: 16 channels, channel 3 at 99.
  CCslState stored;
  LRecRef(stored.Root()).SetI32(nullptr, kCslChannelCount, 16);
  stored.SetGroupLevel(nullptr, 0, 2, 99);
  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  LRec::WriteChunkTop(out, stored.Root());
  LMemStrm in(std::span<const uint8_t>(buffer.Data(), static_cast<size_t>(out.Length())));
  (void)LiveCell(2);
  // Reads into the state that the list is already showing. The list gets no call from the test, so
  // it has to notice the new contents, for the grid as well as for a cell that was live before.
  ASSERT_TRUE(LRec::ReadNextChunkFromStream(in, engine.state));
  EXPECT_EQ(list->Columns(), 16);
  EXPECT_EQ(LiveCell(2).Fader(0).Value().GetValue(), 99.0f);
}

}  // namespace

namespace {

TEST_F(ConsoleList, AFaderHeightSizesTheSlidersSoThatTheCellsTakeIt) {
  const int32_t before = list->CellHeight();
  // The asked height is for the whole cell. What it adds goes to the slider, as the fields keep
  // their size: 100 + 60 = 160.
  list->SetFaderHeight(before + 60);
  EXPECT_EQ(engine.state.Root()->GetI32(kCslSliderHeight), 160) << "a fresh console's sliders are 100 high";
  EXPECT_EQ(list->CellHeight(), before + 60);
  SetStateByte(kCslSceneDisplay, 1);  // two sliders share what is added
  const int32_t two = list->CellHeight();
  list->SetFaderHeight(two + 40);
  // Starting from 160, the 40 added is split between the two sliders: 160 + 20 = 180.
  EXPECT_EQ(engine.state.Root()->GetI32(kCslSliderHeight), 180);
  // A height too small for the other parts of the cell must not give a slider of zero or less; it
  // stops at the minimum.
  list->SetFaderHeight(0);
  EXPECT_EQ(engine.state.Root()->GetI32(kCslSliderHeight), CConsoleFaderFrame::kMinSliderHeight);
}

TEST_F(ConsoleList, TheFocusedFieldsKindIsKnown) {
  SetStateByte(kCslShowPercent, 1);
  // 0 means that no level field has the focus, 1 the value field and 2 the percent field.
  EXPECT_EQ(list->FocusedValueKind(), 0);
  LiveCell(3).Fader(0).Value().RequestFocus();
  EXPECT_EQ(list->FocusedValueKind(), 1);
  LiveCell(3).Fader(0).Percent().RequestFocus();
  EXPECT_EQ(list->FocusedValueKind(), 2);
}

}  // namespace

}  // namespace console_list_test
