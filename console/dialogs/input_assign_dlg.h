// The console's input-assignment dialog: which slots of the console's input
// frame drive the master, the main and the sub crossfader and the automatic
// go (each 0..512, 0 for none), whether every change of the go slot runs go
// (the automatic toggle), and the slot of the first scene in scene-mix mode
// (1..512). OK stores all six; Cancel changes nothing.
// Texts: the 'CST#' list "CSLCHANDLG": 0 the title, 1 OK, 2 Cancel, 3 to 6
// the four slot labels, 7 the toggle, 8 the scene-mix label. Layout: the
// 'LAYO' resource "CSLCHANDLG"; panes 1 OK, 2 Cancel, 3 to 6 the labels, 7
// to 10 the four slots, 11 the toggle, 12 the scene-mix label, 13 its slot.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "console/mix/console_output.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

struct CConsoleContext;

inline constexpr char kInputAssignDlgName[] = "CSLCHANDLG";

// The console's input assignments as the dialog edits them.
struct SInputAssign {
  SCslInputSlots inputs;
  bool auto_toggle = false;
};

class CInputAssignDlg : public LModalDialog {
 public:
  enum Slot : uint32_t { kMaster = 0, kMainXfade, kSubXfade, kAutoTrigger, kSlotCount };

  CInputAssignDlg(LHandler* owner, LPane* parent);
  ~CInputAssignDlg() override;

  void SetAssign(const SInputAssign& assign);
  // What the controls show, each slot within its range.
  SInputAssign Assign();

  CNumVol& SlotField(Slot slot) noexcept { return m_slots[slot]; }
  CNumVol& SceneMixField() noexcept { return m_scene_mix; }
  LStdCheck& ToggleBox() noexcept { return m_toggle; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  std::array<LTextPane, kSlotCount> m_labels;
  std::array<CNumVol, kSlotCount> m_slots;
  LStdCheck m_toggle;
  LTextPane m_scene_mix_label;
  CNumVol m_scene_mix;
};

// Runs the dialog over `assign`; on OK stores the shown values into it,
// hands the slots and the toggle to the context's output computation (when
// there is one) and answers true. The caller passes the scene-mix slot on to
// its scene frame and keeps `assign` for saving.
bool RunInputAssignDialog(LHandler* owner, LPane* parent, const CConsoleContext& context, SInputAssign& assign);
