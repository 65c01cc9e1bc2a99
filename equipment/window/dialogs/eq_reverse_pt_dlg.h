// The reverse pan/tilt dialog: which of Pan and Tilt to mirror, in the
// selected scene or every scene, for the selected instruments or all of
// them. It changes nothing itself. OK is enabled only while a box is checked.
// The choices are remembered for the process (first use: both boxes off,
// the first choice of each ring). Without a selected scene the scene ring is
// held at every scene and disabled; without selected instruments the
// instrument ring is held at all instruments and disabled.
// Texts: the 'CST#' list "EQREVERSEPTDLG": 0 the title, 1 OK, 2 Cancel,
// 3 Pan, 4 Tilt, 5 the selected scene, 6 every scene, 7 the selected
// instruments, 8 all instruments. Layout: the 'LAYO' resource
// "EQREVERSEPTDLG"; panes 1 OK, 2 Cancel, 3 and 4 the boxes, 5 to 8 the
// choices.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/dialog.h"

inline constexpr char kEqReversePtDlgName[] = "EQREVERSEPTDLG";

struct SEqReverseChoice {
  bool pan = false;
  bool tilt = false;
  bool all_scenes = false;
  bool all_instruments = false;
};

class CEqReversePtDlg : public LModalDialog {
 public:
  CEqReversePtDlg(LHandler* owner, LPane* parent);
  ~CEqReversePtDlg() override;

  // Shows `choice`; a missing scene or instrument selection holds its ring.
  void Show(const SEqReverseChoice& choice, bool scene_selected, bool instruments_selected);
  SEqReverseChoice Choice() const;

  LStdCheck& PanBox() noexcept { return m_pan; }
  LStdCheck& TiltBox() noexcept { return m_tilt; }
  LStdRadio& SceneChoice(uint32_t index) noexcept { return m_scenes[index]; }
  LStdRadio& InstrumentChoice(uint32_t index) noexcept { return m_instruments[index]; }
  LStdButton& OkButton() noexcept { return m_ok; }

  LMessage Handle(const LMessage& in) override;

 private:
  void UpdateOk();

  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LStdCheck m_pan;
  LStdCheck m_tilt;
  std::array<LStdRadio, 2> m_scenes;
  std::array<LStdRadio, 2> m_instruments;
};

// The remembered choices.
SEqReverseChoice& EqReverseLastChoice() noexcept;
// Runs the dialog from the remembered choices; OK remembers and answers the
// choice, Cancel answers nothing.
std::optional<SEqReverseChoice> RunEqReversePtDialog(LHandler* owner, LPane* parent, bool scene_selected,
                                                     bool instruments_selected);
