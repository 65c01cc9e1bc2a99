/*
 * Reads a field's settings from a description once, at construction, and from then on converts
 * between the owner's values and the number in the field. The range helper multiplies by the scale
 * when showing and divides by it when taking, so the owner never sees scaled numbers. The
 * channel-bound helper converts through the span between the field's max and min instead, and
 * therefore needs the range to be set first. Neither overwrites an entry that is still pending.
 */
#include "ui/numeric/num_vol_place_helper.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/text/brace_text.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"
#include "ui/numeric/num_text.h"
#include "ui/numeric/num_vol.h"
#include "ui/numeric/num_vol_model.h"

namespace {

// A decimal description value; `fallback` when absent or not a finite number.
float ReadDecimal(const LNodeTree& description, std::string_view key, float fallback) {
  const LStr text = LNode::GetChildValue(description, key);
  const LNumScan<double> scan = ScanDouble(text.View());
  // Finiteness is tested after narrowing: 1e300 is a finite double but not a finite float. A scan
  // length of 0 means that no number was found.
  if (scan.length == 0 || !std::isfinite(static_cast<float>(scan.value))) return fallback;
  return static_cast<float>(scan.value);
}

// A base-10 integer description value within the range of int32_t;
// `fallback` when absent.
int32_t ReadInteger(const LNodeTree& description, std::string_view key, int32_t fallback) {
  const LStr text = LNode::GetChildValue(description, key);
  const LNumScan<long> scan = ScanLong(text.View());
  if (scan.length == 0) return fallback;
  // Where long has 64 bits, 3000000000 ends at INT32_MAX instead of wrapping to a negative number.
  return static_cast<int32_t>(std::clamp<long>(scan.value, INT32_MIN, INT32_MAX));
}

void WriteEditWidth(uint32_t pane, uint32_t characters, LTextWriter& out) {
  LStr text;
  FormatText(text, "CalcEditW(%0,%1)", {FormatULong(pane).View(), FormatULong(characters).View()});
  out.WriteText(text.View());
}

}  // namespace

// ---- Range helper ------------------------------------------------------------

namespace {

// "scale", where 0 (or absent) reads as 1 so that nothing is divided by 0.
int32_t ReadScale(const LNodeTree& description) {
  const int32_t scale = ReadInteger(description, "scale", 1);
  return scale == 0 ? 1 : scale;
}

double ReadInitial(const LNodeTree& description) {
  // The cast comes before the division to keep the fraction: "ini" 25 with "scale" 10 gives 2.5,
  // not 2.
  return static_cast<double>(ReadInteger(description, "ini", 0)) / ReadScale(description);
}

}  // namespace

// The base is built before the members, so its default value is worked out from the description
// and not from m_initial, which has no value yet. The base keeps it as a float, m_initial as a
// double.
CNumVolPlaceHelper::CNumVolPlaceHelper(const LNodeTree& description)
    : CParamCtlItem(LNode::GetChildValue(description, "name"), ReadInteger(description, "arg", -1),
                    static_cast<float>(ReadInitial(description))) {
  m_min = ReadDecimal(description, "min", 0.0f);
  m_max = ReadDecimal(description, "max", 0.0f);
  m_step = ReadDecimal(description, "step", 1.0f);
  // Clamped while still signed; a "prec" of -1 cast first would become a huge unsigned number and
  // end at kMaxPrecision instead of 0.
  m_precision = static_cast<uint32_t>(
      std::clamp<int32_t>(ReadInteger(description, "prec", 0), 0, kMaxPrecision));
  m_scale = ReadScale(description);
  m_initial = ReadInitial(description);
}

void CNumVolPlaceHelper::WidthText(uint32_t pane, LTextWriter& out) const {
  WriteEditWidth(pane, EditWidthChars(m_min, m_max, m_precision), out);
}

std::unique_ptr<CNumVol> CNumVolPlaceHelper::CreatePane(LHandler* owner, LPane* parent) const {
  auto pane = std::make_unique<CNumVol>(owner, parent, 0, kFieldOptions);
  Configure(*pane);
  return pane;
}

// ShowValue has to come last. SetStyle re-shows the old value within the old range, and SetRange
// leaves the text alone, so only the final call brings the text inside the new limits.
void CNumVolPlaceHelper::Configure(CNumVolModel& field) const {
  field.SetStyle(m_precision);
  field.SetRange(m_min, m_max, m_step);
  ShowValue(field, m_initial);
}

void CNumVolPlaceHelper::ShowValue(CNumVolModel& field, double value) const {
  if (field.IsPending()) return;
  // The limits apply to the scaled number: with scale 100, a value of 0.5 is shown as 50 and
  // clamped against min and max as 50. TakeValue turns it back into 0.5.
  field.SetValue(static_cast<float>(value * m_scale));
}

double CNumVolPlaceHelper::TakeValue(CNumVolModel& field) const {
  return static_cast<double>(field.GetValue()) / m_scale;
}

std::unique_ptr<LPane> CNumVolPlaceHelper::CreatePane(LPane* parent) const {
  return CreatePane(parent, parent);
}

void CNumVolPlaceHelper::ShowValue(LPane* pane, double value) const {
  // The cast gives null both for a null pane and for a pane of another kind, so either is left
  // untouched.
  if (auto* field = dynamic_cast<CNumVol*>(pane)) ShowValue(static_cast<CNumVolModel&>(*field), value);
}

bool CNumVolPlaceHelper::TakeValue(const LMessage& message, double& value) const {
  // `value` is written only when the answer is true; on both false paths the caller's variable
  // keeps what it held.
  if (!message.Is(CNumVol_Fix)) return false;
  auto* field = dynamic_cast<CNumVol*>(message.Origin());
  if (field == nullptr) return false;
  value = TakeValue(static_cast<CNumVolModel&>(*field));
  return true;
}

// ---- Channel-bound helper ------------------------------------------------------

void CChanNumVolPlaceHelper::WidthText(uint32_t pane, LTextWriter& out) const {
  // A channel count of 0 also gets the narrow width.
  WriteEditWidth(pane, ChannelCount() < 2 ? kOneChannelChars : kWideChannelChars, out);
}

std::unique_ptr<CNumVol> CChanNumVolPlaceHelper::CreatePane(LHandler* owner, LPane* parent) const {
  return std::make_unique<CNumVol>(owner, parent, 0, kFieldOptions);
}

LFont CChanNumVolPlaceHelper::FieldFont(int32_t relative_percent, bool bold) {
  LFont font(platform::FontKind::kUserFixedPitch);
  font.WithRelativeSize(relative_percent);
  if (bold) font.WithTrait(LFont::kBold);
  return font;
}

void CChanNumVolPlaceHelper::ShowValue(CNumVolModel& field, int32_t dmx) const {
  if (field.IsPending()) return;
  // Only the width of the range goes into the conversion, not where it starts. TakeValue uses the
  // same span, so changing the range between showing and taking changes the DMX value that comes
  // back.
  field.SetValue(static_cast<float>(DmxToPane(dmx, double{field.Max()} - field.Min())));
}

int32_t CChanNumVolPlaceHelper::TakeValue(CNumVolModel& field) const {
  return PaneToDmx(field.GetValue(), double{field.Max()} - field.Min());
}
