/*
 * Lets the user choose between two radio buttons in a modal dialog and answers with a bool, or
 * with nothing unless the dialog ends with the default result. The constructor titles the choices,
 * links them into a ring and selects the first, so AllScenes is false until the second is picked.
 */
#include "equipment/window/dialogs/eq_quick_zero_dlg.h"

#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kZeroExplanation = 3;
constexpr uint32_t kZeroFirstChoice = 4;

}  // namespace

CEqQuickZeroDlg::CEqQuickZeroDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_explanation(this, this),
      m_choices{{LStdRadio(this), LStdRadio(this)}} {
  m_texts.Open(LResKey(kEqQuickZeroDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kEqQuickZeroDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_explanation.SetLineMode(platform::TextLayoutMode::kWrapped);
  m_explanation.SetText(m_texts.GetString(kZeroExplanation).View());
  for (uint32_t i = 0; i < m_choices.size(); ++i) {
    m_choices[i].SetTitle(m_texts.GetString(kZeroFirstChoice + i).View());
    // The modulo closes the ring: choice 0 links to 1, and choice 1 links to (1 + 1) % 2 = 0.
    m_choices[i].LinkNext(&m_choices[(i + 1) % m_choices.size()]);
  }
  // Selection goes through the first radio by index, once the ring is complete.
  m_choices[0].SelectIndex(0);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CEqQuickZeroDlg::~CEqQuickZeroDlg() = default;

std::optional<bool> RunEqQuickZeroDialog(LHandler* owner, LPane* parent) {
  CEqQuickZeroDlg dialog(owner, parent);
  if (dialog.DoModal() != LModalDialog::kResultDefault) return std::nullopt;
  return dialog.AllScenes();
}
