// The Qt desktop: every native window a top-level QWidget, the program's own
// front-to-back order and key window over them, the screens from QScreen.
// A window's widget (QtWindow::Widget) is both the native window and its
// content view: its geometry is the content rectangle, its frame the window
// manager's decoration around it (before a window first shows, which is when
// the window manager frames it, the decoration of a shown window of the same
// type and title bar). Kind and style choose the Qt window flags
// (WindowFlagsFor): the style mask gives the decoration hints (titled: title
// bar; closable: close button; miniaturizable: minimize button; mask 0: no
// frame at all), a window that is not resizable keeps the size the program
// last gave it; the modal-panel level makes a modal dialog (application
// modal, also when a shown window is moved to that level), an auxiliary
// window (or the floating level) a tool window standing in front of the
// module window it belongs to, a level between floating and modal panel
// stays on top as well; a panel that takes no mouse lets input through.
// Order and keys follow platform::Desktop's rules as the headless desktop
// does, reporting kUnfocus, kDeactivate, kActivate, kFocus in that order;
// what the window manager does on its own (a click into another window, the
// application losing the focus) reaches the same rules through Qt's
// activation events (see kActivationWaitMs); a shared panel (font, colour)
// the user clicks into leaves the key window key, so its menus and key
// equivalents still reach it. Closing by the window manager reports kClose (queued)
// and closes nothing; moves and size changes report kPlace once per new
// rectangle. A size the user drags is offered to the listener and corrected
// to its answer. Painting fills the area with the window background, then
// reports kUpdate with a drawing context over the widget (PaintSurface).
// Input: mouse events fill the process-wide mouse state (LMouseState) and
// report kClick, kContextClick, kBackgroundClick or kCursor; a secondary
// (right) button press reports kContextClick, and only when a handler cleared
// the mouse state's reply flag does kClick follow; a press within 100 ms of
// the window becoming active only activated it and reports kBackgroundClick
// (tool windows take every click). Drags are coalesced to the newest
// position, delivered as one "LMouse_Move" to the capture pane from the next
// turn of the loop (or before the next press or release); a release records
// its point and modifiers in the mouse state, sends "LMouse_Release" to the
// capture pane and clears the capture. Wheel deltas
// (pixels when the device gives them, else 20 pixels per notch) go to the
// main loop's coalescing. Keys reach the listener (qt_input.h), Tab and
// back-tab included; a modifier key alone sets the mouse state's flags and
// runs the main loop's mouse step (UpdateMouse), so the cursor follows it.
// A key with Ctrl, Alt or Meta is first offered to the listener as a key
// equivalent (on Qt's ShortcutOverride); a key it takes never reaches the
// window. On X11 a key sent to one window while another is in front goes to
// the window it was sent to (x11_key_routing.h). A module window may show a menu bar above its content
// (SetMenuBarWidget, native_menu_qt.h): the content rectangle, painting and
// child widgets stay in content coordinates below it.
// The listener may destroy its window from inside any of these reports, or
// from inside a report of a child widget that holds a WindowEventScope: the
// widget is then hidden and deleted once Qt has finished with the event.
// Needs the QApplication to exist first and to outlive every window.
// Main thread only.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <Qt>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/desktop.h"
#include "platform/drawing/draw_context.h"

class QWidget;

namespace platform::qt {

class QtDesktop;
class QtWindowView;
class QtEmbeddedWidget;

// Set on the top-level widget of every window, so services that act on all
// of them (the cursor) find them among the application's widgets.
inline constexpr char kWindowViewProperty[] = "quorvaneWindow";
// Set on the shared panels (fonts, colours; qt_panel_dialog.h): a panel the
// user works in serves the key window, which stays key.
inline constexpr char kServingPanelProperty[] = "quorvanePanel";

// The Qt flags of a window of `kind` and `style` (see the header comment).
Qt::WindowFlags WindowFlagsFor(uint32_t kind, const WindowStyle& style) noexcept;
// Modal-panel windows block input to the others.
Qt::WindowModality WindowModalityFor(const WindowStyle& style) noexcept;

// A widget's width or height: held between 0 and Qt's largest widget size.
int ClampWidgetSide(int64_t side) noexcept;
// A rectangle as a widget's geometry, its sides held as ClampWidgetSide does.
QRect ToWidgetRect(const Rect& rect) noexcept;

class QtWindow final : public NativeWindow {
 public:
  // A click this soon after the window became active only activated it.
  static constexpr uint64_t kFirstClickMs = 100;

  QtWindow(QtDesktop& desktop, const NativeWindowSpec& desc, NativeWindow* parent, WindowListener& listener);
  // Leaves the desktop's order without an event to its listener.
  ~QtWindow() override;

  uint32_t Kind() const override { return m_kind; }
  const WindowStyle& Style() const override { return m_style; }
  bool IsVisible() const override;
  Rect ContentRect() const override;
  Rect FrameRect() const override { return FrameRectForContent(ContentRect()); }
  Rect FrameRectForContent(const Rect& content) const override;
  void SetContentRect(const Rect& content) override;
  std::string Title() const override;
  void SetTitle(std::string_view title) override;
  void SetLevel(int32_t level) override;
  void InvalRect(const Rect& rect) override;
  void UpdateNow() override;
  // While kUpdate is being reported: the drawing context of the widget's
  // paint and the area being repainted (window coordinates); null and empty
  // otherwise.
  DrawContext* PaintSurface() override { return m_surface; }
  std::vector<Rect> PaintArea() const override;

  // The top-level widget: the native window and its content view.
  QWidget* Widget() const noexcept;
  // Where the content starts inside Widget(): below the menu bar, if one
  // shows. Child widgets placed in content coordinates add it.
  QPoint ContentOffset() const noexcept;
  // Shows `bar` (a child of Widget()) across the top, above the content,
  // which keeps its place on the screen while the window grows by the bar's
  // height; null takes the bar away. Child widgets keep their content
  // positions. The window is never narrower than the bar's size hint, so
  // that every menu title shows: a narrower content grows to the right
  // (reported as a new place from a later turn of the loop), and the user
  // cannot make a resizable window narrower.
  void SetMenuBarWidget(QWidget* bar);
  NativeWindow* Parent() const noexcept { return m_parent; }

 private:
  friend class QtDesktop;
  friend class QtWindowView;

  // Reports to the listener; false when the listener destroyed the window.
  bool Report(WindowEvent event);
  // kPlace when the content rectangle differs from the one last reported.
  bool ReportPlace();
  // The listener's answer for a size the user dragged, applied.
  void ConstrainUserSize();
  // The narrowest the window may be: the menu bar's width, or 0.
  int32_t LeastWidth() const;
  bool IsFloating() const noexcept;
  // The window manager's decoration around the content (see
  // FrameRectForContent).
  QMargins DecorationMargins() const;

  QtDesktop& m_desktop;
  WindowListener& m_listener;
  NativeWindow* const m_parent;
  const uint32_t m_kind;
  WindowStyle m_style;
  std::unique_ptr<QtWindowView> m_view;
  Rect m_reported;                // the content rectangle last reported (or set)
  bool m_placing = false;         // the program sets the rectangle
  DrawContext* m_surface = nullptr;  // during kUpdate
  QRegion m_paint_area;           // during kUpdate
  QRegion m_invalid;              // marked and not drawn yet
  uint64_t m_activated_ms = 0;    // when it last became active
  bool m_was_activated = false;
  QPointer<QWidget> m_menu_bar;   // shown above the content, or null
  int32_t m_top_inset = 0;        // the menu bar's height
};

// An embedded view: a child widget of its window's widget (a hidden widget of
// its own while unattached), at its frame within the window's content. Its
// paint events reach the listener through a drawing context over the child
// widget. When its window goes first, the child widget goes with it and the
// view is left with nothing to show.
class QtEmbeddedView final : public EmbeddedView {
 public:
  QtEmbeddedView(QtDesktop& desktop, EmbeddedViewListener& listener);
  // Removes the child widget from its window.
  ~QtEmbeddedView() override;

  NativeWindow* Host() const override;
  void AttachTo(NativeWindow& window) override;
  Rect Frame() const override { return m_frame; }
  void SetFrame(const Rect& frame) override;

  // The child widget; null once its window took it away.
  QWidget* Widget() const noexcept;

 private:
  friend class QtEmbeddedWidget;

  QtDesktop& m_desktop;
  EmbeddedViewListener& m_listener;
  QPointer<QtEmbeddedWidget> m_widget;
  QtWindow* m_host = nullptr;
  Rect m_frame = kDefaultEmbeddedViewFrame;
};

class QtDesktop final : public Desktop {
 public:
  // Qt activates windows later than asked, and may activate a window it
  // shows: for this long after the program selected, showed or made a window
  // key, Qt's activation of another window is such an echo, not the user's,
  // and the key window takes the keys back. The system may refuse that: a
  // window it still holds active kSettledCheckMs after the settling, or one a
  // key reaches before, becomes the key window, with no settling of its own
  // (the system asked for nothing). A window the system activates outside the
  // settling becomes key the same way, without a request of the program's.
  static constexpr uint64_t kActivationWaitMs = 250;
  static constexpr uint64_t kSettledCheckMs = 20;

  QtDesktop();
  ~QtDesktop() override;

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
  std::vector<Screen> Screens() const override;
  std::optional<Point> PointerPosition() const override;

  // Every live window, hidden ones included, front to back.
  std::vector<QtWindow*> AllWindows() const { return m_order; }
  // The window that was made active last and is still on screen, or null.
  NativeWindow* ActiveWindow() const noexcept { return m_active; }

 private:
  friend class QtWindow;
  friend class QtWindowView;
  friend class QtEmbeddedView;

  bool IsLive(const QtWindow* window) const;
  QtWindow* Live(NativeWindow& window) const;
  void Forget(QtWindow* window);
  void BringToFront(QtWindow* window);
  void PlaceBehind(QtWindow* window, QtWindow* other);
  void PickKeyWindow();
  void Send(QtWindow* window, WindowEvent event);
  // Qt made the window active (the window manager or a click), or took the
  // activation from it.
  void OnQtActivated(QtWindow* window);
  // After the settling, makes `window` key if it still has the keys.
  void CheckKeysAfterSettling(QtWindow* window);
  // A key reached `window`: made key when the system holds it active.
  void OnTypedInto(QtWindow* window);
  // Makes the live, shown `window` the key window with its reports; asks the
  // system to activate it and lets it settle, unless the system has already.
  void TakeKeys(QtWindow* window, bool ask_system);
  void Settle();
  void OnQtDeactivated(QtWindow* window);

  std::vector<QtWindow*> m_order;  // front to back
  QtWindow* m_key = nullptr;
  QtWindow* m_active = nullptr;
  uint64_t m_settle_until_ms = 0;  // see kActivationWaitMs
  QtWindow* m_hiding = nullptr;    // HideWindow is hiding it
};

// Where the content starts inside a window's widget (QtWindow::Widget), for
// child widgets placed in content coordinates; 0, 0 for any other widget.
QPoint ContentOffsetOf(const QWidget* window_widget);

// While one lives, the window whose widget holds `widget` (a text field, a
// control, the window's widget itself) counts as being inside one of its
// events: a listener that destroys the window meanwhile (a key equivalent
// that closes it, a button that ends its dialog) leaves the window's widgets
// to Qt until the event is over, as the window's own events do. Child
// widgets that report to listeners hold one around each report. Nothing for
// a widget outside every window.
class WindowEventScope {
 public:
  explicit WindowEventScope(QWidget* widget);
  ~WindowEventScope();
  WindowEventScope(const WindowEventScope&) = delete;
  WindowEventScope& operator=(const WindowEventScope&) = delete;

 private:
  QPointer<QWidget> m_view;  // the window's widget, while it lives
};

// The instance SystemDesktop() answers with in Qt builds.
QtDesktop& SystemQtDesktop();

}  // namespace platform::qt
