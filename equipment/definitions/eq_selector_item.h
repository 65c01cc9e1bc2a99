// The selector control of a fixture profile: a DMX value chosen from named
// blocks of values (a gobo wheel's slots, a shutter's modes), shown as a
// pop-up title beside a number field (ui/numeric/selective_vol.h, side by
// side).
// Description: "coarse" multiplies every item number (0 or absent: 1);
// "items" blocks hold "text" (the label), "value", optional "min" and
// "max" (integers) and optional "color" (decimal, hexadecimal after "0x",
// octal after a leading 0; 0xRRGGBB). With c the coarse factor an item's
// value is value x c, it covers from min(value x c, min x c) (or value x c
// without "min") up to max(value x c, max x c) (or value x c without "max")
// plus c - 1.
// The title shows the label of the first item covering the DMX value, or
// nothing. A click pops up the labels, the covering item ticked; a picked
// item is shown and its value taken. Items with a colour show a swatch of
// it before their label in the pop-up, and in the title while they cover
// the value. A typed number is converted through the channels and
// retitled. The number field is as wide as kNarrowSample (one channel) or
// kWideSample (more, where the value can show decimals) measures.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/text/lstr.h"
#include "ui/numeric/ctl_chan_desc.h"

class CSelectiveVol;
class LMenu;

class CEqSelectorItem final : public CCtlChanDesc {
 public:
  static constexpr int32_t kLabelMargin = 4;  // pixels beside the widest label
  static constexpr int32_t kSwatchSize = 12;  // pixels of a colour swatch in the pop-up and title
  static constexpr char kNarrowSample[] = "9999";
  static constexpr char kWideSample[] = "999.99";

  struct Item {
    LStr label;
    int64_t value = 0;  // value x coarse
    int64_t low = 0;
    int64_t high = 0;
    std::optional<uint32_t> color;  // 0xRRGGBB; none: no swatch
  };

  explicit CEqSelectorItem(const LNodeTree& description);
  ~CEqSelectorItem() override;

  uint32_t Coarse() const noexcept { return m_coarse; }
  const std::vector<Item>& Items() const noexcept { return m_items; }
  // The first item with low <= dmx <= high, or -1.
  int32_t FindItem(int64_t dmx) const noexcept;

  std::unique_ptr<LPane> CreatePane(LPane* parent) const override;
  void SetRange(LPane* pane, uint32_t decimals, float min, float max, float step) const override;
  void ShowValue(LPane* pane, int32_t dmx) const override;
  void SetFormat(LPane* pane, int32_t relative_percent, bool bold) const override;
  void SetArrangement(LPane* pane, uint8_t arrangement) const override;
  // "CSelectiveVol_Click" (the pop-up) and "CSelectiveVol_Fix" (a typed
  // number) from its control.
  bool TakeValue(const LMessage& message, int32_t& dmx) const override;

 private:
  LMenu& Menu() const;
  // The title shows item `index` (its label and swatch), or nothing for -1.
  void ShowTitle(CSelectiveVol& control, int32_t index) const;

  uint32_t m_coarse = 1;
  std::vector<Item> m_items;
  mutable std::unique_ptr<LMenu> m_menu;  // made when it first pops up
};
