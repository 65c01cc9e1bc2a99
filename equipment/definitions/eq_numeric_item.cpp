/*
 * Connects panes to the inherited number conversions: each method first checks that the pane is a
 * CNumVol and otherwise does nothing or answers false.
 */
#include "equipment/definitions/eq_numeric_item.h"

#include "ui/numeric/num_vol.h"

std::unique_ptr<LPane> CEqNumericItem::CreatePane(LPane* parent) const { return CreatePane(parent, parent); }

void CEqNumericItem::SetRange(LPane* pane, uint32_t decimals, float min, float max, float step) const {
  auto* field = dynamic_cast<CNumVol*>(pane);
  if (field == nullptr) return;
  field->SetStyle(decimals);
  field->SetRange(min, max, step);
}

void CEqNumericItem::ShowValue(LPane* pane, int32_t dmx) const {
  // The cast selects the inherited overload on CNumVolModel, which the using declarations in the
  // header keep from being hidden by the overrides.
  if (auto* field = dynamic_cast<CNumVol*>(pane)) ShowValue(static_cast<CNumVolModel&>(*field), dmx);
}

void CEqNumericItem::SetFormat(LPane* pane, int32_t relative_percent, bool bold) const {
  if (auto* field = dynamic_cast<CNumVol*>(pane)) field->SetTextStyle(FieldFont(relative_percent, bold));
}

bool CEqNumericItem::TakeValue(const LMessage& message, int32_t& dmx) const {
  if (!message.Is(CNumVol_Fix)) return false;
  auto* field = dynamic_cast<CNumVol*>(message.Origin());
  if (field == nullptr) return false;
  // Written only on success; on false the caller's value is unchanged.
  dmx = TakeValue(static_cast<CNumVolModel&>(*field));
  return true;
}
