// A numeric edit field: an edit text (ui/text/edit_text.h) that takes only
// the characters of a number, in the fixed-pitch standard font, asks the
// platform for numeric input, and reports a finished entry.
// Kind kDecimals takes decimals; any other kind integers. Typed characters
// other than digits, "-" and (for decimals) "." never enter, except that a
// decimal field takes "," as "." (num_text.h), and an integer field refuses
// with the alert sound a typed or pasted text that holds "." or ","; a change that
// comes back from the owner unconsumed cuts the text at the first character
// that breaks the number (a second "-" or ".").
// Entry: every change marks the entry pending. Return or Enter selects all
// and reports a pending entry as "LNumEdit_Enter"; losing the focus reports
// it too, once. Tab (and Shift-Tab) reports a pending entry before the key
// goes on, so that it takes effect also where no other field takes the
// focus. When "LNumEdit_Enter" comes back unconsumed to the focused
// field, the key is handled again as "LKeyboard_Down", so that a dialog's
// default button still receives Return. Up and down arrows go on to the
// owner, so that a list holding the field can move its selection.
// Messages sent (origin the field, to its owner): those of the edit text and
// "LNumEdit_Enter".
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/runtime/message.h"
#include "ui/text/edit_text.h"

QV_EVENT(LNumEdit_Enter);

class LNumEdit : public CAsciiEditText {
 public:
  static constexpr uint32_t kDecimals = 1;

  // One line with the given edit-text options.
  LNumEdit(LHandler* owner, LPane* parent, uint32_t kind, uint32_t options);

  // The number the text shows (0 when none).
  float GetValue();
  // Shows the value with `precision` decimals.
  void SetValue(uint32_t precision, double value);

  uint32_t Kind() const noexcept { return m_kind; }
  void SetKind(uint32_t kind) noexcept { m_kind = kind; }
  bool IsPending() const noexcept { return m_pending; }
  void SetPending(bool pending) noexcept { m_pending = pending; }
  // The preferred width is measured on `sample` (in the field's font) in
  // place of the text shown, so that the field keeps one width whatever it
  // shows; empty: on the text.
  void SetWidthSample(std::string_view sample) { m_width_sample = sample; }
  const std::string& WidthSample() const noexcept { return m_width_sample; }

  LMessage Handle(const LMessage& in) override;
  int32_t PrefWidth(int32_t hint) override;

 protected:
  bool IsCharAllowed(uint8_t byte) override;
  bool FilterInsertion(std::string& text) override;
  void Changed() override;
  void Unfocused() override;
  // Digits only: no input method between the keys and the field.
  platform::TextInputKind InputKind() const override { return platform::TextInputKind::kNumeric; }

 private:
  uint32_t m_kind;
  bool m_pending = false;
  bool m_tab_entry = false;
  std::string m_width_sample;  // while a Tab reports the entry: the key goes on by itself
};
