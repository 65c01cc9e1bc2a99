// The framework's bevelled push button: a titled pane that draws itself.
// It follows the press gesture (press_gesture.h). Every change of the pressed
// look invalidates the frame (without erasing it when the button has a face
// colour, which covers it) and sends "CPushBtn_Push" or "CPushBtn_Unpush" to
// the owner; a release inside replies "CPushBtn_Selected".
// Drawing: the face, inset 1, in standard colour 2 while pressed, else in the
// face colour when there is one; then the picture, when one is set, over the
// face; a bevel with standard colour 3 above and left and 7 (the text
// colour, so that all four edges show on the window's background) below and
// right, swapped while pressed; the title centred, one pixel lower while pressed.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "ui/buttons/press_gesture.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/text_style.h"
#include "ui/panes/pane.h"

QV_EVENT(CPushBtn_Push);
QV_EVENT(CPushBtn_Unpush);
QV_EVENT(CPushBtn_Selected);

class CPushBtn : public LPane {
 public:
  CPushBtn(LHandler* owner, LPane* parent);

  // Each redraws only on a change. A null face colour leaves the face to the
  // background; a null picture (or the null picture) shows none.
  void SetTitle(std::string_view title);
  void SetFaceColor(const LHandle<LColorSpec>& color);
  void SetImage(const LHandle<LImage>& picture);

  const std::string& Title() const noexcept { return m_title.Text(); }
  bool IsPressed() const noexcept { return m_press.IsPressed(); }
  LTextStyle& TitleStyle() noexcept { return m_title; }

  LMessage Handle(const LMessage& in) override;
  // The title's width + 8 and height + 6.
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;

 private:
  void ShowPressed(bool pressed);
  void InvalFrame(bool erase);

  LTextStyle m_title;
  LHandle<LColorSpec> m_face;
  LHandle<LImage> m_picture;
  LPressTracker m_press;
  bool m_shown_pressed = false;
};
