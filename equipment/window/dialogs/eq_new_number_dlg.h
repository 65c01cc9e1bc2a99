// The equipment window's new-number dialog: how many instruments (1 to 100)
// to add at free addresses. OK answers the count shown, held to the range
// and truncated to a whole number; Cancel answers nothing.
// Texts: the 'CST#' list "EQNEWNUMDLG": 0 the title, 1 OK, 2 Cancel, 3 the
// label. Layout: the 'LAYO' resource "EQNEWNUMDLG"; panes 1 OK, 2 Cancel,
// 3 the label, 4 the count.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kEqNewNumberDlgName[] = "EQNEWNUMDLG";

class CEqNewNumberDlg : public LModalDialog {
 public:
  static constexpr uint32_t kMinCount = 1;
  static constexpr uint32_t kMaxCount = 100;

  CEqNewNumberDlg(LHandler* owner, LPane* parent);
  ~CEqNewNumberDlg() override;

  // The count shown, within 1..100.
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

// Starts at 1; the count shown on OK, nothing on Cancel.
std::optional<uint32_t> RunEqNewNumberDialog(LHandler* owner, LPane* parent);
