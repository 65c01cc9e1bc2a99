// The Attenuator's curve editor: a floating panel holding the curve graph
// (att_graph_edit.h) of the curve the curve list shows in it.
// Size: the layout "ATCRVEDWIN" (lines 0 and 1; line 2 places the graph),
// or the remembered editor place when that is a proper rectangle. The
// window grows freely; each placement is remembered (RememberedPlace), so
// the next editor opens there. Closing sends "LFrame_Close" to the owner,
// which hides the window.
// Texts ('CST#' "ATCRVEDWIN"): 0 the title.
// Main thread only.
#pragma once

#include "foundation/res/str_list_res.h"
#include "levels/attenuator/att_graph_edit.h"
#include "ui/frames/frame.h"

class CAttCurveEditWin final : public LFrame {
 public:
  static constexpr char kWindowName[] = "ATCRVEDWIN";
  static constexpr int32_t kPanelKind = 3;  // floating panel

  explicit CAttCurveEditWin(LHandler* owner);
  ~CAttCurveEditWin() override;

  CGraphEditPane& Graph() noexcept { return m_graph; }
  // The content rectangle the last editor had (empty before any).
  static CLRect& RememberedPlace() noexcept;

  LMessage Handle(const LMessage& in) override;

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  CGraphEditPane m_graph;
};
