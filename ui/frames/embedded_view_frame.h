// A frame whose panes draw inside a native view embedded in another window
// (platform/windows/embedded_view.h), such as the accessory area of a panel.
// The frame makes its view (inside `host` when given, else unattached until
// someone puts it into a window) and roots its panes' drawing environment in
// it: the view's paint surface, the frame's own area as the clip, origin
// 0, 0 at the view's top left. Whenever the frame's rectangle changes the
// view takes its width and height (its top left in the window stays). When
// the view has been put into a window the frame is told it is shown (state
// code 4) and then active (code 6). Destroying the frame removes the view
// from its window.
// Children are owned by whoever built them and must go before the frame.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/windows/embedded_view.h"
#include "ui/frames/frame.h"

class LEmbeddedViewFrame final : public LFrame, private platform::EmbeddedViewListener {
 public:
  // `owner` gets the frame's messages; `host` is the window to put the view
  // into at once, or null.
  explicit LEmbeddedViewFrame(LHandler* owner, platform::NativeWindow* host = nullptr);
  ~LEmbeddedViewFrame() override;

  // The view the panes draw in; null when the platform could make none.
  platform::EmbeddedView* View() const noexcept { return m_view.get(); }

  void FillDrawEnv(LDrawEnv& env) override;
  void FrameChanged(const CLRect& old_frame) override;

 private:
  void OnViewAttached() override;
  void OnViewPaint(platform::DrawContext& context, const std::vector<platform::Rect>& area) override;

  platform::DrawContext* m_surface = nullptr;  // during a paint of the view
  std::unique_ptr<platform::EmbeddedView> m_view;
};
