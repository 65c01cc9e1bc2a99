#include "ui/frames/frame.h"

#include <algorithm>
#include <limits>

#include "platform/desktop.h"
#include "platform/screens.h"
#include "ui/windows/window_placer.h"

namespace {

int32_t SizeOf(int64_t extent) {
  return static_cast<int32_t>(std::clamp<int64_t>(extent, 0, std::numeric_limits<int32_t>::max()));
}

// The top left of a window's content, (0, 0) without a window.
CLPoint ContentOrigin(const LWindow* window) {
  if (!window) return {};
  const CLRect content = window->GetContentRectGlobal();
  return {content.left, content.top};
}

}  // namespace

LFrame::LFrame(LHandler* owner, LPane* parent, const LWindowSpec& spec)
    : LPane(owner, spec.HasWindow() ? nullptr : parent) {
  if (!spec.HasWindow()) return;
  m_window = std::make_unique<LWindow>(spec, this, parent ? parent->NativeWindow() : nullptr);
  LMessage(LFrame_Constructing, this, Parent()).Send();
}

LFrame::~LFrame() {
  LMessage(LFrame_Destructing, this, Parent()).Send();
  m_window.reset();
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
    env.clip = CLRegion::Create(Frame());
    env.origin = {};
    return;
  }
  LPane::FillDrawEnv(env);
  CLRect visible = Frame();
  visible.Offset(env.origin.x, env.origin.y);
  env.clip.Intersect(CLRegion::Create(visible));
  env.origin = {visible.left, visible.top};
}

void LFrame::TakeWindowSize() {
  const CLRect content = WindowContentRect();
  SetFrame({0, 0, SizeOf(content.Width()), SizeOf(content.Height())});
}
