// The numeric value control: a numeric edit field (num_edit.h) whose value
// can also be stepped by clicks that repeat, dragged, scrolled with the
// wheel, stepped with Control-Up/Down and by an outside controller, always
// within its range (the rules are CNumVolModel's, num_vol_model.h).
// Gestures (not while locked or display-only): a click on the left half
// steps down, on the right half up, once at once (only when the field
// already has the focus in the key window; otherwise the click focuses it)
// and again after the key-repeat delay, then at the key-repeat interval,
// until a limit; moving the held mouse past the dead zone turns the gesture
// into a drag. The wheel, over a focused field in the key window, adds one
// tick (kWheelTickPixels of delta) of the place value of the digit under
// the pointer.
// Messages sent (origin the control, to its owner): "CNumVol_Move" while a
// gesture changes the value, "CNumVol_Fix" when a value is final (the
// release after a moving gesture, a wheel tick, a Control-arrow step, a
// controller step, a finished typed entry). A "CNumVol_Move" that comes back
// unconsumed becomes "CNumVol_Fix", so an owner that ignores moves sees each
// change fixed at once. A typed entry that comes back unconsumed
// ("LNumEdit_Enter") is clamped, shown and fixed.
// The monitoring control (CMonitorNumVol) shows a monitored value in place
// of its own: it keeps the control's text and font meanwhile, reports no
// entry, and taking the focus ends the monitoring
// ("CMonitorNumVol_ExitMonitor").
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/runtime/message.h"
#include "foundation/runtime/timer.h"
#include "ui/numeric/num_edit.h"
#include "ui/numeric/num_vol_model.h"

QV_EVENT(CNumVol_Move);
QV_EVENT(CNumVol_Fix);
QV_EVENT(CMonitorNumVol_ExitMonitor);

class CNumVol : public LNumEdit, public CNumVolModel {
 public:
  static constexpr int32_t kWheelTickPixels = 20;  // one notch of a wheel

  CNumVol(LHandler* owner, LPane* parent, uint32_t precision, uint32_t options);
  ~CNumVol() override;

  using CNumVolModel::SetValue;
  using LNumEdit::SetValue;
  float GetValue() override { return CNumVolModel::GetValue(); }

  LStr NumText() override;
  void SetNumText(std::string_view text) override;
  void Refresh() override;
  bool IsPending() const override { return LNumEdit::IsPending(); }
  void ClearPending() override { SetPending(false); }
  CLRect NumFrame() const override { return Frame(); }
  int32_t TextLeftMargin() override;
  int32_t TextWidth() override;
  void PrecisionChanged() override;

  // Whether the repeat of a held click is waiting.
  bool IsRepeating() const noexcept { return m_repeat != nullptr; }

  LMessage Handle(const LMessage& in) override;

 protected:
  // A click on the focused field steps it too: the field's native editor
  // lets the mouse through.
  bool TakesMouseWhileEditing() const override { return true; }

 private:
  LMessage Reply(LEventId id) { return LMessage(id, this, Parent()); }
  LMessage Click(CLPoint point);
  LMessage RepeatExpired();
  LMessage MouseMoved(CLPoint point);
  LMessage Wheel(LMouseState& mouse, CLPoint point);

  std::unique_ptr<LTimer> m_repeat;  // only between a click and its release or drag
};

class CMonitorNumVol : public CNumVol {
 public:
  using CNumVol::CNumVol;

  // Keeps the text and font and removes the focus; the owner then shows the
  // monitored value.
  void BeginMonitor();
  // Shows the kept text in the kept font again.
  void EndMonitor();
  bool IsMonitoring() const noexcept { return m_monitoring; }

  void StateChanged(LPaneState state) override;

 protected:
  void Unfocused() override;

 private:
  bool m_monitoring = false;
  std::string m_saved_text;
  LFont m_saved_font;
};
