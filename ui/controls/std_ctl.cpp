#include "ui/controls/std_ctl.h"

#include "foundation/runtime/mouse_state.h"
#include "ui/draw/draw_context.h"
#include "ui/windows/window.h"

namespace {

LFont OrSystemFont(const LFont& font) {
  return font.IsNull() ? LFont(platform::FontKind::kSystem) : font;
}

}  // namespace

LStdCtl::LStdCtl(LPane* parent, const CNativeCtlSpec& desc, platform::NativeControlSpec native)
    : LPane(parent, parent), m_timer(this), m_font(OrSystemFont(desc.font)), m_tag(desc.tag) {
  if (!parent) return;
  native.font = m_font.PlatformFont();
  m_native = platform::SystemNativeControls().CreateControl(native, nullptr, *this);
  if (!m_native) return;
  if (LWindow* window = NativeWindow(); window && window->Native()) m_native->AttachTo(*window->Native());
  UpdateNativeEnabled();
  SyncNativeView();
}

LStdCtl::~LStdCtl() {
  m_timer.Stop();
  // Off screen before the pane goes.
  m_native.reset();
}

void LStdCtl::SetTitle(std::string_view title) {
  if (m_native && m_native->Title() != title) m_native->SetTitle(title);
}

LStr LStdCtl::GetTitle() const { return m_native ? LStr(m_native->Title()) : LStr(); }

int32_t LStdCtl::GetIntValue() const { return m_native ? m_native->Value() : 0; }

void LStdCtl::Highlight(bool on) {
  if (m_native) m_native->SetHighlight(on);
}

void LStdCtl::SetFont(const LFont& font) {
  m_font = OrSystemFont(font);
  if (m_native) m_native->SetFont(m_font.PlatformFont());
}

void LStdCtl::SendSelected() { LMessage(LStdCtl_Selected, this, Parent()).Send(); }

bool LStdCtl::NativeEnabled() const noexcept {
  constexpr uint32_t kMask = kEnabled | kActive | kClickThrough | kInClickThrough;
  return (Flags() & kMask) == (kEnabled | kActive);
}

void LStdCtl::UpdateNativeEnabled() {
  if (m_native && m_native->IsEnabled() != NativeEnabled()) m_native->SetEnabled(NativeEnabled());
}

LMessage LStdCtl::Handle(const LMessage& in) {
  if (in.Is(LMouse_Click) && m_native && IsActive()) {
    if (!m_native->IsPlaced()) SyncNativeView();
    RequestFocusOnClick();
    Click();
    return LMessage::Empty();
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_timer) {
    SyncNativeView();
    return LMessage::Empty();
  }
  return LPane::Handle(in);
}

void LStdCtl::StateChanged(LPaneState state) {
  LPane::StateChanged(state);
  if (!m_native) return;
  using S = LPaneState;
  switch (state) {
    case S::kShow:
    case S::kHide:
    case S::kShown:
    case S::kNotShown:
    case S::kPlaced:
      SyncNativeView();
      break;
    case S::kEnable:
    case S::kDisable:
    case S::kActivate:
    case S::kDeactivate:
    case S::kClickThrough:
    case S::kNoClickThrough:
    case S::kInClickThrough:
    case S::kNotInClickThrough:
      UpdateNativeEnabled();
      break;
    case S::kRelayout:
      m_native->SetFont(m_font.PlatformFont());
      break;
    default:
      break;
  }
}

void LStdCtl::FrameChanged(const CLRect& old_frame) {
  LPane::FrameChanged(old_frame);
  SyncNativeView();
}

CLRect LStdCtl::Shape() const { return Frame(); }

LPane* LStdCtl::HitTest(CLPoint point) { return IsVisible() && Shape().Contains(point) ? this : nullptr; }

void LStdCtl::Draw(LDrawContext& context) {
  if (!m_native || m_native->IsPlaced() || !context.Target()) return;
  LGStateScope state(context);
  m_native->Draw(*context.Target(), ToPlatform(Frame()));
}

void LStdCtl::SyncNativeView() {
  if (!m_native) return;
  if (!HasFlags(kVisible | kShown) || Frame().IsEmpty()) {
    m_native->Remove();
    return;
  }
  LDrawEnv env;
  GetDrawEnv(env);
  if (env.graphics) {
    // A window is painting (the pane may be a cell prototype being stamped):
    // the control moves once the paint is over.
    m_timer.Start(0);
    return;
  }
  platform::NativeWindow* window = env.window ? env.window->Native() : nullptr;
  if (!window) {
    m_native->Remove();
    return;
  }
  if (!m_native->Host()) m_native->AttachTo(*window);
  CLRect frame = Frame();
  frame.Offset(env.origin.x, env.origin.y);
  CLRegion visible = env.clip;
  visible.Intersect(CLRegion::Create(frame));
  m_native->Place(ToPlatform(frame), ToPlatform(visible.Bounds()));
}

void LStdCtl::Click() {}

bool LStdCtl::Press() { return true; }

void LStdCtl::Action() { SendSelected(); }

void LStdCtl::Release() {}

void LStdCtl::Scroll(platform::ScrollPart /*part*/) {}

bool LStdCtl::OnControlPress() {
  if (!IsActive()) return false;
  RequestFocusOnClick();
  return Press();
}

void LStdCtl::OnControlRelease() { Release(); }

void LStdCtl::OnControlAction() { Action(); }

void LStdCtl::OnControlScroll(platform::ScrollPart part) { Scroll(part); }

platform::FontMetrics LStdCtl::FontMetrics() const {
  if (const LFontData* data = m_font.Data()) return data->Metrics();
  return platform::SystemTextMetrics().Metrics(m_font.PlatformFont());
}

int32_t LStdCtl::TextWidth(std::string_view text) const {
  return platform::SystemTextMetrics().Measure(m_font.PlatformFont(), text).width;
}

int32_t LStdCtl::BaselineFor(int32_t height) const {
  const platform::FontMetrics metrics = FontMetrics();
  const int64_t spare = int64_t{height} - metrics.line_bottom;
  return Saturate32(metrics.ascent + (spare + (spare >= 0 ? 1 : -1)) / 2);
}

platform::Size LStdCtl::NativeSize() const { return m_native ? m_native->PreferredSize() : platform::Size{}; }
