// The SMPTE reader: a small window that runs the audio timecode input and
// shows what it reads. It holds the frame "TCRCTLF" over the application's
// audio timecode source: the chosen input (device and data source), the
// On button (lit while the input is open), the time last read, a level
// meter of 15 segments, the input gain (-20 to +3 dB) and the monitor box
// (the input played to the output).
// On opens the input with the chosen device; when that works the button is
// lit, the slider's gain and the monitor box are applied to the source and
// the meter is read every 500 ms: segments = level in dB / 2 + 15, held to
// 0..15 (0 dB lights all 15, each segment is 2 dB, -30 dB or less none). A
// second press closes the input, darkens the button and the meter and
// stops the meter's timer. The input button closes the input, runs the
// sound input chooser with the choice, keeps an OK'd choice and opens the
// input again when it was open. The source's listener only posts the
// frame's event (on the worker); the time is read and shown on the main
// thread.
// Preferences (the caller's node, "tcr"): "sin" (node: "dev" and "src",
// the chosen device and source), "gain" (integer dB), "thru" (0 or 1, the
// monitor box), "wpos" (the content rectangle), "visible" (0 or 1) and
// "use" (0 or 1, the input open). Reading applies each key that is there;
// "use" opens the input, and an input that does not open (a device that
// is gone) leaves the reader off with its settings kept, "use" included,
// so the input opens at the next start once it is back (until the user
// presses On or chooses another input).
// Texts: 'CST#' "TCRCTLF": 0 the title, 1 the monitor box, 2 and 3 the
// gain and level labels, 4 the On button, 5 the input button, 6 the text
// shown for the default input. Layout 'LAYO' "TCRCTLF": panes 1 input
// text, 2 input button, 3 On button, 4 time, 5 level label, 6 meter, 7 gain
// label, 8 gain slider, 9 monitor box. Pictures 'TPNG' "LMON" and "LMOF":
// the meter lit and dark.
// CSmpteReaderWin is the reader as the application holds it: a module
// (CModule) with the Flow chart as its window parent.
// Main thread only, except the source's listener (worker, posts only).
#pragma once

#include <cstdint>

#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "foundation/threads/async_event.h"
#include "platform/devices/audio_input.h"
#include "ui/buttons/level_meter.h"
#include "ui/controls/slider.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/frames/frame.h"
#include "ui/panes/text_pane.h"

class CAudioTcSyncSrc;
class CSoundInSelDialog;
class CSyncSource;
class LAsyncHost;
class LPrefNode;

inline constexpr int32_t kTcMeterSegments = 15;
// The lit segments for an input level in dB: level / 2 + 15, held to 0..15.
int32_t TcMeterSegments(int level_db);

class CTcReaderFrame : public LFrame {
 public:
  static constexpr char kName[] = "TCRCTLF";
  static constexpr char kLitPicture[] = "LMON";
  static constexpr char kDarkPicture[] = "LMOF";
  static constexpr uint32_t kMeterMs = 500;
  static constexpr int32_t kMinGainDb = -20;
  static constexpr int32_t kMaxGainDb = 3;

  // `source` may be null (no audio timecode on this system): On then
  // does nothing.
  CTcReaderFrame(LHandler* owner, LPane* parent, LAsyncHost* host, CAudioTcSyncSrc* source);
  ~CTcReaderFrame() override;

  // On's work: true when the input is open afterwards.
  bool Open();
  void Close();
  bool IsOpen() const;
  // The input button's work.
  void ChooseInput();
  // The slider (held to -20..+3) and the source together.
  void SetGain(int32_t db);
  void SetMonitor(bool on);
  void SetChoice(const platform::AudioInputChoice& choice);
  const platform::AudioInputChoice& Choice() const noexcept { return m_choice; }
  int32_t Gain() const noexcept { return m_gain; }
  bool Monitor() const noexcept { return m_monitor; }

  void WriteKeys(LPrefNode& node);
  void ReadKeys(LPrefNode& node);
  // Brings the window to the front; the first time, unless ReadKeys gave it
  // a place, beside the windows it would cover.
  void ShowPlaced();

  LTextPane& InputText() noexcept { return m_input_text; }
  LStdButton& InputButton() noexcept { return m_input_button; }
  CStateButton& OnButton() noexcept { return m_on; }
  LTextPane& TimeText() noexcept { return m_time; }
  CLevelMeter& Meter() noexcept { return m_meter; }
  CSlider& GainSlider() noexcept { return m_gain_slider; }
  LStdCheck& MonitorBox() noexcept { return m_monitor_box; }
  bool IsMeterRunning() const noexcept { return !m_meter_timer.IsStopped(); }

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnTime(void* context, CSyncSource* source);
  void ShowTime();
  void ShowInput();
  void ShowOpen();
  void ReadMeter();

  LAsyncHost* const m_host;
  CAudioTcSyncSrc* const m_source;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LTextPane m_input_text;
  LStdButton m_input_button;
  CStateButton m_on;
  LTextPane m_time;
  LTextPane m_level_label;
  CLevelMeter m_meter;
  LTextPane m_gain_label;
  CSlider m_gain_slider;
  LStdCheck m_monitor_box;
  LAsyncEvent m_event;
  LTimer m_meter_timer;
  platform::AudioInputChoice m_choice;
  int32_t m_gain = 0;
  bool m_monitor = false;
  bool m_use_kept = false;  // "use" was read but the input did not open: written back as read
  bool m_placed = false;  // the window has a place: read, or found when first shown
};

class CSmpteReaderWin final : public CModule, public CTcReaderFrame {
 public:
  // `owner` (the application) hears "LFrame_Close"; `window_parent` is the
  // Flow chart.
  CSmpteReaderWin(LHandler* owner, LPane* window_parent, LAsyncHost* host, CAudioTcSyncSrc* source);
};
