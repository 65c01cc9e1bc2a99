/*
 * Lets the user choose between two ways of spacing imported cues, each with its own time in
 * seconds. The constructor fills the controls from a caller's record and the destructor writes
 * them back, so the record has to outlive the dialog and is updated however the dialog ends. The
 * result of DoModal only tells whether to go on with the import.
 */
#include "cuesheet/dialogs/scene_import_dlg.h"

#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kImportDecimals = 2;  // decimals shown
constexpr uint32_t kImportExplanation = 3;
constexpr uint32_t kImportFirstRadio = 4;

}  // namespace

CSceneImportDlg::CSceneImportDlg(LHandler* owner, LPane* parent, SSceneImportStep& remembered)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_remembered(remembered),
      m_ok(this),
      m_cancel(this),
      m_explanation(this, this),
      m_radios{{LStdRadio(this), LStdRadio(this)}},
      m_seconds{{CNumVol(this, this, kImportDecimals, 0), CNumVol(this, this, kImportDecimals, 0)}} {
  m_texts.Open(LResKey(kSceneImportDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kSceneImportDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_explanation.SetText(m_texts.GetString(kImportExplanation).View());
  // The order matches the radios and fields: index 0 is the pad, index 1 the fixed step.
  const double shown[] = {remembered.pad_seconds, remembered.fixed_seconds};
  for (uint32_t i = 0; i < 2; ++i) {
    m_radios[i].SetTitle(m_texts.GetString(kImportFirstRadio + i).View());
    // With two radios, 1 - i links each to the other and closes the ring. The links are made
    // before SelectIndex, which picks within the group through the first radio.
    m_radios[i].LinkNext(&m_radios[1 - i]);
    m_seconds[i].SetRange(0.0f, kMaxSeconds, kStepSeconds);
    m_seconds[i].SetValue(static_cast<float>(shown[i]));
  }
  m_radios[0].SelectIndex(remembered.mode == SSceneImportStep::kFixed ? 1 : 0);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

// The destructor body runs before the members are destroyed, so Step can still read the controls.
CSceneImportDlg::~CSceneImportDlg() { m_remembered = Step(); }

SSceneImportStep CSceneImportDlg::Step() {
  SSceneImportStep step;
  // Any index other than 1 counts as padded.
  step.mode = m_radios[0].SelectedIndex() == 1 ? SSceneImportStep::kFixed : SSceneImportStep::kPadded;
  step.pad_seconds = m_seconds[0].Clamp(m_seconds[0].GetValue());
  step.fixed_seconds = m_seconds[1].Clamp(m_seconds[1].GetValue());
  return step;
}

SSceneImportStep& RememberedSceneImportStep() {
  static SSceneImportStep step;
  return step;
}

bool RunSceneImportDialog(LHandler* owner, LPane* parent, SSceneImportStep& remembered) {
  CSceneImportDlg dialog(owner, parent, remembered);
  // The result is worked out first, then the dialog is destroyed and writes the choice, all before
  // the caller goes on.
  return dialog.DoModal() == LModalDialog::kResultDefault;
}
