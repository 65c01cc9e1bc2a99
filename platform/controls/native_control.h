// Native controls: push buttons, check boxes, radio buttons, state buttons,
// progress bars, sliders, scroll bars and pop-up lists that the platform
// draws and tracks, each shown over a pane of one of the program's windows.
// A control is made for a window, or unattached until it is put into one
// (a control is put into a window once). It is off screen until placed:
// Place gives its frame and the part of the frame that may be seen, both in
// the window's content coordinates; the control keeps its full size inside a
// clip container over the visible part, so a control half outside its
// pane's parent shows only its visible half. Remove takes it off screen
// again. A control that is not on screen can still be drawn into a drawing
// context at a rectangle of its own size (a control stamped into a list
// cell); one on screen paints itself.
// Values are integers in a range:
// - check boxes, radio buttons and state buttons: 0 off, 1 on;
// - progress bars: value within minimum..maximum; a maximum not above the
//   minimum makes the bar indeterminate (busy);
// - sliders and scroll bars: value within minimum..maximum, a scroll bar's
//   page step sizing its thumb (page / (maximum - minimum + page) of the
//   track);
// - pop-up lists: the chosen item's index, -1 for none.
// A setter given a value outside the range sets the nearest end. A pop-up
// list's items are indexed from 0, separators included (a separator's text
// is empty).
// The user's actions reach the listener:
// - OnControlPress: the left button went down on the control; answering
//   false refuses the click and the control does nothing with it. State
//   buttons do not track the mouse themselves: their clicks reach the window
//   as clicks on the pane beneath, and the program shows the pressed look
//   (SetHighlight).
// - OnControlRelease: the left button of an accepted press went up, after
//   the control has dealt with it.
// - OnControlAction: a push button was clicked (released inside), a check
//   box or radio button toggled itself, an item of a pop-up list was chosen
//   (its value is the chosen index), a slider's value moved while the user
//   drags it or clicks its track.
// - OnControlScroll: a part of a scroll bar was used. The bar's value stays
//   where the program last set it; during the report Value() answers where
//   the thumb was dragged to (for the other parts the unchanged value).
// The listener may destroy the control from inside any report.
// Mouse wheel events pass through a control to the window beneath, and a
// control never takes the keyboard focus: keys stay with the window.
// The linked platform backend provides the factory: the Qt backend makes Qt
// widgets (platform/qt/native_control_qt.h), the headless backend keeps the
// state in memory and lets tests act as the user
// (platform/headless/native_control_headless.h).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/drawing/draw_context.h"
#include "platform/drawing/draw_types.h"
#include "platform/drawing/geometry.h"
#include "platform/windows/native_window.h"
#include "platform/text/text_metrics.h"

namespace platform {

enum class ControlKind : uint8_t {
  kPushButton,
  kCheckBox,
  kRadioButton,
  kStateButton,  // a push button that stays on or off, with a picture or a title
  kProgressBar,
  kSlider,
  kScrollBar,
  kPopupList,
};

// The parts of a scroll bar; "up" is towards the minimum.
enum class ScrollPart : uint8_t { kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

class NativeControlListener {
 public:
  virtual bool OnControlPress() = 0;
  virtual void OnControlRelease() = 0;
  virtual void OnControlAction() = 0;
  virtual void OnControlScroll(ScrollPart part) = 0;

 protected:
  ~NativeControlListener() = default;
};

struct NativeControlSpec {
  ControlKind kind = ControlKind::kPushButton;
  FontSpec font;
  bool vertical = false;    // sliders and scroll bars
  bool small = false;       // state buttons: the small size
  bool continuous = true;   // scroll bars: report the thumb while it is dragged, not only when dropped
};

class NativeControl {
 public:
  NativeControl() = default;
  virtual ~NativeControl() = default;
  NativeControl(const NativeControl&) = delete;
  NativeControl& operator=(const NativeControl&) = delete;

  virtual ControlKind Kind() const = 0;

  // The window it is in; null while unattached (or once its window went).
  virtual NativeWindow* Host() const = 0;
  // Puts an unattached control into `window`; one that is in a window
  // already stays where it is.
  virtual void AttachTo(NativeWindow& window) = 0;
  // Shows the control at `frame` with only `visible` (clipped to `frame`)
  // to be seen, both in its window's content coordinates; an empty visible
  // part, or no window, takes it off screen.
  virtual void Place(const Rect& frame, const Rect& visible) = 0;
  virtual void Remove() = 0;
  virtual bool IsPlaced() const = 0;

  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetFont(const FontSpec& font) = 0;
  virtual void SetTitle(std::string_view title) = 0;
  virtual std::string Title() const = 0;

  virtual void SetRange(int32_t minimum, int32_t maximum) = 0;
  virtual int32_t Minimum() const = 0;
  virtual int32_t Maximum() const = 0;
  virtual void SetValue(int32_t value) = 0;
  virtual int32_t Value() const = 0;
  // Scroll bars: the page the thumb stands for (at least 1).
  virtual void SetPageStep(int32_t page) = 0;
  // Sliders: lying or standing.
  virtual void SetVertical(bool vertical) = 0;
  virtual bool IsVertical() const = 0;

  // Buttons: the pressed look; push buttons: the default button's look.
  virtual void SetHighlight(bool on) = 0;
  virtual bool IsHighlighted() const = 0;
  virtual void SetDefault(bool on) = 0;
  virtual bool IsDefault() const = 0;
  // State buttons: the picture shown instead of (or beside) the title; the
  // pixels are read during the call only. An empty buffer removes it.
  virtual void SetImage(const PixelBuffer& image) = 0;

  // Pop-up lists: an item (a separator for an empty text) inserted before
  // `index` (appended when `index` is past the end), the chosen item staying
  // chosen (none stays none); removing them all leaves no item chosen.
  virtual void InsertItem(int32_t index, std::string_view text) = 0;
  // Takes out the item at `index` (nothing past the end); the chosen item
  // stays chosen, and removing it leaves none chosen.
  virtual void RemoveItem(int32_t index) = 0;
  virtual void RemoveAllItems() = 0;
  virtual int32_t ItemCount() const = 0;
  // Empty past the end and for separators.
  virtual std::string ItemText(int32_t index) const = 0;

  // The size the platform's style gives the control with its font, title
  // and items.
  virtual Size PreferredSize() const = 0;
  // Draws the control, at the size of `dest`, into `context` at `dest`
  // (current coordinates of the context).
  virtual void Draw(DrawContext& context, const Rect& dest) = 0;
};

class NativeControls {
 public:
  NativeControls() = default;
  virtual ~NativeControls() = default;
  NativeControls(const NativeControls&) = delete;
  NativeControls& operator=(const NativeControls&) = delete;

  // A new control, off screen, inside `window` when given; `listener` must
  // outlive it. Null when the platform could make none.
  virtual std::unique_ptr<NativeControl> CreateControl(const NativeControlSpec& desc, NativeWindow* window,
                                                       NativeControlListener& listener) = 0;
  // The thickness of a scroll bar.
  virtual int32_t ScrollBarWidth() const = 0;
};

// The backend's controls (defined by the platform backend linked in).
NativeControls& SystemNativeControls();

}  // namespace platform
