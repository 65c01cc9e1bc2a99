// The main loop: the main thread's link between the platform's event loop and
// the program's own runtime.
// It runs the LTimers (timer.h) from one platform wake timer, re-armed for the
// earliest moment one of them may fire but never less than 10 ms ahead (no
// timer: 0x7fffffff ms, about 24.8 days); it keeps the stack of modal
// handlers, tracks whether the application is active, and sends the
// application-level events to its parent, the application's root handler:
// "CMainLoopBase_Quit" (the root consumes it to refuse; when it comes back
// unconsumed the quit goes on), "CMainLoopBase_Switch" after the active flag
// changed, and "CMainLoopBase_Deferred" once per turn of the platform loop.
// Scroll-wheel events are coalesced: the deltas of events that follow each
// other within 10 ms are summed (each sum truncated to whole pixels) and reach
// the window of the first of them as one "LWindow_Wheel", 10 ms after the
// last, when the wake timer fires and before the due timers run. After every
// firing the cursor is refreshed (UpdateMouse), unless a menu is open or a
// drag is over one of the program's windows (the platform shows the drag's
// own cursor then).
// Menu commands go to the command target: the application root when no
// window is key, else what the window list answers for the key window.
// There is one main loop; Current() and AppRoot() reach it and its parent.
// The platform part (windows, the event wait) sits behind
// platform::EventLoop: the headless backend for tests, Qt in the application.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/containers/array.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/system/event_loop.h"
#include "platform/system/wake_timer.h"

QV_EVENT(CMainLoopBase_Quit);
QV_EVENT(CMainLoopBase_Switch);
QV_EVENT(CMainLoopBase_Deferred);
// A modal handler asks for one modal step (origin the handler): the
// application's root handler runs it through RunModal.
QV_EVENT(LHandler_Mode);
// A coalesced wheel event, the window's own message (ui/windows/window.h
// takes it from here): origin the window, receiver its parent; the mouse
// state holds its point, deltas and modifier flags.
QV_EVENT(LWindow_Wheel);
// The mouse is over a window that may set the cursor: origin the window,
// receiver its parent (ui/windows/window.h takes it from here too).
QV_EVENT(LWindow_Cursor);

namespace platform {
class NativeWindow;
}

class CMainLoopBase : public LHandler {
 public:
  static constexpr uint32_t kMinWakeMs = 10;  // a due timer still lets the platform breathe
  static constexpr uint32_t kMinModalWaitMs = 10;
  static constexpr uint32_t kMaxModalWaitMs = 1000;
  static constexpr uint32_t kWheelCoalesceMs = 10;  // wheel events closer than this are one

  // `app_root` is the application's root handler. Arms the wake timer for the
  // timers already started. Becomes the process-wide main loop.
  CMainLoopBase(LHandler* app_root, platform::EventLoop& loop);
  ~CMainLoopBase() override;

  // The process-wide main loop and its parent; null when there is none.
  static CMainLoopBase* Current() noexcept;
  static LHandler* AppRoot() noexcept;

  // A "CMainLoopBase_Quit" that comes back to the main loop (the whole chain
  // let it pass) clears the quit flag and is consumed.
  LMessage Handle(const LMessage& in) override;

  platform::EventLoop& Loop() noexcept { return m_loop; }
  // Runs the platform loop until Terminate; answers its exit code.
  int Run() { return m_loop.Run(); }

  // A quit request (a window manager's close-all, SIGTERM): sets the quit
  // flag and sends "CMainLoopBase_Quit" from the main loop to the root. When
  // it comes back the flag is clear and the application terminates (true);
  // when the root refused, the flag stays set and the application runs on.
  bool RequestQuit();
  bool IsQuitPending() const noexcept { return m_quit_pending; }

  // Sets the active flag, sends "CMainLoopBase_Switch" when it changed, and
  // re-arms the wake-up for the timers activation lets go.
  void SetActive(bool active);
  bool IsActive() const noexcept { return m_active; }

  // Sends "CMainLoopBase_Deferred" (the platform loop calls this once per
  // turn); a send from inside its own handling is ignored.
  void SendDeferred();

  // The modal handler stack; its last handler is the top handler of the
  // timer rule. Popping re-arms the wake-up, so that timers held by the modal
  // fire first thing afterwards.
  bool PushHandler(LHandler* handler);
  void PopHandler();
  LHandler* TopHandler() const noexcept;
  // Releases a mouse capture that the front modal window does not contain,
  // pushes `handler`, runs one modal step, pops it.
  void RunModal(LHandler* handler);

  // The frontmost modal window comes from the window list, which lives in a
  // later library; it installs the query. None without one.
  void SetModalWindowQuery(std::function<LHandler*()> query);
  LHandler* GetModalWindow() const;

  // Which framework window a native window belongs to: the window list, in a
  // later library, installs the query (LWindow::FromNative). Without one no
  // wheel event is sent.
  void SetWindowOfNativeQuery(std::function<LHandler*(const platform::NativeWindow*)> query);

  // The handler for menu commands, answered by the window list (a later
  // library, LWindow::InstallCommandTargetQuery): no value when no window is
  // key, else the target in the key window (null for none).
  void SetCommandTargetQuery(std::function<std::optional<LHandler*>()> query);
  // The root (the main loop's parent) without a key window or without a
  // query; else the query's answer.
  LHandler* GetCommandTarget() const;

  // The window list's side of the cursor (LWindow::InstallCursorQueries):
  // `window` answers the window that may take the cursor at a global point
  // (null for none), `mouse_leave` makes the pane under the mouse forget it.
  void SetCursorQueries(std::function<LHandler*(LMousePoint)> window, std::function<void()> mouse_leave);
  // Whether a menu is open: the wake timer leaves the cursor alone while one
  // is (installed with the cursor queries). None: never.
  void SetMenuTrackingQuery(std::function<bool()> query);
  // Whether a drag is over one of the program's windows: the wake timer
  // leaves the cursor alone meanwhile (installed with the cursor queries).
  // None: never.
  void SetDragActiveQuery(std::function<bool()> query);
  // Where the pointer is now, asked before each cursor refresh of the wake
  // timer and stored in the mouse state; none keeps the last stored point.
  void SetPointerQuery(std::function<std::optional<LMousePoint>()> query);
  // Refreshes the cursor at the mouse state's location: a capture holder
  // gets "LMouse_Cursor" (origin the mouse state); otherwise the window the
  // cursor query answers gets "LWindow_Cursor"; with none, the pane under
  // the mouse is left and "LMouse_Cursor" goes from the mouse state to the
  // main loop. Nothing without a mouse state.
  void UpdateMouse();

  // One scroll event from the platform: `window` is the native window under
  // it, `where` its global point, the deltas in pixels (precise deltas as
  // they come, line steps already scaled). Coalesced as the header says.
  void OnWheel(const platform::NativeWindow* window, LMousePoint where, double delta_x,
               double delta_y, uint32_t flags);

  // Sends every timer message that is due and may fire now.
  void RunDueTimers();
  // Re-arms the wake timer for the next timer (ignored while a wake for a
  // due timer is pending). LTimer::Start calls it.
  void ScheduleWake();
  bool IsWakePending() const noexcept { return m_wake_pending; }
  // The wake timer's firing: delivers the waiting wheel deltas, runs the due
  // timers, re-arms and refreshes the cursor.
  void OnWakeTimer();

  // Gives the mouse capture to `pane` (or nobody); a previous holder gets
  // "LMouse_Release" first.
  void SetCapture(LHandler* pane);

  // Platform operations; a derived loop may replace them.
  // One wait for events inside a modal handler, 10 to 1000 ms.
  virtual void RunModalStep();
  // Ends Run with `code` after the current turn.
  virtual void Terminate(int code = 0);
  // Asks for a turn soon, so that deferred panes are served and windows drawn.
  virtual void UpdateWindows();
  // A further main-thread wake timer whose firing calls `on_fire`.
  virtual std::unique_ptr<platform::WakeTimer> CreateWakeTimer(std::function<void()> on_fire);

 private:
  platform::EventLoop& m_loop;
  std::unique_ptr<platform::WakeTimer> m_wake_timer;
  LArray<LHandler*> m_handlers;
  std::function<LHandler*()> m_modal_window_query;
  std::function<LHandler*(const platform::NativeWindow*)> m_window_of_native_query;
  std::function<std::optional<LHandler*>()> m_command_target_query;
  std::function<LHandler*(LMousePoint)> m_cursor_window_query;
  std::function<std::optional<LMousePoint>()> m_pointer_query;
  std::function<bool()> m_menu_tracking_query;
  std::function<bool()> m_drag_active_query;
  std::function<void()> m_mouse_leave;
  // The waiting wheel event: the first event's window, point and flags, and
  // the summed deltas (none waiting while both are 0).
  const platform::NativeWindow* m_wheel_window = nullptr;
  LMousePoint m_wheel_where;
  uint32_t m_wheel_flags = 0;
  int32_t m_wheel_dx = 0;
  int32_t m_wheel_dy = 0;
  bool m_active = false;
  bool m_wake_pending = false;  // a timer is due now: the wake is armed already
  bool m_quit_pending = false;
  bool m_in_deferred = false;

  void DeliverWheel();
};
