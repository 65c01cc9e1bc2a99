/*
 * Shows one channel's level in a slider and two number fields, drives a separate meter, and lets a
 * toggle click throw a control to the far end of its range. Levels come in through ShowLevel and
 * ShowMeter; user changes go out as messages to the parent. Nothing here copies a changed value
 * from one control to the others, so that is left to whoever receives the messages and calls
 * ShowLevel.
 */
#include "console/window/fader_frame.h"

#include <cmath>

#include "ui/panes/pane_switch.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/layout/layout_script.h"
#include "ui/panes/key_state.h"
#include "ui/text/edit_text.h"

namespace {

constexpr char kFaderLayout[] = "CSLFDRF";
constexpr int32_t kLevelMax = 255;
constexpr int32_t kPercentMax = 100;
constexpr int32_t kMeterSteps = 255;

}  // namespace

bool IsToggleModifierDown() noexcept {
  // The modifier flags of the mouse state are asked first, the keyboard state second; if neither
  // instance exists, the answer is no.
  const LMouseState* mouse = LMouseState::Instance();
  if (mouse && (mouse->Flags() & kModifierOption) != 0) return true;
  const LKeyState* keys = LKeyState::Instance();
  return keys && keys->IsOptionDown();
}

bool CToggleSlider::Press() {
  // A press the base class refuses neither jumps nor reports a change.
  if (!CSlider::Press()) return false;
  if (!m_toggle && !IsToggleModifierDown()) return true;
  int32_t minimum = 0;
  int32_t maximum = 0;
  GetRange(minimum, maximum);
  // The press already made the slider busy, which keeps SetValue away.
  if (Native()) Native()->SetValue(ToggledValue(minimum, maximum, GetIntValue()));
  LMessage(CSlider_Change, this, Parent()).Send();
  return true;
}

LMessage CToggleNumVol::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  // Only a click sent by the mouse state itself counts. A locked or display-only field falls
  // through to the base class like a disabled one.
  if (mouse && in.Origin() == mouse && in.Is(LMouse_Click) && IsEnabled() && !IsLocked() && !IsDisplayOnly() &&
      (m_toggle || IsToggleModifierDown())) {
    const auto value = static_cast<int32_t>(std::lround(GetValue()));
    // In the 0..255 field 127 jumps to 255, since 255 < 254 is false, while 128 jumps to 0, since
    // 255 < 256.
    SetValue(static_cast<float>(
        ToggledValue(static_cast<int32_t>(Min()), static_cast<int32_t>(Max()), value)));
    LMessage(LEditText_Change, this, Parent()).Send();
    LMessage(CNumVol_Fix, this, Parent()).Send();
    RequestFocus();
    // The click is used up here, so the base class never handles it as well.
    return LMessage::Empty();
  }
  return CNumVol::Handle(in);
}

CConsoleFaderFrame::CConsoleFaderFrame(LPane* owner)
    : LFrame(owner, owner),
      m_slider(this),
      m_value(this, this, 0, 0),
      m_percent(this, this, 0, 0),
      m_meter(this, this) {
  m_slider.SetRange(0, kLevelMax);
  m_value.SetRange(0, kLevelMax, 1);
  m_percent.SetRange(0, kPercentMax, 1);
  m_meter.SetSteps(kMeterSteps);
  m_meter.SetColor(LColorSpec::FromRGB(0, 255, 0));
  LStrListResRef layout;
  layout.Open(kFaderLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CConsoleFaderFrame::~CConsoleFaderFrame() = default;

void CConsoleFaderFrame::Configure(bool values, bool percent, bool meter, bool slider, int32_t slider_height) {
  // A height that is too small becomes the default, not the minimum: 20 gives 100. It is stored
  // before Relayout so that SetEngineVars has the new value to pass on.
  m_slider_height = slider_height < kMinSliderHeight ? kDefaultSliderHeight : slider_height;
  ShowPane(m_slider, slider);
  ShowPane(m_value, values);
  ShowPane(m_percent, percent);
  ShowPane(m_meter, meter);
  Relayout();
}

void CConsoleFaderFrame::SetToggleMode(bool on) {
  m_slider.SetToggle(on);
  m_value.SetToggle(on);
  m_percent.SetToggle(on);
}

void CConsoleFaderFrame::ShowLevel(uint8_t level) {
  m_slider.SetValue(level);
  // The fields start without text: the first level shown is written even
  // when it equals their initial value, so a channel at 0 reads "0".
  if (!m_level_shown || static_cast<int32_t>(std::lround(m_value.GetValue())) != level) {
    m_value.SetValue(static_cast<float>(level));
  }
  const int32_t percent = LevelToPercent(level);
  // Neighbouring levels can share a percentage: 127 and 128 both give 50. The percent field is
  // therefore compared on its own and is left alone when only the level field changes.
  if (!m_level_shown || static_cast<int32_t>(std::lround(m_percent.GetValue())) != percent) {
    m_percent.SetValue(static_cast<float>(percent));
  }
  m_level_shown = true;
}

bool CConsoleFaderFrame::ShowMeter(uint8_t level) {
  if (m_meter.Level() == level) return false;
  m_meter.SetLevel(level);
  return true;
}

void CConsoleFaderFrame::SetEngineVars(LLayoutScript& engine) {
  LFrame::SetEngineVars(engine);
  engine.SetVar("sldh", m_slider_height);
}
