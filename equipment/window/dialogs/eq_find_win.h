// The scene find window of an equipment window: a small floating window with
// one text field (no length limit) and two buttons, find forward and find
// backward. The equipment window makes it on first use and keeps it while it
// lives; the field keeps its text meanwhile. A button press hands the
// direction (+1 forward, -1 backward) to the find callback; Return in the
// field finds forward.
// Texts: the 'CST#' list "EQFINDWIN": 0 the title, 1 find forward, 2 find
// backward. Layout: the 'LAYO' resource "EQFINDWIN"; panes 1 forward,
// 2 backward, 3 the field.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/frames/frame.h"
#include "ui/text/edit_text.h"

inline constexpr char kEqFindWinName[] = "EQFINDWIN";

class CEqFindWin : public LFrame {
 public:
  using FindFn = std::function<void(int32_t direction)>;

  CEqFindWin(LHandler* owner, FindFn find);
  ~CEqFindWin() override;

  std::string Pattern() { return m_field.GetText(); }
  void SetPattern(std::string_view text) { m_field.SetText(text); }
  LEditText& Field() noexcept { return m_field; }
  LStdButton& ForwardButton() noexcept { return m_forward; }
  LStdButton& BackwardButton() noexcept { return m_backward; }

  LMessage Handle(const LMessage& in) override;

 private:
  FindFn m_find;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_forward;
  LStdButton m_backward;
  LEditText m_field;
};
