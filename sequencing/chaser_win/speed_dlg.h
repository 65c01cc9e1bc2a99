// The Chaser's speed dialog: whether a DMX input channel drives the rate,
// and which channel (1 to 512). The channel field shows only while the box
// is checked. OK answers both, the channel within its range; Cancel
// answers nothing.
// Texts: the 'CST#' list "CHSSPDDLG": 0 the title, 1 OK, 2 Cancel, 3 the
// check box. Layout: the 'LAYO' resource "CHSSPDDLG"; panes 1 OK, 2
// Cancel, 3 the check box, 4 the channel.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"

inline constexpr char kChsSpeedDlgName[] = "CHSSPDDLG";

struct SChsSpeedControl {
  bool on = false;
  uint32_t channel = 512;
};

class CChsSpeedDlg : public LModalDialog {
 public:
  static constexpr uint32_t kMaxChannel = 512;

  CChsSpeedDlg(LHandler* owner, LPane* parent);
  ~CChsSpeedDlg() override;

  void SetControl(const SChsSpeedControl& control);
  // What the dialog shows, the channel within 1..512.
  SChsSpeedControl Control();
  LStdCheck& OnCheck() noexcept { return m_on; }
  CNumVol& ChannelField() noexcept { return m_channel; }

  LMessage Handle(const LMessage& in) override;

 private:
  void ShowChannel();

  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LStdCheck m_on;
  CNumVol m_channel;
  bool m_checked = false;  // the box's state (kept here: a headless box has none)
};

// Shows `control`; what was chosen on OK, nothing on Cancel.
std::optional<SChsSpeedControl> RunChsSpeedDialog(LHandler* owner, LPane* parent, const SChsSpeedControl& control);
