// The placement helpers that put numeric value controls into generated
// layouts: one reads a range description, the other is bound to DMX
// channels. Each writes the width text "CalcEditW(<pane>,<characters>)" in
// place of "wp(<pane>)", sets up the field it places and converts between
// the field and the value its owner keeps.
// Range description: "min", "max", "step" (decimals; absent, empty or not a
// finite number: 0, 0 and 1), "prec" (decimals shown, 0 to kMaxPrecision),
// "scale" (an integer; absent or 0: 1, so no value is divided by zero),
// "arg" (default -1) and "ini" (an integer initial value, divided by the
// scale). The field shows value x scale and reports its value / scale. The
// range helper is the numeric parameter of effect descriptions
// (param_ctl_item.h); its default value is the initial value.
// Channel-bound: the field's width is 4 characters for one channel, 6 for
// more, its font the fixed-pitch standard font, and values pass through the
// channel description (ctl_chan_desc.h).
// A value is not shown while the user is typing into the field.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/draw/font.h"
#include "ui/numeric/ctl_chan_desc.h"
#include "ui/numeric/param_ctl_item.h"
#include "script/control_layout_text.h"

class CNumVol;
class CNumVolModel;
class LHandler;
class LNodeTree;
class LPane;

class CNumVolPlaceHelper : public CParamCtlItem {
 public:
  static constexpr uint32_t kMaxPrecision = 15;  // a float carries no more decimals than this

  explicit CNumVolPlaceHelper(const LNodeTree& description);

  // "CalcEditW(<pane>,<n>)", n from the range and precision (num_text.h,
  // EditWidthChars).
  void WidthText(uint32_t pane, LTextWriter& out) const override;

  float Min() const noexcept { return m_min; }
  float Max() const noexcept { return m_max; }
  float Step() const noexcept { return m_step; }
  uint32_t Precision() const noexcept { return m_precision; }
  int32_t Scale() const noexcept { return m_scale; }
  // "ini" / scale.
  double InitialValue() const noexcept { return m_initial; }

  static constexpr uint32_t kFieldOptions = 0x8;  // frameless

  // A frameless numeric field, configured.
  std::unique_ptr<CNumVol> CreatePane(LHandler* owner, LPane* parent) const;
  // Sets the field's precision and range and shows the initial value.
  void Configure(CNumVolModel& field) const;
  // Shows value x scale, unless an entry is pending.
  void ShowValue(CNumVolModel& field, double value) const;
  // The field's value / scale (on "CNumVol_Fix").
  double TakeValue(CNumVolModel& field) const;

  // The parameter item's operations: the field, owned by `parent`; the
  // value shown in a numeric field; "CNumVol_Fix" from a numeric field.
  std::unique_ptr<LPane> CreatePane(LPane* parent) const override;
  void ShowValue(LPane* pane, double value) const override;
  bool TakeValue(const LMessage& message, double& value) const override;

 private:
  float m_min = 0.0f;
  float m_max = 0.0f;
  float m_step = 1.0f;
  uint32_t m_precision = 0;
  int32_t m_scale = 1;
  double m_initial = 0.0;
};

class CChanNumVolPlaceHelper : public CCtlChanDesc {
 public:
  static constexpr uint32_t kOneChannelChars = 4;  // "255" and a margin
  static constexpr uint32_t kWideChannelChars = 6;  // "65535" and a margin
  static constexpr uint32_t kFieldOptions = 0xA;    // frameless, one pixel less vertical margin

  explicit CChanNumVolPlaceHelper(const LNodeTree& description) : CCtlChanDesc(description) {}

  // The pane operations of the control items stay callable beside the
  // field operations below.
  using CCtlChanDesc::CreatePane;
  using CCtlChanDesc::ShowValue;
  using CCtlChanDesc::TakeValue;

  void WidthText(uint32_t pane, LTextWriter& out) const override;

  // A frameless numeric field without decimals; its range is the owner's.
  std::unique_ptr<CNumVol> CreatePane(LHandler* owner, LPane* parent) const;
  // The fixed-pitch standard font at `relative_percent` of its size (-1:
  // its own size), bold when asked.
  static LFont FieldFont(int32_t relative_percent, bool bold);
  // Shows the DMX value converted for the field's range, unless an entry is
  // pending.
  void ShowValue(CNumVolModel& field, int32_t dmx) const;
  // The field's value as a DMX value (on "CNumVol_Fix").
  int32_t TakeValue(CNumVolModel& field) const;
};
