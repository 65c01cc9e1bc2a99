// The console's crossfader frame: the manual crossfader slider (and the
// second slider of the dual crossfader), the go button with the up and down
// direction triangles, the five time edits of the next crossfade (up delay,
// down delay, up fade, down fade, wait) with their label, and the auto-step,
// auto-load, scene-time and auto-fade check boxes.
// Layout "CROSSFRM" (line 0 names the panes and gives a standalone
// placement; line 1 the preferred size; line 2 places), strings "CROSSFRM"
// (0 go, 1 the edits' label, 2 auto-load, 3 scene-time, 4 auto-fade,
// 5 auto-step). The host variables: "visSubx" (slider B shown), "udl",
// "ddl", "ufl", "dfl", "wtl" (where the five edits stand, lined up with the
// scene list's time columns), "edl" and "edpn" (the column and the pane of
// the edit that anchors the row: the single fade edit in simple mode, the
// down delay edit otherwise).
// What the frame does itself, through the console context:
// - a press on a crossfader slider pauses a running timed crossfade; moving
//   the slider then stops it, so that the manual positions drive the mix
//   from there on; every move sets the positions of the output computation
//   (A = slider A; B = slider B with the dual crossfader, else A);
// - a fixed time edit becomes the application's last time of its kind and
//   the crossfader's time (in simple mode the up fade is also the down fade);
// - the auto-load check enables or disables the scene-time and auto-fade
//   checks (they keep their state);
// - RefreshDisplay shows the crossfader engine: go button off and the edits'
//   own values while idle; go button on and the remaining times (whole
//   seconds, rounded up, empty at 0) while it runs; while paused the go
//   button blinks every 500 ms (a main-thread timer on the program's clock).
// What goes on to the parent (the console window): the go button's
// "LStdCtl_Selected" (go is the window's command), every "LStdCheck_Change"
// after the frame's own handling, and whatever else the frame does not take.
// The window must call RefreshDisplay after every engine change (its engine
// notifier, a go, a scene loaded into the crossfader), Place whenever the
// scene list's columns move or its simple or wait view changes, and
// SetSliders when the positions change from elsewhere (the engine notifier's
// position flag, a scene mode reset).
// Main thread only. The output computation and the crossfader take the
// engine lock themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/runtime/timer.h"
#include "foundation/text/lstr.h"
#include "ui/controls/slider.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_check.h"
#include "ui/frames/frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

struct CConsoleContext;

// The text a time edit shows while counting down: the seconds rounded up to
// a whole number, empty at 0 or below.
std::string RemainingSecondsText(float seconds);
// Shows that text in an edit that is counting down; nothing otherwise.
void ShowRemainingSeconds(CMonitorNumVol& edit, float seconds);

class CrossFrame final : public LFrame {
 public:
  // The five time edits, in the order of the layout's positions.
  enum TimeEdit : uint32_t { kUpDelay = 0, kDownDelay = 1, kUpFade = 2, kDownFade = 3, kWait = 4 };
  static constexpr uint32_t kTimeEdits = 5;
  static constexpr float kMaxSeconds = 999.9f;
  static constexpr float kStepSeconds = 0.1f;
  static constexpr uint32_t kBlinkMs = 500;
  // Direction modes of ShowDirection.
  static constexpr int32_t kTowardsBank0 = 1;
  static constexpr int32_t kTowardsBank1 = 2;

  // `parent` is also the owner; `context` outlives the frame. The sliders run
  // 0..`range` and stand at `range` (the console gives 256).
  CrossFrame(LPane* parent, CConsoleContext* context, int32_t range);
  ~CrossFrame() override;

  // The scene-time and auto-fade checks are enabled exactly when auto-load
  // is on.
  void SyncChecks();
  // Lines the time edits up with the scene list's columns: `positions` are
  // the left edges of its up delay, down delay, up fade, down fade and wait
  // columns in this frame's coordinates. In simple mode only the up fade
  // edit shows (at the first position); the wait edit shows with
  // `show_wait`. The positions are kept for every later layout.
  void Place(const std::array<int32_t, kTimeEdits>& positions, bool simple, bool show_wait);
  bool IsSimple() const noexcept { return m_simple; }

  // The time edits show the remaining times (in the countdown colour) or
  // their own values again. An edit the user focuses leaves the countdown.
  void BeginCountdown();
  void EndCountdown();
  bool IsCountingDown() const noexcept { return m_counting_down; }
  // 1: up triangle lit; 2: down triangle lit; anything else: neither.
  void ShowDirection(int32_t mode);
  // Go button, countdown, blinking and direction from the crossfader engine
  // and the level banks (see the header comment).
  void RefreshDisplay();

  // A time edit's own value in seconds (also while it counts down).
  float Time(TimeEdit edit) const noexcept { return m_times[edit]; }
  // Sets an edit's value, clamped to 0..999.9, as if typed but without
  // telling the crossfader or the last times (a scene's times, stored
  // settings).
  void SetTime(TimeEdit edit, float seconds);

  // Shows or hides slider B (the dual crossfader), tells the output
  // computation and sends the positions again; relayout.
  void SetDualCrossfader(bool on);
  bool IsDualCrossfader() const noexcept { return m_dual; }
  // The sliders' values; each is ignored while the user drags that slider.
  void SetSliders(int32_t a, int32_t b);

  CSlider& SliderA() noexcept { return m_slider_a; }
  const CSlider& SliderA() const noexcept { return m_slider_a; }
  CSlider& SliderB() noexcept { return m_slider_b; }
  const CSlider& SliderB() const noexcept { return m_slider_b; }
  CStateButton& GoButton() noexcept { return m_go; }
  CMonitorNumVol& Edit(TimeEdit edit) noexcept { return m_edits[edit]; }
  LTextPane& UpIndicator() noexcept { return m_up; }
  LTextPane& DownIndicator() noexcept { return m_down; }
  LStdCheck& AutoStepCheck() noexcept { return m_auto_step; }
  LStdCheck& AutoLoadCheck() noexcept { return m_auto_load; }
  LStdCheck& SceneTimeCheck() noexcept { return m_scene_time; }
  LStdCheck& AutoFadeCheck() noexcept { return m_auto_fade; }
  const LStdCheck& AutoStepCheck() const noexcept { return m_auto_step; }
  const LStdCheck& AutoLoadCheck() const noexcept { return m_auto_load; }
  const LStdCheck& SceneTimeCheck() const noexcept { return m_scene_time; }
  const LStdCheck& AutoFadeCheck() const noexcept { return m_auto_fade; }

  LMessage Handle(const LMessage& in) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;

 private:
  CLRect PreferredRect();
  // The edit that sent a message, or kTimeEdits.
  uint32_t EditIndex(const LHandler* origin) const noexcept;
  void TimeFixed(TimeEdit edit);
  void SliderMoved();
  // The sliders' positions to the output computation.
  void SendPositions();
  void Blink();

  CConsoleContext* const m_context;
  const int32_t m_range;
  CSlider m_slider_a;
  CSlider m_slider_b;
  LTextPane m_up;
  LTextPane m_down;
  CStateButton m_go;
  std::array<CMonitorNumVol, kTimeEdits> m_edits;
  LTextPane m_label;
  LStdCheck m_auto_step;
  LStdCheck m_auto_load;
  LStdCheck m_scene_time;
  LStdCheck m_auto_fade;
  LTimer m_blink;

  std::array<float, kTimeEdits> m_times{};
  std::array<int32_t, kTimeEdits> m_positions{};
  bool m_placed = false;  // the positions came from Place; else line 0's own placement
  bool m_simple = false;
  bool m_dual = false;
  bool m_counting_down = false;
  bool m_blink_lit = false;
};
