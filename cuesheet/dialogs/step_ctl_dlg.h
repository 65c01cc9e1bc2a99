// The step-control dialog: the four DMX channels through which incoming DMX
// (the OSC DMX trigger) steps the cue sheet: rewind (hand-triggers the first
// cue), back (the cue before the selected one), next and alternate (the cue
// after it). Each is a channel 1..512, or 0 for not used.
// The values are named integers of the cue sheet's settings list (the
// application settings' 'cspr' list): "scrwnd", "scback", "scnext",
// "scaltn". Each field writes its value the moment it is fixed, without an
// undo step, so the settings' listeners (the cue sheet window) hear of it at
// once; a key that is absent reads as 0.
// The dialog is modeless, made once by the cue sheet window and brought to
// the front on later requests; its close box only hides it.
// Texts: the 'CST#' list "CSSTEPCTLDLG": 0 the title, 1 the explanation,
// 2 to 5 the labels of rewind, back, next and alternate. Layout: the 'LAYO'
// resource "CSSTEPCTLDLG"; panes 1 the explanation, 2 to 5 the labels,
// 6 to 9 the fields in the same order.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/res/str_list_res.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class LRec;
struct SCuePlaySettings;

inline constexpr char kStepCtlDlgName[] = "CSSTEPCTLDLG";

// The settings keys, in the order of the fields.
inline constexpr std::array<std::string_view, 4> kStepCtlKeys = {"scrwnd", "scback", "scnext", "scaltn"};

// Reads the four channels from the cue sheet's settings list into the
// playback settings; 0 or an absent key becomes -1, which matches no value,
// so an unused channel steps nothing.
void ReadStepControl(const LRec* cue_settings, SCuePlaySettings& settings);

class CStepCtlDlg final : public LDialog {
 public:
  static constexpr uint32_t kFieldCount = 4;
  static constexpr int32_t kMaxChannel = 512;

  // `cue_settings` is the settings list the fields write to; it outlives
  // the dialog.
  CStepCtlDlg(LHandler* owner, LPane* parent, LRec* cue_settings);
  ~CStepCtlDlg() override;

  CNumVol& Field(uint32_t index) noexcept { return m_fields[index]; }

  LMessage Handle(const LMessage& in) override;

 private:
  LRec* const m_settings;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LTextPane m_explanation;
  std::array<LTextPane, kFieldCount> m_labels;
  std::array<CNumVol, kFieldCount> m_fields;
};
