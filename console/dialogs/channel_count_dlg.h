// The console's channel-count dialog: how many channels (1 to 512) the
// console shows and computes; the slots above them pass the input through.
// OK answers the count shown, within the range; Cancel answers nothing.
// Texts: the 'CST#' list "CSLCHSDLG": 0 the title, 1 OK, 2 Cancel, 3 the
// label. Layout: the 'LAYO' resource "CSLCHSDLG"; panes 1 OK, 2 Cancel, 3
// the label, 4 the count.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kChannelCountDlgName[] = "CSLCHSDLG";

class CChannelCountDlg : public LModalDialog {
 public:
  static constexpr uint32_t kMaxChannels = 512;

  CChannelCountDlg(LHandler* owner, LPane* parent);
  ~CChannelCountDlg() override;

  void SetCount(uint32_t count);
  // The count shown, within 1..512.
  uint32_t Count();
  CNumVol& CountField() noexcept { return m_count; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_label;
  CNumVol m_count;
};

// Shows `count`; the count shown on OK, nothing on Cancel.
std::optional<uint32_t> RunChannelCountDialog(LHandler* owner, LPane* parent, uint32_t count);
