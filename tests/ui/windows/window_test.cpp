// Windows: the global list and its lookups, the on-screen order, the
// platform's window events as messages to the frame, a size dragged by the
// user, and the modal window the main loop asks for.
#include "ui/windows/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "foundation/runtime/timer.h"
#include "platform/system/clock.h"
#include "platform/input/drag_drop.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/window_support.h"
#include "ui/dnd/drop.h"
#include "ui/frames/frame.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace window_test {

namespace {

using window_support::Desktop;
using window_support::Headless;
using window_support::WindowOwner;

class WindowList : public window_support::WindowTest {
 protected:
  // The frame has its window from the start but is not on screen until a test shows or selects it.
  std::unique_ptr<LFrame> MakeFrame(uint32_t kind) {
    return std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(kind, LWindowStyle(6)));
  }
  static std::vector<LWindow*> ListedWindows() {
    std::vector<LWindow*> listed;
    // Passing null asks for the head of the list, and a null result ends the walk.
    for (LWindow* window = LWindow::Next(nullptr); window; window = LWindow::Next(window)) listed.push_back(window);
    return listed;
  }
  static std::vector<LWindow*> OnScreen() {
    std::vector<LWindow*> order;
    // Walks from the front window to the back one; windows that are not on screen do not turn up
    // here.
    for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
      order.push_back(window);
    }
    return order;
  }

  // Listens to a native window that belongs to no framework window.
  struct Quiet : platform::WindowListener {
    // Ignores the events and accepts each size as proposed, so a foreign window has no effect
    // beyond being there.
    void OnWindowEvent(platform::WindowEvent) override {}
    platform::Size ConstrainContentSize(platform::Size proposed) override { return proposed; }
  } quiet;
  WindowOwner owner;
};

TEST_F(WindowList, ListsWindowsNewestFirstAndMapsOnlyItsOwnNativeWindows) {
  auto first = MakeFrame(LWindowSpec::kModule);
  auto second = MakeFrame(LWindowSpec::kDialog);
  // Lies inside the first frame and has no window of its own, so the list below must hold two
  // entries and not three.
  LFrame embedded(&owner, first.get());
  EXPECT_EQ(embedded.Window(), nullptr) << "the default description makes no window";
  EXPECT_EQ(ListedWindows(), (std::vector<LWindow*>{second->Window(), first->Window()}));
  EXPECT_EQ(LWindow::FromNative(first->Window()->Native()), first->Window());
  EXPECT_EQ(first->Window()->GetFrame(), first.get());

  // Made straight through the desktop, so the platform knows this window while the framework's
  // list does not. The lookup has to answer null for it.
  auto foreign = Desktop().CreateWindow(platform::NativeWindowSpec{}, nullptr, quiet);
  EXPECT_EQ(LWindow::FromNative(foreign.get()), nullptr);
  EXPECT_EQ(LWindow::FromNative(nullptr), nullptr);
}

TEST_F(WindowList, DestroyedWindowLeavesTheListBeforeThePlatformForgetsIt) {
  auto kept = MakeFrame(LWindowSpec::kModule);
  auto closing = MakeFrame(LWindowSpec::kModule);
  // Taken while the window still exists, because the frame can no longer be asked for it once it
  // is destroyed.
  const platform::NativeWindow* closing_native = closing->Window()->Native();
  int forgotten = 0;
  // The hook runs in the middle of the destruction. At that point the list must already be without
  // the closing window, or a lookup could return a window that is partly destroyed.
  Desktop().SetForgetHook([&](const platform::NativeWindow& native) {
    ++forgotten;
    EXPECT_EQ(&native, closing_native);
    EXPECT_EQ(LWindow::FromNative(&native), nullptr);
    EXPECT_EQ(ListedWindows(), (std::vector<LWindow*>{kept->Window()}));
  });
  closing.reset();
  // Also proves that the checks inside the hook ran at all.
  EXPECT_EQ(forgotten, 1);
  // The kept window is destroyed after this test's other locals. A hook still in place would run
  // for it, with references to variables that are gone.
  Desktop().SetForgetHook(nullptr);
}

TEST_F(WindowList, OrderOnScreenSkipsHiddenAndForeignWindowsAndFindsKinds) {
  auto module_back = MakeFrame(LWindowSpec::kModule);
  auto module_front = MakeFrame(LWindowSpec::kModule);
  auto hidden = MakeFrame(LWindowSpec::kModule);
  auto tool = MakeFrame(LWindowSpec::kAuxiliary);
  auto foreign = Desktop().CreateWindow(platform::NativeWindowSpec{}, nullptr, quiet);
  module_back->SelectWindow();
  // Selected between the two module windows, so the foreign window lies between them on screen and
  // the walk has to step over it.
  Desktop().SelectWindow(*foreign);
  module_front->SelectWindow();
  tool->SelectWindow();

  // The window selected last is in front, so the expected order is the reverse of the calls above.
  EXPECT_EQ(OnScreen(), (std::vector<LWindow*>{tool->Window(), module_front->Window(), module_back->Window()}));
  // The search starts at the front: of the two module windows on screen it finds the one selected
  // later.
  EXPECT_EQ(LWindow::FindByKind(LWindowSpec::kModule), module_front->Window());
  EXPECT_EQ(LWindow::FindByKind(LWindowSpec::kAuxiliary), tool->Window());
  EXPECT_EQ(LWindow::FindByKind(LWindowSpec::kDialog), nullptr);
  EXPECT_EQ(LWindow::NextOfSameKind(module_front->Window()), module_back->Window());
  EXPECT_EQ(LWindow::NextOfSameKind(module_back->Window()), nullptr);
  EXPECT_EQ(LWindow::NextInOrder(hidden->Window()), nullptr) << "a hidden window has no place in the order";
}

// Keeps the messages of its window before it acts on them.
class RecordingFrame : public LFrame {
 public:
  using LFrame::LFrame;
  // Only messages sent by the frame's own window are kept. The id is stored before the base class
  // acts, so a message counts even if handling it sends others.
  LMessage Handle(const LMessage& in) override {
    if (in.Origin() == Window()) received.push_back(in.Id());
    return LFrame::Handle(in);
  }
  std::vector<LEventId> received;
};

TEST_F(WindowList, PlatformEventsReachTheFrameAsWindowMessages) {
  using platform::WindowEvent;
  const std::pair<WindowEvent, LEventId> kEvents[] = {
      {WindowEvent::kClose, LWindow_Close},       {WindowEvent::kActivate, LWindow_Activate},
      {WindowEvent::kDeactivate, LWindow_Deativate}, {WindowEvent::kUpdate, LWindow_Update},
      {WindowEvent::kClick, LWindow_Click},       {WindowEvent::kCursor, LWindow_Cursor},
      {WindowEvent::kWheel, LWindow_Wheel},       {WindowEvent::kPlace, LWindow_Place},
      {WindowEvent::kBackgroundClick, LWindow_Bkgnd}, {WindowEvent::kContextClick, LWindow_Context},
      {WindowEvent::kFocus, LWindow_Focus},       {WindowEvent::kUnfocus, LWindow_Unfocus},
  };
  RecordingFrame frame(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  for (const auto& [event, id] : kEvents) {
    // Each event starts with an empty record, so a size of one means exactly one message for that
    // event.
    frame.received.clear();
    Headless(frame).Report(event);
    ASSERT_EQ(frame.received.size(), 1u) << id;
    // Event ids are C strings and are compared by their text, not by their address.
    EXPECT_STREQ(frame.received[0], id);
  }
}

TEST_F(WindowList, SizeDraggedByTheUserKeepsTheFramesLimits) {
  auto frame = MakeFrame(LWindowSpec::kModule);
  frame->SetBounds({100, 100, 500, 400});
  // The limits are the minimum width and height, then the maximum ones. A drag to 100 x 900 is
  // held to 300 x 600, and with the corner fixed at 100, 100 the content ends at 400, 700.
  owner.limits = window_support::Limits{300, 200, 800, 600};
  auto& native = Headless(*frame);
  native.DragSize({100, 900});
  EXPECT_EQ(frame->WindowContentRect(), (CLRect{100, 100, 400, 700}));
  owner.limits = window_support::Limits{300, 200, 250, 150};
  // The maximum would cut 260 x 160 to 250 x 150; the minimum then has the last word and makes it
  // 300 x 200.
  native.DragSize({260, 160});
  EXPECT_EQ(frame->WindowContentRect(), (CLRect{100, 100, 400, 300})) << "a minimum above the maximum wins";

  // With limits beyond the screens, the screen the window is on holds it.
  owner.limits = window_support::Limits{40, 40, 100000, 100000};
  Desktop().SetScreens({{{0, 0, 1280, 800}, {0, 0, 1280, 800}}, {{1280, 0, 3840, 1440}, {1280, 0, 3840, 1440}}});
  frame->SetBounds({1400, 100, 1800, 400});
  // The second screen is 1440 px high, less 22 px for the title bar, so 1500 becomes 1418 and the
  // content ends at 100 + 1418 = 1518. The width of 2000 fits into its 2560 px. Only the size is
  // limited: the lower edge may pass the bottom of the screen.
  native.DragSize({2000, 1500});
  EXPECT_EQ(frame->WindowContentRect(), (CLRect{1400, 100, 3400, 1518})) << "as large as the second screen allows";
}

class TestRoot : public CAppRootHandler {};

TEST_F(WindowList, ModalWindowIsTheWindowHoldingTheTopModalHandler) {
  platform::ManualClock clock(1000);
  platform::headless::HeadlessLoop events;
  TestRoot root;
  CMainLoopBase loop(&root, events);
  LWindow::InstallModalWindowQuery(loop);
  auto document = MakeFrame(LWindowSpec::kModule);
  auto dialog = MakeFrame(LWindowSpec::kDialog);
  // A pane inside the dialog, not the dialog itself, so the query has to go up from the handler to
  // the frame that holds it.
  LPane button(dialog.get(), dialog.get());
  LHandler outside;

  EXPECT_EQ(loop.GetModalWindow(), nullptr);
  ASSERT_TRUE(loop.PushHandler(&button));
  EXPECT_EQ(loop.GetModalWindow(), dialog.get());
  // The button is still on the stack, below this handler. Only the top one is asked, so the dialog
  // is no longer the answer.
  ASSERT_TRUE(loop.PushHandler(&outside));
  EXPECT_EQ(loop.GetModalWindow(), nullptr) << "the top handler lies in no window";
  // One pop for each push, before the button and the outside handler are destroyed: the loop holds
  // plain pointers to them.
  loop.PopHandler();
  loop.PopHandler();
  loop.SetModalWindowQuery({});
}

TEST_F(WindowList, ADialogOnScreenIsTheModalWindowBetweenItsSteps) {
  platform::ManualClock clock(1000);
  platform::headless::HeadlessLoop events;
  TestRoot root;
  CMainLoopBase loop(&root, events);
  LWindow::InstallModalWindowQuery(loop);
  LMouseState mouse;
  auto document = MakeFrame(LWindowSpec::kModule);
  auto dialog = MakeFrame(LWindowSpec::kDialog);
  LPane field(dialog.get(), dialog.get());
  document->ShowWindow();
  dialog->ShowWindow();

  EXPECT_EQ(loop.GetModalWindow(), dialog.get()) << "no step runs, the dialog is up";
  // The mouse is captured before the modal step starts, by a pane that lies in the dialog.
  loop.SetCapture(&field);
  LTimer due(&field);  // keeps the step short
  // A delay of zero is due at once, which matters because the manual clock does not move by
  // itself.
  due.Start(0);
  loop.RunModal(dialog.get());
  EXPECT_EQ(mouse.Capture(), &field) << "the next step leaves the dialog's field its mouse";
  dialog->HideWindow();
  // The document is still on screen, but it is a module window and does not count as modal.
  EXPECT_EQ(loop.GetModalWindow(), nullptr);
  // The field is destroyed before the loop, so the loop must not keep it as the capture holder.
  loop.SetCapture(nullptr);
  loop.SetModalWindowQuery({});
}

TEST_F(WindowList, CoalescedWheelReachesAWindowOnlyWhileItLives) {
  platform::ManualClock clock(1000);
  platform::headless::HeadlessLoop events;
  TestRoot root;
  CMainLoopBase loop(&root, events);
  LWindow::InstallWheelWindowQuery(loop);
  const LWindowSpec desc(LWindowSpec::kModule, LWindowStyle(6));
  auto frame = std::make_unique<RecordingFrame>(&owner, nullptr, desc);
  auto doomed = std::make_unique<RecordingFrame>(&owner, nullptr, desc);
  auto wheels = [&] {
    return std::count_if(frame->received.begin(), frame->received.end(),
                         [](LEventId id) { return StrEqual(id, LWindow_Wheel); });
  };

  // The deltas are collected first. They go out as one message when the coalescing time has passed
  // on the manual clock and the loop runs.
  loop.OnWheel(frame->Window()->Native(), {10, 10}, 0, 20, 0);
  clock.Advance(CMainLoopBase::kWheelCoalesceMs);
  events.RunOnce(0);
  EXPECT_EQ(wheels(), 1);

  loop.OnWheel(doomed->Window()->Native(), {10, 10}, 0, 20, 0);
  // The loop still has the deltas for a native window that no longer exists, so it must find out
  // whether the window lives before it delivers them.
  doomed.reset();  // closed while its deltas wait
  clock.Advance(CMainLoopBase::kWheelCoalesceMs);
  events.RunOnce(0);
  // The waiting deltas are dropped and not handed to the window that is left.
  EXPECT_EQ(wheels(), 1);
}

// A main loop at the top of a ui root handler (which hands out the focus),
// with the window list's command target and cursor queries installed.
class MainLoopWindows : public window_support::WindowTest {
 protected:
  MainLoopWindows() {
    // The queries can be installed here because the members, the loop among them, are complete
    // before the constructor's body runs.
    LWindow::InstallCommandTargetQuery(loop);
    LWindow::InstallCursorQueries(loop);
  }
  // The frame's owner is the root handler, so the focus requests of its panes find the handler
  // that hands out the focus. Selecting the window also makes it the key window.
  std::unique_ptr<RecordingFrame> OpenWindow(uint32_t kind, const LWindowStyle& style, const CLRect& bounds) {
    auto frame = std::make_unique<RecordingFrame>(&root, nullptr, LWindowSpec(kind, style));
    frame->SetBounds(bounds);
    frame->SelectWindow();
    return frame;
  }
  static long Count(const std::vector<LEventId>& ids, LEventId id) {
    return std::count_if(ids.begin(), ids.end(), [id](LEventId got) { return StrEqual(got, id); });
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CUIRootHandler root;
  // Takes the root and the event source declared above it, so it must stay below them: members are
  // built in the order they are declared.
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
};

// A focusable pane that names another pane (or none) as its focus target.
class Delegating : public LPane {
 public:
  explicit Delegating(LPane& parent) : LPane(&parent, &parent) {
    SetFrame({10, 10, 50, 50});
    ChangeState(LPaneState::kFocusRingOutside);
  }
  // Gives back whatever the test has set, null included, so the answer can change while the pane
  // keeps the focus.
  LPane* FocusTarget() override { return target; }
  LPane* target = nullptr;
};

TEST_F(MainLoopWindows, CommandsGoToTheRootTheKeyFrameOrItsFocusedPanesTarget) {
  EXPECT_EQ(loop.GetCommandTarget(), &root) << "no key window";

  auto window = OpenWindow(LWindowSpec::kModule, LWindowStyle(6), {100, 100, 400, 300});
  // The following checks mean something only if opening the window has made it the key window.
  ASSERT_EQ(platform::SystemDesktop().KeyWindow(), window->Window()->Native());
  EXPECT_EQ(loop.GetCommandTarget(), window.get()) << "key window, nothing focused";

  Delegating focused(*window);
  LPane named(window.get(), window.get());
  focused.RequestFocus();
  ASSERT_EQ(window->FocusedChild(), &focused);
  focused.target = &named;
  EXPECT_EQ(loop.GetCommandTarget(), &named) << "the focused pane's focus target";
  focused.target = nullptr;
  EXPECT_EQ(loop.GetCommandTarget(), &focused) << "a focused pane naming no target";

  struct : platform::WindowListener {
    void OnWindowEvent(platform::WindowEvent) override {}
    platform::Size ConstrainContentSize(platform::Size proposed) override { return proposed; }
  } quiet;
  auto foreign = Desktop().CreateWindow(platform::NativeWindowSpec{}, nullptr, quiet);
  Desktop().ShowWindow(*foreign);
  // No key window at all gives the root, but a key window the framework does not know gives null,
  // so commands do not land in a frame that lacks the keyboard.
  Desktop().MakeKey(*foreign);
  EXPECT_EQ(loop.GetCommandTarget(), nullptr) << "a key window of no frame";
}

TEST_F(MainLoopWindows, CursorGoesToTheCaptureHolderElseTheWindowUnderTheMouse) {
  auto back = OpenWindow(LWindowSpec::kModule, LWindowStyle(6), {0, 0, 100, 100});
  auto front = OpenWindow(LWindowSpec::kModule, LWindowStyle(6), {200, 200, 400, 400});
  // A panel over the front window that lets the mouse through.
  auto glass = OpenWindow(LWindowSpec::kAuxiliary, LPanelStyle(6, 0), {250, 250, 350, 350});
  auto pass_through = [&] { return Count(glass->received, LWindow_Cursor); };

  // The point lies inside both the panel and the front window, and the panel is on top.
  mouse.Update(nullptr, {300, 300}, 0);
  loop.UpdateMouse();
  EXPECT_EQ(Count(front->received, LWindow_Cursor), 1) << "the window under the panel that ignores the mouse";
  EXPECT_EQ(pass_through(), 0);

  mouse.Update(nullptr, {50, 50}, 0);
  loop.UpdateMouse();
  // The point lies in the back window alone, yet the front module window keeps it from getting the
  // cursor.
  EXPECT_EQ(Count(back->received, LWindow_Cursor), 0) << "a module window behind the front one of its kind";

  // The wake timer refreshes the cursor after it re-arms.
  mouse.Update(nullptr, {210, 210}, 0);
  // The jump takes the clock past the time the wake timer is due, and the single run of the loop
  // lets it fire.
  clock.Advance(0x7fffffff);
  events.RunOnce(0);
  EXPECT_EQ(Count(front->received, LWindow_Cursor), 2);

  // Before that refresh it asks where the pointer is now: a pointer that moved
  // over the front window without a mouse event still reaches it.
  mouse.Update(nullptr, {50, 50}, 0);
  // The mouse state still says 50, 50, where no window would get the cursor. A third message can
  // only come from asking for this position.
  Desktop().SetPointerPosition(platform::Point{220, 220});
  clock.Advance(0x7fffffff);
  events.RunOnce(0);
  // Takes the fixed pointer position back, so that it does not reach into later steps.
  Desktop().SetPointerPosition(std::nullopt);
  EXPECT_EQ(Count(front->received, LWindow_Cursor), 3);
  EXPECT_EQ(mouse.Location(), (LMousePoint{220, 220}));

  class Holder : public LHandler {
   public:
    using LHandler::LHandler;
    LMessage Handle(const LMessage& in) override {
      // Counts only cursor messages that come from the mouse state itself, not ones passed on by
      // another sender.
      if (in.Is(LMouse_Cursor) && in.Origin() == LMouseState::Instance()) ++cursors;
      return LMessage::Empty();
    }
    int cursors = 0;
  } holder(front.get());
  loop.SetCapture(&holder);
  // The holder's parent is the front window, and still the message stops at the holder.
  loop.UpdateMouse();
  EXPECT_EQ(holder.cursors, 1);
  EXPECT_EQ(Count(front->received, LWindow_Cursor), 3) << "the capture holder alone";
  // The holder is a local and is destroyed before the fixture's loop, so the capture must be given
  // up here.
  loop.SetCapture(nullptr);
}

TEST_F(MainLoopWindows, WakeLeavesTheCursorAloneWhileADragIsOverAWindow) {
  auto window = OpenWindow(LWindowSpec::kModule, LWindowStyle(6), {200, 200, 400, 400});
  LDropRegistry::Register(window->Window());
  // Registering the window gives it a drop listener. The test calls that listener directly and so
  // plays the part of the platform during a drag.
  platform::DropListener* listener = platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
  ASSERT_NE(listener, nullptr);
  mouse.Update(nullptr, {300, 300}, 0);
  // Returns the total since the window opened, so the values expected below are running counts and
  // not one per wake.
  auto wake = [&] {
    clock.Advance(0x7fffffff);
    events.RunOnce(0);
    return Count(window->received, LWindow_Cursor);
  };

  platform::MemoryDropData data;
  listener->OnDragEnter({{300, 300}, platform::kDragOpsLocal, 0, &data});
  EXPECT_EQ(wake(), 0) << "the drag's own cursor shows";
  // A move must keep the drag alive: the wake after it still sends nothing.
  listener->OnDragMove({{310, 310}, platform::kDragOpsLocal, 0, &data});
  EXPECT_EQ(wake(), 0);
  listener->OnDragLeave();
  EXPECT_EQ(wake(), 1) << "the window takes the cursor again";

  listener->OnDragEnter({{300, 300}, platform::kDragOpsLocal, 0, &data});
  // No leave follows the drop, so the drop alone has to end the drag. The count goes from 1 to 2.
  listener->OnDrop({{300, 300}, platform::kDragOpsLocal, 0, &data});
  EXPECT_EQ(wake(), 2) << "a drop ends the drag too";
  // The window is still alive here; its registration is taken back before the frame is destroyed
  // at the end of the test.
  LDropRegistry::Unregister(window->Window());
}

}  // namespace

}  // namespace window_test
