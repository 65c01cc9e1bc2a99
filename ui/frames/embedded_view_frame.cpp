#include "ui/frames/embedded_view_frame.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/windows/desktop.h"
#include "ui/panes/pane_context.h"

LEmbeddedViewFrame::LEmbeddedViewFrame(LHandler* owner, platform::NativeWindow* host) : LFrame(owner, nullptr) {
  m_view = platform::SystemDesktop().CreateEmbeddedView(nullptr, *this);
  if (!m_view) return;
  const CLRect& frame = Frame();
  const platform::Rect at = m_view->Frame();
  m_view->SetFrame({at.left, at.top, Saturate32(int64_t{at.left} + SizeOf(frame.Width())),
                    Saturate32(int64_t{at.top} + SizeOf(frame.Height()))});
  if (host) m_view->AttachTo(*host);
}

LEmbeddedViewFrame::~LEmbeddedViewFrame() { m_view.reset(); }

void LEmbeddedViewFrame::FillDrawEnv(LDrawEnv& env) {
  const CLRect& frame = Frame();
  env.window = nullptr;
  env.graphics = m_surface;
  env.clip = CLRegion::Create({0, 0, SizeOf(frame.Width()), SizeOf(frame.Height())});
  env.origin = {};
  env.background = LColorSpec::ToColor(Background());
}

void LEmbeddedViewFrame::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  if (!m_view) return;
  const CLRect& frame = Frame();
  const platform::Rect at = m_view->Frame();
  m_view->SetFrame({at.left, at.top, Saturate32(int64_t{at.left} + SizeOf(frame.Width())),
                    Saturate32(int64_t{at.top} + SizeOf(frame.Height()))});
}

void LEmbeddedViewFrame::OnViewAttached() {
  ChangeState(LPaneState::kShown);
  ChangeState(LPaneState::kActivate);
}

void LEmbeddedViewFrame::OnViewPaint(platform::DrawContext& context, const std::vector<platform::Rect>& area) {
  if (!HasFlags(kVisible | kShown)) return;
  m_surface = &context;
  LDrawEnv env;
  FillDrawEnv(env);
  CLRegion painted;
  for (const platform::Rect& rect : area) painted.Union(FromPlatform(rect));
  env.clip.Intersect(painted);
  // Draw places the frame at its own top left: start that far up and left
  // so that the frame lands on the view's top left.
  const CLRect& frame = Frame();
  env.origin = {Saturate32(-int64_t{frame.left}), Saturate32(-int64_t{frame.top})};
  {
    LPaneContext pane_context(env);
    pane_context.SetDrawing(true);
    Draw(pane_context);
  }
  m_surface = nullptr;
}
