// The main loop on the headless event loop: the wake-up it arms for the
// timers, quit requests, activation, deferred panes through the least root
// handler, and the mouse state it hands the capture through.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "foundation/runtime/timer.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace main_loop_test {

namespace {

// A root handler whose answer to a quit request the test sets.
class TestRoot : public CAppRootHandler {
 public:
  bool refuse_quit = false;
  std::vector<bool> switches;

 protected:
  bool MayQuit() override { return !refuse_quit; }
  void Switched(bool active) override { switches.push_back(active); }
};

// Counts the platform operations the main loop asks for.
class CountingLoop : public CMainLoopBase {
 public:
  using CMainLoopBase::CMainLoopBase;
  void Terminate(int code) override {
    ++terminations;
    CMainLoopBase::Terminate(code);
  }
  void UpdateWindows() override {
    ++updates;
    CMainLoopBase::UpdateWindows();
  }
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LMouse_Cursor) && in.Receiver() == this) ++cursors;
    return CMainLoopBase::Handle(in);
  }
  int terminations = 0;
  int updates = 0;
  int cursors = 0;
};

struct Rig {
  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  TestRoot root;
  CountingLoop loop{&root, events};
};

class Expiring : public LHandler {
 public:
  explicit Expiring(LHandler* parent) : LHandler(parent) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Origin() == &timer && in.Is(LTimer_Expire)) {
      ++expiries;
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  LTimer timer{this};
  int expiries = 0;
};

TEST(MainLoop, WakeIsArmedForTheNextTimerAndNeverSoonerThan10Ms) {
  Rig rig;
  // No timers: about 24.8 days ahead.
  EXPECT_EQ(rig.events.NextWakeDelayMs(), 0x7fffffffu);
  Expiring later(&rig.root);
  later.timer.Start(2500);
  EXPECT_EQ(rig.events.NextWakeDelayMs(), 2500u);  // re-armed at once

  Expiring now(&rig.root);
  now.timer.Start(0);
  EXPECT_EQ(rig.events.NextWakeDelayMs(), CMainLoopBase::kMinWakeMs);
  EXPECT_TRUE(rig.loop.IsWakePending());
  later.timer.Start(1);  // a wake for a due timer is pending: no re-arm
  EXPECT_EQ(rig.events.NextWakeDelayMs(), CMainLoopBase::kMinWakeMs);

  rig.clock.Advance(9);
  rig.events.RunOnce(0);
  EXPECT_EQ(now.expiries, 0);
  rig.clock.Advance(1);
  rig.events.RunOnce(0);
  EXPECT_EQ(now.expiries, 1);
  EXPECT_EQ(later.expiries, 1);
  EXPECT_FALSE(rig.loop.IsWakePending());
  EXPECT_EQ(rig.events.NextWakeDelayMs(), 0x7fffffffu);
}

TEST(MainLoop, ConsumedQuitLeavesTheFlagSetAndTheApplicationRunning) {
  Rig rig;
  rig.root.refuse_quit = true;
  EXPECT_FALSE(rig.loop.RequestQuit());
  EXPECT_TRUE(rig.loop.IsQuitPending());
  EXPECT_EQ(rig.loop.terminations, 0);

  rig.root.refuse_quit = false;
  EXPECT_TRUE(rig.loop.RequestQuit());
  EXPECT_FALSE(rig.loop.IsQuitPending());
  EXPECT_EQ(rig.loop.terminations, 1);
  EXPECT_EQ(rig.loop.Run(), 0);  // returns after one turn
}

TEST(MainLoop, ActivationChangesReachTheRootOnce) {
  Rig rig;
  rig.loop.SetActive(true);
  rig.loop.SetActive(true);
  rig.loop.SetActive(false);
  EXPECT_EQ(rig.root.switches, (std::vector<bool>{true, false}));
}

// A pane stand-in: asks for a deferred turn and records being served.
class Pane : public LHandler {
 public:
  Pane(LHandler* parent, std::string name, std::vector<std::string>& log)
      : LHandler(parent), m_name(std::move(name)), m_log(log) {}
  ~Pane() override { m_log.push_back("~" + m_name); }
  void Defer() { LMessage("LPane_Defer", this, Parent()).Send(); }
  LMessage Handle(const LMessage& in) override {
    if (in.Origin() == this && in.Is("LPane_Deferred")) {
      m_log.push_back(m_name);
      if (on_deferred) on_deferred();
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  std::function<void()> on_deferred;

 private:
  const std::string m_name;
  std::vector<std::string>& m_log;
};

TEST(MainLoop, DeferredPanesAreServedOncePerTurnMostRecentFirst) {
  Rig rig;
  std::vector<std::string> log;
  LHandler window(&rig.root);
  Pane a(&window, "a", log), b(&window, "b", log), c(&window, "c", log);
  a.Defer();
  EXPECT_EQ(rig.loop.updates, 1);  // the first asks for a turn
  b.Defer();
  a.Defer();  // already waiting
  c.Defer();
  EXPECT_EQ(rig.loop.updates, 1);
  EXPECT_EQ(rig.root.WaitingCount(), 3u);

  // b asks again while it is served: it waits for the next turn.
  b.on_deferred = [&] { b.Defer(); };
  rig.events.RunOnce(60000);  // the update request woke the loop: no wait
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
  b.on_deferred = nullptr;
  rig.events.RunOnce(0);
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a", "b"}));
  rig.events.RunOnce(0);
  EXPECT_EQ(log.size(), 4u);
}

TEST(MainLoop, DestroyedPanesLeaveTheWaitingSetEvenDuringATurn) {
  Rig rig;
  std::vector<std::string> log;
  auto gone_before = std::make_unique<Pane>(&rig.root, "before", log);
  auto gone_during = std::make_unique<Pane>(&rig.root, "during", log);
  Pane killer(&rig.root, "killer", log);
  gone_during->Defer();
  gone_before->Defer();
  killer.Defer();
  gone_before.reset();
  EXPECT_EQ(rig.root.WaitingCount(), 2u);
  killer.on_deferred = [&] { gone_during.reset(); };
  rig.loop.SendDeferred();
  EXPECT_EQ(log, (std::vector<std::string>{"~before", "killer", "~during"}));
  EXPECT_EQ(rig.root.WaitingCount(), 0u);
}

// Releasing a kept platform event is observable through this flag.
class FakeEvent : public platform::NativeEvent {
 public:
  explicit FakeEvent(int& released) : m_released(released) {}
  ~FakeEvent() override { ++m_released; }

 private:
  int& m_released;
};

TEST(MouseState, DoubleClickNeedsTheStampOfTheFirstClick) {
  struct Case {
    const char* what;
    uint32_t gap_ms;
    bool asked_on_first_click;
    bool expected;
  };
  const Case kCases[] = {
      {"100 ms apart, stamp from the first click", 100, true, true},
      {"100 ms apart, caller missed the first click", 100, false, false},
      {"just inside the interval", 499, true, true},
      {"at the interval", 500, true, false},
      {"600 ms apart", 600, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    LMouseState mouse;
    mouse.SetDoubleClickInterval(500);
    LTicks stamp;
    mouse.RecordClick(1, LTicks{0xFFFFFFC0u}, {10, 10});  // the gap spans the wrap
    if (c.asked_on_first_click) {
      EXPECT_FALSE(mouse.IsDoubleClick(stamp));
    }
    mouse.RecordClick(2, LTicks{0xFFFFFFC0u} + c.gap_ms, {11, 10});
    EXPECT_EQ(mouse.IsDoubleClick(stamp), c.expected);
    EXPECT_EQ(stamp, LTicks{0xFFFFFFC0u} + c.gap_ms);
  }
}

TEST(MouseState, KeepsClicksEventsAndWheelDeltas) {
  int released = 0;
  {
    LMouseState mouse;
    EXPECT_EQ(LMouseState::Instance(), &mouse);
    LTicks stamp;
    mouse.RecordClick(7, LTicks{100}, {1, 2});
    mouse.RecordClick(7, LTicks{150}, {5, 6});  // the same press reported again
    EXPECT_EQ(mouse.LastClickTime(), LTicks{100});
    mouse.RecordClick(8, LTicks{180}, {3, 4});
    EXPECT_EQ(mouse.PreviousClickTime(), LTicks{100});
    EXPECT_EQ(mouse.PreviousClickPosition(), (LMousePoint{1, 2}));
    EXPECT_EQ(mouse.LastClickPosition(), (LMousePoint{3, 4}));
    // Only one click has come since this caller's stamp was handed out.
    EXPECT_FALSE(mouse.IsDoubleClick(stamp));

    mouse.Update(std::make_unique<FakeEvent>(released), {20, 30}, kModifierShift);
    mouse.Update(std::make_unique<FakeEvent>(released), {21, 31}, kModifierCommand);
    EXPECT_EQ(released, 1);  // the earlier event is let go
    EXPECT_TRUE(mouse.Reply());
    EXPECT_EQ(mouse.Location(), (LMousePoint{21, 31}));
    EXPECT_EQ(mouse.Flags(), kModifierCommand);

    mouse.SetEvent({40, 50}, -3, 120, kModifierOption);
    EXPECT_EQ(mouse.Location(), (LMousePoint{40, 50}));
    EXPECT_EQ(mouse.WheelDeltaX(), -3);
    EXPECT_EQ(mouse.WheelDeltaY(), 120);
    EXPECT_EQ(mouse.Flags(), kModifierOption);
  }
  EXPECT_EQ(released, 2);  // the destructor releases the kept event
  EXPECT_EQ(LMouseState::Instance(), nullptr);
}

TEST(MouseState, ReplyFlagTellsWhetherAnyPaneTookTheEvent) {
  LMouseState mouse;
  LHandler window;
  class Taker : public LHandler {
   public:
    using LHandler::LHandler;
    bool take = false;
    LMessage Handle(const LMessage& in) override {
      return take ? LMessage::Empty() : LHandler::Handle(in);
    }
  } pane(&window);
  mouse.Update(nullptr, {0, 0}, 0);
  LMessage("LMouse_Click", &mouse, &pane).Send();
  EXPECT_FALSE(mouse.Reply());
  mouse.Update(nullptr, {0, 0}, 0);
  pane.take = true;
  LMessage("LMouse_Click", &mouse, &pane).Send();
  EXPECT_TRUE(mouse.Reply());
}

class CaptureHolder : public LHandler {
 public:
  using LHandler::LHandler;
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LMouse_Release) && in.Origin() == LMouseState::Instance()) {
      ++releases;
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  int releases = 0;
};

TEST(MainLoop, CaptureMovesWithARelease) {
  Rig rig;
  LMouseState mouse;
  LHandler window(&rig.root);
  LHandler dialog(&rig.root);
  CaptureHolder first(&window), second(&dialog);
  rig.loop.SetCapture(&first);
  rig.loop.SetCapture(&first);
  EXPECT_EQ(first.releases, 0);
  rig.loop.SetCapture(&second);
  EXPECT_EQ(first.releases, 1);
  EXPECT_EQ(mouse.Capture(), &second);

  // A modal step keeps a capture inside the modal window and releases one
  // outside it.
  // (Each step is woken beforehand so that it does not wait.)
  LHandler modal_handler(&rig.root);
  rig.loop.SetModalWindowQuery([&] { return &dialog; });
  rig.events.Wake();
  rig.loop.RunModal(&modal_handler);
  EXPECT_EQ(mouse.Capture(), &second);
  rig.loop.SetModalWindowQuery({});
  rig.events.Wake();
  rig.loop.RunModal(&modal_handler);
  EXPECT_EQ(second.releases, 1);
  EXPECT_EQ(mouse.Capture(), nullptr);
  EXPECT_EQ(rig.loop.TopHandler(), nullptr);
}

class CursorWindow : public LHandler {
 public:
  using LHandler::LHandler;
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LWindow_Cursor) && in.Origin() == this) ++cursors;
    return LHandler::Handle(in);
  }
  int cursors = 0;
};

TEST(MainLoop, CursorGoesToTheWindowTheQueryAnswersElseToTheLoopAfterALeave) {
  Rig rig;
  EXPECT_EQ(rig.loop.GetCommandTarget(), &rig.root) << "no window list: the root";
  rig.loop.UpdateMouse();  // no mouse state: nothing
  EXPECT_EQ(rig.loop.cursors, 0);

  LMouseState mouse;
  CursorWindow window(&rig.root);
  int leaves = 0;
  rig.loop.SetCursorQueries([&](LMousePoint where) { return where.x < 100 ? &window : nullptr; },
                            [&] { ++leaves; });
  mouse.Update(nullptr, {50, 50}, 0);
  rig.loop.UpdateMouse();
  EXPECT_EQ(window.cursors, 1);
  EXPECT_EQ(leaves, 0);
  mouse.Update(nullptr, {150, 50}, 0);
  rig.loop.UpdateMouse();
  EXPECT_EQ(window.cursors, 1);
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(rig.loop.cursors, 1);
}

TEST(MainLoop, WakeLeavesTheCursorAloneWhileAMenuIsOpen) {
  Rig rig;
  LMouseState mouse;
  CursorWindow window(&rig.root);
  rig.loop.SetCursorQueries([&](LMousePoint) { return &window; }, [] {});
  bool tracking = true;
  rig.loop.SetMenuTrackingQuery([&] { return tracking; });
  rig.loop.OnWakeTimer();
  EXPECT_EQ(window.cursors, 0);
  tracking = false;
  rig.loop.OnWakeTimer();
  EXPECT_EQ(window.cursors, 1);
}

}  // namespace

// Records the wheel events that reach a window, with what the mouse state
// held at the time.
class WheelRecorder : public LHandler {
 public:
  using LHandler::LHandler;
  struct Seen {
    LHandler* window;
    LMousePoint where;
    int32_t delta_x;
    int32_t delta_y;
    uint32_t flags;
    uint64_t at_ms;
  };
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LWindow_Wheel)) {
      const LMouseState& mouse = *LMouseState::Instance();
      seen.push_back({in.Origin(), mouse.Location(), mouse.WheelDeltaX(), mouse.WheelDeltaY(),
                      mouse.Flags(), platform::MonotonicMs()});
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  std::vector<Seen> seen;
};

TEST(MainLoop, WheelEventsCloseTogetherReachTheFirstWindowAsOne) {
  Rig rig;
  LMouseState mouse;
  WheelRecorder app_windows(&rig.root);
  LHandler first_window(&app_windows);
  LHandler other_window(&app_windows);
  // Native windows stand in as addresses only.
  const auto* first_native = reinterpret_cast<const platform::NativeWindow*>(&first_window);
  const auto* other_native = reinterpret_cast<const platform::NativeWindow*>(&other_window);
  bool first_open = true;
  rig.loop.SetWindowOfNativeQuery([&](const platform::NativeWindow* native) -> LHandler* {
    if (native == first_native) return first_open ? &first_window : nullptr;
    return native == other_native ? &other_window : nullptr;
  });

  // Five events 5 ms apart; the third one is over another window. Line steps
  // come scaled already, precise deltas may carry fractions.
  const double kDeltaY[] = {20, 20, 2.5, 2.5, -10};
  for (int i = 0; i < 5; ++i) {
    if (i > 0) rig.clock.Advance(5);
    rig.loop.OnWheel(i == 2 ? other_native : first_native, {100 + i, 200}, 1, kDeltaY[i],
                     i == 0 ? kModifierShift : kModifierCommand);
    rig.events.RunOnce(0);
  }
  rig.clock.Advance(9);
  rig.events.RunOnce(0);
  EXPECT_TRUE(app_windows.seen.empty());
  rig.clock.Advance(1);  // 10 ms after the fifth
  rig.events.RunOnce(0);
  ASSERT_EQ(app_windows.seen.size(), 1u);
  const WheelRecorder::Seen& wheel = app_windows.seen[0];
  EXPECT_EQ(wheel.window, &first_window);
  EXPECT_EQ(wheel.where, (LMousePoint{100, 200}));
  EXPECT_EQ(wheel.delta_x, 5);
  EXPECT_EQ(wheel.delta_y, 34);  // 20 + 20, 42.5 -> 42, 44.5 -> 44, 34
  EXPECT_EQ(wheel.flags, kModifierShift);
  EXPECT_EQ(wheel.at_ms, 1000u + 4 * 5 + CMainLoopBase::kWheelCoalesceMs);

  // Nothing waits any more; a window that closed while its deltas waited
  // gets nothing, and the next event starts afresh.
  rig.clock.Advance(100);
  rig.events.RunOnce(0);
  rig.loop.OnWheel(first_native, {1, 1}, 0, 3, 0);
  first_open = false;
  rig.clock.Advance(10);
  rig.events.RunOnce(0);
  rig.loop.OnWheel(other_native, {2, 2}, 0, 4, 0);
  rig.clock.Advance(10);
  rig.events.RunOnce(0);
  ASSERT_EQ(app_windows.seen.size(), 2u);
  EXPECT_EQ(app_windows.seen[1].window, &other_window);
  EXPECT_EQ(app_windows.seen[1].delta_y, 4);
}

}  // namespace main_loop_test
