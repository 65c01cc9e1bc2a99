// The settings window of the equipment MIDI control: the MIDI channel
// (shown 1..16), the lowest key as a white-key name ("C4", its MIDI note
// number beside it), the relative-faders box, the connection box and the
// source button, which runs the MIDI input chooser preset with the chosen
// source and reconnects when the port was connected before.
// A fixed channel clears the collected input.
// Texts: 'CST#' "EQMCTLWIN": 0 the title, 1 and 2 the captions of channel
// and lowest key, 3 the relative-faders box, 4 the connection box, 5 the
// source button, 6 the note number beside the key ("%0" the number).
// Layout 'LAYO' "EQMCTLWIN": panes 1 channel caption, 2 channel, 3 key
// caption, 4 key, 5 note number, 6 relative faders, 7 connection, 8 source.
// Main thread only.
#pragma once

#include <string>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/frames/frame.h"
#include "ui/numeric/midi_note_edit.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class CEqMidiCtl;

class CEqMidiCtlWin final : public LFrame {
 public:
  static constexpr char kWindowName[] = "EQMCTLWIN";
  static constexpr CLRect kDefaultPlace{200, 120, 200 + 320, 120 + 200};

  // `owner` hears "LFrame_Close"; `control` outlives the window.
  CEqMidiCtlWin(LHandler* owner, LPane* parent, CEqMidiCtl& control);
  ~CEqMidiCtlWin() override;

  CNumVol& ChannelField() noexcept { return m_channel; }
  CMidiWhiteKeyEdit& LowestKeyField() noexcept { return m_lowest; }
  LTextPane& NoteText() noexcept { return m_note; }
  LStdCheck& RelativeBox() noexcept { return m_relative; }
  LStdCheck& ConnectBox() noexcept { return m_connect; }
  LStdButton& SourceButton() noexcept { return m_source; }

  // The fields from the controller's settings.
  void ShowSettings();
  // The source button's work: disconnects, runs the chooser, takes an OK'd
  // choice and reconnects when it was connected.
  void ChooseSource();

  LMessage Handle(const LMessage& in) override;

 private:
  void ShowNote();

  CEqMidiCtl& m_control;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LTextPane m_channel_label;
  CNumVol m_channel;
  LTextPane m_lowest_label;
  CMidiWhiteKeyEdit m_lowest;
  LTextPane m_note;
  LStdCheck m_relative;
  LStdCheck m_connect;
  LStdButton m_source;
};
