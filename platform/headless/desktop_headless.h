// The headless desktop: windows, their order and the screens in memory.
// A window is a record of its kind, style, title, content rectangle,
// visibility and the invalid rectangles since its last update; a titled
// window's frame is its content with a title bar of kTitleBarHeight above it,
// an untitled window's frame is its content. Its listener paints on one
// recording surface (recording_draw_context.h) that keeps every update's calls. The desktop keeps every live
// window in one front-to-back list (hidden ones keep their place) and follows
// the stacking and key-window rules of platform::Desktop, reporting
// activation and key changes to the listeners at once, in this order: the old
// key window's kUnfocus, the old active window's kDeactivate, the new one's
// kActivate, then its kFocus. Nothing happens on its own: tests report user
// actions (a close box, a size drag) through the window.
// The screens are one 1920 x 1080 screen, wholly visible, until a test sets
// others.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/desktop.h"
#include "platform/headless/recording_draw_context.h"

namespace platform::headless {

class HeadlessDesktop;

class HeadlessWindow final : public NativeWindow {
 public:
  static constexpr int32_t kTitleBarHeight = 22;

  HeadlessWindow(HeadlessDesktop& desktop, const NativeWindowSpec& desc, NativeWindow* parent,
                 WindowListener& listener);
  // Leaves the desktop's order without an event to its listener.
  ~HeadlessWindow() override;

  uint32_t Kind() const override { return m_kind; }
  const WindowStyle& Style() const override { return m_style; }
  bool IsVisible() const override { return m_visible; }
  Rect ContentRect() const override { return m_content; }
  Rect FrameRect() const override { return FrameRectForContent(m_content); }
  Rect FrameRectForContent(const Rect& content) const override;
  void SetContentRect(const Rect& content) override;
  std::string Title() const override { return m_title; }
  void SetTitle(std::string_view title) override { m_title = title; }
  void SetLevel(int32_t level) override { m_style.level = level; }
  void InvalRect(const Rect& rect) override;
  void UpdateNow() override;
  DrawContext* PaintSurface() override { return m_painting ? &m_surface : nullptr; }
  std::vector<Rect> PaintArea() const override { return m_painting ? m_invalid : std::vector<Rect>{}; }

  // Every paint of every update so far (tests clear it).
  RecordingDrawContext& Surface() noexcept { return m_surface; }
  // The window it was created for, or null.
  NativeWindow* Parent() const noexcept { return m_parent; }
  // The non-empty rectangles marked since the last update, in window
  // coordinates; cleared after the listener has drawn them.
  const std::vector<Rect>& InvalidRects() const noexcept { return m_invalid; }
  // Reports `event` to the listener, as the platform would.
  void Report(WindowEvent event);
  // The user drags the window to `proposed`: the listener's answer becomes
  // the content size, the top left stays.
  void DragSize(Size proposed);

 private:
  friend class HeadlessDesktop;

  HeadlessDesktop& m_desktop;
  WindowListener& m_listener;
  NativeWindow* const m_parent;
  const uint32_t m_kind;
  WindowStyle m_style;
  std::string m_title;
  Rect m_content;
  std::vector<Rect> m_invalid;
  RecordingDrawContext m_surface;
  bool m_visible = false;
  bool m_painting = false;  // reporting kUpdate
};

// An embedded view kept in memory: it records every frame it was given and
// paints, when a test asks, on a recording surface of its own.
class HeadlessEmbeddedView final : public EmbeddedView {
 public:
  HeadlessEmbeddedView(HeadlessDesktop& desktop, EmbeddedViewListener& listener);
  // Leaves its window's list of views.
  ~HeadlessEmbeddedView() override;

  NativeWindow* Host() const override { return m_host; }
  void AttachTo(NativeWindow& window) override;
  Rect Frame() const override { return m_frame; }
  void SetFrame(const Rect& frame) override;

  // Every frame set since it was made, in order.
  const std::vector<Rect>& Frames() const noexcept { return m_frames; }
  // The platform repaints the whole view now (nothing while unattached).
  void Paint();
  // Every paint so far (tests clear it).
  RecordingDrawContext& Surface() noexcept { return m_surface; }

 private:
  friend class HeadlessDesktop;

  HeadlessDesktop& m_desktop;
  EmbeddedViewListener& m_listener;
  NativeWindow* m_host = nullptr;
  Rect m_frame = kDefaultEmbeddedViewFrame;
  std::vector<Rect> m_frames;
  RecordingDrawContext m_surface;
};

class HeadlessDesktop final : public Desktop {
 public:
  static constexpr Screen kDefaultScreen{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};

  HeadlessDesktop();
  ~HeadlessDesktop() override;

  std::unique_ptr<NativeWindow> CreateWindow(const NativeWindowSpec& desc, NativeWindow* parent,
                                             WindowListener& listener) override;
  std::unique_ptr<EmbeddedView> CreateEmbeddedView(NativeWindow* host, EmbeddedViewListener& listener) override;
  void SelectWindow(NativeWindow& window) override;
  void ShowWindow(NativeWindow& window) override;
  void HideWindow(NativeWindow& window) override;
  void MakeKey(NativeWindow& window) override;
  std::vector<NativeWindow*> FrontToBack() const override;
  NativeWindow* KeyWindow() const override { return m_key; }
  NativeWindow* WindowAt(Point point) const override;
  std::vector<Screen> Screens() const override { return m_screens; }
  std::optional<Point> PointerPosition() const override { return m_pointer; }

  // Where tests say the pointer is; none until set.
  void SetPointerPosition(std::optional<Point> where) { m_pointer = where; }

  void SetScreens(std::vector<Screen> screens) { m_screens = std::move(screens); }
  // Every live window, hidden ones included, front to back.
  std::vector<HeadlessWindow*> AllWindows() const { return m_order; }
  // The embedded views in `window`, in the order they were put there.
  std::vector<HeadlessEmbeddedView*> ViewsIn(const NativeWindow& window) const;
  // The window that was made active last and is still on screen, or null.
  NativeWindow* ActiveWindow() const noexcept { return m_active; }
  // Called as a window is destroyed, before the desktop forgets it.
  void SetForgetHook(std::function<void(const NativeWindow&)> hook) { m_forget_hook = std::move(hook); }
  // The default screen and no forget hook again (live windows stay).
  void Reset();

 private:
  friend class HeadlessWindow;
  friend class HeadlessEmbeddedView;

  bool IsLive(const HeadlessWindow* window) const;
  HeadlessWindow* Live(NativeWindow& window) const;
  void Forget(HeadlessWindow* window);
  void BringToFront(HeadlessWindow* window);
  void PlaceBehind(HeadlessWindow* window, HeadlessWindow* other);
  // After the key window went: the front module or dialog window on screen
  // takes the keys.
  void PickKeyWindow();
  void Send(HeadlessWindow* window, WindowEvent event);

  std::vector<HeadlessWindow*> m_order;  // front to back
  std::vector<HeadlessEmbeddedView*> m_views;  // attached ones
  HeadlessWindow* m_key = nullptr;
  HeadlessWindow* m_active = nullptr;
  std::optional<Point> m_pointer;
  std::vector<Screen> m_screens{kDefaultScreen};
  std::function<void(const NativeWindow&)> m_forget_hook;
};

// The instance SystemDesktop() answers with in headless builds.
HeadlessDesktop& SystemHeadlessDesktop();

}  // namespace platform::headless
