// The settings window of the cue sheet's MIDI controller: the MIDI channel
// (shown 1..16), the lowest note as a note name with its number beside it,
// a box that opens or closes the input, and a button that runs the MIDI
// input chooser on the chosen source (the port is closed while it runs and
// reopened afterwards when it was open; an accepted choice replaces the
// source).
// A fixed channel clears the note state; a fixed lowest note is stored and
// the controller's listener hears of it.
// Texts: 'CST#' "QVCSMCTLWIN": 0 the title, 1 and 2 the captions of channel
// and lowest note, 3 the open box, 4 the source button.
// Layout 'LAYO' "QVCSMCTLWIN": panes 1 channel caption, 2 channel, 3 note
// caption, 4 note, 5 note number, 6 open box, 7 source button.
// Main thread only.
#pragma once

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/frames/frame.h"
#include "ui/numeric/midi_note_edit.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class CCsMidiCtlr;

class CCsMidiCtlrWin final : public LFrame {
 public:
  static constexpr char kWindowName[] = "QVCSMCTLWIN";
  static constexpr CLRect kDefaultPlace{220, 140, 220 + 300, 140 + 150};

  // `owner` hears "LFrame_Close"; `control` outlives the window.
  CCsMidiCtlrWin(LHandler* owner, LPane* parent, CCsMidiCtlr& control);
  ~CCsMidiCtlrWin() override;

  CNumVol& ChannelField() noexcept { return m_channel; }
  CMidiNoteEdit& LowNoteField() noexcept { return m_low_note; }
  LTextPane& NoteNumber() noexcept { return m_note_number; }
  LStdCheck& OpenBox() noexcept { return m_open; }
  LStdButton& SourceButton() noexcept { return m_source; }

  // The fields from the controller's settings.
  void ShowSettings();
  // The open box from the port's state.
  void ShowOpenState();
  // Sets the note field (it holds the note to 0..127) and writes the
  // field's value, in decimal, beside it.
  void SetLowNote(int32_t note);
  // The source button's work.
  void ChooseSource();

  LMessage Handle(const LMessage& in) override;

 private:
  CCsMidiCtlr& m_control;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LTextPane m_channel_label;
  CNumVol m_channel;
  LTextPane m_low_note_label;
  CMidiNoteEdit m_low_note;
  LTextPane m_note_number;
  LStdCheck m_open;
  LStdButton m_source;
};
