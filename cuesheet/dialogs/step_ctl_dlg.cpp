/*
 * Edits four channel numbers kept in a cue settings record and translates them for playback. The
 * dialog writes a number into the record as soon as its field reports a fixed value, so there is
 * no OK or Cancel step. ReadStepControl takes the same keys from the record and fills the play
 * settings. The order of kStepCtlKeys joins keys, fields, labels and play settings, so it must
 * stay the same in all of them.
 */
#include "cuesheet/dialogs/step_ctl_dlg.h"

#include <cmath>

#include "cuesheet/playback/cue_sheet_player.h"
#include "foundation/records/param_list.h"
#include "foundation/res/res_chain.h"

namespace {

constexpr int32_t kStepWindowStyle = 3;  // titled, closable, fixed size
constexpr uint32_t kStepExplanation = 1;
constexpr uint32_t kStepFirstLabel = 2;

// A null record or an absent key reads as 0. The cast is there because the list getter takes a
// non-const record.
long StepChannel(const LRec* cue_settings, std::string_view key) {
  return cue_settings ? LParamList::GetIntOr(const_cast<LRec*>(cue_settings), key, 0) : 0;
}

}  // namespace

void ReadStepControl(const LRec* cue_settings, SCuePlaySettings& settings) {
  // These pointers follow the key order: rewind, back, next, alternate. The loop runs over the
  // keys, so a further key needs a further pointer here.
  long* const steps[] = {&settings.step_rewind, &settings.step_back, &settings.step_next, &settings.step_alternate};
  for (size_t i = 0; i < kStepCtlKeys.size(); ++i) {
    // Zero and negative numbers become -1 for the player, while 12 stays 12.
    const long channel = StepChannel(cue_settings, kStepCtlKeys[i]);
    *steps[i] = channel > 0 ? channel : -1;
  }
}

// The record is held as a plain pointer and may be null; otherwise it must stay valid as long as
// the dialog can receive messages.
CStepCtlDlg::CStepCtlDlg(LHandler* owner, LPane* parent, LRec* cue_settings)
    : LDialog(owner, parent, LWindowSpec(LWindowSpec::kModule, LWindowStyle(kStepWindowStyle))),
      m_settings(cue_settings),
      m_explanation(this, this),
      m_labels{{LTextPane(this, this), LTextPane(this, this), LTextPane(this, this), LTextPane(this, this)}},
      m_fields{{CNumVol(this, this, 0, 0), CNumVol(this, this, 0, 0), CNumVol(this, this, 0, 0),
                CNumVol(this, this, 0, 0)}} {
  m_texts.Open(LResKey(kStepCtlDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kStepCtlDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_explanation.SetText(m_texts.GetString(kStepExplanation).View());
  for (uint32_t i = 0; i < kFieldCount; ++i) {
    m_labels[i].SetText(m_texts.GetString(kStepFirstLabel + i).View());
    m_labels[i].SetAlignment(platform::TextAlign::kRight);
    m_fields[i].SetRange(0, kMaxChannel, 1);
    m_fields[i].SetValue(static_cast<float>(StepChannel(m_settings, kStepCtlKeys[i])));
  }
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CStepCtlDlg::~CStepCtlDlg() = default;

LMessage CStepCtlDlg::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix)) {
    for (uint32_t i = 0; i < kFieldCount; ++i) {
      // The sender's address tells which field was fixed; a fix from any other control goes on to
      // the base class.
      if (in.Origin() != &m_fields[i]) continue;
      // Without a record nothing is stored, yet the message still counts as handled.
      if (m_settings) {
        // The value is clamped first and then rounded to a whole channel.
        const long channel = std::lround(m_fields[i].Clamp(m_fields[i].GetValue()));
        LParamList::SetInt(m_settings, nullptr, kStepCtlKeys[i], channel);
      }
      return LMessage::Empty();
    }
  }
  // Without buttons the close box only hides the window.
  if (in.Is(LWindow_Close) && Window() && in.Origin() == Window()) {
    HideWindow();
    return LMessage::Empty();
  }
  return LDialog::Handle(in);
}
