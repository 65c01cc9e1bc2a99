#include "ui/panes/pane.h"

#include "ui/draw/draw_context.h"
#include "ui/windows/window.h"

namespace {

// The flag each flag code sets or clears.
struct FlagChange {
  uint32_t flag = 0;
  bool set = false;
};

FlagChange FlagChangeOf(LPaneState state) noexcept {
  switch (state) {
    case LPaneState::kShow: return {LPane::kVisible, true};
    case LPaneState::kHide: return {LPane::kVisible, false};
    case LPaneState::kEnable: return {LPane::kEnabled, true};
    case LPaneState::kDisable: return {LPane::kEnabled, false};
    case LPaneState::kShown: return {LPane::kShown, true};
    case LPaneState::kNotShown: return {LPane::kShown, false};
    case LPaneState::kActivate: return {LPane::kActive, true};
    case LPaneState::kDeactivate: return {LPane::kActive, false};
    case LPaneState::kFocus: return {LPane::kFocused, true};
    case LPaneState::kUnfocus: return {LPane::kFocused, false};
    case LPaneState::kClickThrough: return {LPane::kClickThrough, true};
    case LPaneState::kNoClickThrough: return {LPane::kClickThrough, false};
    case LPaneState::kInClickThrough: return {LPane::kInClickThrough, true};
    case LPaneState::kNotInClickThrough: return {LPane::kInClickThrough, false};
    case LPaneState::kKeyWindow: return {LPane::kKeyWindow, true};
    case LPaneState::kNotKeyWindow: return {LPane::kKeyWindow, false};
    case LPaneState::kFocusOnClick: return {LPane::kFocusOnClick, true};
    case LPaneState::kNoFocusOnClick: return {LPane::kFocusOnClick, false};
    default: return {};
  }
}

}  // namespace

LPane::LPane(LHandler* owner, LPane* parent) : LHandler(owner), m_parent(parent) {
  LMessage(LPane_Constructing, this, Parent()).Send();
}

LPane::~LPane() {
  ChangeState(LPaneState::kHide);
  LMessage(LPane_Destructing, this, Parent()).Send();
}

void LPane::ChangeState(LPaneState state) {
  if (const FlagChange change = FlagChangeOf(state); change.flag != 0) {
    if (state == LPaneState::kHide) ChangeState(LPaneState::kUnfocus);
    if (HasFlags(change.flag) == change.set) return;
    m_flags = change.set ? (m_flags | change.flag) : (m_flags & ~change.flag);
  } else if (state == LPaneState::kNoFocusRing) {
    m_flags &= ~kTakesFocus;
  } else if (state == LPaneState::kFocusRingOutside || state == LPaneState::kFocusRingInside) {
    const bool inside = state == LPaneState::kFocusRingInside;
    // A ring on the other side goes first, so that its band is erased.
    if (HasFlags(kTakesFocus) && HasFlags(kRingInside) != inside) {
      ChangeState(LPaneState::kNoFocusRing);
    }
    if (!HasFlags(kTakesFocus)) {
      m_flags |= kTakesFocus;
      m_flags = inside ? (m_flags | kRingInside) : (m_flags & ~kRingInside);
    }
  }
  StateChanged(state);
  UpdateRing();
}

void LPane::SetFrame(const CLRect& rect) {
  if (rect == m_frame) return;
  const CLRect old_frame = m_frame;
  m_frame = rect;
  FrameChanged(old_frame);
}

LFocusRing LPane::FocusRing() const noexcept {
  return LFocusRing(HasFlags(kRingInside) ? kRingWidth : -kRingWidth);
}

void LPane::DrawFocusRing(LDrawContext& context) const {
  if (HasFlags(kRingVisible)) FocusRing().Draw(context, m_frame);
}

void LPane::UpdateNow() { LMessage(LPane_UpdateNow, this, Parent()).Send(); }

void LPane::RequestFocus() { LMessage(LPane_ReqFocus, this, Parent()).Send(); }

void LPane::RequestFocusOnClick() {
  if (HasFlags(kFocusOnClick)) RequestFocus();
}

void LPane::RequestCapture() { LMessage(LPane_ReqCapture, this, Parent()).Send(); }

void LPane::Defer() { LMessage(LPane_Defer, this, Parent()).Send(); }

void LPane::GetDrawEnv(LDrawEnv& env) { FillDrawEnv(env); }

void LPane::GetParentDrawEnv(LDrawEnv& env) { (m_parent ? m_parent : this)->FillDrawEnv(env); }

LWindow* LPane::NativeWindow() {
  LDrawEnv env;
  GetDrawEnv(env);
  return env.window;
}

CLPoint LPane::OriginIn(LPane* other) {
  LDrawEnv mine;
  GetDrawEnv(mine);
  CLPoint theirs;
  if (other) {
    LDrawEnv env;
    other->GetDrawEnv(env);
    theirs = env.origin;
  }
  const int64_t x = int64_t{m_frame.left} + mine.origin.x - theirs.x;
  const int64_t y = int64_t{m_frame.top} + mine.origin.y - theirs.y;
  return {Saturate32(x), Saturate32(y)};
}

CLPoint LPane::GlobalToLocal(CLPoint global) {
  LDrawEnv env;
  GetDrawEnv(env);
  CLPoint corner;
  if (env.window) {
    const CLRect content = env.window->GetContentRectGlobal();
    corner = {content.left, content.top};
  }
  const int64_t x = int64_t{global.x} - corner.x - env.origin.x;
  const int64_t y = int64_t{global.y} - corner.y - env.origin.y;
  return {Saturate32(x), Saturate32(y)};
}

LMessage LPane::Handle(const LMessage& in) {
  if (in.Is(LPane_ReqFocus) || in.Is(LPane_Destructing)) UpdateRing();
  return LHandler::Handle(in);
}

void LPane::FillDrawEnv(LDrawEnv& env) {
  if (m_parent) m_parent->FillDrawEnv(env);
}

void LPane::InvalRect(const CLRegion& redraw, const CLRegion& erase) {
  if (m_parent && HasFlags(kVisible | kShown)) m_parent->InvalRect(redraw, erase);
}

void LPane::StateChanged(LPaneState state) {
  switch (state) {
    case LPaneState::kFocus:
      LMessage(LPane_Focus, this, Parent()).Send();
      break;
    case LPaneState::kUnfocus:
      LMessage(LPane_Unfocus, this, Parent()).Send();
      break;
    case LPaneState::kShow:
    case LPaneState::kHide:
      if (m_parent && HasFlags(kShown)) {
        const CLRegion area = CLRegion::Create(m_frame);
        m_parent->InvalRect(area, area);
      }
      break;
    default:
      break;
  }
}

void LPane::FrameChanged(const CLRect& old_frame) {
  if (!m_parent || !HasFlags(kVisible | kShown)) return;
  CLRegion redraw = CLRegion::Create(old_frame);
  redraw.Union(m_frame);
  CLRegion erase = redraw;
  if (HasFlags(kOpaque)) {
    erase = CLRegion::Create(old_frame);
    erase.Subtract(m_frame);
  }
  if (HasFlags(kRingVisible)) {
    const LFocusRing ring = FocusRing();
    ring.AddTo(redraw, erase, old_frame);
    ring.AddTo(redraw, erase, m_frame);
  }
  m_parent->InvalRect(redraw, erase);
}

bool LPane::NeedsDraw(const CLRegion& region) const {
  return IsVisible() && region.IntersectsRect(m_frame);
}

LPane* LPane::FocusTarget() {
  return HasFlags(kVisible | kEnabled | kShown | kActive) ? this : nullptr;
}

LPane* LPane::HitTest(CLPoint point) {
  const bool hittable = (m_flags & (kVisible | kEnabled | kClickThrough)) == (kVisible | kEnabled);
  return hittable && m_frame.Contains(point) ? this : nullptr;
}

int32_t LPane::PrefWidth(int32_t hint) { return hint >= 0 ? 16 : 0; }

int32_t LPane::PrefHeight(int32_t hint) { return hint >= 0 ? 16 : 0; }

void LPane::Draw(LDrawContext& /*context*/) {}

bool LPane::FocusNearest(CLPoint /*point*/) { return false; }

bool LPane::TabFocus(bool /*backward*/, bool /*restart*/) {
  if (HasFlags(kTakesFocus)) RequestFocus();
  return false;
}

void LPane::SetOpaque(bool opaque) noexcept {
  m_flags = opaque ? (m_flags | kOpaque) : (m_flags & ~kOpaque);
}

void LPane::UpdateRing() {
  constexpr uint32_t kRingNeeds = kVisible | kShown | kFocused | kKeyWindow | kTakesFocus;
  const bool visible = HasFlags(kRingNeeds) && FocusTarget() == this;
  if (visible == HasFlags(kRingVisible)) return;
  m_flags ^= kRingVisible;
  if (m_parent) {
    const CLRegion area = FocusRing().Area(m_frame);
    m_parent->InvalRect(area, area);
  }
}
