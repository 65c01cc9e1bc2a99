#include "platform/headless/desktop_headless.h"

#include <algorithm>
#include <limits>

#include "platform/windows/window_order.h"

namespace platform {
namespace headless {

HeadlessWindow::HeadlessWindow(HeadlessDesktop& desktop, const NativeWindowSpec& desc, NativeWindow* parent,
                               WindowListener& listener)
    : m_desktop(desktop),
      m_listener(listener),
      m_parent(parent),
      m_kind(desc.kind),
      m_style(desc.style),
      m_title(desc.title),
      m_content(desc.content) {}

HeadlessWindow::~HeadlessWindow() { m_desktop.Forget(this); }

HeadlessEmbeddedView::HeadlessEmbeddedView(HeadlessDesktop& desktop, EmbeddedViewListener& listener)
    : m_desktop(desktop), m_listener(listener) {}

HeadlessEmbeddedView::~HeadlessEmbeddedView() { std::erase(m_desktop.m_views, this); }

void HeadlessEmbeddedView::AttachTo(NativeWindow& window) {
  if (m_host || !m_desktop.Live(window)) return;
  m_host = &window;
  m_desktop.m_views.push_back(this);
  m_listener.OnViewAttached();
}

void HeadlessEmbeddedView::SetFrame(const Rect& frame) {
  m_frame = frame;
  m_frames.push_back(frame);
}

void HeadlessEmbeddedView::Paint() {
  if (!m_host) return;
  const auto extent = [](int64_t length) {
    return static_cast<int32_t>(std::clamp<int64_t>(length, 0, std::numeric_limits<int32_t>::max()));
  };
  const std::vector<Rect> area{{0, 0, extent(m_frame.Width()), extent(m_frame.Height())}};
  m_listener.OnViewPaint(m_surface, area);
}

Rect HeadlessWindow::FrameRectForContent(const Rect& content) const {
  Rect frame = content;
  if (m_style.IsTitled()) {
    frame.top = static_cast<int32_t>(
        std::max<int64_t>(int64_t{frame.top} - kTitleBarHeight, std::numeric_limits<int32_t>::min()));
  }
  return frame;
}

void HeadlessWindow::SetContentRect(const Rect& content) {
  if (content == m_content) return;
  m_content = content;
  Report(WindowEvent::kPlace);
}

void HeadlessWindow::InvalRect(const Rect& rect) {
  if (!rect.IsEmpty()) m_invalid.push_back(rect);
}

void HeadlessWindow::UpdateNow() {
  if (m_invalid.empty()) return;
  HeadlessDesktop& desktop = m_desktop;  // read before the window may go
  Report(WindowEvent::kUpdate);
  // The listener may have closed the window while drawing.
  if (desktop.IsLive(this)) m_invalid.clear();
}

void HeadlessWindow::Report(WindowEvent event) {
  if (event != WindowEvent::kUpdate || m_painting) {
    m_listener.OnWindowEvent(event);
    return;
  }
  HeadlessDesktop& desktop = m_desktop;  // read before the window may go
  m_painting = true;
  m_listener.OnWindowEvent(event);
  // The listener may have closed the window while drawing.
  if (desktop.IsLive(this)) m_painting = false;
}

void HeadlessWindow::DragSize(Size proposed) {
  const Size size = m_listener.ConstrainContentSize(proposed);
  SetContentRect({m_content.left, m_content.top, static_cast<int32_t>(int64_t{m_content.left} + size.width),
                  static_cast<int32_t>(int64_t{m_content.top} + size.height)});
}

HeadlessDesktop::HeadlessDesktop() = default;

HeadlessDesktop::~HeadlessDesktop() = default;

std::unique_ptr<NativeWindow> HeadlessDesktop::CreateWindow(const NativeWindowSpec& desc, NativeWindow* parent,
                                                            WindowListener& listener) {
  auto window = std::make_unique<HeadlessWindow>(*this, desc, parent, listener);
  // A new window sits behind the others of its level until it is shown.
  AddToOrder(m_order, window.get());
  return window;
}

std::unique_ptr<EmbeddedView> HeadlessDesktop::CreateEmbeddedView(NativeWindow* host,
                                                                  EmbeddedViewListener& listener) {
  auto view = std::make_unique<HeadlessEmbeddedView>(*this, listener);
  if (host) view->AttachTo(*host);
  return view;
}

std::vector<HeadlessEmbeddedView*> HeadlessDesktop::ViewsIn(const NativeWindow& window) const {
  std::vector<HeadlessEmbeddedView*> views;
  for (HeadlessEmbeddedView* view : m_views) {
    if (view->m_host == &window) views.push_back(view);
  }
  return views;
}

void HeadlessDesktop::SelectWindow(NativeWindow& native) {
  HeadlessWindow* window = Live(native);
  if (!window) return;
  window->m_visible = true;
  BringToFront(window);
  if (window->Kind() == kWindowKindAuxiliary) {
    Send(window, WindowEvent::kActivate);
  } else {
    MakeKey(*window);
  }
}

void HeadlessDesktop::ShowWindow(NativeWindow& native) {
  HeadlessWindow* window = Live(native);
  if (!window || window->m_visible) return;
  const auto same_kind = std::find_if(m_order.begin(), m_order.end(), [window](const HeadlessWindow* other) {
    return other != window && other->m_visible && other->Kind() == window->Kind();
  });
  window->m_visible = true;
  if (same_kind != m_order.end()) {
    PlaceBehind(window, *same_kind);
  } else {
    BringToFront(window);
  }
  if (window->Kind() == kWindowKindAuxiliary) Send(window, WindowEvent::kActivate);
}

void HeadlessDesktop::HideWindow(NativeWindow& native) {
  HeadlessWindow* window = Live(native);
  if (!window || !window->m_visible) return;
  window->m_visible = false;
  const bool was_key = m_key == window;
  if (was_key) {
    m_key = nullptr;
    Send(window, WindowEvent::kUnfocus);
  }
  if (m_active == window) {
    m_active = nullptr;
    Send(window, WindowEvent::kDeactivate);
  }
  if (was_key) PickKeyWindow();
}

void HeadlessDesktop::MakeKey(NativeWindow& native) {
  HeadlessWindow* window = Live(native);
  if (!window || !window->m_visible || m_key == window) return;
  HeadlessWindow* old_key = m_key;
  m_key = window;
  if (old_key) Send(old_key, WindowEvent::kUnfocus);
  if (window->Kind() != kWindowKindAuxiliary && m_active != window) {
    HeadlessWindow* old_active = m_active;
    m_active = window;
    if (old_active) Send(old_active, WindowEvent::kDeactivate);
    Send(window, WindowEvent::kActivate);
  }
  Send(window, WindowEvent::kFocus);
}

std::vector<NativeWindow*> HeadlessDesktop::FrontToBack() const {
  std::vector<NativeWindow*> on_screen;
  for (HeadlessWindow* window : m_order) {
    if (window->m_visible) on_screen.push_back(window);
  }
  return on_screen;
}

NativeWindow* HeadlessDesktop::WindowAt(Point point) const {
  for (HeadlessWindow* window : m_order) {
    const Rect& content = window->m_content;
    if (window->m_visible && content.left <= point.x && point.x < content.right && content.top <= point.y &&
        point.y < content.bottom) {
      return window;
    }
  }
  return nullptr;
}

void HeadlessDesktop::Reset() {
  m_screens = {kDefaultScreen};
  m_forget_hook = nullptr;
}

bool HeadlessDesktop::IsLive(const HeadlessWindow* window) const {
  return FindInOrder(m_order, *window) != nullptr;
}

HeadlessWindow* HeadlessDesktop::Live(NativeWindow& native) const {
  return FindInOrder(m_order, native);
}

void HeadlessDesktop::Forget(HeadlessWindow* window) {
  if (m_forget_hook) m_forget_hook(*window);
  // Views that outlive their window are left unattached.
  std::erase_if(m_views, [window](HeadlessEmbeddedView* view) {
    if (view->m_host != window) return false;
    view->m_host = nullptr;
    return true;
  });
  std::erase(m_order, window);
  if (m_active == window) m_active = nullptr;
  if (m_key == window) {
    m_key = nullptr;
    PickKeyWindow();
  }
}

void HeadlessDesktop::BringToFront(HeadlessWindow* window) {
  BringToFrontOfOrder(m_order, window);
}

void HeadlessDesktop::PlaceBehind(HeadlessWindow* window, HeadlessWindow* other) {
  PlaceBehindInOrder(m_order, window, other);
}

void HeadlessDesktop::PickKeyWindow() {
  for (HeadlessWindow* window : m_order) {
    if (window->m_visible && window->Kind() != kWindowKindAuxiliary) {
      MakeKey(*window);
      return;
    }
  }
}

void HeadlessDesktop::Send(HeadlessWindow* window, WindowEvent event) {
  // An earlier listener may have closed the window.
  if (IsLive(window)) window->Report(event);
}

HeadlessDesktop& SystemHeadlessDesktop() {
  static HeadlessDesktop desktop;
  return desktop;
}

}  // namespace headless

Desktop& SystemDesktop() { return headless::SystemHeadlessDesktop(); }

}  // namespace platform
