// The console's channel edit dialog: one edit at a time on the selected
// channels of a fader group, applied as often as the user presses Apply
// while the dialog stays open; Close ends it.
// Modes: 0 sets every selected channel to the level; 1 copies the selected
// channels' levels to the block that starts at the target channel (channel c
// goes to target + c - first; targets past 512 are dropped); 2 rotates the
// levels towards the first channel (each takes the next one's level, the
// last the first's: 1, 2, 3 give 2, 3, 1); 3 rotates towards the last (1, 2,
// 3 give 3, 1, 2).
// The level (0..255) and the percent (0..100) follow each other: a fixed
// level shows (level x 25700 + 32768) / 65536 percent, a fixed percent
// (percent x 167117 + 32768) / 65536 as level. Mode 0 shows level, percent
// and its label; mode 1 the target (1..512) and the end of the target block
// (" - " and min(|last - first| + target, 512)); modes 2 and 3 neither.
// Apply (and Return in a field) refuses, with the system beep, a value a
// shown field's range would change; nothing is applied then.
// Every application of one run goes into one undo step.
// Texts: the 'CST#' list "CSLEDITDLG": 0 the title, 1 Apply, 2 Close, 3 and
// 4 the first and last channel ("%0" the 1-based channel), 5 to 8 the modes,
// 9 the percent label. Layout: the 'LAYO' resource "CSLEDITDLG"; panes 1
// Apply, 2 Close, 3 and 4 the channel texts, 5 to 8 the modes, 9 the level,
// 10 the percent, 11 its label, 12 the target, 13 the target block's end.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class CCslState;
struct CConsoleContext;

inline constexpr char kChannelEditDlgName[] = "CSLEDITDLG";

// What the dialog shows on opening and the console keeps from its last
// application.
struct SChannelEdit {
  enum Mode : uint32_t { kSetLevel = 0, kCopy = 1, kRotateToFirst = 2, kRotateToLast = 3 };
  uint32_t mode = kSetLevel;
  uint8_t level = 0;
  uint32_t target = 1;  // 1-based
};

// Applies the edit to `channels` (0-based, ascending, below 512) of fader
// group `group`, each change filed under `undo`.
void ApplyChannelEdit(CCslState& state, LHandler* undo, uint32_t group, std::span<const uint32_t> channels,
                      const SChannelEdit& edit);

class CChannelEditDlg : public LModalDialog {
 public:
  static constexpr uint32_t kModeCount = 4;

  // A dialog window inside `parent`'s window when given.
  CChannelEditDlg(LHandler* owner, LPane* parent);
  ~CChannelEditDlg() override;

  // The selected range, 0-based.
  void SetChannels(uint32_t first, uint32_t last);
  void SetEdit(const SChannelEdit& edit);
  // The edit the controls show (level and percent coupled first when one
  // of them holds a typed entry).
  SChannelEdit Edit();
  // Beeps and answers false when a shown field holds a value outside its
  // range.
  bool CheckFields();

  CNumVol& LevelField() noexcept { return m_level; }
  CNumVol& PercentField() noexcept { return m_percent; }
  CNumVol& TargetField() noexcept { return m_target; }
  LStdRadio& ModeButton(uint32_t mode) noexcept { return m_modes[mode]; }
  const std::string& FirstText() const noexcept { return m_first.Text(); }
  const std::string& LastText() const noexcept { return m_last.Text(); }
  const std::string& TargetEndText() const noexcept { return m_target_end.Text(); }

  LMessage Handle(const LMessage& in) override;

 private:
  uint32_t Mode() const;
  void ShowMode();
  void PercentFromLevel();
  void LevelFromPercent();
  void ShowTargetEnd();

  uint32_t m_first_channel = 0;
  uint32_t m_last_channel = 0;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_first;
  LTextPane m_last;
  std::array<LStdRadio, kModeCount> m_modes;
  CNumVol m_level;
  CNumVol m_percent;
  LTextPane m_percent_label;
  CNumVol m_target;
  LTextPane m_target_end;
};

// Runs the dialog over the selected channels (0-based) of fader group
// `group`: each Apply applies the shown edit to the current levels and
// keeps it in `last` for the next opening; all applications form one undo
// step filed under `undo`. Nothing opens without a selection.
void RunChannelEditDialog(LHandler* owner, LPane* parent, LHandler* undo, const CConsoleContext& context,
                          uint32_t group, std::span<const uint32_t> channels, SChannelEdit& last);
