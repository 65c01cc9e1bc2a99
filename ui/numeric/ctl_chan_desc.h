// The channel description of a control bound to DMX channels: which
// channels of a fixture a control of a generated layout drives, and how the
// value its pane shows becomes a DMX value and back. It is the base of the
// control items of fixture descriptions: each kind makes its pane and shows,
// formats and takes DMX values through it (the operations below do nothing,
// or answer false, for a kind without a pane).
// Description values are read as base-10 integers from the start of their
// text (a text without leading digits reads as 0). "channel" is the first
// channel inside the fixture, 1-based, 0 for a control without a channel;
// "channels" (the value's bytes, coarse first) and "lsb" (the stride between
// them) are read only for a control with a channel, and values below 2 give
// 1.
// Conversion, with S = 255 for one channel and 65535 for more, and R the
// pane's range (max - min): to DMX, v x S / R rounded to the nearest
// integer (halves to even) and kept within 0..S, 0 when R is not positive;
// from DMX, d x R / S. A control without a channel passes the value through
// (truncated toward zero on the way to DMX).
// Main thread only, while a layout is built and its panes are used.
#pragma once

#include <cstdint>
#include <memory>

#include "script/control_layout_text.h"

class LMessage;
class LNodeTree;
class LPane;

class CCtlChanDesc : public LPlaceHelper {
 public:
  explicit CCtlChanDesc(const LNodeTree& description);

  uint16_t Channel() const noexcept { return m_channel; }
  uint16_t ChannelCount() const noexcept { return m_channel_count; }
  uint16_t Lsb() const noexcept { return m_lsb; }
  bool HasChannel() const noexcept { return m_channel != 0; }
  // S: 255 for a one-channel value, 65535 for a wider one.
  uint32_t DmxFullScale() const noexcept { return m_channel_count < 2 ? 255u : 65535u; }

  // `range` is the pane's max - min.
  int32_t PaneToDmx(double value, double range) const noexcept;
  double DmxToPane(int32_t dmx, double range) const noexcept;

  // The control's pane in `parent`, which also receives its messages; null
  // for a kind without one.
  virtual std::unique_ptr<LPane> CreatePane(LPane* parent) const;
  // The pane's range and step; `decimals` is how many decimals it shows.
  virtual void SetRange(LPane* pane, uint32_t decimals, float min, float max, float step) const;
  // Shows a DMX value in the pane (converted for its range).
  virtual void ShowValue(LPane* pane, int32_t dmx) const;
  // The pane's number font: the fixed-pitch standard font at
  // `relative_percent` of its size (-1: its own size), bold when asked.
  virtual void SetFormat(LPane* pane, int32_t relative_percent, bool bold) const;
  // How a two-part pane places its parts.
  virtual void SetArrangement(LPane* pane, uint8_t arrangement) const;
  // On the pane's final-value messages: true with the DMX value in `dmx`.
  virtual bool TakeValue(const LMessage& message, int32_t& dmx) const;

 private:
  uint16_t m_channel = 0;
  uint16_t m_channel_count = 1;
  uint16_t m_lsb = 1;
};
