// The menu-key dialog: asks for the shortcut of one menu item, and the
// message box that tells why a shortcut cannot be given.
// The dialog shows a prompt, the key chosen so far in its display form
// ("Ctrl+Shift+K"; empty until a key is pressed), OK (the default button)
// and Cancel (the cancel button). Every key press whose upper-cased
// character is printable ASCII (0x20..0x7E), with whatever modifiers are
// held, becomes the new key: its stored text form is kept and its display
// form shown, and the press goes no further. Return, Enter, Escape and every
// other key are the dialog's own (OK, Cancel, Tab). OK with no key chosen
// answers an empty key, which removes the item's shortcut.
// Texts: the 'CST#' list "CMENUKEYDLG" gives the window title (string 0),
// OK's and Cancel's titles (1, 2) and the prompt (3, "%0" standing for the
// title of the item whose key is asked for); the layout is the
// 'LAYO' resource "CMENUKEYDLG". Layout panes: 1 OK, 2 Cancel, 3 the
// prompt, 4 the key. The registry's messages are the strings of the 'CST#'
// list "CMENUKEYREG" (CMenuKeyReg::Message), shown in a message box with
// the application's icon.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/text_pane.h"

class CMenuKeyReg;

inline constexpr char kMenuKeyDialogName[] = "CMENUKEYDLG";
inline constexpr char kMenuKeyRegTextsName[] = "CMENUKEYREG";

class CMenuKeyDlg : public LModalDialog {
 public:
  // A dialog window of style 0 inside `parent`'s window when given, asking
  // for the key of the item titled `item_title`.
  CMenuKeyDlg(LHandler* owner, LPane* parent, std::string_view item_title);
  ~CMenuKeyDlg() override;

  // The chosen key in the stored text form; empty for none.
  const LStr& KeyText() const noexcept { return m_key_text; }
  // What the key pane shows.
  const std::string& ShownKey() const noexcept { return m_key.Text(); }
  const std::string& Prompt() const noexcept { return m_prompt.Text(); }
  LStdButton& OkButton() noexcept { return m_ok; }

  LMessage Handle(const LMessage& in) override;

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStr m_key_text;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_prompt;
  LTextPane m_key;
};

// Runs the dialog for the item titled `item_title` modally; true with the
// chosen key (empty: none) after OK, false after Cancel.
bool RunMenuKeyDialog(LHandler* owner, std::string_view item_title, LStr& key_text);
// Shows string `message` of "CMENUKEYREG" in a message box until OK.
void ShowMenuKeyMessage(LHandler* owner, uint32_t message);
// Makes the registry ask for keys with the dialog and tell its messages in
// the message box, both owned by `owner`.
void UseMenuKeyDialogs(CMenuKeyReg& registry, LHandler* owner);
