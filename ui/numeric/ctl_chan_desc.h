// The channel description of a control bound to DMX channels: which
// channels of a fixture a control of a generated layout drives, and how the
// value its pane shows becomes a DMX value and back. This holds what the
// numeric controls need of it (the description's "name", "channel",
// "channels" and "lsb", and the value conversion); fixture descriptions
// build their control kinds on it.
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

#include "script/control_layout_text.h"

class LNodeTree;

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

 private:
  uint16_t m_channel = 0;
  uint16_t m_channel_count = 1;
  uint16_t m_lsb = 1;
};
