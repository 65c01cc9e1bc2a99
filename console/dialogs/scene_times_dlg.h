// The dialog of the times a new scene takes: up and down delay, up and down
// fade, and wait, under three headings (delay over the first two fields,
// fade over the next two, wait over the last), with a wrapped explanation.
// The fields show the application settings "scninidu", "scninidd",
// "scninifu", "scninifd" and "scniniwt" as texts; an empty one means that a
// new scene takes the time last used for it. OK stores each field's text,
// tidied as a decimal number text ("007" gives "7", "1.50" gives "1.5";
// text that is no number gives empty), back into its setting.
// Texts: the 'CST#' list "SCNINISETDLG": 0 the title, 1 OK, 2 Cancel, 3 to 5
// the headings, 6 the explanation. Layout: the 'LAYO' resource
// "SCNINISETDLG"; panes 1 OK, 2 Cancel, 3 to 5 the headings, 6 to 10 the
// fields in the order above, 11 the explanation.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_edit.h"
#include "ui/panes/text_pane.h"

class CAppSettings;

inline constexpr char kSceneTimesDlgName[] = "SCNINISETDLG";

class CSceneTimesDlg : public LModalDialog {
 public:
  static constexpr uint32_t kFieldCount = 5;
  // The settings the fields show, in field order.
  static constexpr std::array<const char*, kFieldCount> kSettingNames = {"scninidu", "scninidd", "scninifu", "scninifd",
                                                                         "scniniwt"};

  CSceneTimesDlg(LHandler* owner, LPane* parent);
  ~CSceneTimesDlg() override;

  void Load(const CAppSettings& settings);
  void Store(CAppSettings& settings);

  LNumEdit& Field(uint32_t n) noexcept { return m_fields[n]; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  std::array<LTextPane, 3> m_headings;
  std::array<LNumEdit, kFieldCount> m_fields;
  LTextPane m_explanation;
};

// Shows the settings and stores the fields on OK (true); Cancel stores
// nothing.
bool RunSceneTimesDialog(LHandler* owner, LPane* parent, CAppSettings& settings);
