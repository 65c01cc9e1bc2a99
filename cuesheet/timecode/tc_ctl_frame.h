// The timecode control frame: the strip of time controls that the cue sheet
// and the recorder windows share. Position (a time field), the sync source
// (internal, audio timecode, MIDI timecode, system clock, music player),
// and either the sync offset (a signed time field, with an external source)
// or the loop mode (0 no loop, 1 loop the range, 2 play the range once)
// with the loop start and end (with internal timing). All times at rate 30.
// The owner reads the fields and pop-ups directly and hears their
// "CNumVol_Fix", "LNumEdit_Enter", "LEditText_Change", "LStdCtl_Selected"
// and "LPopupList_Changed", which the frame passes on; "CNumVol_Move" is
// taken here, so the owner sees a held click or drag once, fixed, at the
// release. A change of the sync pop-up also switches which controls show.
// Resources: layout "TCCTLF" and string list "TCCTLF" (1 offset label, 2
// loop label, 3-5 loop modes, 6-10 sync sources, 0 the word between the
// loop start and end).
// Main thread only.
#pragma once

#include <cstdint>

#include "cuesheet/timecode/time_edit.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/popup_list.h"
#include "ui/frames/layout_frame.h"
#include "ui/panes/text_pane.h"

inline constexpr char kTcCtlFrameName[] = "TCCTLF";

class CTcCtlFrame : public CLayoutFrame {
 public:
  // Sync pop-up items; an external source's item is its CSyncSourceSet slot + 1.
  static constexpr int32_t kSyncInternal = 0;
  static constexpr int32_t kSyncAudioTimecode = 1;
  static constexpr int32_t kSyncMidiTimecode = 2;
  static constexpr int32_t kSyncSystemClock = 3;
  static constexpr int32_t kSyncMusicPlayer = 4;
  static constexpr int32_t kSyncItems = 5;
  static constexpr int32_t kLoopModes = 3;
  static constexpr uint32_t kTimeRate = 30;

  // The parent is also the owner.
  explicit CTcCtlFrame(LPane* parent);
  ~CTcCtlFrame() override;

  // Chooses the sync pop-up's item (held to the items) and shows the
  // controls that go with it.
  void SetSyncSource(int32_t index);
  int32_t SyncSource() const noexcept { return m_sync.GetSelection(); }
  bool IsExternal() const noexcept { return SyncSource() > kSyncInternal; }
  // Internal timing shows the loop controls; an external source the offset.
  void UpdateVisibility();

  CTimeEdit& Position() noexcept { return m_position; }
  LPopupList& SyncPopup() noexcept { return m_sync; }
  CTimeEdit& SyncOffset() noexcept { return m_offset; }
  LTextPane& SyncOffsetLabel() noexcept { return m_offset_label; }
  LPopupList& LoopModePopup() noexcept { return m_loop_mode; }
  LTextPane& LoopModeLabel() noexcept { return m_loop_label; }
  CTimeEdit& LoopStart() noexcept { return m_loop_start; }
  CTimeEdit& LoopEnd() noexcept { return m_loop_end; }

  LMessage Handle(const LMessage& in) override;

 private:
  LStrListResRef m_texts;
  // In layout order (panes 1 to 9).
  CTimeEdit m_position;
  LPopupList m_sync;
  LTextPane m_offset_label;
  CTimeEdit m_offset;
  LTextPane m_loop_label;
  LPopupList m_loop_mode;
  CTimeEdit m_loop_start;
  LTextPane m_loop_to;
  CTimeEdit m_loop_end;
};
