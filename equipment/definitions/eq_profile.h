// The profile of a fixture definition: its control items in definition
// order (numeric, selector, separator; a control of another "type" is
// skipped), the layout of their panes, the footprint, and the lookups the
// equipment window and the effect runner use.
// Footprint: the largest lsb x (count - 1) + channel over the items with a
// channel (separators included); 0 when no item has one. Pan is the control
// named "Pan", Tilt "Tilt", the dimmer "Dimmer" or else "Intensity"; names
// are compared exactly. Colour kind: 1 with "Red", "Green" and "Blue", else
// 2 with "Cyan", "Magenta" and "Yellow", else 0.
// Value formats of the equipment window (SetDisplay): 0 shows DMX values
// ("65535"), 1 percent ("100.00"), 2 a 0 to 256 scale ("256.0").
// Main thread only, while a layout is built and its panes are used; the
// lookups may be made from any thread once built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "equipment/definitions/eq_ctl_desc.h"
#include "ui/numeric/ctl_chan_desc.h"

class LMessage;
class LNodeTree;

class CEqProfile final : public CEqCtlDesc {
 public:
  struct ColorControls {
    int32_t kind = 0;  // 0 none, 1 RGB, 2 CMY
    int32_t first = -1;
    int32_t second = -1;
    int32_t third = -1;
  };

  // `first_pane`: the pane number of the first item's pane.
  CEqProfile(const LNodeTree& definition, uint32_t first_pane);

  uint32_t Footprint() const noexcept { return m_footprint; }
  size_t ControlCount() const noexcept { return ItemCount(); }
  // Item `index`, or null.
  const CCtlChanDesc* Control(size_t index) const noexcept {
    return static_cast<const CCtlChanDesc*>(ItemAt(index));
  }

  // The first item named exactly `name`, or -1.
  int32_t FindControl(std::string_view name) const noexcept;
  int32_t FindPan() const noexcept { return FindControl("Pan"); }
  int32_t FindTilt() const noexcept { return FindControl("Tilt"); }
  int32_t FindDimmer() const noexcept;
  // Appends the indices of Red, Green, Blue, Cyan, Magenta, Yellow present.
  void FindColorControls(std::vector<int32_t>& indices) const;
  ColorControls ColorKind() const noexcept;

  // Item fields; the empty name or 0 out of range.
  LStr ControlName(size_t index) const;
  uint16_t ControlChannel(size_t index) const noexcept;
  uint16_t ControlChannelCount(size_t index) const noexcept;
  uint16_t ControlLsb(size_t index) const noexcept;

  // Forwarded to item `index` (nothing, or false, out of range).
  void ShowValue(size_t index, LPane* pane, int32_t dmx) const;
  void SetArrangement(size_t index, LPane* pane, uint8_t arrangement) const;
  bool TakeValue(size_t index, const LMessage& message, int32_t& dmx) const;
  // Sets item `index`'s pane range for value format `format` (0, 1, 2);
  // nothing for a null pane, an index out of range or another format.
  void SetDisplay(size_t index, LPane* pane, uint32_t format) const;

 protected:
  std::unique_ptr<LPane> CreateItemPane(size_t index, LPane* parent) const override;

 private:
  uint32_t m_footprint = 0;
};
