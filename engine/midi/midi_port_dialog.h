// The MIDI endpoint choosers and the preference form of a chosen input.
// A chooser is a modal dialog with one pop-up list of the display names of
// the MIDI sources (input chooser, CMACMIDIINPUTDIALOG) or destinations
// (output chooser, CMACMIDIOUTPUTDIALOG), in the system's order, the first
// selected; with none at all (or no MIDI system) the pop-up is empty and
// disabled, and a note under it says which of the two it is. Presetting selects the item of that name (the first when none
// has it); the choice is the selected item's title.
// Texts: the 'CST#' list of the dialog's name: 0 the title, 1 OK (the
// default button), 2 Cancel (the cancel button), 3 the pop-up's label, 4
// the note without a MIDI system, 5 the note with no endpoint.
// Layout: the 'LAYO' resource of the same name; panes 1 OK, 2 Cancel, 3 the
// label, 4 the pop-up, 5 the note (hidden while there are endpoints). Run it with DoModal: 1 is OK.
// The open results a caller shows texts for: 1 no MIDI (or the connection
// was refused), 2 no endpoint of that name.
// SaveMidiInPrefs / LoadMidiInPrefs keep a chosen input as the two texts
// "dev" and "src" in a preference group of the caller's name.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/text_pane.h"

class LPrefNode;

inline constexpr char kMidiInputDialogName[] = "CMACMIDIINPUTDIALOG";
inline constexpr char kMidiOutputDialogName[] = "CMACMIDIOUTPUTDIALOG";

class CMidiPortDialog : public LModalDialog {
 public:
  // `name` picks the texts and layout; `endpoints` fill the pop-up;
  // `have_midi` is false when there is no MIDI system at all.
  CMidiPortDialog(LHandler* owner, LPane* parent, std::string_view name, std::vector<std::string> endpoints,
                  bool have_midi = true);
  ~CMidiPortDialog() override;

  void Preset(std::string_view endpoint);
  // The chosen display name; empty with no endpoint.
  std::string Choice() const;

  LPopupList& Popup() noexcept { return m_popup; }
  LStdButton& OkButton() noexcept { return m_ok; }
  LStdButton& CancelButtonPane() noexcept { return m_cancel; }
  // Why the pop-up is empty; hidden while it is not.
  LTextPane& Note() noexcept { return m_note; }

 private:
  std::vector<std::string> m_endpoints;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_label;
  LPopupList m_popup;
  LTextPane m_note;
};

// Over the application's MIDI client's sources and destinations.
std::unique_ptr<CMidiPortDialog> NewMidiInputDialog(LHandler* owner, LPane* parent);
std::unique_ptr<CMidiPortDialog> NewMidiOutputDialog(LHandler* owner, LPane* parent);

// A chosen input as a pair of texts.
struct SMidiInChoice {
  std::string device;
  std::string source;
};
void SaveMidiInPrefs(const SMidiInChoice& choice, LPrefNode& parent, std::string_view group);
// Missing keys leave their text as it was.
void LoadMidiInPrefs(SMidiInChoice& choice, LPrefNode& parent, std::string_view group);
