#include "platform/qt/desktop_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <limits>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/ticks.h"
#include "platform/system/clock.h"
#include "platform/qt/qt_draw_context.h"
#include "platform/qt/qt_input.h"
#include "platform/qt/x11_key_routing.h"
#include "platform/windows/window_order.h"

namespace platform {
namespace qt {
namespace {

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

Rect ToRect(const QRect& rect) {
  return {rect.left(), rect.top(), Saturate(int64_t{rect.left()} + rect.width()),
          Saturate(int64_t{rect.top()} + rect.height())};
}

LMousePoint ToMousePoint(const QPointF& global) {
  const Point point = ToPoint(global);
  return {point.x, point.y};
}

// Brings a window in front of the others where the platform can (the
// offscreen platform has no stacking).
void Raise(QWidget& widget) {
  static const bool can_raise = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (can_raise) widget.raise();
}

// Tells the press events apart, so that one press never counts as two clicks.
uint64_t NextPressNumber() {
  static uint64_t number = 0;
  return ++number;
}

}  // namespace

int ClampWidgetSide(int64_t side) noexcept {
  return static_cast<int>(std::clamp<int64_t>(side, 0, QWIDGETSIZE_MAX));
}

QRect ToWidgetRect(const Rect& rect) noexcept {
  return {rect.left, rect.top, ClampWidgetSide(rect.Width()), ClampWidgetSide(rect.Height())};
}

Qt::WindowFlags WindowFlagsFor(uint32_t kind, const WindowStyle& style) noexcept {
  Qt::WindowFlags flags = Qt::Window;
  if (style.level >= kWindowLevelModalPanel) {
    flags = Qt::Dialog;
  } else if (kind == kWindowKindAuxiliary || style.level >= kWindowLevelFloating) {
    flags = Qt::Tool;
    // A floating panel raised above the other floating windows.
    if (style.level > kWindowLevelFloating) flags |= Qt::WindowStaysOnTopHint;
  }
  if (style.ignores_mouse) flags |= Qt::WindowTransparentForInput;
  if (style.mask == 0) return flags | Qt::FramelessWindowHint;
  flags |= Qt::CustomizeWindowHint;
  if (style.IsTitled()) flags |= Qt::WindowTitleHint;
  if (style.HasCloseBox()) flags |= Qt::WindowCloseButtonHint;
  if (style.mask & kWindowMiniaturizable) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

Qt::WindowModality WindowModalityFor(const WindowStyle& style) noexcept {
  return style.level >= kWindowLevelModalPanel ? Qt::ApplicationModal : Qt::NonModal;
}

// The widget of one window: turns Qt's events into reports to its window
// (see the header comment). It outlives its window when the window is
// destroyed from inside one of its events.
class QtWindowView final : public QWidget {
 public:
  explicit QtWindowView(QtWindow& owner) : m_owner(&owner) {
    setProperty(kWindowViewProperty, true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }

  // The window is going: no report from now on.
  void Detach() noexcept { m_owner = nullptr; }
  // Reports the place from a later turn of the loop: the program may be in
  // the middle of setting the window up.
  void ReportPlaceLater() {
    QMetaObject::invokeMethod(
        this, [this] { if (m_owner) m_owner->ReportPlace(); }, Qt::QueuedConnection);
  }
  bool InEvent() const noexcept { return m_event_depth > 0; }
  // An event of the window or of one of its child widgets begins or ends.
  void EnterEvent() noexcept { ++m_event_depth; }
  void LeaveEvent() noexcept { --m_event_depth; }
  QPoint ContentOffset() const noexcept { return m_owner ? m_owner->ContentOffset() : QPoint(); }

 protected:
  bool event(QEvent* event) override {
    // Deletes this widget (a window that went while inside an event): nothing
    // of it may be touched afterwards.
    if (event->type() == QEvent::DeferredDelete) return QWidget::event(event);
    ++m_event_depth;
    bool handled = false;
    switch (event->type()) {
      case QEvent::WindowActivate:
        if (m_owner) m_owner->m_desktop.OnQtActivated(m_owner);
        handled = true;
        break;
      case QEvent::WindowDeactivate:
        if (m_owner) m_owner->m_desktop.OnQtDeactivated(m_owner);
        handled = true;
        break;
      case QEvent::ShortcutOverride:
        if (m_owner) m_owner->m_desktop.OnTypedInto(m_owner);
        // Key equivalents are the program's: no Qt shortcut acts on a key.
        if (OfferKeyEquivalent(static_cast<QKeyEvent&>(*event))) event->accept();
        handled = true;
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // Tab and back-tab are keys of the program, not Qt's focus chain.
        if (event->type() == QEvent::KeyPress && m_taken_key != 0 &&
            static_cast<QKeyEvent&>(*event).key() == m_taken_key) {
          m_taken_key = 0;  // a menu took it on ShortcutOverride
        } else {
          HandleKey(static_cast<QKeyEvent&>(*event));
        }
        handled = true;
        break;
      default:
        handled = QWidget::event(event);
        break;
    }
    --m_event_depth;
    return handled;
  }

  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    // Queued: the listener may close the window, which Qt must not see
    // happen inside its own close.
    QMetaObject::invokeMethod(
        this, [this] { if (m_owner) m_owner->Report(WindowEvent::kClose); }, Qt::QueuedConnection);
  }

  void moveEvent(QMoveEvent*) override {
    if (m_owner && !m_owner->m_placing) m_owner->ReportPlace();
  }

  void resizeEvent(QResizeEvent*) override {
    if (m_owner && m_owner->m_menu_bar) m_owner->m_menu_bar->setGeometry(0, 0, width(), m_owner->m_top_inset);
    if (!m_owner || m_owner->m_placing) return;
    m_owner->ConstrainUserSize();
    if (m_owner) m_owner->ReportPlace();
  }

  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    if (!m_owner) return;
    QtWindow& window = *m_owner;
    window.m_invalid -= event->region();
    // The content's coordinates start below the menu bar.
    const int32_t inset = window.m_top_inset;
    const QRegion area = event->region().translated(0, -inset) & QRect(0, 0, width(), height() - inset);
    painter.translate(0, inset);
    QtDrawContext context(painter, area);
    window.m_surface = &context;
    window.m_paint_area = area;
    if (!window.Report(WindowEvent::kUpdate)) return;
    window.m_surface = nullptr;
    window.m_paint_area = QRegion();
  }

  void mousePressEvent(QMouseEvent* event) override {
    FlushDrag();
    if (!m_owner) return;
    LMouseState* mouse = LMouseState::Instance();
    const LMousePoint where = ToMousePoint(event->globalPosition());
    const uint32_t flags = ModifierFlags(event->modifiers());
    if (mouse) mouse->SetDoubleClickInterval(static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    const bool left = event->button() == Qt::LeftButton;
    if (event->button() == Qt::RightButton) {
      if (mouse) mouse->Update(std::make_unique<QtInputEvent>(*event), where, flags);
      if (!m_owner->Report(WindowEvent::kContextClick)) return;
      // A handler that cleared the reply flag lets the click through.
      if (!mouse || mouse->Reply()) return;
    }
    QtWindow& window = *m_owner;
    const bool first_click = !window.IsFloating() && window.m_was_activated &&
                             MonotonicMs() - window.m_activated_ms < QtWindow::kFirstClickMs;
    if (mouse) mouse->Update(std::make_unique<QtInputEvent>(*event), where, flags);
    if (first_click) {
      window.Report(WindowEvent::kBackgroundClick);
      return;
    }
    if (mouse && left) mouse->RecordClick(NextPressNumber(), LTicks::Now(), where);
    window.Report(WindowEvent::kClick);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    FlushDrag();
    LMouseState* mouse = LMouseState::Instance();
    if (!m_owner || !mouse) return;
    // The capture holder reads where the button went up.
    mouse->Update(std::make_unique<QtInputEvent>(*event), ToMousePoint(event->globalPosition()),
                  ModifierFlags(event->modifiers()));
    LHandler* capture = mouse->Capture();
    mouse->SetCapture(nullptr);
    if (capture) LMessage(LMouse_Release, mouse, capture).Send();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!m_owner) return;
    const LMousePoint where = ToMousePoint(event->globalPosition());
    const uint32_t flags = ModifierFlags(event->modifiers());
    if (event->buttons() != Qt::NoButton) {
      // Only the newest position of a burst of drags is delivered.
      m_drag_event = std::make_unique<QtInputEvent>(*event);
      m_drag_where = where;
      m_drag_flags = flags;
      if (!m_drag_pending) {
        m_drag_pending = true;
        QMetaObject::invokeMethod(this, [this] { FlushDrag(); }, Qt::QueuedConnection);
      }
      return;
    }
    if (LMouseState* mouse = LMouseState::Instance()) {
      mouse->Update(std::make_unique<QtInputEvent>(*event), where, flags);
    }
    m_owner->Report(WindowEvent::kCursor);
  }

  void wheelEvent(QWheelEvent* event) override {
    CMainLoopBase* loop = CMainLoopBase::Current();
    if (!m_owner || !loop) return;
    double delta_x = 0;
    double delta_y = 0;
    if (!event->pixelDelta().isNull()) {
      delta_x = event->pixelDelta().x();
      delta_y = event->pixelDelta().y();
    } else {
      constexpr double kPixelsPerNotch = 20;
      constexpr double kEighthsPerNotch = 120;  // angleDelta is in eighths of a degree, 15 degrees a notch
      delta_x = event->angleDelta().x() / kEighthsPerNotch * kPixelsPerNotch;
      delta_y = event->angleDelta().y() / kEighthsPerNotch * kPixelsPerNotch;
    }
    loop->OnWheel(m_owner, ToMousePoint(event->globalPosition()), delta_x, delta_y,
                  ModifierFlags(event->modifiers()));
  }

  // Qt's own double-click event is one more press for the program, which
  // finds double clicks from the click times.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

 private:
  // A key with a menu modifier, offered to the listener first; true when it
  // took the key (its key press is then dropped).
  bool OfferKeyEquivalent(const QKeyEvent& event) {
    if (!m_owner) return false;
    if (!(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
    KeyEvent key = ToKeyEvent(event);
    if (key.kind != KeyEvent::Kind::kDown) return false;
    const int qt_key = event.key();
    if (!m_owner->m_listener.OnKeyEquivalent(key)) return false;
    m_taken_key = qt_key;
    return true;
  }

  void HandleKey(QKeyEvent& event) {
    if (m_owner && event.type() == QEvent::KeyPress) m_owner->m_desktop.OnTypedInto(m_owner);
    if (!m_owner) return;
    KeyEvent key = ToKeyEvent(event);
    if (key.kind == KeyEvent::Kind::kModifiers) {
      LMouseState* mouse = LMouseState::Instance();
      if (!mouse) return;
      mouse->SetFlags(key.modifiers);
      // The pane under a pointer that rests shows the cursor for the new
      // modifiers at once (Shift over a curve point: the delete cursor).
      if (CMainLoopBase* loop = CMainLoopBase::Current()) loop->UpdateMouse();
      return;
    }
    m_owner->m_listener.OnKeyEvent(std::move(key));
  }

  void FlushDrag() {
    if (!m_drag_pending) return;
    m_drag_pending = false;
    LMouseState* mouse = LMouseState::Instance();
    if (!m_owner || !mouse) {
      m_drag_event.reset();
      return;
    }
    mouse->Update(std::move(m_drag_event), m_drag_where, m_drag_flags);
    if (LHandler* capture = mouse->Capture()) LMessage(LMouse_Move, mouse, capture).Send();
  }

  QtWindow* m_owner;
  int m_event_depth = 0;
  int m_taken_key = 0;  // the Qt key a key equivalent took, until its press
  bool m_drag_pending = false;
  std::unique_ptr<QtInputEvent> m_drag_event;
  LMousePoint m_drag_where;
  uint32_t m_drag_flags = 0;
};

// The child widget of an embedded view: paints through its view's listener.
class QtEmbeddedWidget final : public QWidget {
 public:
  explicit QtEmbeddedWidget(QtEmbeddedView& owner) : m_owner(&owner) {}
  void Detach() noexcept { m_owner = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!m_owner) return;
    QPainter painter(this);
    QtDrawContext context(painter, event->region());
    std::vector<Rect> area;
    for (const QRect& rect : event->region()) area.push_back(ToRect(rect));
    m_owner->m_listener.OnViewPaint(context, area);
  }

 private:
  QtEmbeddedView* m_owner;
};

QtEmbeddedView::QtEmbeddedView(QtDesktop& desktop, EmbeddedViewListener& listener)
    : m_desktop(desktop), m_listener(listener), m_widget(new QtEmbeddedWidget(*this)) {
  m_widget->setGeometry(ToWidgetRect(m_frame));
}

QtEmbeddedView::~QtEmbeddedView() {
  if (!m_widget) return;
  m_widget->Detach();
  delete m_widget.data();
}

NativeWindow* QtEmbeddedView::Host() const {
  return m_widget && m_host && m_desktop.IsLive(m_host) ? m_host : nullptr;
}

void QtEmbeddedView::AttachTo(NativeWindow& native) {
  QtWindow* window = m_desktop.Live(native);
  if (!m_widget || m_host || !window) return;
  m_host = window;
  m_widget->setParent(window->Widget());
  m_widget->setGeometry(ToWidgetRect(m_frame).translated(window->ContentOffset()));
  m_widget->show();
  m_listener.OnViewAttached();
}

void QtEmbeddedView::SetFrame(const Rect& frame) {
  m_frame = frame;
  const QPoint offset = m_host && m_desktop.IsLive(m_host) ? m_host->ContentOffset() : QPoint();
  if (m_widget) m_widget->setGeometry(ToWidgetRect(frame).translated(offset));
}

QWidget* QtEmbeddedView::Widget() const noexcept { return m_widget.data(); }

QtWindow::QtWindow(QtDesktop& desktop, const NativeWindowSpec& desc, NativeWindow* parent,
                   WindowListener& listener)
    : m_desktop(desktop),
      m_listener(listener),
      m_parent(parent),
      m_kind(desc.kind),
      m_style(desc.style),
      m_view(std::make_unique<QtWindowView>(*this)),
      m_reported(desc.content) {
  m_view->setWindowFlags(WindowFlagsFor(m_kind, m_style));
  m_view->setWindowModality(WindowModalityFor(m_style));
  m_view->setWindowTitle(QString::fromStdString(desc.title));
  m_placing = true;
  m_view->setGeometry(ToWidgetRect(desc.content));
  if (!m_style.IsResizable()) m_view->setFixedSize(m_view->size());
  m_placing = false;
  // A tool or dialog window stands in front of the window it belongs to:
  // the parent, else the front module window.
  QtWindow* owner = parent ? desktop.Live(*parent) : nullptr;
  if (!owner && (m_kind == kWindowKindAuxiliary || m_style.level >= kWindowLevelFloating)) {
    for (QtWindow* other : desktop.m_order) {
      if (other->Kind() == kWindowKindModule && other->IsVisible()) {
        owner = other;
        break;
      }
    }
  }
  if (owner) {
    m_view->winId();
    owner->m_view->winId();
    m_view->windowHandle()->setTransientParent(owner->m_view->windowHandle());
  }
}

QtWindow::~QtWindow() {
  m_view->Detach();
  m_desktop.Forget(this);
  if (m_view->InEvent()) {
    m_view->hide();
    m_view.release()->deleteLater();
  }
}

QWidget* QtWindow::Widget() const noexcept { return m_view.get(); }

bool QtWindow::IsVisible() const { return m_view->isVisible(); }

Rect QtWindow::ContentRect() const {
  QRect content = m_view->geometry();
  content.setTop(Saturate(int64_t{content.top()} + m_top_inset));
  return ToRect(content);
}

QPoint QtWindow::ContentOffset() const noexcept { return {0, m_top_inset}; }

QPoint ContentOffsetOf(const QWidget* window_widget) {
  const auto* view = dynamic_cast<const QtWindowView*>(window_widget);
  return view ? view->ContentOffset() : QPoint();
}

WindowEventScope::WindowEventScope(QWidget* widget) {
  auto* view = widget ? dynamic_cast<QtWindowView*>(widget->window()) : nullptr;
  if (!view) return;
  view->EnterEvent();
  m_view = view;
}

WindowEventScope::~WindowEventScope() {
  // A view the event's listener detached lives until Qt deletes it later.
  if (auto* view = static_cast<QtWindowView*>(m_view.data())) view->LeaveEvent();
}

int32_t QtWindow::LeastWidth() const { return m_menu_bar ? m_menu_bar->sizeHint().width() : 0; }

void QtWindow::SetMenuBarWidget(QWidget* bar) {
  const int32_t inset = bar ? bar->sizeHint().height() : 0;
  if (m_menu_bar && m_menu_bar != bar) m_menu_bar->hide();
  m_menu_bar = bar;
  const int32_t least_width = LeastWidth();
  const int32_t width = std::max(m_view->width(), least_width);
  const bool widened = width != m_view->width();
  if (bar) {
    bar->setGeometry(0, 0, width, inset);
    bar->show();
    bar->raise();
  }
  if (inset == m_top_inset && !widened) return;
  const QRect content = ToWidgetRect(ContentRect());
  const int32_t delta = inset - m_top_inset;
  m_top_inset = inset;
  for (QObject* child : m_view->children()) {
    auto* const widget = qobject_cast<QWidget*>(child);
    if (widget && widget != bar && !widget->isWindow()) widget->move(widget->pos() + QPoint(0, delta));
  }
  QRect outer = content;
  outer.setTop(Saturate(int64_t{content.top()} - inset));
  outer.setWidth(width);
  m_placing = true;
  if (!m_style.IsResizable()) m_view->setFixedSize(outer.size());
  m_view->setGeometry(outer);
  m_placing = false;
  m_view->update();
  // The content grew to the right: the program hears of its new size.
  if (widened) m_view->ReportPlaceLater();
}

QMargins QtWindow::DecorationMargins() const {
  const QWindow* handle = m_view->windowHandle();
  const QMargins own = handle ? handle->frameMargins() : QMargins();
  if (!own.isNull() || m_view->isVisible() || (m_view->windowFlags() & Qt::FramelessWindowHint)) return own;
  // The window manager frames a window only once it shows: until then the
  // decoration is that of a shown window of the same type and title bar, so
  // that a window placed before it shows keeps its whole frame clear of the
  // others.
  constexpr Qt::WindowFlags kDecorationFlags =
      Qt::WindowType_Mask | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
  const Qt::WindowFlags decoration = m_view->windowFlags() & kDecorationFlags;
  for (const QtWindow* other : m_desktop.m_order) {
    if (other == this || !other->m_view->isVisible()) continue;
    if ((other->m_view->windowFlags() & kDecorationFlags) != decoration) continue;
    const QWindow* other_handle = other->m_view->windowHandle();
    const QMargins seen = other_handle ? other_handle->frameMargins() : QMargins();
    if (!seen.isNull()) return seen;
  }
  return own;
}

Rect QtWindow::FrameRectForContent(const Rect& content) const {
  const QMargins margins = DecorationMargins();
  return {Saturate(int64_t{content.left} - margins.left()),
          Saturate(int64_t{content.top} - margins.top() - m_top_inset),
          Saturate(int64_t{content.right} + margins.right()), Saturate(int64_t{content.bottom} + margins.bottom())};
}

void QtWindow::SetContentRect(const Rect& content) {
  m_placing = true;
  QRect rect = ToWidgetRect(content);
  rect.setTop(Saturate(int64_t{rect.top()} - m_top_inset));
  rect.setWidth(std::max(rect.width(), LeastWidth()));
  if (!m_style.IsResizable()) m_view->setFixedSize(rect.size());
  m_view->setGeometry(rect);
  m_placing = false;
  ReportPlace();
}

std::string QtWindow::Title() const { return m_view->windowTitle().toStdString(); }

void QtWindow::SetTitle(std::string_view title) {
  m_view->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

void QtWindow::SetLevel(int32_t level) {
  if (m_style.level == level) return;
  m_style.level = level;
  // New flags take a shown window off the screen: put it back where it was.
  const bool visible = m_view->isVisible();
  const QRect place = m_view->geometry();
  m_placing = true;
  m_view->setWindowFlags(WindowFlagsFor(m_kind, m_style));
  // Hidden by the new flags: a new modality takes effect at the show.
  m_view->setWindowModality(WindowModalityFor(m_style));
  m_view->setGeometry(place);
  if (visible) m_view->show();
  m_placing = false;
}

void QtWindow::InvalRect(const Rect& rect) {
  if (rect.IsEmpty()) return;
  const QRect area = ToWidgetRect(rect).translated(0, m_top_inset);
  m_invalid += area;
  m_view->update(area);
}

void QtWindow::UpdateNow() {
  if (m_invalid.isEmpty() || !m_view->isVisible()) return;
  m_view->repaint(m_invalid);
}

std::vector<Rect> QtWindow::PaintArea() const {
  std::vector<Rect> area;
  for (const QRect& rect : m_paint_area) area.push_back(ToRect(rect));
  return area;
}

bool QtWindow::Report(WindowEvent event) {
  if (event == WindowEvent::kActivate) {
    m_activated_ms = MonotonicMs();
    m_was_activated = true;
  }
  QtDesktop& desktop = m_desktop;  // read before the window may go
  m_listener.OnWindowEvent(event);
  return desktop.IsLive(this);
}

bool QtWindow::ReportPlace() {
  const Rect content = ContentRect();
  if (content == m_reported) return true;
  m_reported = content;
  return Report(WindowEvent::kPlace);
}

void QtWindow::ConstrainUserSize() {
  const QSize size = m_view->size() - QSize(0, m_top_inset);
  QtDesktop& desktop = m_desktop;  // read before the window may go
  Size answer = m_listener.ConstrainContentSize({size.width(), size.height()});
  if (!desktop.IsLive(this)) return;
  // Never narrower than the menu bar (a minimum size hint would do the same,
  // but some platforms cannot take one from a window on screen).
  answer.width = std::max(answer.width, LeastWidth());
  if (answer.width == size.width() && answer.height == size.height()) return;
  m_placing = true;
  m_view->resize(std::clamp<int32_t>(answer.width, 0, QWIDGETSIZE_MAX),
                 std::clamp<int32_t>(answer.height + m_top_inset, 0, QWIDGETSIZE_MAX));
  m_placing = false;
}

bool QtWindow::IsFloating() const noexcept { return StackingLevel(*this) >= kWindowLevelFloating; }

QtDesktop::QtDesktop() = default;

QtDesktop::~QtDesktop() = default;

std::unique_ptr<NativeWindow> QtDesktop::CreateWindow(const NativeWindowSpec& desc, NativeWindow* parent,
                                                      WindowListener& listener) {
  RouteKeysToTheirWindows();
  auto window = std::make_unique<QtWindow>(*this, desc, parent, listener);
  // A new window sits behind the others of its level until it is shown.
  AddToOrder(m_order, window.get());
  return window;
}

std::unique_ptr<EmbeddedView> QtDesktop::CreateEmbeddedView(NativeWindow* host, EmbeddedViewListener& listener) {
  auto view = std::make_unique<QtEmbeddedView>(*this, listener);
  if (host) view->AttachTo(*host);
  return view;
}

void QtDesktop::SelectWindow(NativeWindow& native) {
  QtWindow* window = Live(native);
  if (!window) return;
  Settle();
  window->m_view->show();
  Raise(*window->m_view);
  BringToFront(window);
  if (window->Kind() == kWindowKindAuxiliary) {
    Send(window, WindowEvent::kActivate);
  } else {
    MakeKey(*window);
  }
}

void QtDesktop::ShowWindow(NativeWindow& native) {
  QtWindow* window = Live(native);
  if (!window || window->IsVisible()) return;
  const auto same_kind = std::find_if(m_order.begin(), m_order.end(), [window](const QtWindow* other) {
    return other != window && other->IsVisible() && other->Kind() == window->Kind();
  });
  Settle();
  window->m_view->setAttribute(Qt::WA_ShowWithoutActivating);
  window->m_view->show();
  window->m_view->setAttribute(Qt::WA_ShowWithoutActivating, false);
  if (same_kind != m_order.end()) {
    PlaceBehind(window, *same_kind);
    // The windows in front of it come back over it, back to front.
    const auto at = std::find(m_order.begin(), m_order.end(), window);
    for (auto it = std::make_reverse_iterator(at); it != m_order.rend(); ++it) {
      if ((*it)->IsVisible()) Raise(*(*it)->m_view);
    }
  } else {
    BringToFront(window);
  }
  if (window->Kind() == kWindowKindAuxiliary) Send(window, WindowEvent::kActivate);
}

void QtDesktop::HideWindow(NativeWindow& native) {
  QtWindow* window = Live(native);
  if (!window || !window->IsVisible()) return;
  // Qt takes the activation from it as it hides it: the rules below decide.
  m_hiding = window;
  window->m_view->hide();
  m_hiding = nullptr;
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

void QtDesktop::MakeKey(NativeWindow& native) {
  QtWindow* window = Live(native);
  if (!window || !window->IsVisible() || m_key == window) return;
  TakeKeys(window, true);
}

void QtDesktop::TakeKeys(QtWindow* window, bool ask_system) {
  QtWindow* old_key = m_key;
  m_key = window;
  if (ask_system) {
    Settle();
    window->m_view->activateWindow();
  }
  if (old_key) Send(old_key, WindowEvent::kUnfocus);
  if (window->Kind() != kWindowKindAuxiliary && m_active != window) {
    QtWindow* old_active = m_active;
    m_active = window;
    if (old_active) Send(old_active, WindowEvent::kDeactivate);
    Send(window, WindowEvent::kActivate);
  }
  Send(window, WindowEvent::kFocus);
}

std::vector<NativeWindow*> QtDesktop::FrontToBack() const {
  std::vector<NativeWindow*> on_screen;
  for (QtWindow* window : m_order) {
    if (window->IsVisible()) on_screen.push_back(window);
  }
  return on_screen;
}

NativeWindow* QtDesktop::WindowAt(Point point) const {
  for (QtWindow* window : m_order) {
    if (!window->IsVisible() || window->m_view->testAttribute(Qt::WA_TransparentForMouseEvents) ||
        (window->m_view->windowFlags() & Qt::WindowTransparentForInput)) {
      continue;
    }
    const Rect content = window->ContentRect();
    if (content.left <= point.x && point.x < content.right && content.top <= point.y && point.y < content.bottom) {
      return window;
    }
  }
  return nullptr;
}

std::optional<Point> QtDesktop::PointerPosition() const {
  // Offscreen and some Wayland sessions keep no pointer of their own; Qt then
  // answers the last position it saw, which is the best there is.
  if (QGuiApplication::screens().isEmpty()) return std::nullopt;
  return ToPoint(QPointF(QCursor::pos()));
}

std::vector<Screen> QtDesktop::Screens() const {
  std::vector<Screen> screens;
  // Qt lists the primary screen first.
  for (const QScreen* screen : QGuiApplication::screens()) {
    screens.push_back({ToRect(screen->geometry()), ToRect(screen->availableGeometry())});
  }
  return screens;
}

bool QtDesktop::IsLive(const QtWindow* window) const {
  return FindInOrder(m_order, *window) != nullptr;
}

QtWindow* QtDesktop::Live(NativeWindow& native) const {
  return FindInOrder(m_order, native);
}

void QtDesktop::Forget(QtWindow* window) {
  std::erase(m_order, window);
  if (m_active == window) m_active = nullptr;
  if (m_key == window) {
    m_key = nullptr;
    PickKeyWindow();
  }
}

void QtDesktop::BringToFront(QtWindow* window) {
  BringToFrontOfOrder(m_order, window);
}

void QtDesktop::PlaceBehind(QtWindow* window, QtWindow* other) {
  PlaceBehindInOrder(m_order, window, other);
}

void QtDesktop::PickKeyWindow() {
  for (QtWindow* window : m_order) {
    if (window->IsVisible() && window->Kind() != kWindowKindAuxiliary) {
      MakeKey(*window);
      return;
    }
  }
}

void QtDesktop::Send(QtWindow* window, WindowEvent event) {
  // An earlier listener may have closed the window.
  if (IsLive(window)) window->Report(event);
}

void QtDesktop::Settle() { m_settle_until_ms = MonotonicMs() + kActivationWaitMs; }

void QtDesktop::OnQtActivated(QtWindow* window) {
  if (!IsLive(window) || !window->IsVisible()) return;
  if (window == m_key) return;
  if (MonotonicMs() < m_settle_until_ms) {
    // An older request arriving late, or a window Qt activated as it showed
    // it: the key window takes the keys back. The system may refuse (X
    // ignores a focus request older than the user's last focus change), and
    // the keys then stay with this window: once the settling is over, the
    // window that has them is made key.
    if (m_key) m_key->m_view->activateWindow();
    CheckKeysAfterSettling(window);
    return;
  }
  // The system has activated it: asking again would only send a request
  // whose late echo, on a loaded machine, comes after the settling and takes
  // the keys from whatever window the user picks next.
  BringToFront(window);
  TakeKeys(window, false);
}

void QtDesktop::OnTypedInto(QtWindow* window) {
  if (window == m_key || !IsLive(window) || !window->IsVisible() || window->Kind() == kWindowKindAuxiliary) return;
  // The system holds it active while the program's key window settles, and
  // the user types into it: the keys are the user's choice, not an echo.
  if (QApplication::activeWindow() != window->m_view.get()) return;
  BringToFront(window);
  TakeKeys(window, false);
}

void QtDesktop::CheckKeysAfterSettling(QtWindow* window) {
  const uint64_t now = MonotonicMs();
  const uint64_t wait = m_settle_until_ms > now ? m_settle_until_ms - now : 0;
  // Goes with the window's widget; the window itself is looked up first.
  QTimer::singleShot(std::chrono::milliseconds(wait + kSettledCheckMs), window->m_view.get(), [this, window] {
    if (!IsLive(window) || window == m_key || !window->IsVisible()) return;
    if (MonotonicMs() < m_settle_until_ms) return CheckKeysAfterSettling(window);
    if (QApplication::activeWindow() != window->m_view.get()) return;
    BringToFront(window);
    TakeKeys(window, false);
  });
}

void QtDesktop::OnQtDeactivated(QtWindow* window) {
  if (window != m_key || window == m_hiding) return;
  const QWidget* const active = QApplication::activeWindow();
  // Another of the program's windows takes over: its activation follows.
  for (QtWindow* other : m_order) {
    if (other != window && other->m_view.get() == active) return;
  }
  // A shared panel serves the key window, which stays key.
  if (active && active->property(kServingPanelProperty).toBool()) return;
  m_key = nullptr;
  Send(window, WindowEvent::kUnfocus);
  if (m_active == window) {
    m_active = nullptr;
    Send(window, WindowEvent::kDeactivate);
  }
}

QtDesktop& SystemQtDesktop() {
  static QtDesktop desktop;
  return desktop;
}

}  // namespace qt

Desktop& SystemDesktop() { return qt::SystemQtDesktop(); }

}  // namespace platform
