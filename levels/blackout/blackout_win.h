// The Blackout module's window (kind 10, family group "blackout"): switches
// its driver (engine/drivers/blackout_driver.h) between passing the frames
// through and a blackout output, which it fades to and from over the fade
// time. A blackout starts and ends by hand (the button, or a function key
// registered with the global hot keys) or by a timecode watchdog: when the
// audio timecode source stops delivering frames for "tclosttm" seconds the
// output goes black, and once timecode has been back for "tcrecvtm" seconds
// it comes back.
// The watchdog is a state machine of four states (0 normal, 1 timecode
// lost, 2 timecode back and waiting, 3 manual blackout) and four events (0 a
// timecode frame, 1 the watch timer, 2 the button or key, 3 the 250 ms blink
// timer); Transition holds its table. While blacked out the button shows the
// warning colour, blinking in states 1 and 2.
// The blackout output, by mode: 0 the input held between the minimum and the
// maximum level (a minimum above the maximum moves the other field to the
// one just edited), 1 a held pattern (a dropped console scene, or the input
// captured with the menu's Capture Input), 2 the input limited by the held
// pattern. The pattern shows as 512 green bars.
// Texts ('CST#' "BLKOWIN"): 0 title, 1 button, 2 key caption, 3 watchdog
// box, 4 lost-time caption, 5 recovery-time caption, 6-8 the output modes,
// 9 fade-time caption, 10 the key popup's "no key" item, 11 the note shown
// when a key acts only while Quorvane is in front. Layouts "BLKOWIN" (1 the
// button, 2 the events frame, 3 the output frame), "BKOEVTF" and "BKOOUTF"
// (panes in the order of the members below). Menu bar "BLKOWIN".
// Keys: "keycat", "keynum", "tclost", "tclosttm", "tcrecvtm", "outmode",
// "fadetime", "minlev", "maxlev", "fpat" (512 bytes), then the base's.
// Chunks: 'BLKO' (u16 key category, u16 key number, u16 maximum, u16
// minimum, u16 watchdog on, f32 lost time, f32 recovery time, u16 mode, f32
// fade time; big-endian, reading stops at the first missing field), 'FDRP'
// (the pattern's 512 levels), then the base's 'DMUI'.
// Main thread only; the timecode listener runs on the source's thread and
// only posts an event that the main thread notes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/blackout_driver.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "foundation/threads/async_event.h"
#include "ui/buttons/push_btn.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_check.h"
#include "ui/controls/std_radio.h"
#include "ui/dnd/drop_target.h"
#include "ui/frames/layout_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/border_pane.h"
#include "ui/panes/image_pane.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"

class CSyncSource;
class LChunkReader;
class LChunkWriter;
class LMenuBar;
class LPrefNode;

// The family group "blackout": what a new window starts from.
struct SBlackoutLastSettings {
  uint32_t key_category = 0;  // "keycat": 0 no key, 1 a function key
  uint32_t key_number = 0;    // "keynum": F1..F12
  uint32_t max_level = 0;     // "maxlev"
  uint32_t min_level = 0;     // "minlev"
  bool tc_lost = false;       // "tclost": the watchdog is on
  float tc_lost_time = 1.0f;  // "tclosttm": seconds without timecode before the blackout
  float tc_recv_time = 1.0f;  // "tcrecvtm": seconds of timecode before the recovery
};

class CBlackoutWin : public CModuleWin, public CModulePlace<CBlackoutWin> {
 public:
  static constexpr uint32_t kKind = 10;
  static constexpr char kTextsName[] = "BLKOWIN";
  static constexpr char kEventsName[] = "BKOEVTF";
  static constexpr char kOutputName[] = "BKOOUTF";
  static constexpr uint32_t kTagState = 0x424C4B4F;    // 'BLKO'
  static constexpr uint32_t kTagPattern = 0x46445250;  // 'FDRP'
  static constexpr uint32_t kBlinkMs = 250;
  // A function key is grabbed alone, as the popup names it. The key flags
  // have no bit that marks a function key (bit 17 is Shift): with it, the
  // key would act only with Shift held.
  static constexpr uint32_t kHotKeyModifiers = 0;
  static constexpr CLRect kDefaultPlace{440, 160, 440 + 360, 160 + 260};
  // Texts.
  static constexpr uint32_t kTextTitle = 0;
  static constexpr uint32_t kTextButton = 1;
  static constexpr uint32_t kTextKey = 2;
  static constexpr uint32_t kTextTcLost = 3;
  static constexpr uint32_t kTextLostTime = 4;
  static constexpr uint32_t kTextRecvTime = 5;
  static constexpr uint32_t kTextFirstMode = 6;
  static constexpr uint32_t kTextFade = 9;
  static constexpr uint32_t kTextNoKey = 10;
  static constexpr uint32_t kTextKeyInFront = 11;

  enum State : uint32_t { kNormal = 0, kTimecodeLost = 1, kTimecodeBack = 2, kManual = 3 };
  enum Event : uint32_t { kEventTimecode = 0, kEventWatch = 1, kEventButton = 2, kEventBlink = 3 };
  // Actions of a transition, applied in this order.
  enum Action : uint32_t {
    kActRelease = 1,
    kActBlackout = 2,
    kActWatchLost = 4,
    kActWatchRecovery = 8,
    kActBlink = 16,
  };
  struct STransition {
    uint32_t state;
    uint32_t actions;
  };
  // The watchdog's table; an unknown state or event changes nothing.
  static STransition Transition(uint32_t state, uint32_t event) noexcept;
  // A level as the percent texts show it: level x 100 / 255, rounded.
  static uint32_t LevelPercent(uint32_t level) noexcept;

  // `timecode` (may be null) is watched for frames.
  CBlackoutWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CBkoDriver* driver, CSyncSource* timecode);
  ~CBlackoutWin() override;

  // The factory's maker of kind 10: the driver, then the window watching
  // the audio timecode source of the module manager.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  static SBlackoutLastSettings& LastSettings() noexcept;
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);

  // Runs one event through the watchdog's table.
  void RunEvent(uint32_t event);
  uint32_t State() const noexcept { return m_state; }
  bool IsBlackedOut() const noexcept { return m_blacked_out; }
  // Whether the button shows the warning colour now.
  bool ShowsWarning() const noexcept { return m_warning_shown; }

  // The function key (1..12; 0 none) from the popup's choice; registers it
  // again. False when a key was asked for and acts only while Quorvane is in
  // front (the window says so) or could not be had.
  bool SetHotKey(uint32_t number);
  uint32_t HotKey() const noexcept { return m_key_category == 1 ? m_key_number : 0; }

  // The two level fields after one of them was edited (`minimum_edited`):
  // the other follows when the minimum would lie above the maximum; the
  // texts, the driver and the family values follow.
  void ApplyLevels(bool minimum_edited);
  void SetOutputMode(uint32_t mode);
  uint32_t OutputMode() const;
  void SetPattern(const CDmxFrame& frame);
  const CDmxFrame& Pattern() const noexcept { return m_pattern; }
  // The driver's latched input becomes the pattern (Capture Input).
  void CaptureInput();
  // Takes the levels of a console scene's 'FDST' item as the pattern; false
  // (nothing changes) when the bytes hold no scene.
  bool TakeSceneItem(std::span<const uint8_t> bytes);

  // ---- What the window is made of ----
  CPushBtn& Button() noexcept { return m_button; }
  LPopupList& KeyPopup() noexcept { return m_key_popup; }
  LStdCheck& TcLostBox() noexcept { return m_tc_lost; }
  CNumVol& LostTimeField() noexcept { return m_lost_time; }
  CNumVol& RecvTimeField() noexcept { return m_recv_time; }
  LStdRadio& ModeRadio(uint32_t mode) noexcept { return *m_modes[mode]; }
  CNumVol& FadeField() noexcept { return m_fade; }
  CNumVol& MinField() noexcept { return m_min_level; }
  CNumVol& MaxField() noexcept { return m_max_level; }
  LTextPane& MinText() noexcept { return m_min_text; }
  LTextPane& MaxText() noexcept { return m_max_text; }
  LTextPane& KeyNote() noexcept { return m_key_note; }
  LImagePane& PatternImage() noexcept { return m_image; }
  LDropPane& PatternDrop() noexcept { return m_drop; }
  CLayoutFrame& OutputFrame() noexcept { return m_output; }
  LTimer& WatchTimer() noexcept { return m_watch; }
  LTimer& BlinkTimer() noexcept { return m_blink; }
  CBkoDriver* Driver() const noexcept { return m_driver; }

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void OnTimecode(void* context, CSyncSource* source);
  static void OnHotKey(void* context, uint32_t key_code, uint32_t modifiers);
  void Release();
  void BlackOut();
  void StartWatch(float seconds);
  void Blink();
  void ShowWarning(bool shown);
  // After keys or chunks were read: driver, levels, key, fields, picture.
  void AfterRead();
  void ShowFields();
  void DrawPattern();
  LStr Text(uint32_t index) const { return m_texts.GetString(index); }

  CBkoDriver* const m_driver;  // owned by the module manager's entry
  CSyncSource* const m_timecode;
  LStrListResRef m_texts;
  uint32_t m_state = kNormal;
  bool m_blink_phase = false;
  bool m_blacked_out = false;
  bool m_warning_shown = false;
  uint32_t m_key_category = 0;
  uint32_t m_key_number = 0;
  CDmxFrame m_pattern;
  LTimer m_watch;
  LTimer m_blink;
  LAsyncEvent m_timecode_event;
  LHandle<LImage> m_warning;
  CPushBtn m_button;
  CLayoutFrame m_events;
  LTextPane m_key_caption;
  LPopupList m_key_popup;
  LStdCheck m_tc_lost;
  LTextPane m_lost_caption;
  CNumVol m_lost_time;
  LTextPane m_recv_caption;
  CNumVol m_recv_time;
  CSeparatorPane m_separator;
  LTextPane m_key_note;
  CLayoutFrame m_output;
  LStdRadio m_mode_clamp;
  LStdRadio m_mode_held;
  LStdRadio m_mode_limit;
  std::array<LStdRadio*, 3> m_modes{&m_mode_clamp, &m_mode_held, &m_mode_limit};
  LTextPane m_fade_caption;
  CNumVol m_fade;
  CNumVol m_min_level;
  LTextPane m_min_text;
  CNumVol m_max_level;
  LTextPane m_max_text;
  LBorderPane m_border;
  LImagePane m_image;
  LDropPane m_drop;
};

// Registers kind 10 with the module factory and the family group "blackout".
void RegisterBlackout();
