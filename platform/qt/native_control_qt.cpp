#include "platform/qt/native_control_qt.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <algorithm>
#include <limits>
#include <utility>

#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_draw_context.h"
#include "platform/qt/qt_input.h"
#include "platform/qt/qt_strings.h"
#include "platform/qt/qt_text_metrics.h"

namespace platform {
namespace qt {

namespace {

// How many reports to listeners are running: a control destroyed inside one
// must leave its widgets to Qt until the event is over, and so must the
// control's window (a button that ends its dialog).
int g_reporting = 0;

class Reporting {
 public:
  explicit Reporting(QWidget* widget) : m_window_event(widget) { ++g_reporting; }
  ~Reporting() { --g_reporting; }
  Reporting(const Reporting&) = delete;
  Reporting& operator=(const Reporting&) = delete;

 private:
  WindowEventScope m_window_event;
};

// The mouse state takes the point, the modifiers and the event of a press or
// release on a control, as it does for the window's own.
void NoteMouse(const QMouseEvent& event) {
  LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return;
  const Point where = ToPoint(event.globalPosition());
  mouse->Update(std::make_unique<QtInputEvent>(event), {where.x, where.y}, ModifierFlags(event.modifiers()));
}

// The link from a control's widget back to its control.
class ControlHook {
 public:
  explicit ControlHook(QtNativeControl& owner) : m_owner(&owner) {}
  virtual ~ControlHook() = default;
  void Detach() noexcept { m_owner = nullptr; }

 protected:
  QtNativeControl* m_owner;
  bool m_tracking = false;  // a left press was accepted
};

template <class Base>
class ControlWidget final : public Base, public ControlHook {
 public:
  template <class... Args>
  explicit ControlWidget(QtNativeControl& owner, Args&&... args)
      : Base(std::forward<Args>(args)...), ControlHook(owner) {
    this->setFocusPolicy(Qt::NoFocus);
  }

 protected:
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto& mouse = static_cast<QMouseEvent&>(*event);
        NoteMouse(mouse);
        if (mouse.button() != Qt::LeftButton || !m_owner || !this->isEnabled()) break;
        if (!m_owner->ReportPress() || !m_owner) {
          event->accept();
          return true;
        }
        m_tracking = true;
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto& mouse = static_cast<QMouseEvent&>(*event);
        NoteMouse(mouse);
        const bool tracked = m_tracking && mouse.button() == Qt::LeftButton;
        if (tracked) m_tracking = false;
        const QPointer<QWidget> alive(this);
        const bool handled = Base::event(event);
        if (tracked && alive && m_owner) m_owner->ReportRelease();
        return handled;
      }
      case QEvent::Wheel:
        event->ignore();
        return false;
      default:
        break;
    }
    return Base::event(event);
  }
};

QWidget* MakeWidget(const NativeControlSpec& desc, QtNativeControl& owner) {
  const Qt::Orientation orientation = desc.vertical ? Qt::Vertical : Qt::Horizontal;
  switch (desc.kind) {
    case ControlKind::kPushButton: return new ControlWidget<QPushButton>(owner);
    case ControlKind::kCheckBox: return new ControlWidget<QCheckBox>(owner);
    case ControlKind::kRadioButton: {
      auto* radio = new ControlWidget<QRadioButton>(owner);
      radio->setAutoExclusive(false);  // the program keeps its rings
      return radio;
    }
    case ControlKind::kStateButton: {
      auto* button = new ControlWidget<QPushButton>(owner);
      button->setCheckable(true);
      button->setAttribute(Qt::WA_TransparentForMouseEvents);
      return button;
    }
    case ControlKind::kProgressBar: {
      auto* bar = new ControlWidget<QProgressBar>(owner);
      bar->setTextVisible(false);
      return bar;
    }
    case ControlKind::kSlider: return new ControlWidget<QSlider>(owner, orientation);
    case ControlKind::kScrollBar: {
      auto* bar = new ControlWidget<QScrollBar>(owner, orientation);
      bar->setTracking(desc.continuous);
      return bar;
    }
    case ControlKind::kPopupList: {
      auto* combo = new ControlWidget<QComboBox>(owner);
      combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      return combo;
    }
  }
  return new ControlWidget<QPushButton>(owner);
}

}  // namespace

QtNativeControl::QtNativeControl(const NativeControlSpec& desc, NativeWindow* window,
                                 NativeControlListener& listener)
    : m_kind(desc.kind), m_listener(listener), m_relay(std::make_unique<QObject>()) {
  m_container = new QWidget();
  m_container->hide();
  m_widget = MakeWidget(desc, *this);
  m_widget->setParent(m_container);
  m_widget->setFont(QtSystemTextMetrics().FontFor(desc.font));
  switch (m_kind) {
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
    case ControlKind::kStateButton: m_maximum = 1; break;
    case ControlKind::kProgressBar: m_maximum = 100; break;
    case ControlKind::kSlider: m_maximum = 100; break;
    case ControlKind::kPopupList:
      m_minimum = -1;
      m_maximum = -1;
      break;
    default: break;
  }
  if (auto* slider = qobject_cast<QAbstractSlider*>(m_widget.data())) {
    ++m_setting;
    slider->setRange(m_minimum, m_maximum);
    slider->setValue(m_minimum);
    --m_setting;
  } else if (auto* bar = qobject_cast<QProgressBar*>(m_widget.data())) {
    bar->setRange(m_minimum, m_maximum);
    bar->setValue(m_minimum);
  }
  Connect();
  if (window) AttachTo(*window);
}

QtNativeControl::~QtNativeControl() {
  m_relay.reset();  // no signal reaches this control any more
  if (auto* hook = dynamic_cast<ControlHook*>(m_widget.data())) hook->Detach();
  if (!m_container) return;
  m_container->hide();
  if (g_reporting > 0) {
    m_container->deleteLater();
  } else {
    delete m_container.data();
  }
}

void QtNativeControl::Connect() {
  QObject* relay = m_relay.get();
  switch (m_kind) {
    case ControlKind::kPushButton:
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      QObject::connect(static_cast<QAbstractButton*>(m_widget.data()), &QAbstractButton::clicked, relay,
                       [this] { ReportAction(); });
      break;
    case ControlKind::kSlider:
      QObject::connect(static_cast<QAbstractSlider*>(m_widget.data()), &QAbstractSlider::valueChanged, relay,
                       [this] {
                         if (m_setting == 0) ReportAction();
                       });
      break;
    case ControlKind::kStateButton: {
      // The program alone sets a state button's state (a Play button shows
      // whether the transport runs). A click the window system delivers to
      // the widget itself (a native child window takes it whatever its
      // mouse transparency) would otherwise toggle it on Qt's own account,
      // and the button would keep that state while the program's does not
      // change: it is put back at once.
      auto* button = static_cast<QAbstractButton*>(m_widget.data());
      QObject::connect(button, &QAbstractButton::toggled, relay, [this, button](bool checked) {
        if (m_setting != 0) return;
        ++m_setting;
        button->setChecked(!checked);
        --m_setting;
      });
      break;
    }
    case ControlKind::kScrollBar:
      QObject::connect(static_cast<QAbstractSlider*>(m_widget.data()), &QAbstractSlider::actionTriggered, relay,
                       [this](int action) { ReportScroll(action); });
      break;
    case ControlKind::kPopupList:
      QObject::connect(static_cast<QComboBox*>(m_widget.data()), &QComboBox::activated, relay,
                       [this] { ReportAction(); });
      break;
    default:
      break;
  }
}

bool QtNativeControl::ReportPress() {
  const Reporting reporting(m_widget.data());
  return m_listener.OnControlPress();
}

void QtNativeControl::ReportRelease() {
  const Reporting reporting(m_widget.data());
  m_listener.OnControlRelease();
}

void QtNativeControl::ReportAction() {
  const Reporting reporting(m_widget.data());
  m_listener.OnControlAction();
}

void QtNativeControl::ReportScroll(int action) {
  auto* bar = qobject_cast<QAbstractSlider*>(m_widget.data());
  if (!bar) return;
  ScrollPart part = ScrollPart::kThumb;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: part = ScrollPart::kLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: part = ScrollPart::kLineDown; break;
    case QAbstractSlider::SliderPageStepSub: part = ScrollPart::kPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: part = ScrollPart::kPageDown; break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum: break;
    default: return;
  }
  // The bar stands still until the program sets its value; only the thumb
  // tells where it was dragged.
  m_thumb = part == ScrollPart::kThumb ? bar->sliderPosition() : bar->value();
  ++m_setting;
  bar->setSliderPosition(bar->value());
  --m_setting;
  m_scrolling = true;
  const std::weak_ptr<char> alive = m_alive;
  {
    const Reporting reporting(m_widget.data());
    m_listener.OnControlScroll(part);
  }
  // The report may have destroyed the control: touch nothing of it then.
  if (!alive.expired()) m_scrolling = false;
}

QtWindow* QtNativeControl::LiveHost() const {
  if (!m_host || !m_container) return nullptr;
  for (QtWindow* window : SystemQtDesktop().AllWindows()) {
    if (window == m_host) return m_host;
  }
  return nullptr;
}

NativeWindow* QtNativeControl::Host() const { return LiveHost(); }

void QtNativeControl::AttachTo(NativeWindow& window) {
  if (LiveHost() || !m_container) return;
  for (QtWindow* live : SystemQtDesktop().AllWindows()) {
    if (live != &window) continue;
    m_host = live;
    m_container->setParent(live->Widget());
    m_container->hide();
    return;
  }
}

void QtNativeControl::Place(const Rect& frame, const Rect& visible) {
  const Rect part{std::max(frame.left, visible.left), std::max(frame.top, visible.top),
                  std::min(frame.right, visible.right), std::min(frame.bottom, visible.bottom)};
  if (part.IsEmpty() || !LiveHost() || !m_widget) {
    Remove();
    return;
  }
  // Below the window's menu bar, if one shows.
  m_container->setGeometry(ToWidgetRect(part).translated(LiveHost()->ContentOffset()));
  m_widget->setGeometry(frame.left - part.left, frame.top - part.top, ClampWidgetSide(frame.Width()),
                        ClampWidgetSide(frame.Height()));
  m_widget->show();
  m_container->show();
  m_placed = true;
}

void QtNativeControl::Remove() {
  m_placed = false;
  if (m_container) m_container->hide();
}

bool QtNativeControl::IsPlaced() const { return m_placed && LiveHost() != nullptr; }

void QtNativeControl::SetEnabled(bool enabled) {
  if (m_widget) m_widget->setEnabled(enabled);
}

bool QtNativeControl::IsEnabled() const { return m_widget && m_widget->isEnabled(); }

void QtNativeControl::SetFont(const FontSpec& font) {
  if (m_widget) m_widget->setFont(QtSystemTextMetrics().FontFor(font));
}

void QtNativeControl::SetTitle(std::string_view title) {
  if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data())) button->setText(ToQString(title));
}

std::string QtNativeControl::Title() const {
  if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data())) return FromQString(button->text());
  return {};
}

void QtNativeControl::SetRange(int32_t minimum, int32_t maximum) {
  if (m_kind == ControlKind::kPopupList || !m_widget) return;
  m_minimum = minimum;
  m_maximum = maximum;
  m_scrolling = false;
  if (auto* slider = qobject_cast<QAbstractSlider*>(m_widget.data())) {
    ++m_setting;
    slider->setRange(minimum, std::max(minimum, maximum));
    --m_setting;
  } else if (auto* bar = qobject_cast<QProgressBar*>(m_widget.data())) {
    // Qt's busy indicator is the range (0, 0).
    if (maximum <= minimum) {
      bar->setRange(0, 0);
    } else {
      bar->setRange(minimum, maximum);
    }
  }
}

void QtNativeControl::SetValue(int32_t value) {
  if (!m_widget) return;
  m_scrolling = false;
  const int32_t clamped = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
  ++m_setting;
  if (auto* slider = qobject_cast<QAbstractSlider*>(m_widget.data())) {
    slider->setValue(clamped);
    slider->setSliderPosition(clamped);
  } else if (auto* bar = qobject_cast<QProgressBar*>(m_widget.data())) {
    if (bar->maximum() > bar->minimum()) bar->setValue(clamped);
  } else if (auto* combo = qobject_cast<QComboBox*>(m_widget.data())) {
    combo->setCurrentIndex(std::clamp(value, -1, combo->count() - 1));
  } else if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data())) {
    button->setChecked(clamped != 0);
  }
  --m_setting;
}

int32_t QtNativeControl::Value() const {
  if (m_scrolling) return m_thumb;
  if (auto* slider = qobject_cast<QAbstractSlider*>(m_widget.data())) return slider->value();
  if (auto* bar = qobject_cast<QProgressBar*>(m_widget.data())) {
    return bar->maximum() > bar->minimum() ? bar->value() : m_minimum;
  }
  if (auto* combo = qobject_cast<QComboBox*>(m_widget.data())) return combo->currentIndex();
  if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data())) return button->isChecked() ? 1 : 0;
  return 0;
}

void QtNativeControl::SetPageStep(int32_t page) {
  if (auto* slider = qobject_cast<QAbstractSlider*>(m_widget.data())) slider->setPageStep(std::max(page, 1));
}

void QtNativeControl::SetVertical(bool vertical) {
  if (auto* slider = qobject_cast<QAbstractSlider*>(m_widget.data())) {
    slider->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  }
}

bool QtNativeControl::IsVertical() const {
  auto* slider = qobject_cast<QAbstractSlider*>(m_widget.data());
  return slider && slider->orientation() == Qt::Vertical;
}

void QtNativeControl::SetHighlight(bool on) {
  if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data())) button->setDown(on);
}

bool QtNativeControl::IsHighlighted() const {
  auto* button = qobject_cast<QAbstractButton*>(m_widget.data());
  return button && button->isDown();
}

void QtNativeControl::SetDefault(bool on) {
  if (auto* button = qobject_cast<QPushButton*>(m_widget.data())) button->setDefault(on);
}

bool QtNativeControl::IsDefault() const {
  auto* button = qobject_cast<QPushButton*>(m_widget.data());
  return button && button->isDefault();
}

void QtNativeControl::SetImage(const PixelBuffer& image) {
  auto* button = qobject_cast<QAbstractButton*>(m_widget.data());
  if (!button) return;
  if (image.IsEmpty()) {
    button->setIcon(QIcon());
    return;
  }
  // A copy: the pixels are read during the call only.
  const QImage pixels = QImage(image.pixels, image.width, image.height, image.bytes_per_row,
                               ImageFormat(image.format))
                            .copy();
  button->setIcon(QIcon(QPixmap::fromImage(pixels)));
  button->setIconSize(QSize(image.width, image.height));
}

void QtNativeControl::InsertItem(int32_t index, std::string_view text) {
  auto* combo = qobject_cast<QComboBox*>(m_widget.data());
  if (!combo) return;
  const bool was_empty = combo->count() == 0;
  const int at = std::clamp(index, 0, static_cast<int32_t>(combo->count()));
  ++m_setting;
  if (text.empty()) {
    combo->insertSeparator(at);
  } else {
    combo->insertItem(at, ToQString(text));
  }
  if (was_empty) combo->setCurrentIndex(-1);
  --m_setting;
  m_maximum = combo->count() - 1;
}

void QtNativeControl::RemoveItem(int32_t index) {
  auto* combo = qobject_cast<QComboBox*>(m_widget.data());
  if (!combo || index < 0 || index >= combo->count()) return;
  const int chosen = combo->currentIndex();
  ++m_setting;
  combo->removeItem(index);
  // QComboBox would choose a neighbour of a chosen item that goes.
  combo->setCurrentIndex(chosen == index ? -1 : chosen > index ? chosen - 1 : chosen);
  --m_setting;
  m_maximum = combo->count() - 1;
}

void QtNativeControl::RemoveAllItems() {
  auto* combo = qobject_cast<QComboBox*>(m_widget.data());
  if (!combo) return;
  ++m_setting;
  combo->clear();
  --m_setting;
  m_maximum = -1;
}

int32_t QtNativeControl::ItemCount() const {
  auto* combo = qobject_cast<QComboBox*>(m_widget.data());
  return combo ? combo->count() : 0;
}

std::string QtNativeControl::ItemText(int32_t index) const {
  auto* combo = qobject_cast<QComboBox*>(m_widget.data());
  if (!combo || index < 0 || index >= combo->count()) return {};
  return FromQString(combo->itemText(index));
}

Size QtNativeControl::PreferredSize() const {
  if (!m_widget) return {};
  const QSize hint = m_widget->sizeHint();
  return {std::max(hint.width(), 0), std::max(hint.height(), 0)};
}

void QtNativeControl::Draw(DrawContext& context, const Rect& dest) {
  auto* qt_context = dynamic_cast<QtDrawContext*>(&context);
  if (!m_widget || !qt_context || !qt_context->IsActive() || dest.IsEmpty() || IsPlaced()) return;
  const QSize size(ClampWidgetSide(dest.Width()), ClampWidgetSide(dest.Height()));
  if (m_widget->size() != size) m_widget->resize(size);
  m_widget->render(qt_context->Painter(), QPoint(dest.left, dest.top), QRegion(), QWidget::DrawChildren);
}

std::unique_ptr<NativeControl> QtNativeControls::CreateControl(const NativeControlSpec& desc, NativeWindow* window,
                                                               NativeControlListener& listener) {
  return std::make_unique<QtNativeControl>(desc, window, listener);
}

int32_t QtNativeControls::ScrollBarWidth() const {
  QStyle* style = QApplication::style();
  return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

QtNativeControls& SystemQtNativeControls() {
  static QtNativeControls controls;
  return controls;
}

}  // namespace qt

NativeControls& SystemNativeControls() { return qt::SystemQtNativeControls(); }

}  // namespace platform
