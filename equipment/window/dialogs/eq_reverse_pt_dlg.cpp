/*
 * Collects two check boxes and two radio rings into one SEqReverseChoice. RunEqReversePtDialog
 * loads the remembered choice through Show, runs the dialog, reads the result back through Choice
 * and stores it for the next run. While the dialog is up, each change of a box passes through
 * Handle, which updates the OK button.
 */
#include "equipment/window/dialogs/eq_reverse_pt_dlg.h"

#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kReversePanTitle = 3;
constexpr uint32_t kReverseTiltTitle = 4;
constexpr uint32_t kReverseFirstSceneChoice = 5;
constexpr uint32_t kReverseFirstInstrumentChoice = 7;

}  // namespace

CEqReversePtDlg::CEqReversePtDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_pan(this),
      m_tilt(this),
      m_scenes{{LStdRadio(this), LStdRadio(this)}},
      m_instruments{{LStdRadio(this), LStdRadio(this)}} {
  m_texts.Open(LResKey(kEqReversePtDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kEqReversePtDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_pan.SetTitle(m_texts.GetString(kReversePanTitle).View());
  m_tilt.SetTitle(m_texts.GetString(kReverseTiltTitle).View());
  for (uint32_t i = 0; i < 2; ++i) {
    m_scenes[i].SetTitle(m_texts.GetString(kReverseFirstSceneChoice + i).View());
    // With two radios, 1 - i is the other one, so each pair forms a closed ring.
    m_scenes[i].LinkNext(&m_scenes[1 - i]);
    m_instruments[i].SetTitle(m_texts.GetString(kReverseFirstInstrumentChoice + i).View());
    m_instruments[i].LinkNext(&m_instruments[1 - i]);
  }
  m_scenes[0].SelectIndex(0);
  m_instruments[0].SelectIndex(0);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  // Both boxes have had no choice applied yet; this brings OK in line with them before the dialog
  // is shown.
  UpdateOk();
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CEqReversePtDlg::~CEqReversePtDlg() = default;

void CEqReversePtDlg::Show(const SEqReverseChoice& choice, bool scene_selected, bool instruments_selected) {
  m_pan.SetChecked(choice.pan);
  m_tilt.SetChecked(choice.tilt);
  // A missing selection overrides the stored choice. Choice later reads the ring as shown, so
  // after OK the forced value is also the one remembered.
  const bool all_scenes = choice.all_scenes || !scene_selected;
  const bool all_instruments = choice.all_instruments || !instruments_selected;
  m_scenes[0].SelectIndex(all_scenes ? 1 : 0);
  m_instruments[0].SelectIndex(all_instruments ? 1 : 0);
  for (LStdRadio& radio : m_scenes) radio.ChangeState(scene_selected ? LPaneState::kEnable : LPaneState::kDisable);
  for (LStdRadio& radio : m_instruments)
    radio.ChangeState(instruments_selected ? LPaneState::kEnable : LPaneState::kDisable);
  // Needed after setting the boxes from code, so that OK matches them without relying on a change
  // message.
  UpdateOk();
}

SEqReverseChoice CEqReversePtDlg::Choice() const {
  // Index 1 in either ring is the "all" choice, matching the indices Show selects.
  return {m_pan.IsChecked(), m_tilt.IsChecked(), m_scenes[0].SelectedIndex() == 1,
          m_instruments[0].SelectedIndex() == 1};
}

void CEqReversePtDlg::UpdateOk() {
  m_ok.ChangeState(m_pan.IsChecked() || m_tilt.IsChecked() ? LPaneState::kEnable : LPaneState::kDisable);
}

LMessage CEqReversePtDlg::Handle(const LMessage& in) {
  // Only the two boxes decide whether OK is enabled; radio changes go on to the base dialog.
  if (in.Is(LStdCheck_Change) && (in.Origin() == &m_pan || in.Origin() == &m_tilt)) {
    UpdateOk();
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}

// Hands out a reference to a function-local static, created on the first call, so assigning
// through it changes what the next dialog starts with.
SEqReverseChoice& EqReverseLastChoice() noexcept {
  static SEqReverseChoice choice;
  return choice;
}

std::optional<SEqReverseChoice> RunEqReversePtDialog(LHandler* owner, LPane* parent, bool scene_selected,
                                                     bool instruments_selected) {
  CEqReversePtDlg dialog(owner, parent);
  dialog.Show(EqReverseLastChoice(), scene_selected, instruments_selected);
  for (;;) {
    if (dialog.DoModal() != LModalDialog::kResultDefault) return std::nullopt;
    const SEqReverseChoice choice = dialog.Choice();
    // Runs the same dialog object again, so the radio choices made so far are kept.
    if (!choice.pan && !choice.tilt) continue;  // OK stays off without a box
    // Stored on this path alone: leaving by any other result keeps the earlier choice.
    EqReverseLastChoice() = choice;
    return choice;
  }
}
