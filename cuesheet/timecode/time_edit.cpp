#include "cuesheet/timecode/time_edit.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/text/text_stream.h"
#include "platform/system/beep.h"
#include "ui/numeric/num_text.h"
#include "ui/panes/key_state.h"

namespace {

constexpr int64_t kDaySeconds = 86400;
constexpr float kUnsignedLimit = 86400.0f;  // either way: a negative time wraps into the day
constexpr float kSignedLimit = 86399.0f;
constexpr double kArrowStep = 60.0;  // Up and Down: one minute; with Shift one second
constexpr double kShiftArrowStep = 1.0;
constexpr int32_t kHalfFields = 8;

class StringWriter final : public LTextWriter {
 public:
  void Write(const char* bytes, size_t n) override { text.append(bytes, n); }
  std::string text;
};

std::string Formatted(const CTimeValue& value) {
  StringWriter out;
  value.Format(out);
  return std::move(out.text);
}

// The sample the field's width is measured on, so that it keeps one width.
std::string TimeWidthSample(uint32_t rate, bool is_signed) {
  return (is_signed ? "-" : "") + Formatted(CTimeValue(rate));
}

}  // namespace

CTimeEdit::CTimeEdit(LHandler* owner, LPane* parent, uint32_t rate, bool is_signed, uint32_t options)
    : CNumVol(owner, parent, 0, options), m_rate(rate), m_signed(is_signed) {
  const float limit = is_signed ? kSignedLimit : kUnsignedLimit;
  SetRange(-limit, limit, 1);
  SetWidthSample(TimeWidthSample(rate, is_signed));
  SetValue(0);
}

CTimeEdit::~CTimeEdit() = default;

std::string CTimeEdit::TimeText(int64_t value, uint32_t units, uint32_t rate, bool is_signed) {
  CTimeValue time(rate);
  const bool negative = value < 0;
  if (units != 0) {
    const int64_t day = int64_t{units} * kDaySeconds;
    // A negative time in an unsigned field wraps into the day; a signed one
    // shows its magnitude. Reduced to one day before the conversion, which
    // counts in 32 bits (it wraps at a day itself, so nothing changes).
    const int64_t shown = is_signed ? (negative ? -(value % day) : value % day) : ((value % day) + day) % day;
    time.FromUnits(static_cast<uint32_t>(shown), units);
  }
  std::string text = Formatted(time);
  if (!is_signed) return text;
  const bool zero = time.Hours() == 0 && time.Minutes() == 0 && time.Seconds() == 0 && time.Frames() == 0;
  return (negative && !zero ? "-" : " ") + text;
}

int32_t CTimeEdit::HalfFieldAt(int32_t x, int32_t left, int32_t width, int32_t border, size_t length,
                               bool is_signed) noexcept {
  const int64_t span = int64_t{width} - 2 * int64_t{border};
  if (span <= 0) return kNoHalfField;  // narrower than its borders: no text to hit
  const int64_t half = ((int64_t{x} - left - border) * 2 * static_cast<int64_t>(length)) / span;
  const int64_t field = is_signed ? (half - 1) / 3 : (half + 1) / 3;
  return static_cast<int32_t>(std::clamp<int64_t>(field, 0, kHalfFields - 1));
}

double CTimeEdit::FieldStep(uint32_t field, uint32_t rate) noexcept {
  switch (field) {
    case kHours: return 3600;
    case kMinutes: return 60;
    case kFrames:
      if (rate == 1) return 0;
      if (rate == 29) return 1001.0 / 30000.0;  // 29.97 frames a second
      return 1.0 / CTimeValue::EffectiveRate(rate);
    default: return 1;
  }
}

bool CTimeEdit::HoldWithinDay(std::string& text, uint32_t rate, bool is_signed) {
  double fields[4];
  const int sign = CTimeValue::ReadFields(text, fields);
  const double total = fields[0] * 3600 + fields[1] * 60 + fields[2] + fields[3] / CTimeValue::EffectiveRate(rate);
  if (total < static_cast<double>(kDaySeconds)) return false;
  CTimeValue last(rate);
  last.Set(23, 59, 59, CTimeValue::EffectiveRate(rate) - 1);
  text = (sign < 0 ? "-" : (is_signed ? " " : "")) + Formatted(last);
  return true;
}

size_t CTimeEdit::FieldStart(uint32_t field, bool is_signed) noexcept {
  if (field == kNoField) return 0;
  return 3 * size_t{field} - (is_signed ? 2 : 3);
}

int32_t CTimeEdit::HalfFieldUnder(CLPoint point) {
  const CLRect frame = Frame();
  const int32_t border = HorizontalMargin();
  // The text lies at the left of the text rectangle; points past its end
  // belong to the last field, as they would in a field as wide as its text.
  const int64_t text_span = std::min<int64_t>(frame.Width(), 2 * int64_t{border} + TextWidth());
  return HalfFieldAt(point.x, frame.left, static_cast<int32_t>(text_span), border, GetText().size(), m_signed);
}

void CTimeEdit::ShowText(const std::string& text) {
  if (IsEditing() && Editor() && !Editor()->HasSelection()) return;  // the user is typing
  SetText(text);
  if (IsEditing()) Refresh();
}

void CTimeEdit::SetTime(int64_t value, uint32_t units) { ShowText(TimeText(value, units, m_rate, m_signed)); }

int64_t CTimeEdit::GetTime(uint32_t units) {
  CTimeValue time(m_rate);
  const int sign = time.Parse(GetText());
  return sign * int64_t{time.ToUnits(units)};
}

void CTimeEdit::SetTimeValue(const CTimeValue& value) {
  CTimeValue time = value;
  time.SetRate(m_rate);
  const std::string text = Formatted(time);
  ShowText(m_signed ? " " + text : text);
}

CTimeValue CTimeEdit::GetTimeValue() {
  CTimeValue time(m_rate);
  time.Parse(GetText());
  return time;
}

float CTimeEdit::GetValue() { return static_cast<float>(static_cast<double>(GetTime(kValueUnits)) / kValueUnits); }

void CTimeEdit::SetValueRaw(float value) {
  const double scaled = static_cast<double>(value) * kValueUnits;
  // Far outside any day (or not a number): the modulo in TimeText keeps
  // the count in range, but the rounding must not overflow first.
  const int64_t units = std::isfinite(scaled) ? std::llround(std::clamp(scaled, -1e15, 1e15)) : 0;
  SetNumText(TimeText(units, kValueUnits, m_rate, m_signed));
}

void CTimeEdit::Refresh() {
  if (m_selected == kNoField) {
    SelectAll();
  } else {
    SetSelection(FieldStart(m_selected, m_signed), 2);
  }
}

int32_t CTimeEdit::KeyStep() {
  const LKeyState* keys = LKeyState::Instance();
  if (!keys) return kKeyNotHandled;
  const LKeyNavigation navigation = keys->Navigation();
  if (navigation != LKeyNavigation::kUp && navigation != LKeyNavigation::kDown) return kKeyNotHandled;
  const double step = keys->IsShiftDown() ? kShiftArrowStep : kArrowStep;
  const double delta = navigation == LKeyNavigation::kUp ? step : -step;
  SetValueRaw(static_cast<float>(GetValue() + delta));
  Refresh();
  // Not reported at the key: the stepped time is an entry like a typed one,
  // reported by Return or when the field loses the focus.
  SetPending(true);
  return kKeyConsumed;
}

int32_t CTimeEdit::ClickDirection(CLPoint point) {
  const int32_t half = HalfFieldUnder(point);
  if (half == kNoHalfField) return 0;
  if (HasFlags(kFocused | kKeyWindow)) m_selected = static_cast<uint32_t>(half / 2 + 1);
  return half % 2 == 0 ? -1 : 1;
}

double CTimeEdit::StepSize() { return FieldStep(m_selected, m_rate); }

double CTimeEdit::WheelUnit(CLPoint point) {
  const int32_t half = HalfFieldUnder(point);
  return half == kNoHalfField ? 0 : FieldStep(static_cast<uint32_t>(half / 2 + 1), m_rate);
}

LMessage CTimeEdit::Handle(const LMessage& in) {
  // The owner has seen the change; a time is no plain number to be cut.
  if (in.Origin() == this && in.Is(LEditText_Change)) return LMessage::Empty();
  if (in.Origin() == this && in.Is(LNumEdit_Enter)) {
    std::string text = GetText();
    if (HoldWithinDay(text, m_rate, m_signed)) {
      // Never a silently different time: the held fields show, audibly.
      platform::Beep();
      SetText(text);
    }
  }
  return CNumVol::Handle(in);
}

void CTimeEdit::StateChanged(LPaneState state) {
  if (state == LPaneState::kUnfocus) m_selected = kNoField;
  CNumVol::StateChanged(state);
}

bool CTimeEdit::IsCharAllowed(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || byte == ':' || byte == '.' || byte == ' ' || (m_signed && byte == '-');
}

bool CTimeEdit::FilterInsertion(std::string& text) {
  if (text == ":" || text == " ") m_cut_after_caret = true;
  TakeCommaAsPoint(text, true);
  const bool kept = CAsciiEditText::FilterInsertion(text);
  if (!kept) m_cut_after_caret = false;
  return kept;
}

void CTimeEdit::Changed() {
  if (m_cut_after_caret && Editor()) {
    m_cut_after_caret = false;
    // The separator replaced the selection; what followed it goes, so that
    // the next digits start a fresh field.
    const size_t caret = Editor()->GetSelection().start;
    const std::string text = Editor()->GetText();
    if (caret < text.size()) {
      Editor()->SetText(std::string_view(text).substr(0, caret));
      Editor()->SetSelection(caret, 0);
    }
  }
  m_cut_after_caret = false;
  CNumVol::Changed();
}
