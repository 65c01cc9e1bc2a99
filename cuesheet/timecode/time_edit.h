// The time edit field: a numeric value control (ui/numeric/num_vol.h) that
// shows and takes a time as timecode text (engine/timecode/time_value.h) at
// its own rate: "HH:MM:SS:FF", "HH:MM:SS.hh" at rate 100, "HH:MM:SS" at 1.
// A signed field keeps one sign column before the time: "-" for a negative
// time that is not zero at the field's rate, else a blank. An unsigned field
// wraps a negative time into the day (-1 s shows 23:59:59:00).
// Seen as a numeric control, the value is the time in seconds: a value is
// shown as round(s x 1024) units of 1/1024 s (halves away from zero), and
// read back from the text in the same units. Unsigned fields take
// -86400 .. 86400 s, signed ones -86399 .. 86399 s, step 1 s.
// Fields under the pointer: the text is cut into eight half-fields (two for
// each of hours, minutes, seconds, frames); a click in a focused field
// selects the field under it (its two digits are highlighted) and steps it
// down on its left half, up on its right half, by 1 h, 1 min, 1 s or one
// frame (none at rate 1); a drag and the wheel step the same field. A
// field whose text area is narrower than its borders has no field under any
// point. Up and Down add 60 s (1 s with Shift) without clamping and keep the
// entry pending, so that Return or leaving the field reports it. Typing ":"
// or " " cuts the text after the caret first, so a time may be typed field
// by field over the old one. Typed text is read by CTimeValue::Parse (its
// fields add up: "::90" is 90 s); an entry that reads as a day or more
// ("99:99:99:99") would wrap into the day, so it is held at the day's last
// frame instead, with the alert sound, before it is taken.
// While the field is being edited, a time set from outside replaces the text
// only when some of it is selected: a bare caret means the user is typing.
// Messages: those of a numeric value control; "LEditText_Change" reaches
// the owner and is never cut to a plain number.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/timecode/time_value.h"
#include "foundation/text/lstr.h"
#include "ui/numeric/num_vol.h"

class CTimeEdit : public CNumVol {
 public:
  // The selected field.
  static constexpr uint32_t kNoField = 0;
  static constexpr uint32_t kHours = 1;
  static constexpr uint32_t kMinutes = 2;
  static constexpr uint32_t kSeconds = 3;
  static constexpr uint32_t kFrames = 4;
  static constexpr int32_t kNoHalfField = -1;
  static constexpr uint32_t kValueUnits = 1024;  // units per second of the numeric value

  // `rate`: a CTimeValue rate code. `options`: the edit-text options.
  CTimeEdit(LHandler* owner, LPane* parent, uint32_t rate, bool is_signed, uint32_t options = 0);
  ~CTimeEdit() override;

  // Shows a signed time given in `units` per second (see the header comment
  // for the focus rule).
  void SetTime(int64_t value, uint32_t units);
  // The text read at the field's rate, as a signed count of `units` per
  // second.
  int64_t GetTime(uint32_t units);
  // Shows the value converted to the field's rate (same focus rule).
  void SetTimeValue(const CTimeValue& value);
  // The text read into a value at the field's rate (the sign is dropped).
  CTimeValue GetTimeValue();

  uint32_t Rate() const noexcept { return m_rate; }
  bool IsSigned() const noexcept { return m_signed; }
  uint32_t SelectedField() const noexcept { return m_selected; }

  // ---- The rules, apart from a pane ------------------------------------------
  // The text shown for `value` units per second at `rate`.
  static std::string TimeText(int64_t value, uint32_t units, uint32_t rate, bool is_signed);
  // The half-field 0..7 under x for a text of `length` characters spread
  // over (left + border .. left + width - border); kNoHalfField when that
  // span is empty or negative.
  static int32_t HalfFieldAt(int32_t x, int32_t left, int32_t width, int32_t border, size_t length,
                             bool is_signed) noexcept;
  // The step of a field in seconds at `rate`: 3600, 60, 1, one frame (0 at
  // rate 1); 1 for kNoField.
  static double FieldStep(uint32_t field, uint32_t rate) noexcept;
  // A typed text that reads as a day or more, held at the day's last frame;
  // false (the text unchanged) for a time within the day.
  static bool HoldWithinDay(std::string& text, uint32_t rate, bool is_signed);
  // The first character of a field's two digits in the text.
  static size_t FieldStart(uint32_t field, bool is_signed) noexcept;

  // The half-field under a point in the pane's parent coordinates.
  int32_t HalfFieldUnder(CLPoint point);

  // ---- Numeric control -------------------------------------------------------
  float GetValue() override;
  void SetValueRaw(float value) override;
  void Refresh() override;
  int32_t KeyStep() override;
  int32_t ClickDirection(CLPoint point) override;
  double StepSize() override;
  double WheelUnit(CLPoint point) override;

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;

 protected:
  bool IsCharAllowed(uint8_t byte) override;
  bool FilterInsertion(std::string& text) override;
  void Changed() override;
  platform::TextInputKind InputKind() const override { return platform::TextInputKind::kLatin; }

 private:
  void ShowText(const std::string& text);

  const uint32_t m_rate;
  const bool m_signed;
  uint32_t m_selected = kNoField;
  bool m_cut_after_caret = false;  // a separator was typed: the text after it goes
};
