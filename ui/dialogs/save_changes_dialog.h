// The save-changes question asked before a document with changes closes:
// the application's icon, a message naming the document, and three buttons:
// Save (the default button, Return), Cancel (the cancel button, Escape and
// the close box) and Don't Save.
// Texts: the 'CST#' list "CSAVECHANGESDIALOG" gives the titles of the three
// buttons (strings 0, 1, 2) and the questions (string n + 3 for question n:
// 0 a plain save, 1 before closing, 2 before quitting), each with "%0" for
// the document's name ("untitled" when it has none). The window title is the
// title text ("Application" until the caller sets the application's name).
// The layout is the 'LAYO' resource "CSAVECHANGESDIALOG": the message right
// of the icon, Save and Cancel at the bottom right, Don't Save at the left
// under the message.
// Ask answers 1 for Save, 0 for Cancel and 2 for Don't Save.
// Layout panes: 1 Save, 2 Cancel, 3 Don't Save, 4 the message, 5 the icon.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/app_icon.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/text_pane.h"

inline constexpr char kSaveChangesDialogName[] = "CSAVECHANGESDIALOG";

class CSaveChangesDialog : public LModalDialog {
 public:
  static constexpr uint32_t kAnswerSave = 1;
  static constexpr uint32_t kAnswerCancel = 0;
  static constexpr uint32_t kAnswerDontSave = 2;
  static constexpr uint32_t kQuestionSave = 0;
  static constexpr uint32_t kQuestionClose = 1;
  static constexpr uint32_t kQuestionQuit = 2;
  static constexpr uint32_t kResultDontSave = 3;  // the result Don't Save sets

  // A dialog window of style 11 inside `parent`'s window when given.
  CSaveChangesDialog(LHandler* owner, LPane* parent);
  ~CSaveChangesDialog() override;

  void SetTitleText(std::string_view title) { m_title = title; }
  void SetDocumentName(std::string_view name) { m_document = name; }

  // Shows question `question` and runs until a button is pressed; see the
  // header comment for the answers.
  uint32_t Ask(uint32_t question);
  // What Ask does before it runs: puts the question's text and the window
  // title in and lays the dialog out.
  void SetQuestion(uint32_t question);

  const std::string& Message() const noexcept { return m_message.Text(); }
  LStdButton& SaveButton() noexcept { return m_save; }
  LStdButton& CancelButtonPane() noexcept { return m_cancel; }
  LStdButton& DontSaveButton() noexcept { return m_dont_save; }

  LMessage Handle(const LMessage& in) override;

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_save;
  LStdButton m_cancel;
  LStdButton m_dont_save;
  LTextPane m_message;
  LPicturePane m_icon;
  std::string m_title = "Application";
  std::string m_document;
};
