/*
 * Keeps a copy of 512 levels and draws them as eight groups of 64 bars in a grid. LabelRect places
 * a group's cell, and BarsRect, drawing and hit testing all build on it, so the picture and the
 * mouse agree. Update compares a new frame with the stored levels and invalidates just the bar
 * areas that differ; Draw reads the stored levels alone.
 */
#include "levels/monitor/mon_bars_pane.h"

#include <algorithm>

#include "foundation/graphics/color_cache.h"
#include "ui/draw/draw_context.h"
#include "ui/geometry/region.h"

CMonBarsPane::CMonBarsPane(LHandler* owner, LPane* parent) : LPane(owner, parent) {}

void CMonBarsPane::SetGrid(int32_t cols) noexcept {
  // The clamp keeps m_cols at 1 or more, which Rows and LabelRect rely on when they divide by it.
  cols = std::clamp(cols, 1, kGroups);
  if (cols == m_cols) return;
  m_cols = cols;
  InvalRect(CLRegion::Create(Frame()), CLRegion::Create(Frame()));
}

CLRect CMonBarsPane::LabelRect(int32_t group) const noexcept {
  const CLRect frame = Frame();
  // With 4 columns, group 5 is in column 1, row 1: its label starts 136 + 4 = 140 right of and 88
  // + 4 = 92 below the frame's corner.
  const int32_t left = frame.left + (group % m_cols) * kCellWidth + kCellMargin;
  const int32_t top = frame.top + (group / m_cols) * kCellHeight + kCellMargin;
  return CLRect{left, top, left + kBarsWidth, top + kLabelHeight};
}

CLRect CMonBarsPane::BarsRect(int32_t group) const noexcept {
  const CLRect label = LabelRect(group);
  return CLRect{label.left, label.bottom, label.right, label.bottom + kBarsHeight};
}

int32_t CMonBarsPane::ChannelAt(CLPoint point) const noexcept {
  for (int32_t group = 0; group < kGroups; ++group) {
    const CLRect bars = BarsRect(group);
    if (bars.Contains(point)) return (point.x - bars.left) / 2 + group * kGroupChannels;
  }
  return -1;
}

int32_t CMonBarsPane::PrefWidth(int32_t hint) {
  return hint < 0 ? 0 : m_cols * kCellWidth;
}

int32_t CMonBarsPane::PrefHeight(int32_t hint) {
  return hint < 0 ? 0 : Rows() * kCellHeight;
}

void CMonBarsPane::Update(const CDmxFrame& frame) {
  CLRegion changed;
  for (int32_t group = 0; group < kGroups; ++group) {
    bool group_changed = false;
    for (int32_t i = 0; i < kGroupChannels; ++i) {
      const uint32_t channel = static_cast<uint32_t>(group * kGroupChannels + i);
      // Index 0 of a frame is the start code, so channel 0 reads slot 1 and a frame of length 1
      // sets every level to 0.
      const uint8_t level = channel + 1 < frame.Length() ? frame[channel + 1] : 0;
      if (m_levels[channel] == level) continue;
      m_levels[channel] = level;
      group_changed = true;
    }
    if (group_changed) changed.Union(BarsRect(group));
  }
  if (!changed.IsNull()) InvalRect(changed, changed);
}

void CMonBarsPane::Draw(LDrawContext& context) {
  const LHandle<LColor> grey = LColor::FromRGB(LRGB{128, 128, 128});
  const LHandle<LColor> green = LColor::FromRGB(LRGB{0, 255, 0});
  for (int32_t group = 0; group < kGroups; ++group) {
    const CLRect bars = BarsRect(group);
    for (int32_t i = 0; i < kGroupChannels; ++i) {
      const int32_t x = bars.left + 2 * i;
      context.FillRect(CLRect{x, bars.bottom - 35, x + 1, bars.bottom - 34}, grey.Get(), 0);
    }
    for (int32_t i = 0; i < kGroupChannels; ++i) {
      const int32_t x = bars.left + 2 * i + 1;
      const int32_t level = m_levels[static_cast<size_t>(group * kGroupChannels + i)];
      // The rectangle's bottom edge is exclusive, so the bar is level / 4 + 1 pixels high; at
      // level 128 its top pixel is in the row of the grey dots, B - 35.
      context.FillRect(CLRect{x, bars.bottom - 3 - level / 4, x + 1, bars.bottom - 2}, green.Get(), 0);
    }
  }
}
