// The text slot: a bordered text label that takes the clipboard commands
// while it has the focus. Flags: 0x1 editable (cut and paste), 0x2 clearable
// (delete and backspace), 0x4 no border.
// A click asks for the focus when the slot's focus-on-click setting is on,
// and sends "CTextSlot_Click"; when that comes back unconsumed, an editable
// or clearable slot asks for the focus.
// While focused the slot serves the edit commands (CanPerform, Perform):
// Copy with text; Cut editable with text; Paste editable with text on the
// clipboard (the clipboard's text replaces the slot's); Delete editable or
// clearable with text. The menus' ready pass enables those it can run, and
// a chosen one runs while the slot is focused. Backspace ("LKeyboard_Char"
// 8) clears an editable or clearable slot too. Every change these make sends
// "CTextSlot_Changed".
// The focused slot shows its text highlighted (selected-text colours).
// A bordered slot fills its frame less one pixel all round and draws its
// border on that pixel: a bevel (bevel.h), light side in standard colour 2
// for a clearable slot, else 3, over standard colour 4. An editable or
// clearable slot redraws its border band when it takes or loses the focus,
// is activated or deactivated, enabled or disabled.
// A bordered slot draws its one line kTextInset pixels in from its left and
// right edges, centred between its top and bottom.
// Messages sent (origin the slot, to its owner): "CTextSlot_Click",
// "CTextSlot_Changed", "LPane_ReqFocus".
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/runtime/message.h"
#include "platform/text/native_text_field.h"
#include "ui/draw/color_spec.h"
#include "ui/panes/text_pane.h"

QV_EVENT(CTextSlot_Click);
QV_EVENT(CTextSlot_Changed);

class CTextSlot : public LTextPane {
 public:
  static constexpr uint32_t kEditable = 0x1;
  static constexpr uint32_t kClearable = 0x2;
  static constexpr uint32_t kNoBorder = 0x4;
  static constexpr int32_t kTextInset = 4;  // the border and a gap: the text never touches the box

  CTextSlot(LHandler* owner, LPane* parent, uint32_t flags);

  uint32_t SlotFlags() const noexcept { return m_flags; }
  // Null: the text background colour.
  void SetBackColor(const LHandle<LColorSpec>& color);

  // Whether the command can run now (false while the slot is not focused).
  bool CanPerform(platform::TextFieldCommand command) const;
  // Runs it when it can; true when it ran.
  bool Perform(platform::TextFieldCommand command);

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  void Draw(LDrawContext& context) override;

 protected:
  CLRect TextRect() override;

 private:
  void ChangeText(std::string_view text);
  // The slot's face: the frame, less the border's pixel when it has one.
  CLRect SlotRect() const;
  void InvalBorderBand();

  const uint32_t m_flags;
  LHandle<LColorSpec> m_background;
};
