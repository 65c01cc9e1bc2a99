// The Monitor's detail strip: one cell per channel in a row that scrolls
// sideways, each with a level meter, the channel number and, as the Monitor
// options say, the value and the value as a percentage. A side header names
// the lines of the cells.
//
// The options are application-wide, in the settings' Monitor record
// ('ZOZO'/'PFMN', field 0 show values, field 1 show percent; both on when
// there are no settings). Percent of a level v: (v x 25700 + 32768) / 65536,
// so 255 shows 100 and 128 shows 50.
// Update takes the Monitor's drawn frame (slots past its length are 0): it
// stores every channel's level and redraws only the visible cells whose level
// changed. ScrollToChannel centres a channel: first column
// max(min(ch - full columns / 2, 512 - full columns), 0), and marks it: its
// cell is the one selected (the selection colour behind it).
// The header items sit on the baselines of the cells' texts (layout hook).
// Layouts: "MONDTLF" (the frame: header items 1..3, separator 4, scroll
// frame 5) and "MONDTLCELL" (meter 1, channel 2, value 3, percent 4,
// separator 5), both kept live. Pictures "DTLMTROF" and "DTLMTRON" draw the
// meters, loaded once for every cell.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/dmx/dmx_frame.h"
#include "engine/dmx/level_percent.h"
#include "ui/buttons/level_meter.h"
#include "ui/frames/frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"

struct SMonitorOptions {
  bool values = true;
  bool percent = true;
  bool operator==(const SMonitorOptions&) const = default;

  // The settings' fields; both on without settings.
  static SMonitorOptions Current();
};

class CMonDetailCell final : public CCellFrame {
 public:
  static constexpr int32_t kMeterSteps = 255;
  static constexpr uint32_t kMeterMargin = 1;

  explicit CMonDetailCell(CCellListPane* list);
  ~CMonDetailCell() override;

  // Shows a channel's level; the value and percent texts only when the
  // options show them.
  void Show(int32_t channel, uint8_t level, const SMonitorOptions& options);
  // Sizes the cell for the widest texts; hides what the options leave out.
  void Prepare(const SMonitorOptions& options);

  CLevelMeter& Meter() noexcept { return m_meter; }
  LTextPane& ChannelText() noexcept { return m_channel; }
  LTextPane& ValueText() noexcept { return m_value; }
  LTextPane& PercentText() noexcept { return m_percent; }

 private:
  CLevelMeter m_meter;
  LTextPane m_channel;
  LTextPane m_value;
  LTextPane m_percent;
  CSeparatorPane m_separator;
};

class CMonDetailList final : public CCellListPane {
 public:
  static constexpr int32_t kChannels = 512;

  // `scroll` is its owner and parent.
  explicit CMonDetailList(LScrollFrame* scroll);

  void SetOptions(const SMonitorOptions& options);
  const SMonitorOptions& Options() const noexcept { return m_options; }
  void Update(const CDmxFrame& frame);
  void ScrollToChannel(int32_t channel);
  uint8_t Level(int32_t channel) const noexcept { return m_levels[static_cast<size_t>(channel)]; }

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;

 private:
  std::array<uint8_t, kChannels> m_levels{};
  SMonitorOptions m_options;
};

class CMonDetailFrame final : public LFrame {
 public:
  // `owner` is also the parent.
  explicit CMonDetailFrame(LPane* owner);
  ~CMonDetailFrame() override;

  // Shows or hides the header items, sizes the cells again and lays out.
  void SetOptions(const SMonitorOptions& options);
  CMonDetailList& List() noexcept { return m_list; }
  LTextPane& Header(int32_t index) noexcept { return m_headers[static_cast<size_t>(index)]; }

 protected:
  void AfterEngine(LLayoutScript& engine) override;

 private:
  std::array<LTextPane, 3> m_headers;
  CSeparatorPane m_separator;
  LScrollFrame m_scroll;
  CMonDetailList m_list;
};
