// The Recorder's control frame: the transport buttons (record, play, stop,
// back to the start), a label, the crossfade time field (0 to 9.9 s in
// tenths) and the timecode control frame (position, sync source, sync
// offset, loop mode, loop start and end).
// The buttons only show: their "LStdCtl_Selected" goes on to the owner,
// which runs the transport (so control-all reaches every window). The
// fields act on the engine themselves: the position locates, the sync
// offset, loop range, loop mode and sync source go to the driver's timer,
// and a fixed fade time goes to the driver and becomes the "rec" group's
// "fadetime" (the fade a new window starts with).
// Dragging out of a pressed play, stop or zero button starts a drag of the
// cue-sheet operation that button stands for ('CSOP': the module's kind,
// name and number and "play", "stop" or "rewind"); a press released over
// the button selects it as usual.
// Keys "1" to "4" press zero, stop, play and record: the button shows
// pressed for 125 ms and is selected as by a click.
// Pictures: "RECOFBTN"/"RECONBTN" (record), "PLAYOFBTN"/"PLAYONBTN" (play),
// "STOPBTN", "ZEROBTN"; the "on" pictures show while the engine records or
// plays, the pressed look while it is armed or running.
// Resources: layout "RECCTLF" (panes 1-4 record, play, stop, zero; 5 the
// label; 6 the fade field; 7 the timecode control frame) and string list
// "RECCTLF" (0 the fade field's label).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "cuesheet/timecode/tc_ctl_frame.h"
#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/timer.h"
#include "foundation/text/lstr.h"
#include "sequencing/recorder/rec_state.h"
#include "ui/controls/state_button.h"
#include "ui/frames/layout_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class CDragger;
class CRecDriver;

inline constexpr char kRecCtlFrameName[] = "RECCTLF";
inline constexpr char kRecordOffPicture[] = "RECOFBTN";
inline constexpr char kRecordOnPicture[] = "RECONBTN";

class CRecCtlFrame final : public CLayoutFrame {
 public:
  static constexpr float kMaxFadeSeconds = 9.9f;

  // The parent is also the owner; `driver` outlives the frame.
  CRecCtlFrame(LPane* parent, CRecDriver* driver);
  ~CRecCtlFrame() override;

  CStateButton& Record() noexcept { return m_record; }
  CStateButton& Play() noexcept { return m_play; }
  CStateButton& Stop() noexcept { return m_stop; }
  CStateButton& Zero() noexcept { return m_zero; }
  CNumVol& Fade() noexcept { return m_fade; }
  CTcCtlFrame& Timecode() noexcept { return m_timecode; }

  // The module the cue-sheet operations name (kind key, name, number).
  void SetCueTarget(std::string_view type_key, std::string_view module_name, int32_t number);
  // The drag item of the operation `button` stands for; null for the
  // record button or when the item cannot be made.
  LHandle<LScrapData> OperationPayload(const CStateButton& button) const;
  // The drag in progress (between leaving the pressed button and the
  // drag's end), else null.
  CDragger* Dragger() const noexcept { return m_dragger.get(); }

  // Presses the button of key '1' to '4'; false for any other character.
  bool PressTransportKey(uint8_t character);
  static bool IsTransportKey(uint8_t character) noexcept { return character >= '1' && character <= '4'; }

  // Shows the engine's transport: the lights, the pressed looks and the
  // position field.
  void ShowTransport();
  // The lights: the "on" pictures while the engine records or plays.
  void SetRecordLight(bool on);
  void SetPlayLight(bool on);
  bool RecordLight() const noexcept { return m_record_light; }
  bool PlayLight() const noexcept { return m_play_light; }
  // Sets the fields from a saved state and hands them to the engine.
  void ApplyState(const SRecState& state);
  // The fields' texts, loop mode and sync source into `state`.
  void FillState(SRecState& state);
  // Shows `seconds` (held to the field's range) and hands it to the engine.
  void SetFadeTime(float seconds);
  // The loop and offset settings as the document stores them.
  void SetDocumentSettings(uint32_t loop_switch, int64_t loop_start_ms, int64_t loop_end_ms, int64_t offset_ms);

  // The fade a new window starts with, kept as the "rec" group's "fadetime".
  static float& LastFadeTime() noexcept;

  LMessage Handle(const LMessage& in) override;

 private:
  // A transport button that tells the frame when a press leaves it.
  class CDragButton final : public CStateButton {
   public:
    CDragButton(CRecCtlFrame* frame, LPane* parent) : CStateButton(parent), m_frame(frame) {}
    LMessage Handle(const LMessage& in) override;

   private:
    CRecCtlFrame* m_frame;
    bool m_held = false;
  };

  void StartDrag(CStateButton& button);
  bool HandleField(const LMessage& in);
  void ApplyLoop();

  CRecDriver* m_driver;
  LStrListResRef m_texts;
  CStateButton m_record;
  CDragButton m_play;
  CDragButton m_stop;
  CDragButton m_zero;
  LTextPane m_label;
  CNumVol m_fade;
  CTcCtlFrame m_timecode;
  LHandle<LImage> m_record_off;
  LHandle<LImage> m_record_on;
  LHandle<LImage> m_play_off;
  LHandle<LImage> m_play_on;
  LHandle<LImage> m_stop_picture;
  LHandle<LImage> m_zero_picture;
  std::unique_ptr<CDragger> m_dragger;
  LTimer m_press_timer{this};
  CStateButton* m_pressed = nullptr;
  bool m_record_light = false;
  bool m_play_light = false;  // shown pressed by a key until the timer expires
  LStr m_cue_type;
  LStr m_cue_module;
  int32_t m_cue_number = 0;
};
