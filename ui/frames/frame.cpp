#include "ui/frames/frame.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "foundation/res/str_list_res.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/input/cursor.h"
#include "platform/windows/desktop.h"
#include "platform/windows/screens.h"
#include "ui/draw/draw_context.h"
#include "ui/layout/layout_calc.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/panes/pane_context.h"
#include "ui/panes/tab_order.h"
#include "ui/windows/window_placer.h"

namespace {

// The top left of a window's content, (0, 0) without a window.
CLPoint ContentOrigin(const LWindow* window) {
  if (!window) return {};
  const CLRect content = window->GetContentRectGlobal();
  return {content.left, content.top};
}

// `point` moved into the coordinates whose origin is `origin`.
CLPoint RelativeTo(CLPoint point, CLPoint origin) {
  return {Saturate32(int64_t{point.x} - origin.x), Saturate32(int64_t{point.y} - origin.y)};
}

// The pane under the mouse, one for all windows.
LPane* g_pane_under_mouse = nullptr;

}  // namespace

LFrame::LFrame(LHandler* owner, LPane* parent, const LWindowSpec& desc)
    : LPane(owner, desc.HasWindow() ? nullptr : parent) {
  if (!desc.HasWindow()) return;
  m_window = std::make_unique<LWindow>(desc, this, parent ? parent->NativeWindow() : nullptr);
  LMessage(LFrame_Constructing, this, Parent()).Send();
}

LFrame::~LFrame() {
  if (g_pane_under_mouse == this) g_pane_under_mouse = nullptr;
  LMessage(LFrame_Destructing, this, Parent()).Send();
  m_engine.reset();
  m_window.reset();
  m_children.UnlinkAll();
}

void LFrame::SetBounds(const CLRect& rect) {
  if (!m_window) {
    SetFrame(rect);
    return;
  }
  platform::NativeWindow* native = m_window->Native();
  if (!native) return;
  CLRect content = rect;
  const CLPoint origin = ContentOrigin(m_window->ParentWindow());
  content.Offset(origin.x, origin.y);
  platform::PlaceWindowOnScreen(platform::SystemDesktop().Screens(), *native, ToPlatform(content));
  TakeWindowSize();
}

void LFrame::ResizeWindow(const CLRect& rect, const LWindow* parent) {
  if (!m_window) return;
  LWindowPlacer placer(m_window.get(), false);
  placer.Negotiate(SizeOf(rect.Width()), SizeOf(rect.Height()));
  const CLPoint origin = ContentOrigin(parent);
  CLRect content{rect.left, rect.top, Saturate32(int64_t{rect.left} + placer.Width()),
                 Saturate32(int64_t{rect.top} + placer.Height())};
  content.Offset(origin.x, origin.y);
  m_window->SetContentRectGlobal(content);
  TakeWindowSize();
}

void LFrame::SelectWindow() {
  if (!m_window || !m_window->Native()) return;
  platform::SystemDesktop().SelectWindow(*m_window->Native());
  ChangeState(LPaneState::kShown);
}

void LFrame::ShowWindow() {
  if (!m_window || !m_window->Native()) return;
  platform::SystemDesktop().ShowWindow(*m_window->Native());
  ChangeState(LPaneState::kShown);
}

void LFrame::HideWindow() {
  if (!m_window || !m_window->Native()) return;
  ChangeState(LPaneState::kNotShown);
  platform::SystemDesktop().HideWindow(*m_window->Native());
}

CLRect LFrame::WindowContentRect() const { return m_window ? m_window->GetContentRectGlobal() : CLRect{}; }

CLRect LFrame::WindowFrameRect() const { return m_window ? m_window->GetFrameRectGlobal() : CLRect{}; }

void LFrame::SetWindowContentRect(const CLRect& rect) {
  if (!m_window) return;
  m_window->SetContentRectGlobal(rect);
  TakeWindowSize();
}

void LFrame::SetTitle(std::string_view title) {
  if (m_window) m_window->SetTitle(title);
}

void LFrame::FillDrawEnv(LDrawEnv& env) {
  if (m_window) {
    env.window = m_window.get();
    env.graphics = m_window->PaintSurface();
    env.clip = CLRegion::Create(Frame());
    env.origin = {};
    env.background = LColorSpec::ToColor(m_background);
    return;
  }
  LPane::FillDrawEnv(env);
  CLRect visible = Frame();
  visible.Offset(env.origin.x, env.origin.y);
  env.clip.Intersect(CLRegion::Create(visible));
  env.origin = {visible.left, visible.top};
  if (m_background) env.background = LColorSpec::ToColor(m_background);
}

void LFrame::TakeWindowSize() {
  const CLRect content = WindowContentRect();
  SetFrame({0, 0, SizeOf(content.Width()), SizeOf(content.Height())});
}

CLRect LFrame::LocalArea() const noexcept {
  const CLRect& frame = Frame();
  return {0, 0, SizeOf(frame.Width()), SizeOf(frame.Height())};
}

// ---- Children, state and focus

void LFrame::SetBackground(const LHandle<LColorSpec>& color) {
  if (LColorSpec::Equals(color, m_background)) return;
  m_background = color;
  m_pending_redraw.SetNull();
  SetOpaque(static_cast<bool>(color));
  ApplyToChildren(LPaneState::kBackgroundChanged);
}

LPane* LFrame::PaneUnderMouse() noexcept { return g_pane_under_mouse; }

void LFrame::MouseLeave() {
  LPane* const pane = std::exchange(g_pane_under_mouse, nullptr);
  LMouseState* const mouse = LMouseState::Instance();
  if (pane && mouse) LMessage(LMouse_Leave, mouse, pane).Send();
}

void LFrame::ApplyToChildren(LPaneState state) {
  for (LPane& child : m_children.Items<LPane>()) child.ChangeState(state);
}

void LFrame::SetFocusedChild(LPane* child) {
  if (child == m_focused) return;
  LPane* const previous = std::exchange(m_focused, child);
  if (previous) previous->ChangeState(LPaneState::kUnfocus);
}

void LFrame::RestoreFocus() {
  if (!m_window || !IsEnabled()) return;
  if (m_focused) m_focused->ChangeState(LPaneState::kFocus);
  if (!m_focused && m_focus_on_show) RunTabNext(false);
}

bool LFrame::RunTabNext(bool backward) {
  return TabNext(m_children, m_focused, m_tab_order, m_fixed_tab_order, backward);
}

void LFrame::StateChanged(LPaneState state) {
  using S = LPaneState;
  switch (state) {
    case S::kShow:
    case S::kShown:
      if (HasFlags(kVisible | kShown)) {
        const bool window_shown = m_window && state == S::kShown;
        if (window_shown) m_window->InvalRect(Frame());
        ApplyToChildren(S::kShown);
        // A frame that was hidden when its window became active kept its
        // children inactive: showing it activates them.
        if (state == S::kShow && IsEnabled() && HasFlags(kActive)) ApplyToChildren(S::kActivate);
        RestoreFocus();
        if (window_shown) return;
      }
      break;
    case S::kHide:
      if (HasFlags(kShown)) ApplyToChildren(S::kNotShown);
      break;
    case S::kEnable:
    case S::kActivate:
      if (IsEnabled() && HasFlags(kActive)) ApplyToChildren(S::kActivate);
      break;
    case S::kDisable:
      if (HasFlags(kActive)) ApplyToChildren(S::kDeactivate);
      break;
    case S::kNotShown:
      if (IsVisible()) ApplyToChildren(S::kNotShown);
      break;
    case S::kDeactivate:
      if (IsEnabled()) ApplyToChildren(S::kDeactivate);
      break;
    case S::kPlaced:
      ApplyToChildren(S::kPlaced);
      if (m_window) return;
      break;
    case S::kBackgroundChanged:
      if (!m_background) ApplyToChildren(S::kBackgroundChanged);
      break;
    case S::kFocus:
      if (m_focused && m_focused->HasFlags(kVisible | kShown)) {
        m_focused->ChangeState(S::kFocus);
      } else {
        RunTabNext(false);
      }
      break;
    case S::kUnfocus:
      if (m_focused) m_focused->ChangeState(S::kUnfocus);
      break;
    case S::kClickThrough:
    case S::kNoClickThrough:
      if (!HasFlags(kInClickThrough)) {
        ApplyToChildren(state == S::kClickThrough ? S::kInClickThrough : S::kNotInClickThrough);
      }
      break;
    case S::kInClickThrough:
    case S::kNotInClickThrough:
      if (!HasFlags(kClickThrough)) ApplyToChildren(state);
      break;
    case S::kKeyWindow:
    case S::kNotKeyWindow:
      ApplyToChildren(state);
      break;
    case S::kRelayout:
      ApplyToChildren(S::kRelayout);
      // A window of fixed size takes exactly its layout's size.
      if (!m_window || m_window->IsResizable()) {
        Relayout();
      } else {
        Reflow();
      }
      break;
    default:
      break;
  }
  LPane::StateChanged(state);
}

LPane* LFrame::FocusTarget() {
  LPane* const own = LPane::FocusTarget();
  if (m_focused) {
    if (LPane* const target = m_focused->FocusTarget()) return target;
  }
  return own;
}

LPane* LFrame::HitTest(CLPoint point) {
  if (!LPane::HitTest(point)) return nullptr;
  const CLPoint local = RelativeTo(point, {Frame().left, Frame().top});
  LPane* hit = this;
  for (LPane& child : m_children.Items<LPane>()) {
    if (LPane* const found = child.HitTest(local)) hit = found;
  }
  return hit;
}

bool LFrame::FocusNearest(CLPoint point) {
  const CLPoint local = RelativeTo(point, {Frame().left, Frame().top});
  struct Candidate {
    LPane* pane;
    int64_t distance;
  };
  std::vector<Candidate> candidates;
  for (LPane& child : m_children.Items<LPane>()) {
    if (!child.IsEnabled()) continue;
    const CLRect& rect = child.Frame();
    const int64_t distance = std::max({int64_t{rect.top} - local.y, int64_t{local.y} - rect.bottom,
                                       int64_t{rect.left} - local.x, int64_t{local.x} - rect.right, int64_t{0}});
    candidates.push_back({&child, distance});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  SetFocusedChild(nullptr);
  for (const Candidate& candidate : candidates) {
    if (!candidate.pane->FocusNearest(local)) candidate.pane->TabFocus(false, true);
    if (m_focused) return true;
  }
  return false;
}

bool LFrame::TabFocus(bool backward, bool restart) {
  if (restart) {
    SetFocusedChild(nullptr);
  } else if (m_focused && m_focused->TabFocus(backward, false)) {
    return true;
  }
  return !RunTabNext(backward);
}

// ---- Messages

namespace {

// A message from the frame to its owner; back to the frame itself when it
// has none, so that its own default applies.
LMessage ToOwner(LEventId id, LFrame& frame) {
  return LMessage(id, &frame, frame.Parent() ? frame.Parent() : &frame);
}

}  // namespace

LMessage LFrame::Handle(const LMessage& in) {
  if (m_window && in.Is(LMenuBar_Ready) && m_window->HasCloseBox()) {
    if (auto* const bar = dynamic_cast<LMenuBar*>(in.Origin())) bar->EnableCommand(LStdCmd_Close);
  }
  if (m_window && in.Is(LMenuItem_Selected) && m_window->HasCloseBox()) {
    auto* const item = dynamic_cast<LMenuItem*>(in.Origin());
    if (item && item->HasCommand(LStdCmd_Close)) return ToOwner(LFrame_Close, *this);
  }
  if (m_window && in.Origin() == m_window.get()) return HandleWindowEvent(in);
  bool handled = false;
  const LMessage out = HandleOther(in, handled);
  if (handled) return out;
  // An auxiliary window serves the front document window.
  if (!ParentPane() && m_window && m_window->Kind() == LWindowSpec::kAuxiliary) {
    if (LWindow* const front = LWindow::FindByKind(LWindowSpec::kModule)) {
      return LMessage::Retarget(in, front->GetFrame());
    }
  }
  return LPane::Handle(in);
}

LMessage LFrame::HandleWindowEvent(const LMessage& in) {
  if (in.Is(LWindow_Update)) {
    DrawWindow();
    return LMessage::Empty();
  }
  if (in.Is(LWindow_Cursor)) return RouteMouse(in, LMouse_Cursor);
  if (in.Is(LWindow_Click)) return RouteMouse(in, LMouse_Click);
  if (in.Is(LWindow_Bkgnd)) return RouteMouse(in, LMouse_Bkgnd);
  if (in.Is(LWindow_Wheel)) return RouteMouse(in, LMouse_Wheel);
  if (in.Is(LWindow_Context)) return RouteMouse(in, LMouse_Context);
  if (in.Is(LWindow_Activate)) {
    if (CWindowMenuBar* const bar = m_window->MenuBar()) bar->InstallMenus();
    ChangeState(LPaneState::kActivate);
    return ToOwner(LFrame_Activate, *this);
  }
  if (in.Is(LWindow_Deativate)) {
    ChangeState(LPaneState::kDeactivate);
    // While a dialog is in front the window's menus stay, so that the
    // dialog's commands find them.
    const LWindow* const front = LWindow::NextInOrder(nullptr);
    const bool dialog_in_front = front && front != m_window.get() && front->Kind() == LWindowSpec::kDialog;
    if (CWindowMenuBar* const bar = m_window->MenuBar(); bar && !dialog_in_front) bar->RemoveMenus();
    return ToOwner(LFrame_Deactivate, *this);
  }
  if (in.Is(LWindow_Focus) || in.Is(LWindow_Unfocus)) {
    ChangeState(in.Is(LWindow_Focus) ? LPaneState::kKeyWindow : LPaneState::kNotKeyWindow);
    return LMessage::Empty();
  }
  if (in.Is(LWindow_Place)) {
    TakeWindowSize();
    ChangeState(LPaneState::kPlaced);
    return ToOwner(LFrame_Place, *this);
  }
  if (in.Is(LWindow_Close)) return ToOwner(LFrame_Close, *this);
  return LPane::Handle(in);
}

LMessage LFrame::RouteMouse(const LMessage& in, LEventId pane_event) {
  LMouseState* const mouse = LMouseState::Instance();
  if (!mouse) return LMessage::Empty();
  const LMousePoint where = mouse->Location();
  LPane* pane = HitTest(GlobalToLocal({where.x, where.y}));
  if (!pane) pane = this;
  if (in.Is(LWindow_Cursor) && pane != g_pane_under_mouse) {
    LPane* const left = std::exchange(g_pane_under_mouse, pane);
    if (left) LMessage(LMouse_Leave, mouse, left).Send();
  }
  return LMessage(pane_event, mouse, pane);
}

LMessage LFrame::HandleOther(const LMessage& in, bool& handled) {
  handled = true;
  LHandler* const origin = in.Origin();
  auto* const pane = origin != this ? dynamic_cast<LPane*>(origin) : nullptr;
  LPane* const child = pane && pane->ParentPane() == this ? pane : nullptr;

  if (in.Is(LPane_Pref)) {
    if (origin == this) return LMessage::Empty();
    if (!HasLayout()) return ParentPane() ? LMessage::Retarget(in, ParentPane()) : LPane::Handle(in);
    // The parent may need to make room as well; this frame lays out again
    // on the next turn, once however many children asked.
    if (ParentPane()) LMessage(LPane_Pref, origin, ParentPane()).Send();
    return ToOwner(LPane_Defer, *this);
  }
  if (in.Is(LPane_UpdateNow) && m_window) {
    m_window->UpdateNow();
    return LMessage::Empty();
  }
  if (child && in.Is(LPane_Constructing)) {
    m_children.PushBack(child);
    if (IsEnabled() && HasFlags(kActive)) child->ChangeState(LPaneState::kActivate);
    if (HasFlags(kVisible | kShown)) child->ChangeState(LPaneState::kShown);
    if (HasFlags(kKeyWindow)) child->ChangeState(LPaneState::kKeyWindow);
    if (HasFlags(kClickThrough) || HasFlags(kInClickThrough)) child->ChangeState(LPaneState::kInClickThrough);
    return HasLayout() ? ToOwner(LPane_Defer, *this) : LMessage::Empty();
  }
  if (child && in.Is(LPane_Destructing)) {
    if (g_pane_under_mouse == child) g_pane_under_mouse = nullptr;
    if (m_focused == child) m_focused = nullptr;
    m_children.Remove(child);
    LPane::Handle(in);  // the ring may show again on the frame itself
    return LMessage::Empty();
  }
  if (origin != this && (in.Is(LFrame_Constructing) || in.Is(LFrame_Destructing))) {
    auto* const frame = dynamic_cast<LFrame*>(origin);
    if (frame && frame->Window()) {
      std::erase(m_child_windows, frame);
      if (in.Is(LFrame_Constructing)) m_child_windows.push_back(frame);
      return LMessage::Empty();
    }
  }
  if (child && in.Is(LPane_ReqFocus)) {
    if (child->NativeWindow() != NativeWindow()) return LPane::Handle(in);
    SetFocusedChild(child);
    if (m_window) m_window->MakeKeyIfAuxiliary();
    if (HasFlags(kFocused)) child->ChangeState(LPaneState::kFocus);
    LPane::Handle(in);  // re-evaluates the frame's own ring
    return ToOwner(LPane_ReqFocus, *this);
  }
  if (m_window && in.Is(LWindowPlacer_Grow)) {
    if (auto* const placer = dynamic_cast<LWindowPlacer*>(origin)) {
      CLRect minimum;
      if (!HasLayout()) {
        const int32_t width = SizeOf(Frame().Width());
        const int32_t height = SizeOf(Frame().Height());
        placer->SetSizeRequest(width, height, width, height);
      } else if (Measure(minimum)) {
        placer->SetSize(SizeOf(minimum.Width()), SizeOf(minimum.Height()));
      }
    }
    // The owners may still change the limits.
    return LPane::Handle(in);
  }
  if (in.Is(LKeyboard_Down)) {
    auto* const keys = dynamic_cast<LKeyState*>(origin);
    if (keys && keys->Character() == LKeyState::kTab && !keys->IsControlDown()) {
      const bool wrapped = RunTabNext(keys->IsShiftDown());
      // A window keeps the key, so the focus cycles within it; an inner
      // frame that wrapped lets its parent move on.
      if (!wrapped || m_window) return LMessage::Empty();
      return LPane::Handle(in);
    }
  }
  if (m_window && in.Is(LMouse_Click)) {
    SetFocusedChild(nullptr);
    return LMessage::Empty();
  }
  if (m_window && in.Is(LMouse_Cursor)) {
    platform::SetStdCursor(0);
    return LMessage::Empty();
  }
  if (in.Is(CViewPrefs_Changed)) {
    ChangeState(LPaneState::kRelayout);
    return LMessage::Empty();
  }
  if (origin == this && in.Is(LFrame_Close)) {
    HideWindow();
    return LMessage::Empty();
  }
  if (origin == this && in.Is(LPane_Deferred)) {
    OnDeferred();
    return LMessage::Empty();
  }
  if (in.Is(LPane_Unfocus) && origin == m_focused && m_focused) m_focused = nullptr;
  handled = false;
  return LMessage::Empty();
}

// ---- Invalidation and drawing

void LFrame::InvalRect(const CLRegion& redraw_area, const CLRegion& erase_area) {
  if (!HasFlags(kVisible | kShown)) return;
  const CLRect& frame = Frame();
  const CLRegion bounds = CLRegion::Create(frame);
  CLRegion redraw = redraw_area;
  CLRegion erase = erase_area;
  if (m_background) {
    // The frame erases with its own colour when it draws.
    redraw.Union(erase);
    m_pending_redraw.Union(redraw);
    m_pending_redraw.Subtract(erase);
    erase.SetNull();
  } else {
    erase.Offset(frame.left, frame.top);
    erase.Intersect(bounds);
  }
  redraw.Offset(frame.left, frame.top);
  redraw.Intersect(bounds);
  if (redraw.IsNull() && erase.IsNull()) return;
  if (!m_window) {
    LPane::InvalRect(redraw, erase);
    return;
  }
  redraw.Union(erase);
  LArray<CLRect> rects;
  redraw.GetRects(rects);
  for (const CLRect& rect : rects) m_window->InvalRect(rect);
}

void LFrame::FrameChanged(const CLRect& old_frame) {
  const CLRect& frame = Frame();
  if (HasFlags(kVisible | kShown)) {
    // Only the strips that appeared or vanished when the top left stayed.
    CLRegion area = CLRegion::Create(old_frame);
    if (old_frame.left == frame.left && old_frame.top == frame.top) {
      area.Xor(CLRegion::Create(frame));
    } else {
      area.Union(frame);
    }
    if (m_window) {
      InvalRect(area, area);
    } else {
      CLRegion erase = area;
      if (m_background) erase.Subtract(frame);
      LPane::InvalRect(area, erase);
    }
  }
  ApplyToChildren(LPaneState::kPlaced);
  if (old_frame.Width() != frame.Width() || old_frame.Height() != frame.Height()) RunLayout(Fit::kNone);
}

void LFrame::DrawWindow() {
  if (!HasFlags(kVisible | kShown)) return;
  LDrawEnv env;
  FillDrawEnv(env);
  if (!env.graphics) return;
  env.clip.Intersect(m_window->PaintArea());
  LPaneContext context(env);
  context.SetDrawing(true);
  Draw(context);
}

void LFrame::Draw(LDrawContext& context) {
  const CLRect& frame = Frame();
  LClipScope clip(context, CLRegion::Create(frame));
  LOriginScope origin(context, frame.left, frame.top);
  const CLRegion area = context.ApplyOffset();
  if (m_background) {
    CLRegion fill = area;
    fill.Subtract(m_pending_redraw);
    m_pending_redraw.SetNull();
    if (!fill.IsNull()) context.FillRegion(fill, LColorSpec::ToColor(m_background).Get(), 0);
  }
  for (LPane& child : m_children.Items<LPane>()) {
    if (child.NeedsDraw(area)) child.Draw(context);
    child.DrawFocusRing(context);
  }
}


// ---- Layout

void LFrame::SetLayout(std::span<const std::string_view> lines, LLayoutMode mode) {
  m_layout.assign(lines.begin(), lines.end());
  m_layout_mode = mode;
  m_engine.reset();
}

void LFrame::SetLayout(const LStrListResRef& layout, LLayoutMode mode) {
  m_layout.clear();
  for (uint32_t index = 0; index < layout.Count(); ++index) m_layout.push_back(layout.GetString(index));
  m_layout_mode = mode;
  m_engine.reset();
}

void LFrame::Relayout() { RunLayout(m_window ? Fit::kGrow : Fit::kNone); }

void LFrame::Reflow() { RunLayout(m_window ? Fit::kExact : Fit::kNone); }

void LFrame::SetLayoutVars(LLayoutCalc& /*calc*/) {}

void LFrame::AfterLayout(LLayoutCalc& /*calc*/) {}

void LFrame::SetEngineVars(LLayoutScript& /*engine*/) {}

void LFrame::AfterEngine(LLayoutScript& /*engine*/) {}

LLayoutScript* LFrame::LiveEngine() {
  return HasLayout() && m_layout_mode == LLayoutMode::kLive ? &Engine() : nullptr;
}

LLayoutScript& LFrame::Engine() {
  if (!m_engine) {
    m_engine = std::make_unique<LLayoutScript>(m_children);
    std::vector<std::string_view> lines;
    for (const LStr& line : m_layout) lines.push_back(line.View());
    m_engine->Compile(lines);  // a failed compile refuses every run
  }
  return *m_engine;
}

bool LFrame::Measure(CLRect& minimum) {
  if (!HasLayout()) return false;
  if (m_layout_mode == LLayoutMode::kLive) {
    LLayoutScript& engine = Engine();
    SetEngineVars(engine);
    if (!engine.RunPref()) return false;
    minimum = engine.SelfRect();
    return true;
  }
  LLayoutCalc calc(m_children);
  calc.RunLine(m_layout[0].View());
  SetLayoutVars(calc);
  calc.RunLine(m_layout[1].View());
  minimum = calc.SelfRect();
  return true;
}

void LFrame::RunLayout(Fit fit) {
  if (!HasLayout()) return;
  const std::string_view placement = m_layout.size() > 2 ? m_layout[2].View() : std::string_view();
  if (m_layout_mode == LLayoutMode::kLive) {
    LLayoutScript& engine = Engine();
    SetEngineVars(engine);
    if (fit != Fit::kNone && engine.RunPref()) FitWindow(engine.SelfRect(), fit);
    engine.SetSelfRect(LocalArea());
    engine.RunLayout();
    AfterEngine(engine);
    return;
  }
  // One evaluator for the whole run: names line 1 assigns reach line 2.
  LLayoutCalc calc(m_children);
  calc.RunLine(m_layout[0].View());
  SetLayoutVars(calc);
  if (fit != Fit::kNone) {
    calc.RunLine(m_layout[1].View());
    FitWindow(calc.SelfRect(), fit);
  }
  calc.SetSelfRect(LocalArea());
  calc.RunLine(placement);
  AfterLayout(calc);
}

void LFrame::FitWindow(const CLRect& minimum, Fit fit) {
  if (!m_window) return;
  const int32_t width = SizeOf(minimum.Width());
  const int32_t height = SizeOf(minimum.Height());
  const CLRect content = WindowContentRect();
  if (fit == Fit::kExact) {
    SetWindowContentRect({content.left, content.top, Saturate32(int64_t{content.left} + width),
                          Saturate32(int64_t{content.top} + height)});
  } else if (Frame().IsEmpty()) {
    ResizeWindow(minimum, m_window->ParentWindow());
  } else if (Frame().Width() < width || Frame().Height() < height) {
    // Grown to the minimum, never shrunk.
    SetWindowContentRect({content.left, content.top,
                          Saturate32(int64_t{content.left} + std::max<int64_t>(Frame().Width(), width)),
                          Saturate32(int64_t{content.top} + std::max<int64_t>(Frame().Height(), height))});
  }
}

void LFrame::OnDeferred() {
  // An inner frame with too little room asks its parent for more first.
  if (!m_window && (Frame().Width() < PrefWidth(0) || Frame().Height() < PrefHeight(0))) {
    if (ParentPane()) LMessage(LPane_Pref, this, ParentPane()).Send();
    return;
  }
  Relayout();
}

int32_t LFrame::PrefWidth(int32_t hint) {
  CLRect minimum;
  if (hint < 0 || !Measure(minimum)) return LPane::PrefWidth(hint);
  return SizeOf(minimum.Width());
}

int32_t LFrame::PrefHeight(int32_t hint) {
  if (HasLayout() && m_layout_mode == LLayoutMode::kLive && hint != 0) {
    LLayoutScript& engine = Engine();
    const int32_t args[] = {hint};
    int32_t height = 0;
    if (engine.CallFunction("PREFH", args, height) && height > -32768) return height;
  }
  CLRect minimum;
  if (hint < 0 || !Measure(minimum)) return LPane::PrefHeight(hint);
  return SizeOf(minimum.Height());
}

bool LFrame::BringChildToFront(LPane* child) {
  if (!child || child->ParentPane() != this || !m_children.Remove(child)) return false;
  m_children.PushBack(child);
  const CLRegion area = CLRegion::Create(child->Frame());
  child->InvalRect(area, area);
  return true;
}
