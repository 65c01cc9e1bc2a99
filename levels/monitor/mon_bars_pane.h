// The Monitor's level display: the 512 slots as eight groups of 64 bars,
// laid out as a grid of cols x rows group cells (a row-major order; cells
// past the eighth stay empty). Each cell holds the group's label line on top
// and its bar area below.
//
// Bar area of a group (left L, bottom B): channel i of the group has a
// one-pixel green bar at x = L + 2i + 1 from B - 3 - v / 4 down to B - 3
// (so 0..3 show one pixel and 255 shows 64), and a grey dot at x = L + 2i,
// y = B - 35 marking the half level. A point in a bar area maps to channel
// (x - L) / 2 + the group's first channel.
//
// The labels are text panes the owner places with LabelRect. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "engine/dmx/dmx_frame.h"
#include "ui/panes/pane.h"

class CMonBarsPane : public LPane {
 public:
  static constexpr int32_t kGroups = 8;
  static constexpr int32_t kGroupChannels = 64;
  static constexpr int32_t kLabelHeight = 16;
  static constexpr int32_t kBarsWidth = 2 * kGroupChannels;
  static constexpr int32_t kBarsHeight = 68;
  static constexpr int32_t kCellMargin = 4;
  static constexpr int32_t kCellWidth = kBarsWidth + 2 * kCellMargin;
  static constexpr int32_t kCellHeight = kLabelHeight + kBarsHeight + kCellMargin;

  CMonBarsPane(LHandler* owner, LPane* parent);

  // cols within 1..8; rows = as many as the eight groups need.
  void SetGrid(int32_t cols) noexcept;
  int32_t Cols() const noexcept { return m_cols; }
  int32_t Rows() const noexcept { return (kGroups + m_cols - 1) / m_cols; }

  // Takes the drawn frame's levels (slots past its length are 0) and
  // invalidates the groups whose levels changed.
  void Update(const CDmxFrame& frame);
  uint8_t Level(int32_t channel) const noexcept { return m_levels[static_cast<size_t>(channel)]; }

  // Rectangles in the coordinates the pane's frame is in.
  CLRect BarsRect(int32_t group) const noexcept;
  CLRect LabelRect(int32_t group) const noexcept;
  // The channel (0..511) under a point, or -1.
  int32_t ChannelAt(CLPoint point) const noexcept;

  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;

 private:
  std::array<uint8_t, kGroups * kGroupChannels> m_levels{};
  int32_t m_cols = 4;
};
