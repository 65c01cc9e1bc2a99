/*
 * Keeps a list of labelled integers read from a description tree and lets the user choose one
 * through a text slot and a pop-up menu. ShowValue goes from a value to its label by way of
 * FindItem; TakeValue goes the other way, from a click on the slot to the value of the picked
 * item. The list is filled in the constructor and then stays as it is, and the lazily made menu
 * relies on having the same order.
 */
#include "equipment/definitions/param_selector_item.h"

#include <algorithm>
#include <cmath>

#include "foundation/text/brace_text.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"
#include "ui/menus/context_menu.h"
#include "ui/menus/menu.h"
#include "ui/text/text_slot.h"

namespace {

QV_COMMAND(CParamSelectorItem_Choose);

// Answers the fallback when no number can be scanned. The clamp comes before the cast so that a
// long wider than 32 bits can't wrap: 3000000000 becomes 2147483647.
int32_t ReadInteger(const LNodeTree& description, std::string_view key, int32_t fallback) {
  const LNumScan<long> scan = ScanLong(LNode::GetChildValue(description, key).View());
  if (scan.length == 0) return fallback;
  return static_cast<int32_t>(std::clamp<long>(scan.value, INT32_MIN, INT32_MAX));
}

}  // namespace

CParamSelectorItem::CParamSelectorItem(const LNodeTree& description)
    : CParamCtlItem(LNode::GetChildValue(description, "name"), ReadInteger(description, "arg", -1),
                    static_cast<float>(ReadInteger(description, "ini", 0))) {
  const LNode* items = LNode::FindChild(description, "items");
  if (items == nullptr) return;
  for (const auto& item : items->Blocks()) {
    m_items.push_back({LNode::GetChildValue(*item, "text"), ReadInteger(*item, "value", 0)});
  }
}

CParamSelectorItem::~CParamSelectorItem() = default;

int32_t CParamSelectorItem::FindItem(double value) const noexcept {
  // Casting a NaN or a double beyond the int32_t range is undefined, so such values match no item.
  // The cast cuts toward zero: 2.9 finds an item of 2, -0.5 one of 0.
  if (!std::isfinite(value) || std::fabs(value) > INT32_MAX) return -1;
  const auto wanted = static_cast<int32_t>(value);
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].value == wanted) return static_cast<int32_t>(i);
  }
  return -1;
}

void CParamSelectorItem::WidthText(uint32_t pane, LTextWriter& out) const {
  out.WriteText("w(");
  out.WriteText(FormatULong(pane).View());
  out.WriteText(")");
}

std::unique_ptr<LPane> CParamSelectorItem::CreatePane(LPane* parent) const {
  auto slot = std::make_unique<CTextSlot>(parent, parent, CTextSlot::kNoBorder);
  int32_t widest = 0;
  // The slot that will show the labels also measures them, so the width suits its own text
  // settings.
  for (const Item& item : m_items) {
    slot->SetText(item.label.View());
    widest = std::max(widest, slot->PrefWidth(LTextPane::kHintNaturalWidth));
  }
  slot->SetText({});
  slot->SetFrame({0, 0, widest + kLabelMargin, slot->PrefHeight(LTextPane::kHintOneLine)});
  ShowValue(slot.get(), DefaultValue());
  return slot;
}

void CParamSelectorItem::ShowValue(LPane* pane, double value) const {
  auto* slot = dynamic_cast<CTextSlot*>(pane);
  if (slot == nullptr) return;
  const int32_t index = FindItem(value);
  slot->SetText(index < 0 ? std::string_view() : m_items[static_cast<size_t>(index)].label.View());
}

LMenu& CParamSelectorItem::Menu() const {
  if (!m_menu) {
    m_menu = std::make_unique<LMenu>(nullptr, Name().View());
    // Entries follow the order of m_items and share one command, so only an entry's position tells
    // which item was picked.
    for (const Item& item : m_items) {
      m_menu->AddItem(std::make_unique<LMenuItem>(m_menu.get(), item.label.View(), CParamSelectorItem_Choose));
    }
  }
  return *m_menu;
}

bool CParamSelectorItem::TakeValue(const LMessage& message, double& value) const {
  if (!message.Is(CTextSlot_Click)) return false;
  auto* slot = dynamic_cast<CTextSlot*>(message.Origin());
  if (slot == nullptr || m_items.empty()) return false;
  LMenu& menu = Menu();
  menu.ResetStates();
  menu.EnableCommand(CParamSelectorItem_Choose);
  int32_t current = -1;
  // The item to tick is found by the text the slot shows, since `value` is only written here; of
  // equal labels the first is ticked.
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].label.View() == slot->Text()) {
      current = static_cast<int32_t>(i);
      break;
    }
  }
  if (current >= 0) menu.ItemAt(static_cast<uint32_t>(current))->SetChecked(true);
  menu.ApplyStates();
  LMenuItem* chosen = PopupContextMenu(slot, &menu, false);
  // Without a pick the index is -1, and both the slot and `value` stay as they were.
  const int32_t index = chosen != nullptr ? menu.IndexOf(chosen) : -1;
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return false;
  const Item& item = m_items[static_cast<size_t>(index)];
  slot->SetText(item.label.View());
  value = item.value;
  return true;
}
