#include "ui/buttons/push_btn.h"

#include "ui/buttons/bevel.h"
#include "ui/draw/fill_rect.h"
#include "ui/draw/picture.h"

CPushBtn::CPushBtn(LHandler* owner, LPane* parent) : LPane(owner, parent) {
  m_title.SetFont(LFont(platform::FontKind::kSystem));
  m_title.SetAlignment(platform::TextAlign::kCenter);
}

void CPushBtn::SetTitle(std::string_view title) {
  if (m_title.SetText(title)) InvalFrame(!m_face);
}

void CPushBtn::SetFaceColor(const LHandle<LColorSpec>& color) {
  if (LColorSpec::Equals(m_face, color)) return;
  m_face = color;
  InvalFrame(!m_face);
}

void CPushBtn::SetImage(const LHandle<LImage>& picture) {
  LImage* wanted = picture && picture->IsValid() ? picture.Get() : nullptr;
  LImage* current = m_picture && m_picture->IsValid() ? m_picture.Get() : nullptr;
  if (wanted == current) return;
  m_picture = LHandle<LImage>(wanted);
  InvalFrame(true);
}

LMessage CPushBtn::Handle(const LMessage& in) {
  const LPressEvent event = ReadPressGesture(in, *this);
  if (event.step == LPressStep::kNone) return LPane::Handle(in);
  ShowPressed(m_press.Step(event));
  if (event.step == LPressStep::kClick) return LMessage(LPane_ReqCapture, this, Parent());
  if (event.step == LPressStep::kRelease && event.inside) return LMessage(CPushBtn_Selected, this, Parent());
  return LMessage::Empty();
}

int32_t CPushBtn::PrefWidth(int32_t /*hint*/) { return m_title.GetWidth() + 8; }

int32_t CPushBtn::PrefHeight(int32_t /*hint*/) { return m_title.GetHeight() + 6; }

void CPushBtn::Draw(LDrawContext& context) {
  const CLRect frame = Frame();
  const bool pressed = m_shown_pressed;
  CLRect face = frame;
  face.Inset(1, 1);
  if (pressed) {
    LFillRect(face, LColorSpec::FromIndex(2)).Draw(context);
  } else if (m_face) {
    LFillRect(face, m_face).Draw(context);
  }
  if (m_picture) DrawPicture(context, *m_picture, face);
  const LHandle<LColorSpec> light = LColorSpec::FromIndex(3);
  // The shadow side in the text colour: standard colour 1 is the window's
  // background here and would leave the button without its bottom and
  // right edges.
  const LHandle<LColorSpec> dark = LColorSpec::FromIndex(7);
  DrawBevelFrame(context, frame, pressed ? dark : light, pressed ? light : dark);
  const int32_t text_height = m_title.GetHeight();
  const int32_t top = Saturate32(frame.top + (frame.Height() - text_height) / 2 + (pressed ? 1 : 0));
  m_title.SetRect({frame.left, top, frame.right, Saturate32(int64_t{top} + text_height)});
  m_title.Draw(context);
}

void CPushBtn::ShowPressed(bool pressed) {
  if (pressed == m_shown_pressed) return;
  m_shown_pressed = pressed;
  InvalFrame(!m_face);
  LMessage(pressed ? CPushBtn_Push : CPushBtn_Unpush, this, Parent()).Send();
}

void CPushBtn::InvalFrame(bool erase) {
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, erase ? area : CLRegion());
}
