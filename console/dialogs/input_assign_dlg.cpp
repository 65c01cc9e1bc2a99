/*
 * Edits the console's input assignments as one SInputAssign. SetAssign spreads it over the
 * controls and Assign gathers it again, with each number brought into its field's range. The run
 * function writes the result back to the caller's copy first and then hands it to the output
 * computation, so both get the same values.
 */
#include "console/dialogs/input_assign_dlg.h"

#include <cmath>

#include "console/window/console_context.h"
#include "foundation/res/res_chain.h"

namespace {

// Label texts run in the order of the Slot enum: slot 3, the automatic trigger, takes text 6.
constexpr uint32_t kFirstLabel = 3;
constexpr uint32_t kToggleTitle = 7;
constexpr uint32_t kSceneMixLabel = 8;
constexpr float kLastSlot = 512;

// Clamping to at most 512 before rounding makes the cast to 16 bits lossless.
uint16_t Shown(CNumVol& field) { return static_cast<uint16_t>(std::lround(field.Clamp(field.GetValue()))); }

}  // namespace

CInputAssignDlg::CInputAssignDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_labels{{{this, this}, {this, this}, {this, this}, {this, this}}},
      m_slots{{{this, this, 0, 0}, {this, this, 0, 0}, {this, this, 0, 0}, {this, this, 0, 0}}},
      m_toggle(this),
      m_scene_mix_label(this, this),
      m_scene_mix(this, this, 0, 0) {
  m_texts.Open(LResKey(kInputAssignDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kInputAssignDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    m_labels[slot].SetText(m_texts.GetString(kFirstLabel + slot).View());
    // The range starts at 0 because 0 means no slot here; the scene-mix slot below has no such
    // choice and starts at 1.
    m_slots[slot].SetRange(0, kLastSlot, 1);
  }
  m_toggle.SetTitle(m_texts.GetString(kToggleTitle).View());
  m_scene_mix_label.SetText(m_texts.GetString(kSceneMixLabel).View());
  m_scene_mix.SetRange(1, kLastSlot, 1);
  // Gives the controls defined values even if the caller sets none; the ranges are already in
  // place.
  SetAssign(SInputAssign{});
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CInputAssignDlg::~CInputAssignDlg() = default;

void CInputAssignDlg::SetAssign(const SInputAssign& assign) {
  // This order must match the Slot enum, because Assign reads the fields back by those names;
  // swapping two entries would exchange their assignments.
  const uint16_t slots[kSlotCount] = {assign.inputs.master, assign.inputs.main_xfade, assign.inputs.sub_xfade,
                                      assign.inputs.auto_trigger};
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) m_slots[slot].SetValue(slots[slot]);
  m_scene_mix.SetValue(assign.inputs.scene_mix);
  m_toggle.SetChecked(assign.auto_toggle);
}

SInputAssign CInputAssignDlg::Assign() {
  SInputAssign assign;
  assign.inputs.master = Shown(m_slots[kMaster]);
  assign.inputs.main_xfade = Shown(m_slots[kMainXfade]);
  assign.inputs.sub_xfade = Shown(m_slots[kSubXfade]);
  assign.inputs.auto_trigger = Shown(m_slots[kAutoTrigger]);
  assign.inputs.scene_mix = Shown(m_scene_mix);
  assign.auto_toggle = m_toggle.IsChecked();
  return assign;
}

bool RunInputAssignDialog(LHandler* owner, LPane* parent, const CConsoleContext& context, SInputAssign& assign) {
  CInputAssignDlg dialog(owner, parent);
  dialog.SetAssign(assign);
  // Leaves before anything is written, so a cancel touches neither the caller's values nor the
  // output.
  if (dialog.DoModal() != LModalDialog::kResultDefault) return false;
  assign = dialog.Assign();
  // Without an output the new values still reach the caller, and the answer is still true.
  if (context.output) {
    context.output->SetInputSlots(assign.inputs);
    context.output->SetAutoToggle(assign.auto_toggle);
  }
  return true;
}
