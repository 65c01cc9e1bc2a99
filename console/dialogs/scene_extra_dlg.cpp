/*
 * Finds out whether two scene sets differ in their scene numbers and, if so, asks what to do with
 * the scenes found on one side only. AskSceneExtras gathers each set's numbers, compares them in
 * both directions, and builds the dialog only when one direction finds something missing. The two
 * comparison results decide which boxes are shown and also mask the answers read from them.
 */
#include "console/dialogs/scene_extra_dlg.h"

#include <set>
#include <string>

#include "console/scenes/scene_set.h"
#include "foundation/res/res_chain.h"

namespace {


// Empty numbers are skipped and repeated ones collapse into one entry, so two scenes numbered "5"
// compare equal to a single "5".
std::set<std::string> Numbers(const CSceneSet& scenes) {
  std::set<std::string> numbers;
  for (uint32_t n = 0; n < scenes.Count(); ++n) {
    const LStr number = scenes.Scene(n)->GetString(kScnNumb);
    if (!number.IsEmpty()) numbers.insert(number.ToString());
  }
  return numbers;
}

// Some number of `from` is missing in `in`.
bool Lacks(const std::set<std::string>& in, const std::set<std::string>& from) {
  // One-way test: extra entries in `in` do not count, so a full comparison needs a second call
  // with the sets swapped.
  for (const std::string& number : from) {
    if (!in.contains(number)) return true;
  }
  return false;
}

}  // namespace

CSceneExtraDlg::CSceneExtraDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_keep(this),
      m_add(this) {
  m_texts.Open(LResKey(kSceneExtraDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kSceneExtraDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_keep.SetTitle(m_texts.GetString(3).View());
  m_add.SetTitle(m_texts.GetString(4).View());
  m_keep.SetChecked(true);
  m_add.SetChecked(true);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CSceneExtraDlg::~CSceneExtraDlg() = default;

// Changes visibility only. A hidden box keeps the check mark the constructor gave it, so its state
// must not be read as an answer.
void CSceneExtraDlg::ShowBoxes(bool keep_console_extras, bool add_file_extras) {
  m_keep.ChangeState(keep_console_extras ? LPaneState::kShow : LPaneState::kHide);
  m_add.ChangeState(add_file_extras ? LPaneState::kShow : LPaneState::kHide);
}

SSceneExtraAnswer AskSceneExtras(LHandler* owner, LPane* parent, const CSceneSet& console, const CSceneSet& file) {
  const std::set<std::string> console_numbers = Numbers(console);
  const std::set<std::string> file_numbers = Numbers(file);
  // With console numbers 1, 2, 3 and file numbers 2, 3, 4, both flags are true: the file lacks 1
  // and the console lacks 4.
  const bool console_extras = Lacks(file_numbers, console_numbers);
  const bool file_extras = Lacks(console_numbers, file_numbers);
  // The default answer has merge true and both extras false, so the merge goes ahead without a
  // question.
  if (!console_extras && !file_extras) return {};
  CSceneExtraDlg dialog(owner, parent);
  dialog.ShowBoxes(console_extras, file_extras);
  if (dialog.DoModal() != LModalDialog::kResultDefault) return {false, false, false};
  // The flags come first because a hidden box is still checked.
  return {true, console_extras && dialog.KeepBox().IsChecked(), file_extras && dialog.AddBox().IsChecked()};
}
