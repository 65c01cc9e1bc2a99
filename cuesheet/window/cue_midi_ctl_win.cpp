/*
 * Edits a controller's settings through a few controls and keeps no copy of those settings itself.
 * Each control reports to Handle, which tells them apart by message origin, writes the value to
 * the controller and shows the result again. The open box is set from the port's real state after
 * each attempt, so it never just mirrors the click. Channel numbers are shifted by one between
 * controller and field, in ShowSettings and in Handle.
 */
#include "cuesheet/window/cue_midi_ctl_win.h"

#include <cmath>
#include <memory>

#include "cuesheet/window/cue_midi_ctl.h"
#include "engine/midi/midi_port_dialog.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "platform/windows/window_style.h"
#include "ui/windows/window.h"

namespace {

LWindowSpec SettingsWinSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowTitled | kWindowClosable, kWindowLevelNormal));
}

int32_t RoundedValue(CNumVol& field) { return static_cast<int32_t>(std::lround(field.Clamp(field.GetValue()))); }

}  // namespace

CCsMidiCtlrWin::CCsMidiCtlrWin(LHandler* owner, LPane* parent, CCsMidiCtlr& control)
    : LFrame(owner, parent, SettingsWinSpec()),
      m_control(control),
      m_channel_label(this, this),
      m_channel(this, this, 0, 0),
      m_low_note_label(this, this),
      m_low_note(this, this),
      m_note_number(this, this),
      m_open(this),
      m_source(this) {
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_channel_label.SetText(m_texts.GetString(1).View());
  m_low_note_label.SetText(m_texts.GetString(2).View());
  m_open.SetTitle(m_texts.GetString(3).View());
  m_source.SetTitle(m_texts.GetString(4).View());
  // The ranges stand before ShowSettings puts the first values into the fields.
  m_channel.SetRange(1, 16, 1);
  m_low_note.SetRange(0, 127, 1);
  SetBounds(kDefaultPlace);
  ShowSettings();
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CCsMidiCtlrWin::~CCsMidiCtlrWin() = default;

void CCsMidiCtlrWin::ShowSettings() {
  m_channel.SetValue(static_cast<float>(m_control.Channel() + 1));
  SetLowNote(m_control.LowNote());
  ShowOpenState();
}

void CCsMidiCtlrWin::ShowOpenState() { m_open.SetChecked(m_control.IsOpen()); }

void CCsMidiCtlrWin::SetLowNote(int32_t note) {
  m_low_note.SetValue(static_cast<float>(note));
  // Reads the field back instead of printing `note`, so the number matches what the field
  // accepted.
  m_note_number.SetText(FormatLong(RoundedValue(m_low_note)).View());
}

void CCsMidiCtlrWin::ChooseSource() {
  // Remembered before Close, which would lose the answer.
  const bool was_open = m_control.IsOpen();
  m_control.Close();
  std::unique_ptr<CMidiPortDialog> dialog = NewMidiInputDialog(this, nullptr);
  dialog->Preset(m_control.Source().source);
  if (dialog->DoModal() == LModalDialog::kResultDefault) {
    const std::string choice = dialog->Choice();
    m_control.SetSource({choice, choice});
  }
  dialog.reset();
  // Runs after a cancelled dialog too; the source is then the old one.
  if (was_open) m_control.Open(m_control.Source());
  ShowOpenState();
}

LMessage CCsMidiCtlrWin::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix) && in.Origin() == &m_channel) {
    m_control.SetChannel(RoundedValue(m_channel) - 1);
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && in.Origin() == &m_low_note) {
    SetLowNote(RoundedValue(m_low_note));
    m_control.SetLowNote(RoundedValue(m_low_note));
    return LMessage::Empty();
  }
  if (in.Is(LStdCheck_Change) && in.Origin() == &m_open) {
    // The port's state decides, not the box's: a failed Open leaves the box unchecked through
    // ShowOpenState.
    if (m_control.IsOpen()) {
      m_control.Close();
    } else {
      m_control.Open(m_control.Source());
    }
    ShowOpenState();
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_source) {
    ChooseSource();
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}
