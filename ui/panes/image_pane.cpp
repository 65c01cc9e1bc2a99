#include "ui/panes/image_pane.h"

LImagePane::LImagePane(LHandler* owner, LPane* parent) : LPane(owner, parent) {}

int32_t LImagePane::ImageWidth() const noexcept { return m_image ? m_image->Width() : 0; }

int32_t LImagePane::ImageHeight() const noexcept { return m_image ? m_image->Height() : 0; }

CLRect LImagePane::ImageRect() const noexcept {
  CLRect rect{0, 0, ImageWidth(), ImageHeight()};
  switch (m_placement) {
    case kFitCentred: rect.FitInto(Frame()); break;
    case kStretched: rect = Frame(); break;
    default: rect.CenterIn(Frame()); break;
  }
  return rect;
}

void LImagePane::InvalidateFrame(bool erase) {
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, erase ? area : CLRegion());
}

void LImagePane::SetImage(const LHandle<LImage>& image) {
  const CLRect old_rect = ImageRect();
  m_image = image;
  const CLRect new_rect = ImageRect();
  const CLRegion frame = CLRegion::Create(Frame());
  CLRegion erase = CLRegion::Create(old_rect);
  erase.Subtract(new_rect);
  erase.Intersect(frame);
  CLRegion redraw = CLRegion::Create(new_rect);
  redraw.Union(erase);
  redraw.Intersect(frame);
  InvalRect(redraw, erase);
}

void LImagePane::SetPlacement(uint32_t mode) {
  if (mode == m_placement) return;
  m_placement = mode;
  InvalidateFrame(true);
}

void LImagePane::SetSmooth(bool smooth) {
  if (smooth == m_painter.smooth) return;
  m_painter.smooth = smooth;
  InvalidateFrame(false);
}

void LImagePane::Draw(LDrawContext& context) {
  m_painter.source = {0, 0, ImageWidth(), ImageHeight()};
  m_painter.destination = ImageRect();
  m_painter.image = m_image;
  m_painter.Draw(context);
}
