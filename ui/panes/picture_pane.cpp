#include "ui/panes/picture_pane.h"

#include "ui/draw/picture.h"

LPicturePane::LPicturePane(LHandler* owner, LPane* parent)
    : LPane(owner, parent), m_picture(LImage::Null()) {
  ChangeState(LPaneState::kClickThrough);
}

CLRect LPicturePane::Placement() const noexcept {
  CLRect rect{0, 0, m_picture->Width(), m_picture->Height()};
  switch (m_fit_mode) {
    case kFit: rect.FitInto(Frame()); break;
    case kCentre: rect.CenterIn(Frame()); break;
    default: rect = Frame(); break;
  }
  return rect;
}

void LPicturePane::SetPicture(LImage* picture) {
  LHandle<LImage> next;
  LImage::SetChecked(next, picture);
  if (next.Get() == m_picture.Get()) return;
  if (!HasFlags(kVisible | kShown)) {
    m_picture = std::move(next);
    return;
  }
  const CLRegion old_area = PictureRegionIn(*m_picture, Placement());
  m_picture = std::move(next);
  const CLRect placed = Placement();
  CLRegion erase = old_area;
  erase.Subtract(PictureOpaqueRegionIn(*m_picture, placed));
  CLRegion redraw = PictureRegionIn(*m_picture, placed);
  redraw.Union(erase);
  InvalRect(redraw, erase);
}

void LPicturePane::SetFitMode(uint32_t mode) {
  if (mode == m_fit_mode) return;
  m_fit_mode = mode;
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, area);
}

int32_t LPicturePane::PrefWidth(int32_t /*hint*/) { return m_picture->Width(); }

int32_t LPicturePane::PrefHeight(int32_t /*hint*/) { return m_picture->Height(); }

void LPicturePane::Draw(LDrawContext& context) { DrawPicture(context, *m_picture, Placement()); }
