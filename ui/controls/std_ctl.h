// The base of native controls: a pane that owns one platform control
// (platform/controls/native_control.h) and shows it over its frame.
// Placing: the control is on screen while the pane is visible and shown and
// its frame is not empty; its frame is the pane's frame in window
// coordinates, and only the part inside the visible area of the parent
// chain (the drawing environment's clip) can be seen. The pane places it
// again whenever its frame, visibility or shown state changes and when a
// parent frame was placed (state code 8). A placement asked for while a
// window is painting (a control drawn into a list cell by a cell prototype)
// waits for the control's own timer, so that nothing moves during the paint.
// A control whose window has no native window (or that is in none) stays off
// screen. Enabling: the platform control is enabled exactly when the pane is
// enabled and active and neither click-through nor inside a click-through
// frame (and whatever more a subclass asks: a scroll bar needs a range). Code 23 gives the platform control the pane's font again.
// Drawing: a control on screen paints itself; one that is not (a control
// stamped into a list cell) is drawn into the pane's drawing context at its
// frame.
// Clicks: the platform control tracks its own clicks. A press on it is
// offered to the pane first: an inactive pane refuses it; otherwise the pane
// asks for the focus when it takes the focus on clicks, and the subclass may
// still refuse (Press). What the control then does reaches the subclass
// (Action, Release, Scroll); by default an action is offered to the parent
// as "LStdCtl_Selected" (origin the control, receiver its parent). A
// subclass that turns the selection into its own change message waits for
// its own "LStdCtl_Selected" to come back unconsumed: a parent that consumes
// it vetoes the change. An "LMouse_Click" that reaches an active pane (no
// platform control under the mouse) asks for the focus in the same way and
// calls Click.
// A pane without a parent has no platform control; then titles read empty,
// values 0, and setters do nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/runtime/message.h"
#include "foundation/runtime/timer.h"
#include "foundation/text/lstr.h"
#include "platform/controls/native_control.h"
#include "ui/draw/font.h"
#include "ui/panes/pane.h"

// Sent with the control as origin to its parent.
QV_EVENT(LStdCtl_Selected);

// What every control is built from: a tag (pop-up lists keep it) and the
// font; a null font is the system font.
struct CNativeCtlSpec {
  uint32_t tag = 0;
  LFont font;

  static CNativeCtlSpec InitDefault(uint32_t tag, const LFont& font) { return {tag, font}; }
};

class LStdCtl : public LPane, private platform::NativeControlListener {
 public:
  ~LStdCtl() override;

  // The platform control; null without one.
  platform::NativeControl* Native() const noexcept { return m_native.get(); }
  uint32_t Tag() const noexcept { return m_tag; }
  const LFont& Font() const noexcept { return m_font; }

  // Sets the title when it differs.
  void SetTitle(std::string_view title);
  LStr GetTitle() const;
  int32_t GetIntValue() const;
  // The pressed look.
  void Highlight(bool on);
  // The font; the platform control takes it at once.
  void SetFont(const LFont& font);
  // "LStdCtl_Selected", origin the control, receiver its parent.
  void SendSelected();

  // See the header comment.
  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  void FrameChanged(const CLRect& old_frame) override;
  // The pane when it is visible and its shape holds the point.
  LPane* HitTest(CLPoint point) override;
  void Draw(LDrawContext& context) override;

 protected:
  // `native` names the kind of control and its options; its font is
  // replaced by the one `desc` names.
  LStdCtl(LPane* parent, const CNativeCtlSpec& desc, platform::NativeControlSpec native);
  // The platform description of a kind with default options.
  static platform::NativeControlSpec KindSpec(platform::ControlKind kind) {
    platform::NativeControlSpec native;
    native.kind = kind;
    return native;
  }

  // The area the control covers, in the parent's coordinates: its frame.
  virtual CLRect Shape() const;
  // A click that reached the active pane rather than its platform control;
  // nothing by default.
  virtual void Click();
  // A press on the platform control, after the focus request; false refuses
  // it. True by default.
  virtual bool Press();
  // The platform control acted; sends "LStdCtl_Selected" by default.
  virtual void Action();
  // The accepted press ended; nothing by default.
  virtual void Release();
  // A scroll bar's part was used; nothing by default.
  virtual void Scroll(platform::ScrollPart part);

  // Puts the platform control where the pane is (see the header comment).
  void SyncNativeView();
  // Whether the platform control should take clicks now: the pane is
  // enabled and active, neither click-through nor inside a click-through
  // frame. Subclasses may add conditions of their own.
  virtual bool NativeEnabled() const noexcept;
  // Gives the platform control the state NativeEnabled answers.
  void UpdateNativeEnabled();

  // Measures in the control's font.
  platform::FontMetrics FontMetrics() const;
  int32_t TextWidth(std::string_view text) const;
  // The text baseline of a control `height` pixels high: the ascent plus
  // half of what the height leaves beside the text's box, rounded half away
  // from zero.
  int32_t BaselineFor(int32_t height) const;
  // The platform's preferred size; 0 by 0 without a control.
  platform::Size NativeSize() const;

 private:
  bool OnControlPress() override;
  void OnControlRelease() override;
  void OnControlAction() override;
  void OnControlScroll(platform::ScrollPart part) override;

  LTimer m_timer;
  LFont m_font;
  const uint32_t m_tag;
  std::unique_ptr<platform::NativeControl> m_native;
};
