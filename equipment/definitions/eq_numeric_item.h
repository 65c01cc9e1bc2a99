// The numeric control of a fixture profile: a frameless number field bound
// to the control's DMX channels (num_vol_place_helper.h), whose range the
// equipment window sets from its value format. A value is not shown while
// the user is typing into the field; "CNumVol_Fix" from the field gives the
// DMX value of its number.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/numeric/num_vol_place_helper.h"

class CEqNumericItem final : public CChanNumVolPlaceHelper {
 public:
  explicit CEqNumericItem(const LNodeTree& description) : CChanNumVolPlaceHelper(description) {}

  using CChanNumVolPlaceHelper::CreatePane;
  using CChanNumVolPlaceHelper::ShowValue;
  using CChanNumVolPlaceHelper::TakeValue;

  std::unique_ptr<LPane> CreatePane(LPane* parent) const override;
  void SetRange(LPane* pane, uint32_t decimals, float min, float max, float step) const override;
  void ShowValue(LPane* pane, int32_t dmx) const override;
  void SetFormat(LPane* pane, int32_t relative_percent, bool bold) const override;
  bool TakeValue(const LMessage& message, int32_t& dmx) const override;
};
