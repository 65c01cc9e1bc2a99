#include "foundation/runtime/main_loop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/timer.h"

namespace {

CMainLoopBase* g_main_loop = nullptr;
LHandler* g_app_root = nullptr;

// A waiting delta plus a new one, truncated to whole pixels and kept in range
// (a stuck wheel must not wrap around).
int32_t SumDelta(int32_t waiting, double delta) {
  const double sum = std::trunc(static_cast<double>(waiting) + (std::isfinite(delta) ? delta : 0.0));
  return static_cast<int32_t>(std::clamp(sum, double{std::numeric_limits<int32_t>::min()},
                                         double{std::numeric_limits<int32_t>::max()}));
}

}  // namespace

CMainLoopBase::CMainLoopBase(LHandler* app_root, platform::EventLoop& loop)
    : LHandler(app_root), m_loop(loop) {
  g_main_loop = this;
  g_app_root = app_root;
  m_wake_timer = m_loop.CreateWakeTimer([this] { OnWakeTimer(); });
  m_loop.SetTurnCallback([this] { SendDeferred(); });
  ScheduleWake();
}

CMainLoopBase::~CMainLoopBase() {
  m_loop.SetTurnCallback({});
  m_wake_timer.reset();
  if (g_main_loop == this) {
    g_main_loop = nullptr;
    g_app_root = nullptr;
  }
}

CMainLoopBase* CMainLoopBase::Current() noexcept { return g_main_loop; }
LHandler* CMainLoopBase::AppRoot() noexcept { return g_app_root; }

LMessage CMainLoopBase::Handle(const LMessage& in) {
  if (in.Origin() == this && in.Is(CMainLoopBase_Quit)) {
    m_quit_pending = false;
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

bool CMainLoopBase::RequestQuit() {
  m_quit_pending = true;
  LMessage(CMainLoopBase_Quit, this, Parent()).Send();
  if (m_quit_pending) return false;
  Terminate(0);
  return true;
}

void CMainLoopBase::SetActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  LMessage(CMainLoopBase_Switch, this, Parent()).Send();
  ScheduleWake();
}

void CMainLoopBase::SendDeferred() {
  if (m_in_deferred) return;
  m_in_deferred = true;
  LMessage(CMainLoopBase_Deferred, this, Parent()).Send();
  m_in_deferred = false;
}

bool CMainLoopBase::PushHandler(LHandler* handler) { return m_handlers.Append(handler); }

void CMainLoopBase::PopHandler() {
  if (m_handlers.IsEmpty()) return;
  m_handlers.Remove(m_handlers.Count() - 1);
  ScheduleWake();
}

LHandler* CMainLoopBase::TopHandler() const noexcept {
  return m_handlers.IsEmpty() ? nullptr : m_handlers[m_handlers.Count() - 1];
}

void CMainLoopBase::RunModal(LHandler* handler) {
  if (LMouseState* mouse = LMouseState::Instance()) {
    LHandler* holder = mouse->Capture();
    if (holder && !LHandler::IsInChain(nullptr, holder, GetModalWindow())) SetCapture(nullptr);
  }
  if (!PushHandler(handler)) return;
  RunModalStep();
  PopHandler();
}

void CMainLoopBase::SetModalWindowQuery(std::function<LHandler*()> query) {
  m_modal_window_query = std::move(query);
  ScheduleWake();
}

LHandler* CMainLoopBase::GetModalWindow() const {
  return m_modal_window_query ? m_modal_window_query() : nullptr;
}

void CMainLoopBase::RunDueTimers() {
  const LTimerRun run = LTimerRun::Begin();
  for (;;) {
    // The top handler and the modal window may change while a timer's owner
    // handles its expiry.
    const LMessage expire = LTimer::NextDue(run, TopHandler(), GetModalWindow(), m_active);
    if (expire.IsEmpty()) return;
    expire.Send();
  }
}

void CMainLoopBase::ScheduleWake() {
  if (m_wake_pending || !m_wake_timer) return;
  const uint32_t wait = LTimer::TimeToNext(TopHandler(), GetModalWindow(), m_active);
  if (wait == 0) m_wake_pending = true;
  m_wake_timer->Arm(std::max(wait, kMinWakeMs));
}

void CMainLoopBase::SetWindowOfNativeQuery(
    std::function<LHandler*(const platform::NativeWindow*)> query) {
  m_window_of_native_query = std::move(query);
}

void CMainLoopBase::SetCommandTargetQuery(std::function<std::optional<LHandler*>()> query) {
  m_command_target_query = std::move(query);
}

LHandler* CMainLoopBase::GetCommandTarget() const {
  if (!m_command_target_query) return Parent();
  const std::optional<LHandler*> target = m_command_target_query();
  return target ? *target : Parent();
}

void CMainLoopBase::SetCursorQueries(std::function<LHandler*(LMousePoint)> window,
                                     std::function<void()> mouse_leave) {
  m_cursor_window_query = std::move(window);
  m_mouse_leave = std::move(mouse_leave);
}

void CMainLoopBase::SetPointerQuery(std::function<std::optional<LMousePoint>()> query) {
  m_pointer_query = std::move(query);
}

void CMainLoopBase::UpdateMouse() {
  LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return;
  if (LHandler* holder = mouse->Capture()) {
    LMessage(LMouse_Cursor, mouse, holder).Send();
    return;
  }
  if (LHandler* window = m_cursor_window_query ? m_cursor_window_query(mouse->Location()) : nullptr) {
    LMessage(LWindow_Cursor, window, window->Parent()).Send();
    return;
  }
  if (m_mouse_leave) m_mouse_leave();
  LMessage(LMouse_Cursor, mouse, this).Send();
}

void CMainLoopBase::OnWheel(const platform::NativeWindow* window, LMousePoint where,
                            double delta_x, double delta_y, uint32_t flags) {
  if (m_wheel_dx == 0 && m_wheel_dy == 0) {
    m_wheel_window = window;
    m_wheel_where = where;
    m_wheel_flags = flags;
  }
  m_wheel_dx = SumDelta(m_wheel_dx, delta_x);
  m_wheel_dy = SumDelta(m_wheel_dy, delta_y);
  if (!m_wake_timer) return;
  m_wake_pending = true;
  m_wake_timer->Arm(kWheelCoalesceMs);
}

void CMainLoopBase::DeliverWheel() {
  if (m_wheel_dx == 0 && m_wheel_dy == 0) return;
  const int32_t delta_x = m_wheel_dx;
  const int32_t delta_y = m_wheel_dy;
  m_wheel_dx = 0;
  m_wheel_dy = 0;
  // The window may have closed while the deltas waited.
  LHandler* window = m_window_of_native_query ? m_window_of_native_query(m_wheel_window) : nullptr;
  m_wheel_window = nullptr;
  if (!window) return;
  if (LMouseState* mouse = LMouseState::Instance()) {
    mouse->SetEvent(m_wheel_where, delta_x, delta_y, m_wheel_flags);
  }
  LMessage(LWindow_Wheel, window, window->Parent()).Send();
}

void CMainLoopBase::SetMenuTrackingQuery(std::function<bool()> query) { m_menu_tracking_query = std::move(query); }

void CMainLoopBase::SetDragActiveQuery(std::function<bool()> query) { m_drag_active_query = std::move(query); }

void CMainLoopBase::OnWakeTimer() {
  m_wake_pending = false;
  DeliverWheel();
  RunDueTimers();
  m_wake_pending = false;
  ScheduleWake();
  if (m_menu_tracking_query && m_menu_tracking_query()) return;
  if (m_drag_active_query && m_drag_active_query()) return;
  if (m_pointer_query) {
    if (const std::optional<LMousePoint> where = m_pointer_query()) {
      if (LMouseState* mouse = LMouseState::Instance()) mouse->SetLocation(*where);
    }
  }
  UpdateMouse();
}

void CMainLoopBase::SetCapture(LHandler* pane) {
  LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return;
  LHandler* holder = mouse->Capture();
  if (holder && holder != pane) {
    mouse->SetCapture(nullptr);
    LMessage(LMouse_Release, mouse, holder).Send();
  }
  mouse->SetCapture(pane);
}

void CMainLoopBase::RunModalStep() {
  const uint32_t wait = LTimer::TimeToNext(TopHandler(), GetModalWindow(), m_active);
  m_loop.RunOnce(std::clamp(wait, kMinModalWaitMs, kMaxModalWaitMs));
}

void CMainLoopBase::Terminate(int code) { m_loop.Exit(code); }

void CMainLoopBase::UpdateWindows() { m_loop.Wake(); }

std::unique_ptr<platform::WakeTimer> CMainLoopBase::CreateWakeTimer(std::function<void()> on_fire) {
  return m_loop.CreateWakeTimer(std::move(on_fire));
}
