// The step-selection dialog "SELREPDLG": step, first channel, last channel
// and count, and Add, Remove and Close. The owner's channels run from the
// first index f to the last index l, shown with the number base b (1: the
// first channel shows as 1).
// The fields stay consistent (SSelRepeat): the step runs 1 .. l - f + 1,
// first and last f + b .. l + b, the count 1 .. (last - first + step) /
// step. Committing the count sets last = first + (count - 1) x step; a
// first above last moves last to it; a last below first moves first to it;
// then the count becomes (last - first + step) / step.
// Run with DoModal: 1 or 2 Close (default and Escape), 3 Add, 4 Remove; the
// caller acts on 3 and 4 and runs the dialog again.
// Texts: the 'CST#' list "SELREPDLG": 0 the title, 1 Close, 2 Add,
// 3 Remove, 4 to 7 the labels of step, first, last and count. Layout: lines
// 0 to 2 of the 'LAYO' resource "SELREPDLG"; panes 1 Close, 2 Add,
// 3 Remove, 4 to 7 the labels, 8 to 11 the fields.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kSelRepeatDlgName[] = "SELREPDLG";

// The four values and their rules.
struct SSelRepeat {
  enum Field : uint32_t { kStep = 0, kFirst, kLast, kCount };

  int32_t low = 1;   // f + b
  int32_t high = 1;  // l + b
  int32_t step = 1;
  int32_t first = 1;
  int32_t last = 1;
  int32_t count = 1;

  // The ranges for channel indexes f..l shown with base b, and the values
  // clamped into them (a count to match).
  void Start(int32_t f, int32_t l, int32_t b, int32_t step_value, int32_t first_value, int32_t last_value);
  int32_t MaxStep() const noexcept { return high - low + 1; }
  int32_t MaxCount() const noexcept { return (last - first + step) / step; }
  // A field took `value` (clamped into its range); the others follow.
  void Fix(Field field, int32_t value);
};

class CSelRepeatDlg : public LModalDialog {
 public:
  static constexpr uint32_t kResultAdd = 3;
  static constexpr uint32_t kResultRemove = 4;

  // A dialog window inside `parent`'s window when given.
  CSelRepeatDlg(LHandler* owner, LPane* parent);
  ~CSelRepeatDlg() override;

  // Takes the values and shows them.
  void SetValues(const SSelRepeat& values);
  const SSelRepeat& Values() const noexcept { return m_values; }

  CNumVol& FieldPane(SSelRepeat::Field field) noexcept { return m_fields[field]; }
  LStdButton& CloseButton() noexcept { return m_close; }
  LStdButton& AddButton() noexcept { return m_add; }
  LStdButton& RemoveButton() noexcept { return m_remove; }

  LMessage Handle(const LMessage& in) override;

 private:
  void ShowValues();

  SSelRepeat m_values;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_close;
  LStdButton m_add;
  LStdButton m_remove;
  std::array<LTextPane, 4> m_labels;
  std::array<CNumVol, 4> m_fields;
};
