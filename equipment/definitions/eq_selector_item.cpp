/*
 * Implements a control that pairs a number field with a title naming the item whose DMX range
 * covers the value. The constructor scales each item to DMX units; FindItem then maps a value to
 * an item for display, typing and the menu alike. A typed number updates the title, while a click
 * opens the menu and the chosen item's value goes back into both field and title. The menu and the
 * item list share one order, which is how a menu entry leads back to its item.
 */
#include "equipment/definitions/eq_selector_item.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/text/brace_text.h"
#include "foundation/text/numbers.h"
#include "ui/draw/bitmap.h"
#include "ui/draw/fill_rect.h"
#include "ui/menus/context_menu.h"
#include "ui/menus/menu.h"
#include "ui/numeric/num_vol_place_helper.h"
#include "ui/numeric/selective_vol.h"
#include "ui/text/text_slot.h"

namespace {

// One command serves every menu entry; the choice is told apart by its position in the menu.
QV_COMMAND(CEqSelectorItem_Choose);

// A base-10 integer item value; none when absent or without digits.
std::optional<int64_t> ReadItemNumber(const LNodeTree& item, std::string_view key) {
  const LNumScan<long> scan = ScanLong(LNode::GetChildValue(item, key).View());
  if (scan.length == 0) return std::nullopt;
  // Held to 32 bits so that the later product with the coarse factor, at most 65535, cannot
  // overflow 64 bits.
  return std::clamp<long>(scan.value, INT32_MIN, INT32_MAX);
}

// "color" as strtoul reads it with base 0, kept to its 24 colour bits.
std::optional<uint32_t> ReadColor(const LNodeTree& item) {
  // An absent member gives no colour, which keeps it distinct from black, whose value is 0.
  if (LNode::FindChild(item, "color") == nullptr) return std::nullopt;
  const LNumScan<unsigned long> scan = ScanULong(LNode::GetChildValue(item, "color").View(), 0);
  return static_cast<uint32_t>(scan.value & 0xFFFFFFu);
}

// The pop-up title: as wide as the widest label (and a swatch, when an item
// has a colour), whatever it shows. The covering item's colour, when it has
// one, is a square at the left edge, vertically centred, and the label
// starts after it.
class SelectorSlot final : public CTextSlot {
 public:
  static constexpr int32_t kSwatchGap = 3;  // pixels between the swatch and the label

  SelectorSlot(CSelectiveVol& control, int32_t label_width, bool swatches)
      : CTextSlot(&control, &control, CTextSlot::kNoBorder),
        m_width(label_width + (swatches ? CEqSelectorItem::kSwatchSize + kSwatchGap : 0)) {}
  // The width does not depend on the text shown, so the title keeps its size as the covering item
  // changes.
  int32_t PrefWidth(int32_t hint) override { return hint >= 0 ? m_width : CTextSlot::PrefWidth(hint); }

  void SetSwatch(std::optional<uint32_t> color) {
    if (color == m_swatch) return;
    // Set before the text is placed, because TextRect reads it to decide how far the label moves
    // right.
    m_swatch = color;
    PlaceText();
    const CLRegion area = CLRegion::Create(Frame());
    InvalRect(area, area);
  }

  void Draw(LDrawContext& context) override {
    CTextSlot::Draw(context);
    if (!m_swatch) return;
    const CLRect frame = Frame();
    const int32_t size = std::min<int32_t>(CEqSelectorItem::kSwatchSize, static_cast<int32_t>(frame.Height()));
    // The spare height is halved: a size of 12 in a frame 20 high leaves 4 above. A lower frame
    // shrinks the square to its height.
    const int32_t top = frame.top + static_cast<int32_t>((frame.Height() - size) / 2);
    const uint32_t color = *m_swatch;
    LFillRect({frame.left, top, frame.left + size, top + size},
              LColorSpec::FromRGB(static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                                  static_cast<uint8_t>(color)))
        .Draw(context);
  }

 protected:
  CLRect TextRect() override {
    CLRect rect = CTextSlot::TextRect();
    if (m_swatch) rect.left += CEqSelectorItem::kSwatchSize + kSwatchGap;
    return rect;
  }

 private:
  int32_t m_width;
  std::optional<uint32_t> m_swatch;  // 0xRRGGBB; none: the label alone
};

// A square of the item's colour, shown before its label in the pop-up.
LHandle<LBitmap> ColorSwatch(uint32_t color) {
  LHandle<LBitmap> swatch;
  LBitmap::CreateOpaque(swatch, CEqSelectorItem::kSwatchSize, CEqSelectorItem::kSwatchSize);
  if (!LBitmap::IsValid(swatch)) return swatch;
  // The top byte makes the pixel opaque: 0xFF8000 becomes 0xFFFF8000.
  const uint32_t word = 0xFF000000u | (color & 0xFFFFFFu);
  uint8_t* pixels = swatch->MutablePixels();
  for (int32_t y = 0; y < CEqSelectorItem::kSwatchSize; ++y) {
    // Rows are found by the bitmap's own stride, which may be larger than the width in bytes.
    uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(swatch->BytesPerRow());
    for (int32_t x = 0; x < CEqSelectorItem::kSwatchSize; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, &word, 4);
  }
  return swatch;
}

// The cast holds only for controls made by CreatePane, whose make_title supplies a SelectorSlot.
SelectorSlot& TitleOf(CSelectiveVol& control) { return static_cast<SelectorSlot&>(control.Selector()); }

}  // namespace

CEqSelectorItem::CEqSelectorItem(const LNodeTree& description) : CCtlChanDesc(description) {
  const LNumScan<long> coarse = ScanLong(LNode::GetChildValue(description, "coarse").View());
  m_coarse = coarse.length == 0 ? 1 : static_cast<uint32_t>(std::clamp<long>(coarse.value, 0, UINT16_MAX));
  // Zero and negative factors both end as 1; a factor of 0 would fold all items onto one value.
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
    // The bounds can only widen the range around the value, so low <= value <= high holds even
    // when "min" is above "value".
    if (const std::optional<int64_t> min = ReadItemNumber(*block, "min")) item.low = std::min(item.value, *min * c);
    if (const std::optional<int64_t> max = ReadItemNumber(*block, "max")) item.high = std::max(item.value, *max * c);
    // Extends the range over the remaining fine steps. With coarse 256, value 10, min 8 and max
    // 12, the value is 2560 and the range 2048 to 12 x 256 + 255 = 3327; without min and max it is
    // 2560 to 2815.
    item.high += c - 1;
    item.color = ReadColor(*block);
    m_items.push_back(std::move(item));
  }
}

// Defined here, where LMenu is complete, as the unique_ptr holding the menu needs to delete it.
CEqSelectorItem::~CEqSelectorItem() = default;

int32_t CEqSelectorItem::FindItem(int64_t dmx) const noexcept {
  for (size_t i = 0; i < m_items.size(); ++i) {
    // Where ranges overlap, the first item in definition order wins; a value in a gap between
    // ranges gives -1.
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
    // One coloured item is enough to reserve swatch room, so the title is wide enough for any of
    // the items.
    const bool swatches =
        std::any_of(m_items.begin(), m_items.end(), [](const Item& item) { return item.color.has_value(); });
    return std::make_unique<SelectorSlot>(control, widest + kLabelMargin, swatches);
  };
  auto control = std::make_unique<CSelectiveVol>(parent, parent, make_title, CSelectiveVol::kSideBySide);
  control->Field().SetWidthSample(ChannelCount() < 2 ? kNarrowSample : kWideSample);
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
  // While an edit is pending, neither the number nor the title is touched.
  if (field.IsPending()) return;
  field.SetValue(static_cast<float>(DmxToPane(dmx, double{field.Max()} - field.Min())));
  // Looked up from the DMX value itself, not from the number converted for the field.
  const int32_t index = FindItem(dmx);
  ShowTitle(*control, index);
}

void CEqSelectorItem::ShowTitle(CSelectiveVol& control, int32_t index) const {
  SelectorSlot& title = TitleOf(control);
  if (index < 0) {
    // Both parts are cleared, or the previous item's colour would remain beside an empty label.
    title.SetSwatch(std::nullopt);
    title.SetText({});
    return;
  }
  const Item& item = m_items[static_cast<size_t>(index)];
  title.SetSwatch(item.color);
  title.SetText(item.label.View());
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
  // Built on first use and then kept. Entries are added in item order, so that an entry's index is
  // its item's index.
  if (!m_menu) {
    m_menu = std::make_unique<LMenu>(nullptr, Name().View());
    for (const Item& item : m_items) {
      LMenuItem* entry =
          m_menu->AddItem(std::make_unique<LMenuItem>(m_menu.get(), item.label.View(), CEqSelectorItem_Choose));
      if (entry != nullptr && item.color) entry->SetImage(ColorSwatch(*item.color));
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
    // A typed number is converted over the field's current range, so the result depends on the
    // last SetRange. Only the title is refreshed, as the field already holds the number.
    dmx = PaneToDmx(field.GetValue(), range);
    const int32_t index = FindItem(dmx);
    ShowTitle(*control, index);
    return true;
  }
  if (m_items.empty()) return false;
  LMenu& menu = Menu();
  // The menu is reused between clicks, so its states are reset before the item covering the
  // present value is checked.
  menu.ResetStates();
  menu.EnableCommand(CEqSelectorItem_Choose);
  const int32_t current = FindItem(PaneToDmx(field.GetValue(), range));
  if (current >= 0) menu.ItemAt(static_cast<uint32_t>(current))->SetChecked(true);
  menu.ApplyStates();
  LMenuItem* chosen = PopupContextMenu(&control->Selector(), &menu, false);
  const int32_t index = chosen != nullptr ? menu.IndexOf(chosen) : -1;
  // Closing the menu without a choice ends here, with dmx and the pane unchanged.
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return false;
  const Item& item = m_items[static_cast<size_t>(index)];
  // An item value may be negative or above what the channels can hold, so it is limited before
  // being shown and returned.
  dmx = static_cast<int32_t>(std::clamp<int64_t>(item.value, 0, DmxFullScale()));
  ShowValue(control, dmx);
  return true;
}
