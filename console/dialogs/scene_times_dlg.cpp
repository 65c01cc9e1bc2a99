/*
 * Edits the default times of new scenes as plain texts held in the application settings.
 * RunSceneTimesDialog loads the fields, runs the dialog and stores the fields only after OK, so
 * Cancel simply drops the edits with the dialog object. Load and Store pair field n with
 * kSettingNames[n], and that shared order is what ties a field to its setting.
 */
#include "console/dialogs/scene_times_dlg.h"

#include "foundation/prefs/app_settings.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"

namespace {

// Heading n uses string 3 + n, so the three headings take strings 3 to 5 and the explanation
// follows at 6.
constexpr uint32_t kFirstHeading = 3;
constexpr uint32_t kExplanation = 6;

}  // namespace

// The arrays spell out one initializer per pane. A change to kFieldCount therefore needs a
// matching entry here as well as in kSettingNames.
CSceneTimesDlg::CSceneTimesDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_headings{{{this, this}, {this, this}, {this, this}}},
      m_fields{{{this, this, LNumEdit::kDecimals, 0},
                {this, this, LNumEdit::kDecimals, 0},
                {this, this, LNumEdit::kDecimals, 0},
                {this, this, LNumEdit::kDecimals, 0},
                {this, this, LNumEdit::kDecimals, 0}}},
      m_explanation(this, this) {
  m_texts.Open(LResKey(kSceneTimesDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kSceneTimesDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  for (uint32_t n = 0; n < m_headings.size(); ++n) {
    m_headings[n].SetText(m_texts.GetString(kFirstHeading + n).View());
    m_headings[n].SetAlignment(platform::TextAlign::kCenter);
  }
  m_explanation.SetLineMode(platform::TextLayoutMode::kWrapped);
  m_explanation.SetText(m_texts.GetString(kExplanation).View());
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CSceneTimesDlg::~CSceneTimesDlg() = default;

void CSceneTimesDlg::Load(const CAppSettings& settings) {
  for (uint32_t n = 0; n < kFieldCount; ++n) m_fields[n].SetText(settings.GetString(kSettingNames[n]).View());
}

// Writes back all five settings, including fields the user did not touch. Text that is no number
// is not refused: it is stored as empty, which makes new scenes take the last used time.
void CSceneTimesDlg::Store(CAppSettings& settings) {
  for (uint32_t n = 0; n < kFieldCount; ++n) {
    settings.SetString(kSettingNames[n], NormalizeNumberText(m_fields[n].GetText(), true).View());
  }
}

bool RunSceneTimesDialog(LHandler* owner, LPane* parent, CAppSettings& settings) {
  CSceneTimesDlg dialog(owner, parent);
  dialog.Load(settings);
  if (dialog.DoModal() != LModalDialog::kResultDefault) return false;
  dialog.Store(settings);
  return true;
}
