// One channel of the console's channel list: the channel number, its mode
// (shown while each channel has its own mode), one or two faders (fader
// group 0, and group 1 while the scene display is on outside single view),
// the channel's own fade times in the selected scene, and its name in the
// colour of its colour mark. Laid out by "CSLCELL" with the variable
// "sepfade" (1: room for the times); the times by "CSLSEPF" (up delay, down
// delay, up fade, down fade; each 0.0..999.9 s in steps of 0.1).
// Panes in layout order: number 1, mode 2, separator 3, fader 4, separator 5,
// fader 6, times 7, name 8, separator 9.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "console/window/fader_frame.h"
#include "ui/frames/layout_frame.h"
#include "ui/lists/cell_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"
#include "ui/text/text_slot.h"

class CCellListPane;

class CConsoleCell final : public CCellFrame {
 public:
  static constexpr uint32_t kTimeEdits = 4;
  static constexpr float kTimeMax = 999.9f;  // seconds, the longest time a time edit takes

  explicit CConsoleCell(CCellListPane* list);
  ~CConsoleCell() override;

  void SetSeparateFade(bool room) noexcept { m_separate_fade = room; }
  bool SeparateFade() const noexcept { return m_separate_fade; }

  LTextPane& Number() noexcept { return m_number; }
  CTextSlot& ModeText() noexcept { return m_mode; }
  CConsoleFaderFrame& Fader(uint32_t section) noexcept { return section == 0 ? m_fader0 : m_fader1; }
  CLayoutFrame& Times() noexcept { return m_times; }
  CMonitorNumVol& Time(uint32_t edit) noexcept { return m_time_edits[edit]; }
  LEditText& Name() noexcept { return m_name; }
  CSeparatorPane& FaderSeparator() noexcept { return m_separator_faders; }

  // The fader section that `handler` is or lies in: 0, 1, or -1.
  int32_t SectionOf(const LHandler* handler) const noexcept;
  // The time edit that `handler` is: 0..3, or -1.
  int32_t TimeEditOf(const LHandler* handler) const noexcept;

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  bool m_separate_fade = false;
  LTextPane m_number;
  CTextSlot m_mode;
  CSeparatorPane m_separator_top;
  CConsoleFaderFrame m_fader0;
  CSeparatorPane m_separator_faders;
  CConsoleFaderFrame m_fader1;
  CLayoutFrame m_times;
  std::array<CMonitorNumVol, kTimeEdits> m_time_edits;
  LEditText m_name;
  CSeparatorPane m_separator_side;
};
