// The name-entry dialog: the application's icon, a prompt, a text field for
// the name, and OK (the default button) and Cancel (the cancel button). OK
// is enabled exactly while the field holds some text: after every change of
// the field and after SetName.
// Texts: the 'CST#' list "CNAMINGDIALOG" gives the window title (string 0),
// OK's and Cancel's titles (1, 2) and the prompt (3). The layout is the
// 'LAYO' resource "CNAMINGDIALOG": prompt and field right of the icon, the
// buttons at the bottom right. The dialog is laid out when it is built.
// Run it with DoModal: 1 is OK, 2 Cancel.
// Layout panes: 1 OK, 2 Cancel, 3 the icon, 4 the prompt, 5 the field.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/app_icon.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

inline constexpr char kNamingDialogName[] = "CNAMINGDIALOG";

class CNamingDialog : public LModalDialog {
 public:
  // A dialog window of style 0 inside `parent`'s window when given.
  CNamingDialog(LHandler* owner, LPane* parent);
  ~CNamingDialog() override;

  void SetPrompt(std::string_view prompt) { m_prompt.SetText(prompt); }
  void SetName(std::string_view name);
  std::string GetName() { return m_field.GetText(); }

  LStdButton& OkButton() noexcept { return m_ok; }
  LEditText& Field() noexcept { return m_field; }

  LMessage Handle(const LMessage& in) override;

 private:
  void UpdateOk();

  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LPicturePane m_icon;
  LTextPane m_prompt;
  LEditText m_field;
};
