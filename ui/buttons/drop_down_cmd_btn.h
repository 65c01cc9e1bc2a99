// A drop-down command button: a label on the theme's pop-up button that pops
// up a menu of commands below itself.
// A click, when a menu is set, shows the pressed look at once, pops the menu
// up at the button's bottom-left corner (screen coordinates; the chain
// enables its items as for a context menu), ends the pressed look and
// replies "LMenuItem_Selected" with the chosen item as origin. The copy of
// that message the menu sends to the button itself is consumed.
// Drawing: the pop-up button pressed (2), active (1) or inactive (0); the
// label centred in the frame less kArrowRoom at the right, in text colour 8
// when the button is disabled or inactive, 7 while pressed, else 6.
// Sizes: the width of the label and the shared 'TPNG' "CDROPDOWNCMDBTN"
// (the arrow's room) + 16; the height 17 for a label under 13 pixels, 20 up
// to 15, else the label's + 6. The layout hints: -11 gives 8, -13 the width
// of "M", -10 and -12 the label's baseline.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/draw/text_style.h"
#include "ui/panes/pane.h"

class LMenu;

class CDropDownCmdBtn : public LPane {
 public:
  static constexpr int32_t kArrowRoom = 15;  // the label ends this far from the right edge
  static constexpr const char* kImageName = "CDROPDOWNCMDBTN";

  CDropDownCmdBtn(LHandler* owner, LPane* parent);

  // Takes the menu's title as the label. The menu stays the caller's.
  void SetMenu(LMenu* menu);
  // A changed label redraws and asks the layout for room ("LPane_Pref").
  void SetTitle(std::string_view title);
  LMenu* Menu() const noexcept { return m_menu; }
  const std::string& Title() const noexcept { return m_label.Text(); }
  bool IsPressed() const noexcept { return m_pressed; }

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;

 private:
  LMessage Click();
  void SetPressed(bool pressed);
  void InvalFrame();

  LMenu* m_menu = nullptr;
  LTextStyle m_label;
  bool m_pressed = false;
};
