// The Blackout window on the headless platform, its driver on a manual host
// between a frame source and a sink, a fake timecode source beside it: the
// watchdog's table, the button and the function key, the timecode watchdog
// on the injected clock, the level fields, the pattern dropped from a
// console scene, and the stored state.
#include "levels/blackout/blackout_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/runtime/hot_keys.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/hot_keys_headless.h"
#include "platform/input/key_event.h"
#include "platform/system/clipboard.h"
#include "tests/support/chunk_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/sync_source_support.h"
#include "tests/support/timer_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace blackout_win_test {

namespace {

using Bytes = std::vector<uint8_t>;
using W = CBlackoutWin;

TEST(BlackoutWatchdog, EveryStateAnswersEveryEventAsTheTableSays) {
  struct Case {
    uint32_t state;
    uint32_t event;
    uint32_t next;
    uint32_t actions;
  };
  const Case kCases[] = {
      {W::kNormal, W::kEventTimecode, W::kNormal, W::kActWatchLost},
      {W::kNormal, W::kEventWatch, W::kTimecodeLost, W::kActBlackout | W::kActBlink},
      {W::kNormal, W::kEventButton, W::kManual, W::kActBlackout},
      {W::kNormal, W::kEventBlink, W::kNormal, 0},
      {W::kTimecodeLost, W::kEventTimecode, W::kTimecodeBack, W::kActWatchRecovery},
      {W::kTimecodeLost, W::kEventWatch, W::kTimecodeLost, 0},
      {W::kTimecodeLost, W::kEventButton, W::kNormal, W::kActRelease},
      {W::kTimecodeLost, W::kEventBlink, W::kTimecodeLost, W::kActBlink},
      {W::kTimecodeBack, W::kEventTimecode, W::kTimecodeBack, 0},
      {W::kTimecodeBack, W::kEventWatch, W::kNormal, W::kActRelease | W::kActWatchLost},
      {W::kTimecodeBack, W::kEventButton, W::kNormal, W::kActRelease},
      {W::kTimecodeBack, W::kEventBlink, W::kTimecodeBack, W::kActBlink},
      {W::kManual, W::kEventTimecode, W::kManual, 0},
      {W::kManual, W::kEventWatch, W::kManual, 0},
      {W::kManual, W::kEventButton, W::kNormal, W::kActRelease},
      {W::kManual, W::kEventBlink, W::kManual, 0},
      {7, W::kEventButton, 7, 0},
      {W::kNormal, 9, W::kNormal, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " event " << c.event);
    const W::STransition next = W::Transition(c.state, c.event);
    EXPECT_EQ(next.state, c.next);
    EXPECT_EQ(next.actions, c.actions);
  }
}

class BlackoutWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    CBlackoutWin::LastSettings() = {};
    CBlackoutWin::SavedPlace() = {};
    platform::headless::HeadlessHotKeyBackend().Reset();
    window = Make();
  }
  void TearDown() override {
    window.reset();
    LHotKeys::Global().Clear();
    platform::headless::HeadlessHotKeyBackend().Reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    CBlackoutWin::LastSettings() = {};
    window_support::WindowTest::TearDown();
  }
  std::unique_ptr<CBlackoutWin> Make() {
    auto made = std::make_unique<CBlackoutWin>(&manager, nullptr, &host, &driver, &timecode);
    made->SelectWindow();
    return made;
  }
  // One input frame through the driver; the slots that leave it.
  Bytes Through(const Bytes& slots) {
    LHostLock lock(host);
    chain.source.Send(slots);
    const Bytes& out = chain.sink.Last().slots;
    return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), slots.size())));
  }
  // `ms` of injected time, a millisecond at a time: the host's turns, then
  // the main thread's events and timers.
  void Run(uint32_t ms, bool timecode_running = false) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      // Timecode arrives 25 times a second.
      if (timecode_running && ++m_tick % 40 == 0) timecode.Emit(m_tick);
      host.DeliverEvents();
      timer_support::RunDueTimers();
    }
  }
  void Press() { LMessage(CPushBtn_Selected, &window->Button(), window.get()).Send(); }
  void Fix(CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, field.Parent()).Send();
  }

  // Hands back what the window passes up, as the application's root does
  // (drops need their enter note back).
  CUIRootHandler manager;
  engine_test::ManualHost host;
  CBkoDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  engine_test::FakeSyncSource timecode{&host};
  std::unique_ptr<CBlackoutWin> window;
  uint32_t m_tick = 0;
};

const Bytes kInput(8, 100);
const Bytes kDark(8, 0);

// The button blacks out (the first mode with the new window's maximum of 0)
// and a second press fades the input back over the fade time.
TEST_F(BlackoutWin, TheButtonBlacksOutAndASecondPressFadesTheInputBack) {
  EXPECT_EQ(Through(kInput), kInput);
  Fix(window->FadeField(), 0.5f);
  Press();
  EXPECT_EQ(window->State(), CBlackoutWin::kManual);
  EXPECT_TRUE(window->ShowsWarning()) << "the warning colour, steady";
  Run(500);
  EXPECT_EQ(Through(kInput), kDark);
  Run(1000);
  EXPECT_TRUE(window->ShowsWarning()) << "no blinking in a manual blackout";

  Press();
  EXPECT_EQ(window->State(), CBlackoutWin::kNormal);
  EXPECT_FALSE(window->ShowsWarning());
  Run(250);
  const Bytes halfway = Through(kInput);
  EXPECT_GT(halfway[0], 0);
  EXPECT_LT(halfway[0], 100) << "still fading back";
  Run(260);
  EXPECT_EQ(Through(kInput), kInput);
}

// With the watchdog on: timecode that stops for the lost time blacks out
// and blinks every 250 ms; timecode back holds the blackout for the
// recovery time, which further frames do not restart, then the input
// returns and the watchdog runs again.
TEST_F(BlackoutWin, LostTimecodeBlacksOutAndBlinksUntilItHasBeenBackForTheRecoveryTime) {
  window->TcLostBox().SetChecked(true);
  LMessage(LStdCheck_Change, &window->TcLostBox(), window->TcLostBox().Parent()).Send();
  Fix(window->LostTimeField(), 1.0f);
  Fix(window->RecvTimeField(), 1.5f);
  EXPECT_TRUE(CBlackoutWin::LastSettings().tc_lost);

  Run(100);
  EXPECT_TRUE(window->WatchTimer().IsStopped()) << "the watchdog starts with the first timecode frame";
  Run(2000, true);
  EXPECT_EQ(window->State(), CBlackoutWin::kNormal);
  EXPECT_EQ(Through(kInput), kInput);

  // Timecode stops: a second later the output is black and the button blinks.
  Run(990);
  EXPECT_EQ(window->State(), CBlackoutWin::kNormal);
  Run(20);
  EXPECT_EQ(window->State(), CBlackoutWin::kTimecodeLost);
  EXPECT_EQ(Through(kInput), kDark);
  const bool before = window->ShowsWarning();
  Run(CBlackoutWin::kBlinkMs);
  EXPECT_NE(window->ShowsWarning(), before) << "one blink period later";
  const bool later = window->ShowsWarning();
  Run(CBlackoutWin::kBlinkMs);
  EXPECT_NE(window->ShowsWarning(), later);

  // Timecode back: black for 1.5 s from its first frame, frames or not.
  Run(1400, true);
  EXPECT_EQ(window->State(), CBlackoutWin::kTimecodeBack);
  EXPECT_EQ(Through(kInput), kDark);
  Run(200, true);
  EXPECT_EQ(window->State(), CBlackoutWin::kNormal);
  EXPECT_FALSE(window->ShowsWarning());
  EXPECT_EQ(Through(kInput), kInput);
  EXPECT_TRUE(window->WatchTimer().IsWaiting()) << "watching again";

  // The button in the lost state releases at once.
  Run(1100);
  ASSERT_EQ(window->State(), CBlackoutWin::kTimecodeLost);
  Press();
  EXPECT_EQ(window->State(), CBlackoutWin::kNormal);
  EXPECT_EQ(Through(kInput), kInput);
  EXPECT_TRUE(window->BlinkTimer().IsStopped());
}

// Without the watchdog, lost timecode changes nothing.
TEST_F(BlackoutWin, WithoutTheWatchdogOnlyTheButtonBlacksOut) {
  Run(500, true);
  Run(5000);
  EXPECT_EQ(window->State(), CBlackoutWin::kNormal);
  EXPECT_TRUE(window->WatchTimer().IsStopped());
  EXPECT_EQ(Through(kInput), kInput);
}

// The edited level wins: the other field follows it; the texts show the
// level as a rounded percentage, the minimum's followed by " -"; the driver
// holds the input between them.
TEST_F(BlackoutWin, TheEditedLevelWinsAndTheTextsShowRoundedPercentages) {
  struct Case {
    bool edit_minimum;
    float value;
    uint32_t minimum;
    uint32_t maximum;
    const char* min_text;
    const char* max_text;
  };
  const Case kCases[] = {
      {false, 100, 0, 100, "0% -", "39%"},
      {true, 200, 200, 200, "78% -", "78%"},  // a minimum of 200 against a maximum of 100
      {false, 255, 200, 255, "78% -", "100%"},
      {false, 128, 128, 128, "50% -", "50%"},  // the maximum below the minimum moves it
      {true, 0, 0, 128, "0% -", "50%"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.edit_minimum ? "minimum " : "maximum ") << c.value);
    Fix(c.edit_minimum ? window->MinField() : window->MaxField(), c.value);
    EXPECT_EQ(window->MinField().GetValue(), static_cast<float>(c.minimum));
    EXPECT_EQ(window->MaxField().GetValue(), static_cast<float>(c.maximum));
    EXPECT_EQ(window->MinText().Text(), c.min_text);
    EXPECT_EQ(window->MaxText().Text(), c.max_text);
  }
  EXPECT_EQ(CBlackoutWin::LevelPercent(1), 0u);
  EXPECT_EQ(CBlackoutWin::LevelPercent(3), 1u);  // 1.18 %
  Fix(window->MinField(), 20);
  Fix(window->MaxField(), 90);
  Press();
  Run(1);
  EXPECT_EQ(Through({0, 10, 20, 50, 90, 91, 255, 100}), (Bytes{20, 20, 20, 50, 90, 90, 90, 90}));
}

// The key popup's fifth key is grabbed and presses the button when F5 is
// pressed alone, as the popup names it (not with Shift held); the first item
// removes it. A key the session lets act only while Quorvane is in front is
// kept, and the window says so.
TEST_F(BlackoutWin, TheChosenFunctionKeyPressesTheButton) {
  auto& backend = platform::headless::HeadlessHotKeyBackend();
  window->KeyPopup().Select(5);
  LMessage(LPopupList_Changed, &window->KeyPopup(), window->KeyPopup().Parent()).Send();
  EXPECT_EQ(window->HotKey(), 5u);
  EXPECT_EQ(CBlackoutWin::LastSettings().key_number, 5u);
  const auto f5 = static_cast<uint32_t>(platform::FKeyToVirtualKey(4));
  EXPECT_FALSE(backend.Press(f5, platform::kEventShift));
  EXPECT_EQ(window->State(), CBlackoutWin::kNormal);
  ASSERT_TRUE(backend.Press(f5, 0));
  EXPECT_EQ(window->State(), CBlackoutWin::kManual);
  EXPECT_FALSE(window->KeyNote().IsVisible());
  ASSERT_TRUE(backend.Press(f5, 0));
  EXPECT_EQ(window->State(), CBlackoutWin::kNormal);

  window->KeyPopup().Select(0);
  LMessage(LPopupList_Changed, &window->KeyPopup(), window->KeyPopup().Parent()).Send();
  EXPECT_EQ(window->HotKey(), 0u);
  EXPECT_TRUE(backend.Grabs().empty());

  backend.SetAnswer(platform::HotKeyGrab::kInFront);
  EXPECT_FALSE(window->SetHotKey(2));
  EXPECT_TRUE(window->KeyNote().IsVisible());
  EXPECT_EQ(window->KeyPopup().GetSelection(), 2);
  window.reset();
  EXPECT_TRUE(backend.Grabs().empty()) << "a closed window leaves no key behind";
}

// A console scene dropped on the pattern pane becomes the held pattern: the
// output in the pattern modes and the picture's green bars follow it.
TEST_F(BlackoutWin, ASceneDroppedOnThePatternPaneBecomesTheHeldPattern) {
  window->ModeRadio(1).SelectIndex(0);
  LMessage(LStdCheck_Change, &window->ModeRadio(1), window->ModeRadio(1).Parent()).Send();
  ASSERT_EQ(window->OutputMode(), 1u);
  ASSERT_TRUE(window->PatternDrop().IsVisible());
  EXPECT_FALSE(window->MinField().IsVisible());

  CDmxFrame levels;
  levels.SetLength(CDmxFrame::kMaxLength);
  levels[1] = 255;
  levels[2] = 128;
  levels[4] = 60;
  CSceneHandle scene;
  ASSERT_TRUE(scene.CreateNew());
  scene.SetLevels(nullptr, levels.Data().data(), levels.Length());
  const Bytes item = SceneItemBytes(scene.Record());
  const std::span<const uint8_t> view(item);
  platform::ClipboardContent content;
  content.entries.emplace_back("application/x-quorvane-FDST",
                               platform::FrameClipboardItems(std::span<const std::span<const uint8_t>>(&view, 1)));
  const platform::MemoryDropData data(content);
  platform::DropListener* listener =
      platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
  ASSERT_NE(listener, nullptr);
  // The pane's middle, in screen coordinates (its frame lies in the output frame's).
  const CLRect screen = window->WindowContentRect();
  const CLRect pane = window->PatternDrop().Frame();
  const CLRect output = window->OutputFrame().Frame();
  ASSERT_GT(pane.Width(), 4);
  ASSERT_GT(pane.Height(), 4);
  const platform::DropEvent event{{screen.left + output.left + (pane.left + pane.right) / 2,
                                   screen.top + output.top + (pane.top + pane.bottom) / 2},
                                  platform::kDragOpCopy,
                                  0,
                                  &data};
  EXPECT_EQ(listener->OnDragEnter(event), platform::kDragOpCopy);
  listener->OnDragMove(event);
  ASSERT_TRUE(listener->OnDrop(event));
  EXPECT_EQ(window->Pattern()[1], 255);
  EXPECT_EQ(window->Pattern()[2], 128);
  EXPECT_EQ(window->Pattern()[4], 60);

  Press();
  Run(1);
  EXPECT_EQ(Through({10, 10, 10, 10, 10}), (Bytes{255, 128, 0, 60, 0}));
  window->ModeRadio(2).SelectIndex(0);
  LMessage(LStdCheck_Change, &window->ModeRadio(2), window->ModeRadio(2).Parent()).Send();
  EXPECT_EQ(Through({10, 200, 10, 10, 10}), (Bytes{10, 128, 0, 10, 0})) << "the input limited by the pattern";

  // The picture: 512 columns, a green bar as high as each level, every one
  // of them inside the pane (none cut off at the sides).
  const LHandle<LImage>& image = window->PatternImage().Image();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->Width(), 512);
  const CLRect shown = window->PatternImage().ImageRect();
  const CLRect room = window->PatternImage().Frame();
  EXPECT_GE(shown.left, room.left);
  EXPECT_LE(shown.right, room.right);
  const int32_t height = image->Height();
  const auto green = [&](int32_t x, int32_t y) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, image->Pixels() + static_cast<size_t>(y) * image->BytesPerRow() + 4 * static_cast<size_t>(x),
                sizeof pixel);
    return (pixel & 0xffffffu) == 0x00ff00u;
  };
  for (const auto& [x, level] : {std::pair{0, 255}, std::pair{1, 128}, std::pair{2, 0}, std::pair{3, 60}}) {
    SCOPED_TRACE(x);
    // The bar's top row; full scale reaches past the top (-1).
    const int32_t top = std::max(height - 1 - (level * height + 127) / 255, 0);
    EXPECT_TRUE(green(x, height - 1)) << "every bar colours the bottom row";
    EXPECT_TRUE(green(x, top));
    if (top > 0) {
      EXPECT_FALSE(green(x, top - 1));
    }
  }

  // Bytes that are no scene change nothing.
  EXPECT_FALSE(window->TakeSceneItem(Bytes{1, 2, 3}));
  EXPECT_EQ(window->Pattern()[1], 255);
}

// 'BLKO' and 'FDRP' come back as they were written; a 'BLKO' that ends
// early keeps the later values; the keys carry the same, "fpat" included.
TEST_F(BlackoutWin, StateChunksAndKeysReadBackAndAShortChunkKeepsTheRest) {
  window->SetHotKey(3);
  Fix(window->MaxField(), 180);
  Fix(window->MinField(), 20);
  window->TcLostBox().SetChecked(true);
  Fix(window->LostTimeField(), 2.5f);
  Fix(window->RecvTimeField(), 0.5f);
  window->SetOutputMode(2);
  Fix(window->FadeField(), 1.5f);
  CDmxFrame pattern;
  pattern.SetLength(CDmxFrame::kMaxLength);
  pattern[1] = 9;
  pattern[512] = 77;
  window->SetPattern(pattern);

  std::vector<uint8_t> bytes;
  {
    LVectorStrm stream(bytes);
    LChunkWriter parent(stream, 0x54455354);  // 'TEST', as a module list's entry would hold it
    window->WriteChunk(parent);
  }
  // 'BLKO' first, with its fields in order.
  const Bytes expected_state = {
      'B', 'L', 'K', 'O', 0, 0, 0, 24,
      0, 1,                    // key category
      0, 3,                    // key number
      0, 180,                  // maximum
      0, 20,                   // minimum
      0, 1,                    // watchdog on
      0x40, 0x20, 0x00, 0x00,  // 2.5 s
      0x3f, 0x00, 0x00, 0x00,  // 0.5 s
      0, 2,                    // output mode
      0x3f, 0xc0, 0x00, 0x00,  // 1.5 s fade
  };
  ASSERT_GE(bytes.size(), 8 + expected_state.size());
  EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 8 + static_cast<std::ptrdiff_t>(expected_state.size())),
            expected_state);

  CBlackoutWin::LastSettings() = {};
  std::unique_ptr<CBlackoutWin> other = Make();
  {
    LVectorStrm stream(bytes, 0);
    LChunkReader parent(stream);
    other->ReadChunk(parent);
  }
  EXPECT_EQ(other->HotKey(), 3u);
  EXPECT_EQ(other->MaxField().GetValue(), 180.0f);
  EXPECT_EQ(other->MinField().GetValue(), 20.0f);
  EXPECT_TRUE(other->TcLostBox().IsChecked());
  EXPECT_FLOAT_EQ(other->LostTimeField().GetValue(), 2.5f);
  EXPECT_FLOAT_EQ(other->RecvTimeField().GetValue(), 0.5f);
  EXPECT_EQ(other->OutputMode(), 2u);
  EXPECT_FLOAT_EQ(other->FadeField().GetValue(), 1.5f);
  EXPECT_EQ(other->Pattern()[1], 9);
  EXPECT_EQ(other->Pattern()[512], 77);

  // Three fields only: key category, number and maximum; the rest stays.
  const Bytes shorter = {'B', 'L', 'K', 'O', 0, 0, 0, 6, 0, 0, 0, 0, 0, 50};
  {
    std::vector<uint8_t> wrapped = chunk_test::InParentChunk(shorter);
    LVectorStrm stream(wrapped, 0);
    LChunkReader parent(stream);
    other->ReadChunk(parent);
  }
  EXPECT_EQ(other->HotKey(), 0u);
  EXPECT_EQ(other->MaxField().GetValue(), 50.0f);
  EXPECT_EQ(other->MinField().GetValue(), 20.0f) << "not in the chunk: kept";
  EXPECT_TRUE(other->TcLostBox().IsChecked());
  EXPECT_EQ(other->OutputMode(), 2u);

  std::vector<uint8_t> prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "module");
  window->WriteKeys(node);
  uint8_t stored[600] = {};
  uint32_t length = sizeof stored;
  ASSERT_TRUE(node.GetBlob("fpat", stored, length));
  EXPECT_EQ(length, 512u);
  std::unique_ptr<CBlackoutWin> third = Make();
  third->ReadKeys(node);
  EXPECT_EQ(third->HotKey(), 3u);
  EXPECT_EQ(third->OutputMode(), 2u);
  EXPECT_FLOAT_EQ(third->FadeField().GetValue(), 1.5f);
  EXPECT_EQ(third->Pattern()[512], 77);
}

}  // namespace

}  // namespace blackout_win_test
