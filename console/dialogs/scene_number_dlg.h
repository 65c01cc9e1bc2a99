// The console's go-to-scene dialog: a scene number text, prefilled with the
// one the console kept from the last use. Go is enabled only while the
// field holds something other than blanks. Go looks for the first scene
// whose number text is the entered text: the console then selects that
// scene's row and goes to it; when there is none, string 11 of the
// console's list "CSLWIN" is shown in a message box and nothing changes.
// The console offers the dialog only while it shows scenes.
// Texts: the 'CST#' list "SCENENUMDLG": 0 the title, 1 Go, 2 Cancel, 3 the
// label. Layout: the 'LAYO' resource "SCENENUMDLG"; panes 1 Go, 2 Cancel, 3
// the label, 4 the number.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_edit.h"
#include "ui/panes/text_pane.h"

class CSceneSet;

inline constexpr char kSceneNumberDlgName[] = "SCENENUMDLG";
inline constexpr char kConsoleStringsName[] = "CSLWIN";
inline constexpr uint32_t kNoSceneNumberText = 11;  // of kConsoleStringsName

class CSceneNumberDlg : public LModalDialog {
 public:
  CSceneNumberDlg(LHandler* owner, LPane* parent);
  ~CSceneNumberDlg() override;

  void SetNumber(std::string_view text);
  std::string Number() { return m_number.GetText(); }

  LNumEdit& NumberField() noexcept { return m_number; }
  LStdButton& GoButton() noexcept { return m_ok; }

  LMessage Handle(const LMessage& in) override;

 private:
  void UpdateGo();

  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_label;
  LNumEdit m_number;
};

// Runs the dialog prefilled with `number`. On Go the entered text becomes
// `number` and the answer is the position of the first scene numbered so;
// -1 when none is (after the message box) and on Cancel.
int32_t RunSceneNumberDialog(LHandler* owner, LPane* parent, const CSceneSet& scenes, LStr& number);
