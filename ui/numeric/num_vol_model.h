// The behaviour of a numeric value control apart from the edit field that
// shows it: the range, the precision, stepping, the click-and-drag gesture,
// the wheel, Control-arrows and steps from an outside controller. The field
// that holds the model supplies its text, its selection, its pending entry and
// where its text lies; the model reads and writes the value only through
// that text, so what is shown is always what is stored.
// Rules:
// - Every value set is clamped to [min, max], the maximum first, so a range
//   whose max is below its min keeps min.
// - StepBy(n) moves by n steps and answers whether the value read back
//   changed; a change ends the typed entry that was pending. A step of 0
//   changes nothing.
// - A click steps once towards the half of the field it hit and starts the
//   auto-repeat; a move of less than kDragDeadZone pixels after it is still
//   the click. A drag steps by d x ((|d| + 3) / 4) for a move of d pixels
//   (right or up is positive; the larger of the two counts), so a fast drag
//   accelerates.
// - Control-Up/Down step by the larger of step and a tenth of the range,
//   with Shift by step.
// - A controller step n with |n| >= 10 is scaled: k = (max - min) / (step x
//   100), rounded half away from zero, and n becomes (k x n) / 10 truncated;
//   k is 1 when it is below 2, when step is not positive, or when the range
//   gives no finite k.
// Main thread only, like the pane that holds it.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/lstr.h"
#include "ui/geometry/rect.h"
#include "ui/panes/key_state.h"

class CNumVolModel {
 public:
  static constexpr float kDefaultMin = 0.0f;
  static constexpr float kDefaultMax = 100.0f;
  static constexpr float kDefaultStep = 1.0f;
  static constexpr int32_t kDragDeadZone = 5;  // pixels a held click may wander before it drags

  // KeyStep results.
  static constexpr int32_t kKeyNotHandled = 0;
  static constexpr int32_t kKeyChanged = 1;
  static constexpr int32_t kKeyConsumed = 2;

  enum class DragOutcome { kInDeadZone, kUnchanged, kChanged };

  explicit CNumVolModel(uint32_t precision) noexcept : m_precision(precision) {}
  virtual ~CNumVolModel() = default;
  CNumVolModel(const CNumVolModel&) = delete;
  CNumVolModel& operator=(const CNumVolModel&) = delete;

  // ---- What the field supplies -------------------------------------------
  virtual LStr NumText() = 0;
  virtual void SetNumText(std::string_view text) = 0;
  // Selects the whole text, so the next key typed replaces it.
  virtual void Refresh() = 0;
  // The typed entry that has not been reported yet.
  virtual bool IsPending() const = 0;
  virtual void ClearPending() = 0;
  // The field's frame, in the coordinates of the points handed in.
  virtual CLRect NumFrame() const = 0;
  // The distance from the frame's left edge to the text, and the width of
  // the whole text.
  virtual int32_t TextLeftMargin() = 0;
  virtual int32_t TextWidth() = 0;

  // ---- Value operations that special fields replace ----------------------
  // The number the text shows (0 when it shows none).
  virtual float GetValue();
  // Shows the value with the precision, unclamped.
  virtual void SetValueRaw(float value);
  // Control-Up/Down from the process-wide key state; see KeyStepFor.
  virtual int32_t KeyStep();
  // -1 when the point lies left of the frame's centre, else +1; stored as
  // the step direction (also what an override answers).
  virtual int32_t ClickDirection(CLPoint point);
  // The amount one step moves the value by: the range's step. A field whose
  // step depends on the part of it under the pointer answers its own.
  virtual double StepSize() { return m_step; }
  // The place value of the digit under the point (num_text.h, WheelUnitAt).
  virtual double WheelUnit(CLPoint point);

  // ---- Settings -------------------------------------------------------------
  // Stores the three values and nothing else.
  void SetRange(float min, float max, float step) noexcept;
  // Clamps, shows and selects.
  void SetValue(float value);
  // A different precision re-shows the current value, clamped.
  void SetStyle(uint32_t precision);
  float Clamp(double value) const noexcept;

  float Min() const noexcept { return m_min; }
  float Max() const noexcept { return m_max; }
  float Step() const noexcept { return m_step; }
  uint32_t Precision() const noexcept { return m_precision; }
  // Whether typed text may hold a point.
  bool TakesDecimals() const noexcept { return m_precision != 0; }
  // Called by SetStyle after a new precision was stored, before the value is
  // shown again; the field follows with its typing rules.
  virtual void PrecisionChanged() {}

  // ---- Stepping and gestures ----------------------------------------------
  bool StepBy(int64_t steps);
  // A press: clears moved, records the point, sets the direction.
  void BeginGesture(CLPoint point);
  // One step in the gesture's direction (the click itself, or one repeat);
  // a change sets moved. False when there is no direction or nothing changed.
  bool StepInDirection();
  // A move while the button is held. Outside the dead zone the gesture
  // becomes a drag: the direction drops to 0 (the caller stops its repeat)
  // and the point becomes the new reference.
  DragOutcome Drag(CLPoint point);
  bool Moved() const noexcept { return m_moved; }
  void ClearMoved() noexcept { m_moved = false; }
  int32_t Direction() const noexcept { return m_direction; }

  // `ticks` wheel ticks (positive up) at the point: value + ticks x
  // WheelUnit, clamped. True when the value changed.
  bool WheelBy(int32_t ticks, CLPoint point);
  // A step from an outside controller (see the header comment).
  bool ControllerStep(int32_t steps);
  // The scaled step count of a controller step.
  int64_t ScaledControllerSteps(int32_t steps) const noexcept;
  // Control-Up/Down: kKeyNotHandled without Control or another key;
  // kKeyChanged when the value changed, else kKeyConsumed.
  int32_t KeyStepFor(LKeyNavigation navigation, bool control, bool shift);
  // A typed entry ended: the value is clamped, shown and selected.
  void CommitEntry();

 private:
  uint32_t m_precision;
  CLPoint m_last_point;
  bool m_moved = false;
  int32_t m_direction = 0;
  float m_min = kDefaultMin;
  float m_max = kDefaultMax;
  float m_step = kDefaultStep;
};
