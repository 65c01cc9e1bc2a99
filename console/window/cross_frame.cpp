/*
 * Runs the crossfade controls: two sliders, five time edits, the direction triangles, the go
 * button and the automatic checks. User input comes in through Handle, which sends slider
 * positions to the output and typed times to the fader. The other way, RefreshDisplay reads the
 * fader and the banks and shows a countdown, the direction and a blinking go button. m_times holds
 * the set times throughout, so an edit that was borrowed for the countdown can get its own value
 * back. Arrays of times share the index order of TimeEdit.
 */
#include "console/window/cross_frame.h"

#include <algorithm>
#include <cmath>

#include "console/mix/console_output.h"
#include "console/mix/cross_fader.h"
#include "console/mix/xfade_banks.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "ui/panes/pane_switch.h"
#include "engine/modules/last_used.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/numbers.h"
#include "ui/layout/layout_calc.h"

namespace {

constexpr char kResName[] = "CROSSFRM";
// Strings of "CROSSFRM".
constexpr uint32_t kGoTitle = 0;
constexpr uint32_t kEditsLabel = 1;
constexpr uint32_t kAutoLoadTitle = 2;
constexpr uint32_t kSceneTimeTitle = 3;
constexpr uint32_t kAutoFadeTitle = 4;
constexpr uint32_t kAutoStepTitle = 5;

// In TimeEdit order: no delays, 2.5 s for each fade and 10 s of wait.
constexpr float kInitialTimes[CrossFrame::kTimeEdits] = {0.0f, 0.0f, 2.5f, 2.5f, 10.0f};
// The layout's variable names, in the same order as the times. Swapping two would put the edits in
// each other's place.
constexpr const char* kPositionNames[CrossFrame::kTimeEdits] = {"udl", "ddl", "ufl", "dfl", "wtl"};

// The triangles: hollow and grey when unlit, filled and green when lit.
constexpr char kUpUnlit[] = "\xE2\x96\xB3";    // U+25B3
constexpr char kUpLit[] = "\xE2\x96\xB2";      // U+25B2
constexpr char kDownUnlit[] = "\xE2\x96\xBD";  // U+25BD
constexpr char kDownLit[] = "\xE2\x96\xBC";    // U+25BC

LHandle<LColorSpec> UnlitColor() { return LColorSpec::FromRGB(64, 64, 64); }
LHandle<LColorSpec> LitColor() { return LColorSpec::FromRGB(0, 192, 0); }
// Remaining times read apart from typed ones.
LHandle<LColorSpec> CountdownColor() { return LColorSpec::FromRGB(192, 0, 0); }

LStrListResRef OpenRes(uint32_t type) {
  LStrListResRef res;
  res.Open(kResName, nullptr, type);
  return res;
}

}  // namespace

// Gives the seconds left, rounded up to whole ones, or an empty text when nothing is left.
std::string RemainingSecondsText(float seconds) {
  // Written as a negated comparison so that NaN ends up here too.
  if (!(seconds > 0.0f)) return {};
  // The engine counts whole milliseconds: rounding up starts from those, so
  // that 12 s read back as 12.000001 still shows 12.
  const long long ms = std::llround(static_cast<double>(std::min(seconds, 1.0e9f)) * 1000.0);
  // Less than half a millisecond rounds to 0 and shows as nothing left: 0.0004 s gives an empty
  // text.
  if (ms <= 0) return {};
  // Adding 999 rounds up: 12000 ms gives 12999 / 1000 = 12, while 12001 ms gives 13000 / 1000 =
  // 13.
  return std::string(FormatLong(static_cast<long>((ms + 999) / 1000)).View());
}

// Skips an edit that has stopped monitoring, so the countdown does not write over a time being
// typed. The text is set only when it changes, which within one second it does not.
void ShowRemainingSeconds(CMonitorNumVol& edit, float seconds) {
  if (!edit.IsMonitoring()) return;
  const std::string text = RemainingSecondsText(seconds);
  if (edit.GetText() != text) edit.SetText(text);
}

CrossFrame::CrossFrame(LPane* parent, CConsoleContext* context, int32_t range)
    : LFrame(parent, parent),
      m_context(context),
      m_range(range),
      m_slider_a(this),
      m_slider_b(this),
      m_up(this, this),
      m_down(this, this),
      m_go(this),
      m_edits{{{this, this, 1, 0}, {this, this, 1, 0}, {this, this, 1, 0}, {this, this, 1, 0}, {this, this, 1, 0}}},
      m_label(this, this),
      m_auto_step(this),
      m_auto_load(this),
      m_scene_time(this),
      m_auto_fade(this),
      m_blink(this) {
  const LStrListResRef strings = OpenRes(kResTypeStrings);
  for (CSlider* slider : {&m_slider_a, &m_slider_b}) {
    slider->SetRange(0, m_range);
    slider->SetValue(m_range);
  }
  // Slider B stays hidden until SetDualCrossfader shows it.
  m_slider_b.ChangeState(LPaneState::kHide);
  for (LTextPane* triangle : {&m_up, &m_down}) triangle->SetAlignment(platform::TextAlign::kCenter);
  ShowDirection(0);
  m_go.SetTitle(strings.GetString(kGoTitle).View());
  for (uint32_t i = 0; i < kTimeEdits; ++i) {
    m_edits[i].SetRange(0.0f, kMaxSeconds, kStepSeconds);
    m_edits[i].SetValue(kInitialTimes[i]);
    // Read back from the edit, so m_times starts with the value the edit holds after its range was
    // set.
    m_times[i] = m_edits[i].GetValue();
  }
  m_label.SetText(strings.GetString(kEditsLabel).View());
  m_label.SetAlignment(platform::TextAlign::kRight);
  m_auto_step.SetTitle(strings.GetString(kAutoStepTitle).View());
  m_auto_load.SetTitle(strings.GetString(kAutoLoadTitle).View());
  m_scene_time.SetTitle(strings.GetString(kSceneTimeTitle).View());
  m_auto_fade.SetTitle(strings.GetString(kAutoFadeTitle).View());
  SetLayout(OpenRes(kResTypeLayout), LLayoutMode::kPasses);
  Relayout();
  SyncChecks();
}

CrossFrame::~CrossFrame() = default;

// Scene time and auto fade work only along with auto load. Their marks are kept while they are
// disabled.
void CrossFrame::SyncChecks() {
  const bool on = m_auto_load.IsChecked();
  EnablePane(m_scene_time, on);
  EnablePane(m_auto_fade, on);
}

// Takes the edits' positions in TimeEdit order. The simple view hides both delays and the down
// fade, leaving the up fade to stand for both fades.
void CrossFrame::Place(const std::array<int32_t, kTimeEdits>& positions, bool simple, bool show_wait) {
  m_positions = positions;
  m_placed = true;
  m_simple = simple;
  for (TimeEdit edit : {kUpDelay, kDownDelay, kDownFade}) ShowPane(m_edits[edit], !simple);
  ShowPane(m_edits[kWait], show_wait);
  Relayout();
}

void CrossFrame::SetLayoutVars(LLayoutCalc& calc) {
  LFrame::SetLayoutVars(calc);
  calc.SetVar("visSubx", m_slider_b.IsVisible() ? 1 : 0);
  // Until Place has run there are no positions to hand to the layout.
  if (!m_placed) return;
  for (uint32_t i = 0; i < kTimeEdits; ++i) calc.SetVar(kPositionNames[i], m_positions[i]);
  // The simple view takes the up delay's position here, as its down fade edit is hidden.
  calc.SetVar("edl", m_simple ? m_positions[kUpDelay] : m_positions[kDownFade]);
  // Copies another variable, so uftmed and ddtmed must already be set when this runs.
  calc.SetVar("edpn", calc.GetVar(m_simple ? "uftmed" : "ddtmed"));
}

// Works the size out on a calculator of its own by running just the first two layout lines, with
// visSubx set between them. It needs no positions from Place. Without a layout the rect is empty.
CLRect CrossFrame::PreferredRect() {
  if (!HasLayout()) return {};
  const LStrListResRef layout = OpenRes(kResTypeLayout);
  LLayoutCalc calc(Children());
  calc.RunLine(layout.GetString(0).View());
  calc.SetVar("visSubx", m_slider_b.IsVisible() ? 1 : 0);
  calc.RunLine(layout.GetString(1).View());
  return calc.SelfRect();
}

int32_t CrossFrame::PrefWidth(int32_t /*hint*/) { return PreferredRect().Width(); }

int32_t CrossFrame::PrefHeight(int32_t /*hint*/) { return PreferredRect().Height(); }

void CrossFrame::BeginCountdown() {
  // RefreshDisplay calls this on each refresh. Without the check, an edit that left monitoring for
  // typing would be pulled back into the countdown.
  if (m_counting_down) return;
  m_counting_down = true;
  for (CMonitorNumVol& edit : m_edits) {
    edit.BeginMonitor();
    edit.SetTextColor(CountdownColor());
  }
}

void CrossFrame::EndCountdown() {
  if (!m_counting_down) return;
  m_counting_down = false;
  for (uint32_t i = 0; i < kTimeEdits; ++i) {
    CMonitorNumVol& edit = m_edits[i];
    // An edit that was focused meanwhile has already left monitoring and must not end it twice.
    if (edit.IsMonitoring()) edit.EndMonitor();
    edit.SetTextColor({});
    // A scene's times may have arrived meanwhile.
    edit.SetValue(m_times[i]);
  }
}

// A mode of 0 leaves both triangles unlit.
void CrossFrame::ShowDirection(int32_t mode) {
  m_up.SetText(mode == kTowardsBank0 ? kUpLit : kUpUnlit);
  m_up.SetColor(mode == kTowardsBank0 ? LitColor() : UnlitColor());
  m_down.SetText(mode == kTowardsBank1 ? kDownLit : kDownUnlit);
  m_down.SetColor(mode == kTowardsBank1 ? LitColor() : UnlitColor());
}

void CrossFrame::RefreshDisplay() {
  CPlomCrossFader* const fader = m_context ? m_context->fader : nullptr;
  if (m_context && m_context->banks) {
    const bool single_view = m_context->state && m_context->state->Root() &&
                             m_context->state->Root()->GetU8(kCslSingleView) != 0;
    const bool towards_bank1 = m_context->banks->ActiveBank() == 1;
    // With bank 0 active the up triangle lights in either view. With bank 1 active the down
    // triangle lights, except in the single view, where neither does.
    ShowDirection(!towards_bank1 ? kTowardsBank0 : single_view ? 0 : kTowardsBank1);
  }
  // No fader counts as idle: the button goes dark and the edits go back to their set times.
  if (!fader || fader->IsIdle()) {
    m_blink.Stop();
    m_go.SetState(0);
    EndCountdown();
    return;
  }
  BeginCountdown();
  const float left[kTimeEdits] = {fader->GetUpDelayLeft(), fader->GetDownDelayLeft(), fader->GetUpFadeLeft(),
                                  fader->GetDownFadeLeft(), fader->GetWaitLeft()};
  for (uint32_t i = 0; i < kTimeEdits; ++i) ShowRemainingSeconds(m_edits[i], left[i]);
  if (fader->IsRunning()) {
    m_blink.Stop();
    m_go.SetState(1);
  } else if (m_blink.IsStopped()) {
    // Paused: the go button goes dark first and blinks from there.
    m_blink_lit = false;
    m_go.SetState(0);
    m_blink.Start(kBlinkMs);
  }
}

void CrossFrame::Blink() {
  // The pause has ended since the timer was started. RefreshDisplay then sets the button for the
  // new state, and the timer is not started again here.
  if (!m_context || !m_context->fader || !m_context->fader->IsPaused()) {
    RefreshDisplay();
    return;
  }
  m_blink_lit = !m_blink_lit;
  m_go.SetState(m_blink_lit ? 1 : 0);
  m_blink.Start(kBlinkMs);
}

// Stores and shows a time within the edit's range but does not tell the fader; TimeFixed does that
// for typed times.
void CrossFrame::SetTime(TimeEdit edit, float seconds) {
  CMonitorNumVol& field = m_edits[edit];
  m_times[edit] = field.Clamp(seconds);
  // While counting down the edit shows its own value again when the
  // countdown ends.
  if (!field.IsMonitoring()) field.SetValue(m_times[edit]);
}

void CrossFrame::SetDualCrossfader(bool on) {
  // Set before SendPositions, which uses it to choose position B.
  m_dual = on;
  ShowPane(m_slider_b, on);
  if (m_context && m_context->output) {
    m_context->output->SetDualXfade(on);
    // A hidden slider B no longer holds the falling side; a timed
    // crossfade keeps driving the positions itself.
    if (!m_context->fader || m_context->fader->IsIdle()) SendPositions();
  }
  Relayout();
}

// Moves the sliders only. The caller sends the positions itself, as ApplySettings does.
void CrossFrame::SetSliders(int32_t a, int32_t b) {
  m_slider_a.SetValue(a);
  m_slider_b.SetValue(b);
}

// Returns kTimeEdits when the origin is not one of the edits, so callers must check before using
// it as an index.
uint32_t CrossFrame::EditIndex(const LHandler* origin) const noexcept {
  for (uint32_t i = 0; i < kTimeEdits; ++i) {
    if (origin == &m_edits[i]) return i;
  }
  return kTimeEdits;
}

// Takes a typed time into m_times, then into the last used values and the fader if they are there.
void CrossFrame::TimeFixed(TimeEdit edit) {
  const float seconds = m_edits[edit].GetValue();
  m_times[edit] = seconds;
  if (SLastUsedValues* last = m_context ? m_context->last_used : nullptr) {
    double* const kept[kTimeEdits] = {&last->up_delay, &last->down_delay, &last->up_fade, &last->down_fade,
                                      &last->wait};
    *kept[edit] = seconds;
  }
  CPlomCrossFader* const fader = m_context ? m_context->fader : nullptr;
  if (!fader) return;
  switch (edit) {
    case kUpDelay: fader->SetUpDelay(seconds); break;
    case kDownDelay: fader->SetDownDelay(seconds); break;
    case kUpFade:
      fader->SetUpFade(seconds);
      // The down fade edit is hidden in the simple view, so a typed 4 s sets both fades to 4 s.
      if (m_simple) fader->SetDownFade(seconds);
      break;
    case kDownFade: fader->SetDownFade(seconds); break;
    case kWait: fader->SetWaitTime(seconds); break;
  }
}

void CrossFrame::SliderMoved() {
  // SendPositions uses the output unchecked, so its callers have to make sure that there is one.
  if (!m_context || !m_context->output) return;
  // A hand on the slider ends a timed crossfade that the press paused.
  if (m_context->fader && m_context->fader->IsPaused()) m_context->fader->Stop();
  SendPositions();
}

void CrossFrame::SendPositions() {
  // Both positions are kept within 0 to m_range. Without the dual crossfader B follows A: slider A
  // at 300 sends 300 twice, wherever slider B stands.
  const auto a = static_cast<uint32_t>(std::clamp(m_slider_a.GetIntValue(), 0, m_range));
  const auto b = m_dual ? static_cast<uint32_t>(std::clamp(m_slider_b.GetIntValue(), 0, m_range)) : a;
  // A hand on the crossfader counts as the input does: it ends a timed fade,
  // and taking it to an end finishes the crossfade by hand.
  m_context->output->SetXfadePositions(a, b, true);
}

LMessage CrossFrame::Handle(const LMessage& in) {
  LHandler* const origin = in.Origin();
  const bool from_slider = origin == &m_slider_a || origin == &m_slider_b;
  if (from_slider && in.Is(CSlider_Click)) {
    // Pausing at the press keeps the fade from running on under the user's hand. If the slider
    // then moves, SliderMoved stops the fade for good.
    if (m_context && m_context->fader) m_context->fader->Pause();
    return LMessage::Retarget(in, origin);  // the slider takes the press
  }
  if (from_slider && in.Is(CSlider_Change)) {
    SliderMoved();
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix)) {
    if (const uint32_t edit = EditIndex(origin); edit < kTimeEdits) {
      TimeFixed(static_cast<TimeEdit>(edit));
      return LMessage::Empty();
    }
  }
  if (in.Is(CMonitorNumVol_ExitMonitor)) {
    // Focused for typing: the edit shows its own value in the usual colour.
    if (const uint32_t edit = EditIndex(origin); edit < kTimeEdits) {
      m_edits[edit].SetTextColor({});
      m_edits[edit].SetValue(m_times[edit]);
    }
  }
  // Does not return: the message still goes on to the base class below.
  if (in.Is(LStdCheck_Change) && origin == &m_auto_load) SyncChecks();
  if (in.Is(LTimer_Expire) && origin == &m_blink) {
    Blink();
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}
