/*
 * Makes one item per known control type, builds the layout and computes the footprint from the
 * finished items. Lookups by name give an index, and the other methods take that index to reach
 * the item through Control, which answers null out of range. Separators are items too, so these
 * indices can differ from those of CEqCtlChannelMap: for Pan, a separator and Tilt, Tilt is item 2
 * here but entry 1 there.
 */
#include "equipment/definitions/eq_profile.h"

#include <algorithm>

#include "equipment/definitions/eq_numeric_item.h"
#include "equipment/definitions/eq_selector_item.h"
#include "foundation/text/brace_text.h"
#include "ui/numeric/ctl_separator_item.h"
#include "ui/panes/pane.h"

namespace {

// The pane range of one value format: {decimals, min, max, step}, for one
// channel and for more.
struct DisplayRange {
  uint32_t decimals;
  float min;
  float max;
  float step;
};

// The first index is the value format, the second is 0 for one channel and 1 for more. Percent on
// two channels, row 1 column 1, shows two decimals from 0 to 100 in steps of 0.1.
constexpr DisplayRange kDisplayRanges[3][2] = {
    {{0, 0, 255, 1}, {0, 0, 65535, 64}},   // DMX values
    {{0, 0, 100, 1}, {2, 0, 100, 0.1f}},   // percent
    {{0, 0, 255, 1}, {1, 0, 256, 0.1f}},   // 0 to 256
};

}  // namespace

CEqProfile::CEqProfile(const LNodeTree& definition, uint32_t first_pane) {
  if (const LNode* controls = LNode::FindChild(definition, "controls")) {
    for (const auto& control : controls->Blocks()) {
      const LStr type = LNode::GetChildValue(*control, "type");
      if (type.IsEmpty() || type.View() == "numeric") {
        AppendItem(std::make_unique<CEqNumericItem>(*control));
      } else if (type.View() == "selector") {
        AppendItem(std::make_unique<CEqSelectorItem>(*control));
      } else if (type.View() == "separator") {
        // Control casts items to CCtlChanDesc unchecked, so any kind added here must derive from
        // it.
        AppendItem(std::make_unique<CCtlSeparatorItem>(*control));
      }
    }
  }
  BuildLayout(first_pane);
  for (size_t i = 0; i < ControlCount(); ++i) {
    const CCtlChanDesc& item = *Control(i);
    if (!item.HasChannel()) continue;
    // Channel 5 with two channels and a stride of 3 ends at 3 x 1 + 5 = 8.
    const uint32_t last = uint32_t{item.Lsb()} * (item.ChannelCount() - 1u) + item.Channel();
    m_footprint = std::max(m_footprint, last);
  }
}

int32_t CEqProfile::FindControl(std::string_view name) const noexcept {
  for (size_t i = 0; i < ControlCount(); ++i) {
    if (Control(i)->Name().View() == name) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t CEqProfile::FindDimmer() const noexcept {
  // "Dimmer" wins even when "Intensity" comes earlier in the definition.
  const int32_t dimmer = FindControl("Dimmer");
  return dimmer >= 0 ? dimmer : FindControl("Intensity");
}

void CEqProfile::FindColorControls(std::vector<int32_t>& indices) const {
  // The indices come in this fixed name order, not in definition order, and are added after
  // whatever the vector already holds.
  for (const char* name : {"Red", "Green", "Blue", "Cyan", "Magenta", "Yellow"}) {
    const int32_t index = FindControl(name);
    if (index >= 0) indices.push_back(index);
  }
}

CEqProfile::ColorControls CEqProfile::ColorKind() const noexcept {
  const int32_t red = FindControl("Red");
  const int32_t green = FindControl("Green");
  const int32_t blue = FindControl("Blue");
  // A set counts only when complete: Red and Green without Blue fall through to the CMY test, and
  // then to kind 0 with all indices -1. RGB wins when both sets are complete.
  if (red >= 0 && green >= 0 && blue >= 0) return {1, red, green, blue};
  const int32_t cyan = FindControl("Cyan");
  const int32_t magenta = FindControl("Magenta");
  const int32_t yellow = FindControl("Yellow");
  if (cyan >= 0 && magenta >= 0 && yellow >= 0) return {2, cyan, magenta, yellow};
  return {};
}

LStr CEqProfile::ControlName(size_t index) const {
  const CCtlChanDesc* item = Control(index);
  return item != nullptr ? item->Name() : LStr();
}

uint16_t CEqProfile::ControlChannel(size_t index) const noexcept {
  const CCtlChanDesc* item = Control(index);
  return item != nullptr ? item->Channel() : 0;
}

uint16_t CEqProfile::ControlChannelCount(size_t index) const noexcept {
  const CCtlChanDesc* item = Control(index);
  return item != nullptr ? item->ChannelCount() : 0;
}

uint16_t CEqProfile::ControlLsb(size_t index) const noexcept {
  const CCtlChanDesc* item = Control(index);
  return item != nullptr ? item->Lsb() : 0;
}

void CEqProfile::ShowValue(size_t index, LPane* pane, int32_t dmx) const {
  if (const CCtlChanDesc* item = Control(index)) item->ShowValue(pane, dmx);
}

void CEqProfile::SetArrangement(size_t index, LPane* pane, uint8_t arrangement) const {
  if (const CCtlChanDesc* item = Control(index)) item->SetArrangement(pane, arrangement);
}

bool CEqProfile::TakeValue(size_t index, const LMessage& message, int32_t& dmx) const {
  const CCtlChanDesc* item = Control(index);
  return item != nullptr && item->TakeValue(message, dmx);
}

void CEqProfile::SetDisplay(size_t index, LPane* pane, uint32_t format) const {
  const CCtlChanDesc* item = Control(index);
  // The format test keeps the index inside the three rows of kDisplayRanges.
  if (item == nullptr || pane == nullptr || format > 2) return;
  const DisplayRange& range = kDisplayRanges[format][item->ChannelCount() < 2 ? 0 : 1];
  item->SetRange(pane, range.decimals, range.min, range.max, range.step);
}

std::unique_ptr<LPane> CEqProfile::CreateItemPane(size_t index, LPane* parent) const {
  return Control(index)->CreatePane(parent);
}
