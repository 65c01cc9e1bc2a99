// The Recorder module's window: the transport (play, record, stop, back to
// the start of the recording), the transport time and the count of frames
// lost for want of a buffer, over the engine side CRecDriver
// (sequencing/recorder/rec_driver.h).
// Document: a ".dmx" recording. Open asks CanClose first and reads through
// the driver, which keeps the recording as it was unless records were read;
// a file that is no recording shows the file-error message. Save writes
// through LFileSave (the old file stays on any failure).
// Keys: "fspec" the document's location, "fadetime" the crossfade in
// seconds, "ctlall" control-all (0 or 1), "delay", "loopf" and "loopt" the
// sync offset and loop field texts, "loopsw" the loop mode, "syncsrc" the
// sync source (0-4), "playstat" the engine's play state, then the base's
// "wpos".
// Chunk: 'RECD' (sequencing/recorder/rec_state.h), then the base's 'DMUI'.
// A restored state whose recording was read and that was playing (or
// loops) starts playback 1 s later.
// Cue sheet operations: "play", "stop" and "rewind".
// Texts: 'CST#' "RECWIN": 0 the window title, 1-4 the transport's names
// (play, record, stop, rewind), 5 the untitled document's name, 6-8 the titles of File's
// Open, Save and Save As. Menu bar 'BNMT' "RECWIN": the Recorder menu
// (play, record, stop, rewind, control-all checked). File types "RECFFLT" and "RECFFMT". Layout 'LAYO' "RECWIN":
// pane 1 the control frame (rec_control_frame.h), 2 the time and
// lost-frame line.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "sequencing/recorder/rec_driver.h"
#include "sequencing/recorder/rec_state.h"
#include "sequencing/recorder_win/rec_control_frame.h"
#include "foundation/runtime/timer.h"
#include "ui/panes/text_pane.h"

class LMenuBar;

class CRecorderWin : public CModuleWin, public CModulePlace<CRecorderWin> {
 public:
  static constexpr uint32_t kKind = 5;
  static constexpr char kTextsName[] = "RECWIN";
  static constexpr std::string_view kExtension = ".dmx";
  // The Recorder menu's commands.
  static constexpr std::string_view kCmdPlay = "CRecCmd_Play";
  static constexpr std::string_view kCmdRecord = "CRecCmd_Record";
  static constexpr std::string_view kCmdStop = "CRecCmd_Stop";
  static constexpr std::string_view kCmdRewind = "CRecCmd_Rewind";
  static constexpr std::string_view kCmdControlAll = "CRecCmd_CtlAll";
  // Where a new Recorder window opens while the kind has none saved.
  static constexpr CLRect kDefaultPlace{460, 120, 460 + 320, 120 + 90};

  CRecorderWin(LHandler* manager, LPane* window_parent, CRecDriver* driver);
  ~CRecorderWin() override;

  // The factory's maker of kind 5: the driver on the manager's sync
  // sources, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);

  CRecDriver& Driver() noexcept { return *m_driver; }
  CStateButton& PlayButton() noexcept { return m_control.Play(); }
  CStateButton& RecordButton() noexcept { return m_control.Record(); }
  CStateButton& StopButton() noexcept { return m_control.Stop(); }
  CStateButton& RewindButton() noexcept { return m_control.Zero(); }
  // Control frame: the buttons, the fade field and the timecode controls.
  CRecCtlFrame& ControlFrame() noexcept { return m_control; }
  // Whether playback is due to start (1 s after a restored state asked for it).
  bool IsPlayPending() const noexcept { return !m_play_timer.IsStopped(); }
  const LStr& DocumentLocation() const noexcept { return m_doc_location; }
  bool IsModified() const noexcept { return m_modified; }
  // The time and lost-frame line as shown.
  std::string StatusText();

  // Reads a ".dmx" document; false (and the recording as it was) otherwise.
  bool OpenDocument(const LStr& location);
  // Saves the recording to `location`; false when the save failed.
  bool SaveDocumentTo(const LStr& location);

  // Control-all: a transport command given in a window that has it set
  // reaches every Recorder window that has it set.
  void SetControlAll(bool on) noexcept { m_control_all = on; }
  bool ControlAll() const noexcept { return m_control_all; }

  // Edit > Undo gives back the recording before the last merged pass,
  // Redo the merged one again (the driver exchanges the two).
  bool CanUndo() const noexcept { return m_swap == ESwap::kUndo; }
  bool CanRedo() const noexcept { return m_swap == ESwap::kRedo; }

  // The menu commands (the Recorder menu's, Edit's Undo and Redo and File's
  // Open, Save, Save As);
  // false for any other.
  bool DoCommand(std::string_view command);

  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;
  bool TakeFile(const LStr& location) override;
  void RunOp(std::string_view operation) override;
  bool CanClose() override;

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;

  LMessage Handle(const LMessage& in) override;

 private:
  enum class ETransport : uint32_t { kPlay, kRecord, kStop, kRewind };
  static std::vector<CRecorderWin*>& Windows();
  // To this window, or with control-all to every window that has it set.
  void Transport(ETransport command);
  void Apply(ETransport command);
  static void Heard(void* context, uint32_t change);
  void UpdateStatus();
  void ReadyMenus(LMenuBar& bar);
  void OpenCommand();
  bool SaveDocument();
  bool SaveDocumentAs();
  SRecSettings Settings();
  // Playback starts 1 s from now (when there is a recording).
  void RestartPlayback();

  CRecDriver* m_driver;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  CRecCtlFrame m_control;
  LTextPane m_status;
  LTimer m_play_timer{this};  // starts playback 1 s after a restore
  LStr m_doc_location;
  SRecState m_state;
  bool m_modified = false;
  bool m_control_all = false;
  enum class ESwap : uint32_t { kNone, kUndo, kRedo };
  ESwap m_swap = ESwap::kNone;
};

// The Recorder kind and its family group "rec": "lastplace", "fspec" (the
// last document opened or saved) and "fadetime" (the fade a new window
// starts with).
void RegisterRecorder();
void SaveRecorderGroup(LPrefNode& group);
void LoadRecorderGroup(LPrefNode& group);
// The last document opened or saved in any Recorder window.
LStr& LastRecorderDocument();
