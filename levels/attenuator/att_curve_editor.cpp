/*
 * Wraps the curve graph in a floating frame sized by its layout resource. Handle stores the
 * content rectangle after a placer's placement in a place shared by all instances, and the
 * constructor applies that place last, so it overrides the layout's size.
 */
#include "levels/attenuator/att_curve_editor.h"

#include "foundation/res/res_chain.h"
#include "ui/windows/window.h"
#include "ui/windows/window_placer.h"

CAttCurveEditWin::CAttCurveEditWin(LHandler* owner)
    : LFrame(owner, nullptr, LWindowSpec(LWindowSpec::kAuxiliary, LPanelStyle(kPanelKind, 0))),
      m_graph(this, this) {
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  const CLRect place = RememberedPlace();
  if (place.right > place.left && place.bottom > place.top) SetWindowContentRect(place);
}

// Detaches the graph from its curve, which the curve set owns, before the members go.
CAttCurveEditWin::~CAttCurveEditWin() { m_graph.SetCurve(nullptr); }

CLRect& CAttCurveEditWin::RememberedPlace() noexcept {
  static CLRect place;
  return place;
}

LMessage CAttCurveEditWin::Handle(const LMessage& in) {
  if (in.Is(LWindowPlacer_Grow)) return LMessage::Empty();  // no limits
  if (in.Is(LWindow_Place) && dynamic_cast<LWindowPlacer*>(in.Origin())) {
    const CLRect content = WindowContentRect();
    if (content.right > content.left && content.bottom > content.top) RememberedPlace() = content;
  }
  return LFrame::Handle(in);
}
