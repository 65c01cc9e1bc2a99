/*
 * Shows the two default step times as editable texts and writes them back to the application
 * settings once the dialog is confirmed. The run function loads the dialog before the modal loop
 * and stores after it, so a cancelled dialog leaves the settings as they were. Fields, labels and
 * setting keys are paired by index.
 */
#include "equipment/window/dialogs/eq_step_ini_dlg.h"

#include "equipment/window/eq_scene_edits.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kStepIniExplanation = 3;
constexpr uint32_t kStepIniFirstLabel = 4;

}  // namespace

CEqStepIniDlg::CEqStepIniDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_explanation(this, this),
      m_labels{{{this, this}, {this, this}}},
      m_fields{{{this, this, LNumEdit::kDecimals, 0}, {this, this, LNumEdit::kDecimals, 0}}} {
  m_texts.Open(LResKey(kEqStepIniDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kEqStepIniDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_explanation.SetLineMode(platform::TextLayoutMode::kWrapped);
  m_explanation.SetText(m_texts.GetString(kStepIniExplanation).View());
  // Reads texts 4 and 5 for labels 0 and 1, so these strings have to stay consecutive and in the
  // order of the fields.
  for (uint32_t i = 0; i < m_labels.size(); ++i) m_labels[i].SetText(m_texts.GetString(kStepIniFirstLabel + i).View());
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CEqStepIniDlg::~CEqStepIniDlg() = default;

void CEqStepIniDlg::Load(const CAppSettings& settings) {
  for (size_t i = 0; i < m_fields.size(); ++i) m_fields[i].SetText(settings.GetString(kEqStepIniSettings[i]).View());
}

void CEqStepIniDlg::Store(CAppSettings& settings) {
  // The text is normalised here, on the way out: a field holding "2" is stored as "2.0", while an
  // empty one is stored empty.
  for (size_t i = 0; i < m_fields.size(); ++i)
    settings.SetString(kEqStepIniSettings[i], EqStepSettingText(m_fields[i].GetText()));
}

bool RunEqStepIniDialog(LHandler* owner, LPane* parent, CAppSettings& settings) {
  CEqStepIniDlg dialog(owner, parent);
  dialog.Load(settings);
  if (dialog.DoModal() != LModalDialog::kResultDefault) return false;
  dialog.Store(settings);
  return true;
}
