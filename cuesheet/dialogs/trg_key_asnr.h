// The trigger-key assigner: the frame in which the cue list edits a cue's
// trigger key (the cue's 'keyn' text) by kind. A pop-up chooses the kind,
// and one input for that kind shows beside it:
//   0 none          ""                        no input
//   1 digit key     "0".."9"                  number field 0..9
//   2 letter key    "A".."Z"                  one-letter field
//   3 function key  "F1".."F16"               number field 1..16
//   4 MIDI note     "C 4", "C#4", "C -1"      note field
//   5 DMX channel   "D1".."D512"              number field 1..512
//   6 external      "EXT"                     no input
// Key texts are written and read by the trigger-key helpers
// (foundation/text/key_texts.h), so the assigner stores exactly the texts
// the cue sheet fires by. Reading a text (SetKeyText): an empty text, or one
// character that is neither digit nor letter, keeps the kind shown; a text
// the helpers take sets its kind and value; any other longer text is taken
// as a note name by the note field, which reads names leniently ("ext" is
// E 4). A value outside its kind's range is clamped when shown, so "D0"
// shows and writes back as "D1".
// The letter field takes letters only, upper-cased, and keeps only the last
// one typed.
// Texts: the 'CST#' list "CTRGKEYASNR": 1 the button, 2 to 8 the kinds in
// pop-up order. Layout: the 'LAYO' resource "CTRGKEYASNR"; panes 1 the
// button, 2 the pop-up, 3 the number field, 4 the letter field, 5 the note
// field. A press of the button goes to the parent as "CTrgKeyAsnr_Assign"
// (origin the frame): the cue list then takes KeyText.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/res/str_list_res.h"
#include "foundation/runtime/message.h"
#include "foundation/text/key_texts.h"
#include "foundation/text/lstr.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_button.h"
#include "ui/frames/frame.h"
#include "ui/numeric/midi_note_edit.h"
#include "ui/numeric/num_vol.h"
#include "ui/text/edit_text.h"

QV_EVENT(CTrgKeyAsnr_Assign);

inline constexpr char kTrgKeyAsnrName[] = "CTRGKEYASNR";

// A field for one letter key: letters only, upper-cased; a letter typed
// replaces the one there.
class CKeyLetterEdit final : public CAsciiEditText {
 public:
  CKeyLetterEdit(LHandler* owner, LPane* parent) : CAsciiEditText(owner, parent) {}

 protected:
  bool IsCharAllowed(uint8_t byte) override;
  bool FilterInsertion(std::string& text) override;
  void Changed() override;

 private:
  char m_typed = 0;  // the last letter an insertion brought, until the change is seen
};

class CTrgKeyAsnr final : public LFrame {
 public:
  static constexpr uint32_t kKindCount = 7;

  // `parent` is also the owner: it hears "CTrgKeyAsnr_Assign".
  explicit CTrgKeyAsnr(LPane* parent);
  ~CTrgKeyAsnr() override;

  // Chooses the kind and fills its input from a key text (header comment).
  void SetKeyText(std::string_view text);
  // The key text of the kind and input shown; empty for kind 0.
  LStr KeyText();
  LTriggerKind Kind() const noexcept { return m_kind; }
  // Shows the kind's input as a choice in the pop-up does.
  void ChooseKind(LTriggerKind kind);

  LPopupList& KindPopup() noexcept { return m_kinds; }
  CNumVol& NumberField() noexcept { return m_number; }
  CKeyLetterEdit& LetterField() noexcept { return m_letter; }
  CMidiNoteEdit& NoteField() noexcept { return m_note; }
  LStdButton& AssignButton() noexcept { return m_assign; }

  LMessage Handle(const LMessage& in) override;

 private:
  // Shows the inputs of m_kind, with the number field's range set for it and
  // its value clamped into that range.
  void ShowInputs();

  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_assign;
  LPopupList m_kinds;
  CNumVol m_number;
  CKeyLetterEdit m_letter;
  CMidiNoteEdit m_note;
  LTriggerKind m_kind = LTriggerKind::kNone;
};
