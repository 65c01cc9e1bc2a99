/*
 * Shows the MIDI control's settings in a few fields and writes each edit straight back to the
 * CEqMidiCtl it was given. Handle finds the edited field by the message's origin and calls the
 * matching setter or connection method. Whatever depends on the result, the note number and the
 * connection box, is then read back from the controller rather than taken from the field.
 */
#include "equipment/midi/eq_midi_ctl_win.h"

#include <cmath>

#include "engine/midi/midi_port_dialog.h"
#include "equipment/midi/eq_midi_ctl.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/lstr.h"
#include "platform/windows/window_style.h"
#include "ui/windows/window.h"

namespace {

LWindowSpec SettingsWinSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowTitled | kWindowClosable, kWindowLevelNormal));
}

}  // namespace

CEqMidiCtlWin::CEqMidiCtlWin(LHandler* owner, LPane* parent, CEqMidiCtl& control)
    : LFrame(owner, parent, SettingsWinSpec()),
      m_control(control),
      m_channel_label(this, this),
      m_channel(this, this, 0, 0),
      m_lowest_label(this, this),
      m_lowest(this, this),
      m_note(this, this),
      m_relative(this),
      m_connect(this),
      m_source(this) {
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_channel_label.SetText(m_texts.GetString(1).View());
  m_lowest_label.SetText(m_texts.GetString(2).View());
  m_relative.SetTitle(m_texts.GetString(3).View());
  m_connect.SetTitle(m_texts.GetString(4).View());
  m_source.SetTitle(m_texts.GetString(5).View());
  // Handle clamps to these ranges before it passes a value on, so a change here also changes what
  // can reach the controller.
  m_channel.SetRange(1, 16, 1);
  m_lowest.SetRange(0, CEqMidiCtl::kMaxLowestKey, 1);
  SetBounds(kDefaultPlace);
  ShowSettings();
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CEqMidiCtlWin::~CEqMidiCtlWin() = default;

void CEqMidiCtlWin::ShowSettings() {
  // The controller counts channels from 0, the field from 1: channel 9 is shown as 10.
  m_channel.SetValue(static_cast<float>(m_control.Channel() + 1));
  m_lowest.SetValue(static_cast<float>(m_control.LowestKey()));
  m_relative.SetChecked(m_control.RelativeFaders());
  m_connect.SetChecked(m_control.IsConnected());
  ShowNote();
}

// Reads the key from the controller, not from the field, so SetLowestKey must have run first.
// White key 35 gives (35 / 7) x 12 = 60.
void CEqMidiCtlWin::ShowNote() {
  LStr text = m_texts.GetString(6);
  const std::string number = std::to_string(EqNoteOfWhiteKey(m_control.LowestKey()));
  std::string shown(text.View());
  // Only the first "%0" is replaced; a text without it is shown as it stands.
  if (const size_t at = shown.find("%0"); at != std::string::npos) shown.replace(at, 2, number);
  m_note.SetText(shown);
}

void CEqMidiCtlWin::ChooseSource() {
  // Taken before Disconnect, which would otherwise hide whether to connect again below.
  const bool was_connected = m_control.IsConnected();
  m_control.Disconnect();
  std::unique_ptr<CMidiPortDialog> dialog = NewMidiInputDialog(this, nullptr);
  dialog->Preset(m_control.Source().source);
  if (dialog->DoModal() == LModalDialog::kResultDefault) {
    const std::string choice = dialog->Choice();
    m_control.SetSource({choice, choice});
  }
  dialog.reset();
  // Runs after a cancelled chooser too, then with the source chosen before.
  if (was_connected) m_control.Connect();
  m_connect.SetChecked(m_control.IsConnected());
}

LMessage CEqMidiCtlWin::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix) && in.Origin() == &m_channel) {
    m_control.SetChannel(static_cast<int32_t>(std::lround(m_channel.Clamp(m_channel.GetValue()))) - 1);
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && in.Origin() == &m_lowest) {
    m_control.SetLowestKey(static_cast<int32_t>(std::lround(m_lowest.Clamp(m_lowest.GetValue()))));
    ShowNote();
    return LMessage::Empty();
  }
  if (in.Is(LStdCheck_Change) && in.Origin() == &m_relative) {
    m_control.SetRelativeFaders(m_relative.IsChecked());
    return LMessage::Empty();
  }
  if (in.Is(LStdCheck_Change) && in.Origin() == &m_connect) {
    // The port's state decides the direction, not the tick. A Connect that fails therefore leaves
    // the box unticked.
    if (m_control.IsConnected()) {
      m_control.Disconnect();
    } else {
      m_control.Connect();
    }
    m_connect.SetChecked(m_control.IsConnected());
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_source) {
    ChooseSource();
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}
