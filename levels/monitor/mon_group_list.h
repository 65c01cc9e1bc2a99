// The Monitor's level display: the 512 slots as eight groups of 64 bars in
// a grid of cols x rows group cells (row-major; positions past the eighth
// group stay empty). Each cell ("MONGRPCELL", kept live, its "cols" set to
// the bar pane's channel count) holds the group's first channel number and
// its bar pane.
//
// Bar pane of a group (left L, bottom B): channel i of the group has a
// one-pixel green bar at x = L + 2i + 1 from B - 3 - v / 4 down to B - 3
// (so 0..3 show one pixel and 255 shows 64), and a grey dot at x = L + 2i,
// y = B - 35 marking the half level. Its preferred size is 2 x 68: one
// channel. A point in a bar pane maps to channel (x - L) / 2 + the group's
// first channel, so L and L + 1 are the first channel, L + 2 and L + 3 the
// next.
// Update takes the drawn frame's levels (slots past its length are 0) and
// redraws only the cells whose group changed.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/dmx/dmx_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/pane.h"
#include "ui/panes/text_pane.h"

class CMonBarPane final : public LPane {
 public:
  static constexpr int32_t kChannels = 64;

  // Draws from `levels`, which outlives the pane.
  CMonBarPane(LPane* cell, const uint8_t* levels);

  void SetFirstChannel(int32_t first) noexcept { m_first = first; }
  int32_t FirstChannel() const noexcept { return m_first; }
  int32_t ChannelCount() const noexcept { return kChannels; }
  // The channel under a point of the cell's coordinates, or -1.
  int32_t ChannelAt(CLPoint point) const noexcept;

  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;

 private:
  const uint8_t* const m_levels;
  int32_t m_first = 0;
};

class CMonGroupCell final : public CCellFrame {
 public:
  CMonGroupCell(CCellListPane* list, const uint8_t* levels);
  ~CMonGroupCell() override;

  LTextPane& Label() noexcept { return m_label; }
  CMonBarPane& Bars() noexcept { return m_bars; }

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  LTextPane m_label;
  CMonBarPane m_bars;
};

class CMonGroupList final : public CCellListPane {
 public:
  static constexpr int32_t kGroups = 8;
  static constexpr int32_t kChannels = kGroups * CMonBarPane::kChannels;

  // Four columns and two rows at first.
  CMonGroupList(LHandler* owner, LPane* parent);

  // cols within 1..8; rows = (cols + 7) / cols.
  void SetGrid(int32_t cols);

  void Update(const CDmxFrame& frame);
  uint8_t Level(int32_t channel) const noexcept { return m_levels[static_cast<size_t>(channel)]; }

  // A group's bar pane, in the coordinates the list's frame is in.
  CLRect BarsRect(int32_t group);
  // The channel (0..511) under a point of those coordinates, or -1.
  int32_t ChannelAt(CLPoint point);

  // A drag over the bars picks channels (the owner hears the moves and the
  // release); the list selects nothing.
  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;

 private:
  CLPoint PositionOf(int32_t group) const noexcept { return {group % Columns(), group / Columns()}; }

  std::array<uint8_t, kChannels> m_levels{};
};
