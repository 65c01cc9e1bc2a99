#include "equipment/definitions/eq_selector_item.h"

#include <algorithm>
#include <limits>

#include "foundation/text/brace_text.h"
#include "foundation/text/numbers.h"
#include "ui/menus/context_menu.h"
#include "ui/menus/menu.h"
#include "ui/numeric/num_vol_place_helper.h"
#include "ui/numeric/selective_vol.h"
#include "ui/text/text_slot.h"

namespace {

QV_COMMAND(CEqSelectorItem_Choose);

// A base-10 integer item value; none when absent or without digits.
std::optional<int64_t> ReadItemNumber(const LNodeTree& item, std::string_view key) {
  const LNumScan<long> scan = ScanLong(LNode::GetChildValue(item, key).View());
  if (scan.length == 0) return std::nullopt;
  return std::clamp<long>(scan.value, INT32_MIN, INT32_MAX);
}

// "color" as strtoul reads it with base 0, kept to its 24 colour bits.
std::optional<uint32_t> ReadColor(const LNodeTree& item) {
  if (LNode::FindChild(item, "color") == nullptr) return std::nullopt;
  const LNumScan<unsigned long> scan = ScanULong(LNode::GetChildValue(item, "color").View(), 0);
  return static_cast<uint32_t>(scan.value & 0xFFFFFFu);
}

// The pop-up title: as wide as the widest label, whatever it shows.
class SelectorSlot final : public CTextSlot {
 public:
  SelectorSlot(CSelectiveVol& control, int32_t width)
      : CTextSlot(&control, &control, CTextSlot::kNoBorder), m_width(width) {}
  int32_t PrefWidth(int32_t hint) override { return hint >= 0 ? m_width : CTextSlot::PrefWidth(hint); }

 private:
  int32_t m_width;
};

CTextSlot& TitleOf(CSelectiveVol& control) { return static_cast<CTextSlot&>(control.Selector()); }

}  // namespace

CEqSelectorItem::CEqSelectorItem(const LNodeTree& description) : CCtlChanDesc(description) {
  const LNumScan<long> coarse = ScanLong(LNode::GetChildValue(description, "coarse").View());
  m_coarse = coarse.length == 0 ? 1 : static_cast<uint32_t>(std::clamp<long>(coarse.value, 0, UINT16_MAX));
  if (m_coarse == 0) m_coarse = 1;
  const LNode* items = LNode::FindChild(description, "items");
  if (items == nullptr) return;
  const int64_t c = m_coarse;
  for (const auto& block : items->Blocks()) {
    Item item;
    item.label = LNode::GetChildValue(*block, "text");
    item.value = ReadItemNumber(*block, "value").value_or(0) * c;
    item.low = item.value;
    item.high = item.value;
    if (const std::optional<int64_t> min = ReadItemNumber(*block, "min")) item.low = std::min(item.value, *min * c);
    if (const std::optional<int64_t> max = ReadItemNumber(*block, "max")) item.high = std::max(item.value, *max * c);
    item.high += c - 1;
    item.color = ReadColor(*block);
    m_items.push_back(std::move(item));
  }
}

CEqSelectorItem::~CEqSelectorItem() = default;

int32_t CEqSelectorItem::FindItem(int64_t dmx) const noexcept {
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].low <= dmx && dmx <= m_items[i].high) return static_cast<int32_t>(i);
  }
  return -1;
}

std::unique_ptr<LPane> CEqSelectorItem::CreatePane(LPane* parent) const {
  auto make_title = [this](CSelectiveVol& control) -> std::unique_ptr<LPane> {
    CTextSlot measure(nullptr, nullptr, CTextSlot::kNoBorder);
    int32_t widest = 0;
    for (const Item& item : m_items) {
      measure.SetText(item.label.View());
      widest = std::max(widest, measure.PrefWidth(LTextPane::kHintNaturalWidth));
    }
    return std::make_unique<SelectorSlot>(control, widest + kLabelMargin);
  };
  auto control = std::make_unique<CSelectiveVol>(parent, parent, make_title, CSelectiveVol::kSideBySide);
  control->Arrange();
  return control;
}

void CEqSelectorItem::SetRange(LPane* pane, uint32_t decimals, float min, float max, float step) const {
  auto* control = dynamic_cast<CSelectiveVol*>(pane);
  if (control == nullptr) return;
  control->Field().SetStyle(decimals);
  control->Field().SetRange(min, max, step);
}

void CEqSelectorItem::ShowValue(LPane* pane, int32_t dmx) const {
  auto* control = dynamic_cast<CSelectiveVol*>(pane);
  if (control == nullptr) return;
  CNumVol& field = control->Field();
  if (field.IsPending()) return;
  field.SetValue(static_cast<float>(DmxToPane(dmx, double{field.Max()} - field.Min())));
  const int32_t index = FindItem(dmx);
  TitleOf(*control).SetText(index < 0 ? std::string_view() : m_items[static_cast<size_t>(index)].label.View());
}

void CEqSelectorItem::SetFormat(LPane* pane, int32_t relative_percent, bool bold) const {
  if (auto* control = dynamic_cast<CSelectiveVol*>(pane)) {
    control->Field().SetTextStyle(CChanNumVolPlaceHelper::FieldFont(relative_percent, bold));
  }
}

void CEqSelectorItem::SetArrangement(LPane* pane, uint8_t arrangement) const {
  if (auto* control = dynamic_cast<CSelectiveVol*>(pane)) control->SetArrangement(arrangement);
}

LMenu& CEqSelectorItem::Menu() const {
  if (!m_menu) {
    m_menu = std::make_unique<LMenu>(nullptr, Name().View());
    for (const Item& item : m_items) {
      m_menu->AddItem(std::make_unique<LMenuItem>(m_menu.get(), item.label.View(), CEqSelectorItem_Choose));
    }
  }
  return *m_menu;
}

bool CEqSelectorItem::TakeValue(const LMessage& message, int32_t& dmx) const {
  const bool click = message.Is(CSelectiveVol_Click);
  if (!click && !message.Is(CSelectiveVol_Fix)) return false;
  auto* control = dynamic_cast<CSelectiveVol*>(message.Origin());
  if (control == nullptr) return false;
  CNumVol& field = control->Field();
  const double range = double{field.Max()} - field.Min();
  if (!click) {
    dmx = PaneToDmx(field.GetValue(), range);
    const int32_t index = FindItem(dmx);
    TitleOf(*control).SetText(index < 0 ? std::string_view() : m_items[static_cast<size_t>(index)].label.View());
    return true;
  }
  if (m_items.empty()) return false;
  LMenu& menu = Menu();
  menu.ResetStates();
  menu.EnableCommand(CEqSelectorItem_Choose);
  const int32_t current = FindItem(PaneToDmx(field.GetValue(), range));
  if (current >= 0) menu.ItemAt(static_cast<uint32_t>(current))->SetChecked(true);
  menu.ApplyStates();
  LMenuItem* chosen = PopupContextMenu(&control->Selector(), &menu, false);
  const int32_t index = chosen != nullptr ? menu.IndexOf(chosen) : -1;
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return false;
  const Item& item = m_items[static_cast<size_t>(index)];
  dmx = static_cast<int32_t>(std::clamp<int64_t>(item.value, 0, DmxFullScale()));
  ShowValue(control, dmx);
  return true;
}
