// The small-controls scene that quorvane-shot grabs ("buttons"): in a 360 x
// 120 window, push buttons (plain, pressed, with a face colour, with a
// picture), colour buttons (plain, pressed, disabled), openers (closed,
// opened, disabled), level meters (upright and lying, empty to full), the six
// mark colours, a bordered slot (plain and highlighted) and a drop-down
// command button.
// Header only, like the other scenes. The window's frame owns nothing here:
// the caller keeps the panes, and a mouse state must exist (the pressed
// looks come from a click at their centre).
#pragma once

#include <memory>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "ui/buttons/bevel.h"
#include "ui/buttons/color_btn.h"
#include "ui/buttons/color_pane.h"
#include "ui/buttons/drop_down_cmd_btn.h"
#include "ui/buttons/level_meter.h"
#include "ui/buttons/mark_colors.h"
#include "ui/buttons/opener.h"
#include "ui/buttons/push_btn.h"
#include "ui/draw/fill_rect.h"
#include "ui/frames/frame.h"
#include "ui/windows/window.h"

namespace buttons_scene {

inline constexpr int32_t kWidth = 360;
inline constexpr int32_t kHeight = 120;

// Draws the border of a slot inside its frame.
class SlotPane final : public LPane {
 public:
  SlotPane(LPane& parent, uint32_t flags) : LPane(&parent, &parent), m_flags(flags) {}
  void Draw(LDrawContext& context) override {
    CLRect slot = Frame();
    slot.Inset(1, 1);
    LFillRect(slot, LColorSpec::FromIndex(6)).Draw(context);
    DrawSlotBorder(context, slot, m_flags);
  }

 private:
  uint32_t m_flags;
};

// Presses a control as a click of the mouse at its centre would.
inline void Press(LFrame& frame, LPane& pane) {
  LMouseState* mouse = LMouseState::Instance();
  const CLRect content = frame.Window()->GetContentRectGlobal();
  const CLRect& place = pane.Frame();
  mouse->Update(nullptr, {content.left + (place.left + place.right) / 2, content.top + (place.top + place.bottom) / 2}, 0);
  LMessage(LMouse_Click, mouse, &pane).Send();
}

// The strip of small controls, one row per kind.
inline void BuildButtons(LFrame& frame, std::vector<std::unique_ptr<LPane>>& panes) {
  auto add = [&](std::unique_ptr<LPane> pane, const CLRect& place) -> LPane& {
    pane->SetFrame(place);
    panes.push_back(std::move(pane));
    return *panes.back();
  };
  const char* titles[] = {"Go", "Pressed", "Face", "Picture"};
  for (int i = 0; i < 4; ++i) {
    auto button = std::make_unique<CPushBtn>(&frame, &frame);
    button->SetTitle(titles[i]);
    if (i == 2) button->SetFaceColor(LColorSpec::FromRGB(255, 128, 128));
    if (i == 3) button->SetImage(LHandle<LImage>(MarkSwatch(4, 8).Get()));
    LPane& placed = add(std::move(button), {10 + i * 80, 10, 80 + i * 80, 32});
    if (i == 1) Press(frame, placed);
  }
  for (int i = 0; i < 3; ++i) {
    auto button = std::make_unique<CColorBtn>(&frame, &frame);
    button->SetColor(i == 0 ? LRGB{255, 128, 0} : i == 1 ? LRGB{0, 128, 255} : LRGB{128, 0, 255});
    LPane& placed = add(std::move(button), {10 + i * 30, 44, 34 + i * 30, 62});
    if (i == 1) Press(frame, placed);
    if (i == 2) placed.ChangeState(LPaneState::kDisable);
  }
  for (int i = 0; i < 3; ++i) {
    auto opener = std::make_unique<COpener>(&frame, &frame);
    opener->SetState(i == 1);
    LPane& placed = add(std::move(opener), {110 + i * 20, 46, 110 + i * 20 + opener->PrefWidth(0),
                                            46 + opener->PrefHeight(0)});
    if (i == 2) placed.ChangeState(LPaneState::kDisable);
  }
  for (int i = 0; i <= 5; ++i) {
    auto meter = std::make_unique<CLevelMeter>(&frame, &frame);
    meter->SetLevel(i * 2);
    add(std::move(meter), {180 + i * 12, 40, 188 + i * 12, 110});
  }
  for (int i = 0; i < 3; ++i) {
    auto meter = std::make_unique<CLevelMeter>(&frame, &frame);
    meter->SetSteps(4);
    meter->SetLevel(i + 1);
    if (i == 2) meter->SetColor(LColorSpec::FromRGB(255, 160, 0));
    add(std::move(meter), {260, 44 + i * 12, 350, 52 + i * 12});
  }
  for (int n = 1; n <= 6; ++n) {
    auto swatch = std::make_unique<LColorPane>(&frame, &frame);
    swatch->SetColor(GetMarkColor(n));
    add(std::move(swatch), {10 + (n - 1) * 18, 76, 26 + (n - 1) * 18, 92});
  }
  add(std::make_unique<SlotPane>(frame, 0), {10, 98, 60, 114});
  add(std::make_unique<SlotPane>(frame, kSlotHighlight), {70, 98, 120, 114});
  auto drop_down = std::make_unique<CDropDownCmdBtn>(&frame, &frame);
  drop_down->SetTitle("Cues");
  const int32_t drop_down_height = drop_down->PrefHeight(0);
  add(std::move(drop_down), {260, 88, 350, 88 + drop_down_height});
}

}  // namespace buttons_scene
