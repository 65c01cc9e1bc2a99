// The selector parameter of an effect description: a value chosen by name
// from a list of items, shown in a clickable text slot that pops up a menu
// of the item names.
// Description: "name", "arg" (default -1), "ini" (the default value, an
// integer) and "items", whose blocks hold "text" (the label) and "value"
// (an integer). Its layout width is the slot's own, "w(<pane>)": the slot is
// made as wide as the widest label plus 4 pixels.
// A value shows the label of the first item whose value equals it (as an
// integer, truncated), or an empty slot. A click on the slot ticks that
// item, pops up the menu and, when the user picks an item, shows and
// answers its value.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/text/lstr.h"
#include "ui/numeric/param_ctl_item.h"

class LMenu;
class LNodeTree;
class LTextWriter;

class CParamSelectorItem : public CParamCtlItem {
 public:
  static constexpr int32_t kLabelMargin = 4;  // pixels beside the widest label

  struct Item {
    LStr label;
    int32_t value = 0;
  };

  explicit CParamSelectorItem(const LNodeTree& description);
  ~CParamSelectorItem() override;

  const std::vector<Item>& Items() const noexcept { return m_items; }
  // The first item whose value is `value` truncated to an integer, or -1.
  int32_t FindItem(double value) const noexcept;

  void WidthText(uint32_t pane, LTextWriter& out) const override;

  // A borderless text slot as wide as the widest label plus kLabelMargin.
  std::unique_ptr<LPane> CreatePane(LPane* parent) const override;
  void ShowValue(LPane* pane, double value) const override;
  // On "CTextSlot_Click" from its slot: pops up the menu.
  bool TakeValue(const LMessage& message, double& value) const override;

 private:
  LMenu& Menu() const;

  std::vector<Item> m_items;
  mutable std::unique_ptr<LMenu> m_menu;  // made when it first pops up
};
