// Native controls of the Qt backend: each control a Qt widget (QPushButton,
// QCheckBox, QRadioButton, a checkable QPushButton for state buttons,
// QProgressBar, QSlider, QScrollBar, QComboBox) inside a clip container, a
// plain child widget of the window's widget that paints nothing of its own.
// Placing sets the container to the visible part of the control's frame and
// the control to its full frame inside it, offset by what is cut away, so
// the container clips it; removing hides the container. Unattached, the
// container has no parent and stays hidden.
// Every control has Qt::NoFocus (keys stay with the window's widget) and lets
// wheel events through to its parent. A press or release of a mouse button
// on a control fills the process-wide mouse state (point, modifiers and the
// event, as the window's own clicks do), so that handlers of the control's
// messages read the modifiers of the click. A left press is offered to the
// listener first; a refused press is eaten. A state button takes no mouse
// events at all: they reach the window's widget and the program tracks them.
// Reports: push buttons, check boxes and radio buttons on clicked(); pop-up
// lists on activated(); sliders on every change of value the program did not
// make; scroll bars on actionTriggered(), whose slider position is put back
// to the value (held back) before the report, so the bar moves only when the
// program sets its value. A progress bar whose maximum is not above its
// minimum gets Qt's busy range (0, 0). A pop-up list keeps "no item chosen"
// when an item is added to it while empty (QComboBox would choose it).
// Drawing a control that is not on screen renders its widget with
// QWidget::render through the context's painter, whose transform and clip
// apply; a control on screen draws nothing there.
// A control destroyed while one of its reports runs hides its widgets and
// deletes them once Qt has finished with the event; when its window goes
// first, the widgets go with it and the control is left with nothing to show.
// Needs the QApplication to exist first and to outlive every control.
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/controls/native_control.h"

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QMouseEvent;
class QObject;
class QProgressBar;
class QScrollBar;

namespace platform::qt {

class QtWindow;

class QtNativeControl final : public NativeControl {
 public:
  QtNativeControl(const NativeControlSpec& desc, NativeWindow* window, NativeControlListener& listener);
  ~QtNativeControl() override;

  ControlKind Kind() const override { return m_kind; }
  NativeWindow* Host() const override;
  void AttachTo(NativeWindow& window) override;
  void Place(const Rect& frame, const Rect& visible) override;
  void Remove() override;
  bool IsPlaced() const override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;
  void SetFont(const FontSpec& font) override;
  void SetTitle(std::string_view title) override;
  std::string Title() const override;
  void SetRange(int32_t minimum, int32_t maximum) override;
  int32_t Minimum() const override { return m_minimum; }
  int32_t Maximum() const override { return m_maximum; }
  void SetValue(int32_t value) override;
  int32_t Value() const override;
  void SetPageStep(int32_t page) override;
  void SetVertical(bool vertical) override;
  bool IsVertical() const override;
  void SetHighlight(bool on) override;
  bool IsHighlighted() const override;
  void SetDefault(bool on) override;
  bool IsDefault() const override;
  void SetImage(const PixelBuffer& image) override;
  void InsertItem(int32_t index, std::string_view text) override;
  void RemoveItem(int32_t index) override;
  void RemoveAllItems() override;
  int32_t ItemCount() const override;
  std::string ItemText(int32_t index) const override;
  Size PreferredSize() const override;
  void Draw(DrawContext& context, const Rect& dest) override;

  // The control's widget and its clip container; null once its window took
  // them away.
  QWidget* Widget() const noexcept { return m_widget.data(); }
  QWidget* Container() const noexcept { return m_container.data(); }

  // From the widget's events (the .cpp's widget classes).
  bool ReportPress();
  void ReportRelease();

 private:
  void Connect();
  void ReportAction();
  void ReportScroll(int action);
  QtWindow* LiveHost() const;

  const ControlKind m_kind;
  NativeControlListener& m_listener;
  QtWindow* m_host = nullptr;
  QPointer<QWidget> m_container;
  QPointer<QWidget> m_widget;
  std::unique_ptr<QObject> m_relay;  // the context of the signal connections
  std::shared_ptr<char> m_alive = std::make_shared<char>();
  int32_t m_minimum = 0;
  int32_t m_maximum = 0;
  int m_setting = 0;         // the program is changing the widget's value
  bool m_placed = false;
  bool m_scrolling = false;  // during a scroll bar's report
  int32_t m_thumb = 0;       // where the thumb was dragged, while scrolling
};

class QtNativeControls final : public NativeControls {
 public:
  std::unique_ptr<NativeControl> CreateControl(const NativeControlSpec& desc, NativeWindow* window,
                                               NativeControlListener& listener) override;
  // The style's scroll bar extent.
  int32_t ScrollBarWidth() const override;
};

// The instance SystemNativeControls() answers with in Qt builds.
QtNativeControls& SystemQtNativeControls();

}  // namespace platform::qt
