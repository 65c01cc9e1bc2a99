/*
 * Drives a CMonitorWin without a real screen and checks what it shows, stores and hands on. Levels
 * go from a chain's source through a CMonDriver on a manual host; the window takes them up when
 * host events are delivered and its timers run, so a test sees new levels or a new status only
 * after turning both by hand. Menu commands, mouse messages and proposed window sizes are sent
 * straight to the window or its bars. The windows share one settings object, which must exist
 * before them and outlive them. State is saved and read back through window chunks and preference
 * keys.
 */
#include "levels/monitor/monitor_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/scenes/scene_set.h"
#include "engine/drivers/test_pattern_driver.h"
#include "engine/modules/last_used.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_format.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/threads/async.h"
#include "platform/headless/drag_drop_headless.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window_placer.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace monitor_win_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using module_test::RunDueTimers;

// Fixture with one open Monitor, `made`, fed by `driver`. Tests that need a second window or
// another chain build them as locals on the same host, so all of them follow the same clock.
class MonitorWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterSettingsSchemas();
    settings = std::make_unique<CAppSettings>();
    made = std::make_unique<CMonitorWin>(&owner, nullptr, &host, &driver);
  }
  // The window goes first, while the settings, host, driver and owner it was given still exist. A
  // test may already have reset `made`; a second reset does nothing.
  void TearDown() override {
    made.reset();
    settings.reset();
    window_support::WindowTest::TearDown();
  }

  // One frame through the driver, as the worker sends it; the main thread
  // then takes what was noted.
  void Send(const std::vector<uint8_t>& slots) {
    {
      // The lock covers just the sending. Its block ends before the events are delivered, so the
      // main thread's part runs without the host lock held.
      LHostLock lock(host);
      chain.source.Send(std::span<const uint8_t>(slots.data(), slots.size()));
    }
    host.DeliverEvents();
    RunDueTimers();
  }
  // ms of both clocks; the main thread's due timers run every millisecond.
  void Advance(uint32_t ms) {
    // Single steps let a timer run at the millisecond it falls due. One jump of 1000 ms would run
    // it late, and frame counts per report period would no longer be exact. Unlike Send, this
    // makes no DeliverEvents call of its own.
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      RunDueTimers();
    }
  }
  void Command(const char* id) {
    // A throwaway menu and item carry the command id, so no menu resource is needed. Handle has to
    // return an empty result for each command sent this way.
    LMenu menu(nullptr, "Monitor");
    LMenuItem item(&menu, "Item", id);
    EXPECT_TRUE(made->Handle(LMessage(LMenuItem_Selected, &item, made.get())).IsEmpty());
  }
  std::string Status() const { return std::string(made->StatusText().View()); }
  // A mouse event at a point of the window's content.
  void Mouse(LEventId id, CLPoint point) {
    // The mouse state takes the content's origin plus the point, while tests think in content
    // coordinates. The message goes directly to the bars pane, past the window's own search for
    // the cell under the mouse.
    const CLRect content = made->WindowContentRect();
    mouse.Update(nullptr, {content.left + point.x, content.top + point.y}, 0);
    LMessage(id, &mouse, &made->Bars()).Send();
  }
  // A group holds 64 channels of 2 px each, and the point is the second pixel of the pair. Channel
  // 300 is in group 300 / 64 = 4 at position 44, so x is the group's left + 89. The argument
  // counts from 0.
  CLPoint BarOf(int32_t channel) const {
    const CLRect bars = made->Bars().BarsRect(channel / CMonBarPane::kChannels);
    return {bars.left + 2 * (channel % CMonBarPane::kChannels) + 1, bars.bottom - 4};
  }
  // Reads the stored setting rather than a window's copy, so a test can tell that a command
  // reached the settings.
  uint8_t Option(uint8_t field) const { return settings->Root()->GetNested(kSetMonitor)->GetU8(field); }

  // Stands in for the module manager; the capture request reaches it.
  window_support::WindowOwner owner;
  // Kept between calls: a message sent without a new Update, such as a release, happens at the
  // last position.
  LMouseState mouse;
  std::unique_ptr<CAppSettings> settings;
  // The order of these members matters: the driver holds the host's address and the chain uses
  // both. Members are destroyed in reverse, so the host outlives them.
  ManualHost host;
  CMonDriver driver{nullptr, &host};
  Chain chain{host, driver};
  std::unique_ptr<CMonitorWin> made;
};

// A full frame that is zero but for channels 0 and 64, the first bars of the first two groups. A
// mix-up between groups shows as a wrong level.
std::vector<uint8_t> Levels(uint8_t first, uint8_t at65) {
  std::vector<uint8_t> slots(512, 0);
  slots[0] = first;
  slots[64] = at65;
  return slots;
}

TEST_F(MonitorWin, ThirtyFramesASecondShowTheirLevelsAndTheRateThenFallToZeroWhenTheyStop) {
  // 30 frames in each second, 33 or 34 ms apart.
  for (int i = 0; i < 30; ++i) {
    Send(Levels(255, 128));
    // Each three steps take 33 + 33 + 34 = 100 ms, so the thirty take exactly 1000 ms. The last
    // frame is sent at 966 ms, inside the first report period.
    Advance(i % 3 == 2 ? 34 : 33);
  }
  // This comes to 1000 - 990 - 10 = 0 ms: the loop has already reached the moment of the report.
  Advance(1000 - 30 * 33 - 10);  // the status timer is due 1000 ms after the window opened
  EXPECT_EQ(made->Bars().Level(0), 255);
  EXPECT_EQ(made->Bars().Level(64), 128);
  EXPECT_EQ(Status(), "Slots 512 to 512, 30 frames/s");
  // The first bar of group 1 is 64 px, that of group 65 is 33 px.
  EXPECT_EQ(made->Bars().Level(0) / 4 + 1, 64);
  EXPECT_EQ(made->Bars().Level(64) / 4 + 1, 33);

  // Nothing more: by the second report the bars are down and the status
  // says there is no input.
  Advance(2000);
  // The levels fall only after a whole period without frames, which is why the wait covers two
  // periods and not just the rest of one.
  EXPECT_EQ(made->Bars().Level(0), 0);
  EXPECT_EQ(made->Bars().Level(64), 0);
  EXPECT_EQ(Status(), "No DMX input");
}

TEST_F(MonitorWin, ATestSendingTwentyFiveFramesASecondIsReportedAtItsRate) {
  // The Monitor's own chain: Test driver -> Monitor driver -> sink.
  CTestDriver test{nullptr, &host};
  // The fixture's driver is already fed by its own chain, so a second one is linked here. The
  // window below is declared after the drivers and the sink, and is therefore destroyed before
  // them.
  CMonDriver fed{nullptr, &host};
  engine_test::Sink sink{host};
  ASSERT_TRUE(test.GetOutPort()->Connect(fed.GetInPort()));
  ASSERT_TRUE(fed.GetOutPort()->Connect(sink.Port()));
  CMonitorWin window(&owner, nullptr, &host, &fed);
  // The window's report periods start as it opens; the Test starts 5 ms
  // later, so no frame falls on the edge of a period.
  Advance(5);
  // At 25 frames/s a frame is due each 40 ms, and 40 divides 1000. Without the 5 ms offset frames
  // would fall on the same millisecond as the reports and could count in either period.
  test.SetPattern(512, 1, 255, 25);
  std::vector<std::string> reports;
  // Taken after the pattern is set, so a frame already passed on by then is left out of the first
  // second's count.
  size_t counted = sink.Count();
  for (int second = 0; second < 5; ++second) {
    Advance(1000);
    reports.emplace_back(window.StatusText().View());
    EXPECT_EQ(sink.Count() - counted, 25u) << "frames that passed in second " << second;
    counted = sink.Count();
  }
  // Five periods in a row must agree; a rate that drifts, or a frame counted in the wrong period,
  // would show as a 24 or 26 in one of them.
  EXPECT_EQ(reports, std::vector<std::string>(5, "Slots 512 to 512, 25 frames/s"));
}

// Lower levels and then three silent seconds must both leave the peaks standing. After the delete
// command the next frame starts the hold afresh: 5 shows, where the old peak would have kept 200.
TEST_F(MonitorWin, HoldMaxKeepsThePeakAfterInputStopsUntilDeleteClearsIt) {
  Command("cMonitor_HoldMax");
  EXPECT_EQ(made->Hold(), MonitorHold::kMax);
  Send(Levels(200, 90));
  Advance(40);
  Send(Levels(0, 0));
  Advance(3000);
  EXPECT_EQ(made->Bars().Level(0), 200);
  EXPECT_EQ(made->Bars().Level(64), 90);

  Command("LStdCmd_Delete");
  Send(Levels(5, 0));
  Advance(40);
  // 5 is below the old peak of 200, so it can show only if the hold was really cleared.
  EXPECT_EQ(made->Bars().Level(0), 5);
  EXPECT_EQ(made->Bars().Level(64), 0);

  Command("cMonitor_HoldNone");
  EXPECT_EQ(made->Hold(), MonitorHold::kNone);
}

TEST_F(MonitorWin, ProposedSizeSnapsToTheGroupGrid) {
  // A square of three by three cells, as the user drags it: 3 x 3.
  const int32_t cell_width = made->Bars().CellWidth();
  const int32_t cell_height = made->Bars().CellHeight();
  const int32_t status = made->StatusFrame().PrefHeight(0);
  ASSERT_GT(status, 0);
  LWindowPlacer placer(nullptr, true);
  // Wide bounds, so that the size the window settles on comes from its grid and not from these
  // limits.
  placer.SetSizeRequest(40, 40, 4000, 4000);
  // The proposal includes the status line. The window has to take that height off before it
  // measures the rest in cells: 3 wide by 3 high is an aspect of 1, which gives 3 x 3.
  placer.LimitPrefer(3 * cell_width, 3 * cell_height + status);
  made->Handle(LMessage(LWindowPlacer_Sizing, &placer, made.get()));
  EXPECT_EQ(made->Bars().Columns(), 3);
  EXPECT_EQ(made->Bars().Rows(), 3);
  EXPECT_EQ(placer.Width(), 3 * cell_width);
  EXPECT_EQ(placer.Height(), 3 * cell_height + status);
  made->SetWindowContentRect({100, 100, 100 + placer.Width(), 100 + placer.Height()});
  // Channel 449 is in group 449 / 64 = 7, the eighth. With three columns that is row 2, column 1,
  // which leaves cell {2, 2} without a group.
  EXPECT_EQ(made->Bars().ChannelAt(BarOf(449)), 449) << "the last group in the last row";
  const CLRect last_cell = made->Bars().CellRect({2, 2});
  EXPECT_EQ(made->Bars().ChannelAt({last_cell.left + 10, last_cell.bottom - 4}), -1) << "the ninth cell is empty";

  // Very wide: one row of eight.
  placer.LimitPrefer(2000, 100);
  made->Handle(LMessage(LWindowPlacer_Sizing, &placer, made.get()));
  // There are eight groups, so the columns stop at eight however wide the proposal is. The size is
  // then cut to whole cells, not kept at 2000 x 100.
  EXPECT_EQ(made->Bars().Columns(), 8);
  EXPECT_EQ(placer.Width(), 8 * cell_width);
  EXPECT_EQ(placer.Height(), cell_height + status);

  // With the detail strip open, its height is not counted as room for the
  // groups.
  made->ShowDetailChannel(0);
  const int32_t detail = made->Detail().PrefHeight(0);
  ASSERT_GT(detail, 0);
  // If the strip counted as room for groups, the same three cells of width would look narrow
  // against the height and could give fewer columns.
  placer.LimitPrefer(3 * cell_width, 3 * cell_height + status + detail);
  made->Handle(LMessage(LWindowPlacer_Sizing, &placer, made.get()));
  EXPECT_EQ(made->Bars().Columns(), 3);
  EXPECT_EQ(placer.Height(), 3 * cell_height + status + detail);
}

TEST_F(MonitorWin, PointsInABarAreaMapToTheirChannel) {
  const CLRect bars = made->Bars().BarsRect(1);
  const int32_t y = bars.top + 10;
  // Any height inside the bar area will do, since the channel depends on x alone there. Two pixels
  // belong to each channel, and the second group starts at channel 64.
  EXPECT_EQ(made->Bars().ChannelAt({bars.left, y}), 64);
  EXPECT_EQ(made->Bars().ChannelAt({bars.left + 1, y}), 64);
  EXPECT_EQ(made->Bars().ChannelAt({bars.left + 2, y}), 65);
  EXPECT_EQ(made->Bars().ChannelAt({bars.left + 3, y}), 65);
  EXPECT_EQ(made->Bars().ChannelAt({bars.left, bars.top - 1}), -1);  // the label line
}

// Covers one whole gesture: the press opens the strip and asks for the mouse, moves change the
// channel while the button is down, and the release ends it.
TEST_F(MonitorWin, ClickOnABarOpensTheDetailThereAndDraggingPicksTheChannelUnderTheMouse) {
  Send(Levels(255, 128));
  EXPECT_FALSE(made->IsDetailOpen());
  EXPECT_FALSE(made->Detail().IsVisible());

  Mouse(LMouse_Click, BarOf(300));
  EXPECT_TRUE(made->IsDetailOpen());
  EXPECT_TRUE(made->Detail().IsVisible());
  EXPECT_EQ(made->DetailChannel(), 300);
  const CMonDetailList& list = made->Detail().List();
  ASSERT_GT(list.FullColumns(), 2);
  // With 20 full columns, for example, the strip would start at 300 - 10 = 290.
  EXPECT_EQ(list.FirstColumn(), 300 - list.FullColumns() / 2) << "the channel is in the middle";
  EXPECT_EQ(list.Selection(), CLRegion::Create({300, 0, 301, 1})) << "and marked";
  EXPECT_GT(made->Detail().Frame().Height(), 0);
  ASSERT_TRUE(owner.Got(LPane_ReqCapture)) << "the mouse stays with the bars";
  // The origins run parallel to the received messages, so this looks at who sent the latest one.
  EXPECT_EQ(owner.origins[owner.received.size() - 1], &made->Bars());

  Mouse(LMouse_Move, BarOf(64));
  EXPECT_EQ(made->DetailChannel(), 64);
  EXPECT_EQ(list.Selection(), CLRegion::Create({64, 0, 65, 1})) << "the mark follows";
  Mouse(LMouse_Release, BarOf(64));
  Mouse(LMouse_Move, BarOf(3));
  EXPECT_EQ(made->DetailChannel(), 64) << "a move without the button picks nothing";

  // The strip's ends: the first and the last full page.
  Mouse(LMouse_Click, BarOf(511));
  // Centring stops at the ends. With 20 full columns, 511 - 10 = 501 would leave empty columns on
  // the right, so the strip starts at 512 - 20 = 492 instead.
  EXPECT_EQ(list.FirstColumn(), 512 - list.FullColumns());
  Mouse(LMouse_Release, BarOf(511));
  Mouse(LMouse_Click, BarOf(8));
  EXPECT_EQ(list.FirstColumn(), 0) << "channel 9 shows on the first page";
  EXPECT_EQ(list.Selection(), CLRegion::Create({8, 0, 9, 1}));
  Mouse(LMouse_Release, BarOf(8));
  // The frame was sent before the strip was opened, so opening it has to bring in the levels
  // already drawn.
  EXPECT_EQ(list.Level(0), 255);
  EXPECT_EQ(list.Level(64), 128);
}

// Looks at the real fill calls, not at the stored levels: a clicked cell becomes live, and its
// bars must still be painted anew when levels change.
TEST_F(MonitorWin, AClickedGroupsBarsKeepFollowingTheLevels) {
  made->ShowWindow();
  made->SelectWindow();
  platform::headless::HeadlessWindow& native = window_support::Headless(*made);
  // The window's next update, as the platform asks for it: the top of the
  // green bar it drew for each channel (-1: none drawn there).
  const auto update = [&](std::vector<int32_t> channels) {
    // Forgets earlier drawing, so a bar that this update does not repaint gives -1 instead of an
    // old position.
    native.Surface().ClearCalls();
    made->Window()->UpdateNow();
    std::vector<int32_t> tops;
    for (const int32_t channel : channels) {
      const CLRect bars = made->Bars().BarsRect(channel / CMonBarPane::kChannels);
      const int32_t x = bars.left + 2 * (channel % CMonBarPane::kChannels) + 1;
      int32_t top = -1;
      for (const platform::headless::DrawCall& call : native.Surface().Fills()) {
        // A bar is known by its colour and left edge. If it is filled more than once in an update,
        // the last fill counts.
        if (call.color == platform::Color::Rgb(0, 255, 0) && call.rect.left == x) top = call.rect.top;
      }
      tops.push_back(top);
    }
    return tops;
  };
  // The top of a bar for a level, with the remainder of the division dropped. Level 0 gives bottom
  // - 3, level 50 gives bottom - 15 and level 255 gives bottom - 66.
  const auto top_of = [&](int32_t channel, uint8_t level) {
    return made->Bars().BarsRect(channel / CMonBarPane::kChannels).bottom - 3 - level / 4;
  };
  // A click on a bar, as the window hands it on: the cell under the mouse
  // becomes live.
  const CLRect content = made->WindowContentRect();
  const auto click = [&](int32_t channel) {
    const CLPoint bar = BarOf(channel);
    mouse.Update(nullptr, {content.left + bar.x, content.top + bar.y}, 0);
    // Reported through the native window, cursor first, so the window itself finds the cell and
    // makes it live. The fixture's Mouse would skip that step.
    native.Report(platform::WindowEvent::kCursor);
    native.Report(platform::WindowEvent::kClick);
    LMessage(LMouse_Release, &mouse, &made->Bars()).Send();
    ASSERT_EQ(made->DetailChannel(), channel);
    // The cell is looked up in row 0 with the group as its column, which fits the first groups
    // used here, those of channels 0 and 64.
    ASSERT_TRUE(CCellListPane::CellRef(made->Bars(), {channel / CMonBarPane::kChannels, 0}, true).IsLive());
    // Uses up the redraw the click itself caused. The next update then shows only what new levels
    // made the window repaint.
    update({});
  };
  Send(Levels(200, 200));
  Advance(40);

  click(0);
  // The levels rise, reach the top, fall to nothing and rise again, so bars must be both extended
  // and erased.
  for (const uint8_t level : {50, 255, 0, 120}) {
    SCOPED_TRACE(int{level});
    Send(Levels(level, 0));
    Advance(40);
    EXPECT_EQ(update({0}), std::vector<int32_t>{top_of(0, level)}) << "the clicked group";
    EXPECT_EQ(made->Detail().List().Level(0), level);
  }
  // Another group clicked: both follow.
  click(64);
  Send(Levels(30, 90));
  Advance(40);
  EXPECT_EQ(update({0, 64}), (std::vector<int32_t>{top_of(0, 30), top_of(64, 90)}));
}

// The payload's times come from two places: the up fade from the settings, the up delay and wait
// from the last-used values. Press, drag and release without a move are then played in turn.
TEST_F(MonitorWin, AClickOutsideTheBarsDragsTheDrawnLevelsAsANewScene) {
  settings->SetString("scninifu", "1.5");  // a scene default beats the last-used time
  SLastUsedValues last;
  last.up_delay = 0.5;
  last.wait = 7.0;
  // The window class is given the address of a local, and the setting is static. It is taken back
  // with nullptr further down, before `last` goes out of scope.
  CMonitorWin::SetLastUsedTimes(&last);
  Send(Levels(255, 128));
  // The drag service is shared by the whole process; after the reset, the counts below are of this
  // test's drags alone.
  platform::headless::SystemHeadlessDragDrop().Reset();

  const CLRect bars = made->Bars().BarsRect(0);
  // One pixel above the bars, where ChannelAt finds no channel, so the press starts a drag instead
  // of opening the strip.
  const CLPoint label_line{bars.left, bars.top - 1};
  Mouse(LMouse_Click, label_line);
  ASSERT_NE(made->Dragger(), nullptr);
  EXPECT_FALSE(made->IsDetailOpen());
  EXPECT_EQ(made->Dragger()->Region(), CLRegion::Create(made->WindowContentRect())) << "pictured by the content";

  const SSLinkList& items = made->Dragger()->Payload()->Items();
  ASSERT_EQ(items.Count(), 1u);
  const auto& item = *static_cast<const LScrapItem*>(items.First());
  EXPECT_EQ(item.type_code, FourCC("FDST"));
  EXPECT_TRUE(item.type_name.IsEmpty());
  const std::vector<uint8_t> bytes(item.Bytes().begin(), item.Bytes().end());  // the item goes with the drag
  CSceneHandle scene;
  ASSERT_TRUE(scene.AssignRecord(LRec::ReadFromBytes(bytes))) << "a scene record";
  uint8_t levels[kSceneTurnSize] = {};
  ASSERT_EQ(scene.GetLevels(levels, kSceneTurnSize), kSceneTurnSize);
  // The scene's levels are indexed by channel number from 1, with entry 0 left at 0. The level
  // sent in slots[0] is therefore found at 1 and that of slots[64] at 65.
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[1], 255);
  EXPECT_EQ(levels[65], 128);
  EXPECT_EQ(levels[512], 0);
  EXPECT_EQ(scene.Record()->GetFloat(kScnUpFade), 1.5f);
  EXPECT_EQ(scene.Record()->GetFloat(kScnUpDelay), 0.5f);
  EXPECT_EQ(scene.Record()->GetFloat(kScnWait), 7.0f);
  CMonitorWin::SetLastUsedTimes(nullptr);

  // Moving the held mouse runs the drag with that item.
  const CLRect content = made->WindowContentRect();
  mouse.Update(nullptr, {content.left + label_line.x + 10, content.top + label_line.y}, 0);
  // The 10 px move starts the drag, and the headless drag runs to its end inside this Send, so the
  // dragger is already gone on return.
  LMessage(LMouse_Move, &mouse, made->Dragger()).Send();
  EXPECT_EQ(made->Dragger(), nullptr) << "the drag ended";
  const auto& drags = platform::headless::SystemHeadlessDragDrop().Drags();
  ASSERT_EQ(drags.size(), 1u);
  const auto& entries = drags[0].content.data.entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, platform::ClipboardMimeType("FDST"));
  const auto framed = platform::UnframeClipboardItems(entries[0].second);
  ASSERT_TRUE(framed && framed->size() == 1);
  // What was dropped must be, byte for byte, the scene record checked above, wrapped as a single
  // clipboard item.
  EXPECT_TRUE(std::equal((*framed)[0].begin(), (*framed)[0].end(), bytes.begin(), bytes.end()));

  // A click released where it was drags nothing.
  Mouse(LMouse_Click, label_line);
  ASSERT_NE(made->Dragger(), nullptr);
  LMessage(LMouse_Release, &mouse, made->Dragger()).Send();
  EXPECT_EQ(made->Dragger(), nullptr);
  // `drags` is a reference to the service's own list, so a second drag would show here.
  EXPECT_EQ(drags.size(), 1u);
}

// The bytes of one window-state chunk as the module list writes it.
template <typename WriteFn>
std::vector<uint8_t> StateChunk(WriteFn write) {
  // The inner block destroys the chunk writer and then the stream before the buffer is copied out.
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    LChunkWriter ui(stream, FourCC("MDUI"));
    write(ui);
  }
  return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Capacity());
}

TEST_F(MonitorWin, StateChunkRestoresTheOpenDetailAndItsChannel) {
  made->ShowDetailChannel(200);
  const std::vector<uint8_t> saved = StateChunk([&](LChunkWriter& ui) { made->WriteChunk(ui); });
  made.reset();
  // Builds the state by hand as two 16-bit values, the open flag and then the channel, so the
  // stored layout is pinned apart from WriteChunk. It also allows a channel that no window would
  // save.
  const auto state = [](bool open, uint16_t channel) {
    return StateChunk([&](LChunkWriter& ui) {
      LChunkWriter chunk(ui, CMonitorWin::kStateTag);
      chunk.PutU16(open ? 1 : 0);
      chunk.PutU16(channel);
    });
  };

  struct Case {
    std::vector<uint8_t> bytes;
    bool open;
    int32_t channel;
  };
  const Case cases[] = {
      {saved, true, 200},
      {state(false, 7), false, 7},
      {state(true, 60000), true, 511},  // past the last channel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    // A new window for each case, so nothing carries over from the one before. 60000 fits the
    // 16-bit field but must come back as 511, the last channel.
    CMonitorWin restored(nullptr, nullptr, &host, &driver);
    LMemStrm stream(std::span<const uint8_t>(c.bytes));
    LChunkReader ui(stream);
    restored.ReadChunk(ui);
    EXPECT_EQ(restored.IsDetailOpen(), c.open);
    EXPECT_EQ(restored.Detail().IsVisible(), c.open);
    EXPECT_EQ(restored.DetailChannel(), c.channel);
  }
}

TEST_F(MonitorWin, PreferenceKeysKeepTheDetailStripAndItsChannel) {
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "monitor");
  made->ShowDetailChannel(130);
  made->WriteKeys(node);

  CMonitorWin restored(&owner, nullptr, &host, &driver);
  restored.ReadKeys(node);
  EXPECT_TRUE(restored.IsDetailOpen());
  EXPECT_EQ(restored.DetailChannel(), 130);

  // The same node is read a second time into a window whose strip is open: reading must also close
  // it, not just open it.
  node.PutInt("detail", 0);
  node.PutInt("lastdetail", 4000);  // past the last channel
  restored.ReadKeys(node);
  EXPECT_FALSE(restored.IsDetailOpen());
  EXPECT_FALSE(restored.Detail().IsVisible());
  EXPECT_EQ(restored.DetailChannel(), 511);
}

TEST_F(MonitorWin, PreferenceKeysBringBackTheWindowSizeAndItsGroupGrid) {
  const int32_t cell_width = made->Bars().CellWidth();
  const int32_t cell_height = made->Bars().CellHeight();
  const int32_t status = made->StatusFrame().PrefHeight(0);
  struct Case {
    int32_t cols;
    int32_t rows;
    int32_t detail_channel;  // -1: the strip stays closed
  };
  // Each grid holds at least the eight groups, from one wide row to a tall 2 x 4. The channels
  // cover the start, the near start and the middle of the strip.
  const Case cases[] = {{4, 2, 300}, {3, 3, 8}, {8, 1, -1}, {2, 4, 0}, {4, 2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows << " detail " << c.detail_channel);
    CMonitorWin saved(&owner, nullptr, &host, &driver);
    if (c.detail_channel >= 0) saved.ShowDetailChannel(c.detail_channel);
    // The strip is opened before the resize and its height added to the window's, otherwise the
    // groups would get less room and another grid could result.
    const int32_t detail = c.detail_channel >= 0 ? saved.Detail().PrefHeight(0) : 0;
    // The user drags the window to the size of the grid.
    saved.ResizeWindow({300, 200, 300 + c.cols * cell_width, 200 + c.rows * cell_height + status + detail},
                       nullptr);
    // Makes sure the drag gave the intended grid before it is saved; the comparison after reading
    // would mean little without it.
    ASSERT_EQ(saved.Bars().Columns(), c.cols);
    const CLRect place = saved.WindowContentRect();
    std::vector<uint8_t> bytes;
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, "monitor");
    saved.WriteKeys(node);

    // As the application restores it: a new, hidden window reads the keys.
    CMonitorWin restored(&owner, nullptr, &host, &driver);
    restored.ReadKeys(node);
    EXPECT_EQ(restored.WindowContentRect(), place);
    EXPECT_EQ(restored.Bars().Columns(), c.cols);
    EXPECT_EQ(restored.Bars().Rows(), c.rows);
    EXPECT_EQ(restored.IsDetailOpen(), c.detail_channel >= 0);
    EXPECT_EQ(restored.Detail().IsVisible(), c.detail_channel >= 0);
    if (c.detail_channel >= 0) {
      EXPECT_EQ(restored.DetailChannel(), c.detail_channel);
      const CMonDetailList& strip = restored.Detail().List();
      EXPECT_EQ(strip.Selection(), CLRegion::Create({c.detail_channel, 0, c.detail_channel + 1, 1}));
      // The channel must lie in the half-open range of full columns. A selection restored without
      // scrolling would be marked but out of sight.
      EXPECT_GE(c.detail_channel, strip.FirstColumn()) << "in view";
      EXPECT_LT(c.detail_channel, strip.FirstColumn() + strip.FullColumns());
    }
    restored.ShowWindow();
    EXPECT_EQ(restored.WindowContentRect(), place) << "showing it changes nothing";
  }
}

// Commands go to `made` while the checks look at `other`, so they pass only if the change travels
// through the shared settings to each window.
TEST_F(MonitorWin, ValueAndPercentCommandsSwitchTheSettingsAndEveryWindowsCells) {
  CMonitorWin other(nullptr, nullptr, &host, &driver);
  other.ShowDetailChannel(0);
  Send(Levels(128, 0));
  CMonDetailList& list = other.Detail().List();
  auto* cell = static_cast<CMonDetailCell*>(list.PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->ValueText().Text(), "128");
  EXPECT_EQ(cell->PercentText().Text(), "50");
  const int32_t both_height = other.Detail().PrefHeight(0);

  Command("cMonitor_Value");
  EXPECT_EQ(Option(kMonitorShowValues), 0);
  EXPECT_FALSE(list.Options().values);
  EXPECT_FALSE(other.Detail().Header(1).IsVisible());
  EXPECT_LT(other.Detail().PrefHeight(0), both_height) << "the strip loses the value line";
  // The cell is prepared again after each command, since its texts are compared as filled in for
  // the options then in force.
  cell = static_cast<CMonDetailCell*>(list.PrepareCellAt({0, 0}));
  EXPECT_EQ(cell->ValueText().Text(), "");
  EXPECT_EQ(cell->PercentText().Text(), "50");

  // The order takes the strip through a state with both lines off before the values return. Header
  // 1 belongs to the value line and header 2 to the percent line.
  Command("cMonitor_Percent");
  Command("cMonitor_Value");
  EXPECT_EQ(Option(kMonitorShowValues), 1);
  EXPECT_EQ(Option(kMonitorPercent), 0);
  EXPECT_TRUE(other.Detail().Header(1).IsVisible());
  EXPECT_FALSE(other.Detail().Header(2).IsVisible());
  cell = static_cast<CMonDetailCell*>(list.PrepareCellAt({0, 0}));
  EXPECT_EQ(cell->ValueText().Text(), "128");
  EXPECT_EQ(cell->PercentText().Text(), "");
}

TEST_F(MonitorWin, PercentRoundsTheLevel) {
  struct Case {
    uint8_t level;
    int32_t percent;
  };
  // The level times 100 / 255, rounded to nearest: 1 gives 0.39 and so 0, 2 gives 0.78 and so 1,
  // 127 gives 49.8 and 128 gives 50.2, both 50. Level 254 already reads 100.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {128, 50}, {127, 50}, {254, 100}, {255, 100}};
  for (const Case& c : cases) EXPECT_EQ(LevelToPercent(c.level), c.percent) << int{c.level};
}

TEST_F(MonitorWin, MenusAreEnabledAndCheckedByTheOptionsAndTheHold) {
  LMenuBar bar(nullptr, LResKey("MONITOR"));
  // Plays the opening of a menu: clear the states, let the window enable and check its items, then
  // apply the result. It has to run again after a command before the items are looked at.
  const auto ready = [&] {
    bar.ResetStates();
    made->Handle(LMessage(LMenuBar_Ready, &bar, made.get()));
    bar.ApplyStates();
  };
  const auto item = [&](const char* command) {
    // Stays null if no item has the command; if several have it, the last one is returned.
    LMenuItem* found = nullptr;
    bar.ForEachItem([&](LMenuItem& each) {
      if (each.HasCommand(command)) found = &each;
    });
    return found;
  };
  ASSERT_NE(item("LStdCmd_Delete"), nullptr);

  ready();
  for (const char* command : {"cMonitor_Value", "cMonitor_Percent", "cMonitor_HoldNone"}) {
    EXPECT_TRUE(item(command)->IsEnabled()) << command;
    EXPECT_TRUE(item(command)->IsChecked()) << command;
  }
  EXPECT_TRUE(item("cMonitor_HoldMax")->IsEnabled());
  EXPECT_FALSE(item("cMonitor_HoldMax")->IsChecked());
  EXPECT_FALSE(item("LStdCmd_Delete")->IsEnabled()) << "nothing held to clear";

  // The hold items exclude each other, while value and percent are separate switches: turning
  // percent off leaves value checked. Holding also gives the delete command something to clear.
  Command("cMonitor_HoldMin");
  Command("cMonitor_Percent");
  ready();
  EXPECT_TRUE(item("cMonitor_HoldMin")->IsChecked());
  EXPECT_FALSE(item("cMonitor_HoldNone")->IsChecked());
  EXPECT_TRUE(item("LStdCmd_Delete")->IsEnabled());
  EXPECT_TRUE(item("cMonitor_Value")->IsChecked());
  EXPECT_FALSE(item("cMonitor_Percent")->IsChecked());
}

}  // namespace

}  // namespace monitor_win_test
