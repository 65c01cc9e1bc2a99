/*
 * Turns press gestures into a shifted outline and a selection reply, and paints the swatch from
 * the stored colour and picture. Handle feeds each gesture step to m_press and copies the result
 * to m_shown_pressed, which Draw reads to place everything. The setters and state changes only
 * invalidate; painting waits for Draw.
 */
#include "ui/buttons/color_btn.h"

#include "ui/draw/color_spec.h"
#include "ui/draw/painters.h"
#include "ui/draw/fill_rect.h"
#include "ui/draw/picture.h"

CColorBtn::CColorBtn(LHandler* owner, LPane* parent) : LPane(owner, parent) {
  // PrefWidth, PrefHeight and Draw dereference m_picture without a null test, so the handle is set
  // up here first.
  LImage::SetChecked(m_picture, nullptr);
}

void CColorBtn::SetColor(LRGB rgb) {
  m_rgb = rgb;
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, area);
}

void CColorBtn::SetPicture(const LHandle<LImage>& picture) {
  LImage::SetChecked(m_picture, picture.Get());
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, area);
}

CLRect CColorBtn::OutlineRect(bool pressed) const noexcept {
  CLRect outline = Frame();
  // The spare pixel leaves room for the pressed shift: a frame {0, 0, 20, 20} gives {0, 0, 19,
  // 19}, or {1, 1, 20, 20} when pressed, still inside the frame.
  outline.right = Saturate32(int64_t{outline.right} - 1);
  outline.bottom = Saturate32(int64_t{outline.bottom} - 1);
  if (pressed) outline.Offset(1, 1);
  return outline;
}

LMessage CColorBtn::Handle(const LMessage& in) {
  const LPressEvent event = ReadPressGesture(in, *this);
  if (event.step == LPressStep::kNone) return LPane::Handle(in);
  if (event.step == LPressStep::kClick) RequestFocusOnClick();
  const bool pressed = m_press.Step(event);
  // Gesture steps that leave the look unchanged cause no repaint.
  if (pressed != m_shown_pressed) {
    m_shown_pressed = pressed;
    InvalOutlines();
  }
  if (event.step == LPressStep::kClick) return LMessage(LPane_ReqCapture, this, Parent());
  if (event.step == LPressStep::kRelease && event.inside) return LMessage(CColorBtn_rSelected, this, Parent());
  return LMessage::Empty();
}

void CColorBtn::StateChanged(LPaneState state) {
  LPane::StateChanged(state);
  if (state == LPaneState::kEnable || state == LPaneState::kDisable) InvalOutlines();
}

int32_t CColorBtn::PrefWidth(int32_t /*hint*/) { return m_picture->Width() + 5; }

int32_t CColorBtn::PrefHeight(int32_t /*hint*/) { return m_picture->Height() + 5; }

void CColorBtn::Draw(LDrawContext& context) {
  const CLRect outline = OutlineRect(m_shown_pressed);
  CLRect inside = outline;
  inside.Inset(1, 1);
  const bool has_picture = m_picture->IsValid();
  if (has_picture) {
    const CLRect place{inside.left, inside.top, Saturate32(int64_t{inside.left} + m_picture->Width()),
                       Saturate32(int64_t{inside.top} + m_picture->Height())};
    DrawPicture(context, *m_picture, place);
    inside.Inset(1, 1);
  }
  // The fill comes after the picture and covers its middle, so swapping the two would hide the
  // colour.
  LFillRect(inside, LColorSpec::FromRGB(m_rgb.red, m_rgb.green, m_rgb.blue)).Draw(context);
  const LHandle<LColor> line = IsEnabled() ? LColor::FromIndex(7) : LColor::FromGrey(2);
  LRectFrame(outline, line).Draw(context);
}

void CColorBtn::InvalOutlines() {
  CLRegion area = CLRegion::Create(OutlineRect(false));
  area.Union(OutlineRect(true));
  InvalRect(area, area);
}
