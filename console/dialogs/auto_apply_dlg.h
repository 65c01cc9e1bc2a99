// The automatic-apply dialog: asks to which scenes a changed level goes.
// It shows the channel (with the count of further selected channels the
// command also changes), the new level and the old level, and offers seven
// ranges as one radio ring; it returns the chosen range and changes nothing
// itself. The console uses it for 8-bit channel levels; the equipment
// windows reuse it with 16-bit levels for two-byte parameters.
// Level texts: 8-bit "<level> (<percent>%)" with the percent
// (level x 25700 + 32768) / 65536 rounded down ("128 (50%)"); 16-bit
// "<level> (<percent>%)" with level x 100 / 65535 to two decimals
// ("65535 (100.00%)").
// The ranges, by index: 0 the running scene only; 1 the unbroken run of
// neighbouring scenes whose level equals the old one; 2 the running scene
// and the unbroken run after it at the old level; 3 the running scene and
// every later scene at the old level; 4 the running scene and every scene of
// the same name; 5 every scene at the old level; 6 every scene.
// Texts: the 'CST#' list "SMAUTOAPP": 0 the title, 1 OK, 2 Cancel, 3 to 5
// the channel, new-level and old-level labels, 6 to 12 the ranges, 13 the
// further-channels suffix ("%0" the count). Layout: the 'LAYO' resource
// "SMAUTOAPP"; panes 1 OK, 2 Cancel, 3 and 4 the channel label and value,
// 5 and 6 the new level's, 7 and 8 the old level's, 9 to 15 the ranges.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/text_pane.h"

inline constexpr char kAutoApplyDlgName[] = "SMAUTOAPP";

class CAutoApplyDlg : public LModalDialog {
 public:
  static constexpr uint32_t kRangeCount = 7;
  static constexpr uint32_t kNoRange = LStdRadio::kNone;  // confirmed with no range on

  // A dialog window inside `parent`'s window when given; no range is on.
  CAutoApplyDlg(LHandler* owner, LPane* parent);
  ~CAutoApplyDlg() override;

  // The 1-based channel and how many further channels the command changes.
  void SetChannel(uint32_t channel, uint32_t others);
  void SetNewLevel(uint8_t level);
  void SetOldLevel(uint8_t level);
  void SetNewLevel16(uint16_t level);
  void SetOldLevel16(uint16_t level);
  // Turns the range at `index` on and the others off; all off from 7 on.
  void SetRange(uint32_t index);
  // The first range that is on; kNoRange when none is.
  uint32_t GetRange() const;

  const std::string& ChannelText() const noexcept { return m_channel.Text(); }
  const std::string& NewLevelText() const noexcept { return m_new_level.Text(); }
  const std::string& OldLevelText() const noexcept { return m_old_level.Text(); }
  LStdRadio& RangeButton(uint32_t index) noexcept { return m_ranges[index]; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_channel_label;
  LTextPane m_channel;
  LTextPane m_new_label;
  LTextPane m_new_level;
  LTextPane m_old_label;
  LTextPane m_old_level;
  std::array<LStdRadio, kRangeCount> m_ranges;
};

// What the dialog shows: 8-bit levels, or 16-bit ones when `wide`.
struct SAutoApplyShown {
  uint32_t channel = 1;  // 1-based
  uint32_t others = 0;   // further channels the command changes
  uint16_t new_level = 0;
  uint16_t old_level = 0;
  bool wide = false;
};

// Shows the dialog with `remembered` as the range on and runs it. OK answers
// the chosen range (kNoRange when none is on) and remembers it; Cancel
// answers nothing and leaves `remembered` alone.
std::optional<uint32_t> RunAutoApplyDialog(LHandler* owner, LPane* parent, const SAutoApplyShown& shown,
                                           uint32_t& remembered);
