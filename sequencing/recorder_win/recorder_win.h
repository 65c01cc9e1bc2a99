// The Recorder module's window: the transport (play, record, stop, back to
// the start of the recording), the transport time and the count of frames
// lost for want of a buffer, over the engine side CRecDriver
// (sequencing/recorder/rec_driver.h).
// Document: a ".dmx" recording, through the module document steps
// (engine/modules/module_doc_steps.h). Open asks first and reads through the
// driver, which keeps the recording as it was unless records were read; a
// file that is no recording, or past 64 MB, is named with the reason. Save
// writes through LFileSave (the old file stays on any failure); a document
// file that cannot be written is named, then the Save panel offered. Once
// the window has a document file the title names it ("Recorder #1-take.dmx").
// The kind remembers its last document, where an untitled window's panels
// start.
// A restored window place keeps its position; its size follows the layout
// (the editor mode is not stored: a restored window shows no editor).
// Keys: "fspec" the document's location, "fadetime" the crossfade in
// seconds, "ctlall" control-all (0 or 1), "delay", "loopf" and "loopt" the
// sync offset and loop field texts, "loopsw" the loop mode, "syncsrc" the
// sync source (0-4), "playstat" the engine's play state, then the base's
// "wpos".
// Chunk: 'RECD' (sequencing/recorder/rec_state.h), then the base's 'DMUI'.
// A restored state whose recording was read and that was playing (or
// loops) starts playback 1 s later.
// Cue sheet operations: "play", "stop" and "rewind".
// The window opens with no child focused, so that keys 1 to 4 reach the
// transport (rec_control_frame.h); a click into a field focuses it.
// Undo: each merged pass and each applied edit is a step of the window's
// object-based queue (two steps), undone and redone by exchanging the
// recording with the one before it; Edit's Undo and Redo name the step. The
// driver keeps only the recording before the newest change, so a new step
// lets the older ones go; reading a document lets every step go.
// Texts: 'CST#' "RECWIN": 0 the window title, 1-4 the transport's names
// (play, record, stop, rewind), 5 the untitled document's name, 6-8 the titles of File's
// Open, Save and Save As, 9-11 the undo steps' names (a pass, a time edit, a
// level edit). Menu bar 'BNMT' "RECWIN": the Recorder menu
// (play, record, stop, rewind, control-all checked). File types "RECFFLT" and "RECFFMT". Layout 'LAYO' "RECWIN":
// pane 1 the control frame (rec_control_frame.h), 2 the time and
// lost-frame line.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/records/read_faults.h"
#include "foundation/res/str_list_res.h"
#include "sequencing/recorder/rec_driver.h"
#include "sequencing/recorder/rec_state.h"
#include "sequencing/recorder_win/rec_control_frame.h"
#include "foundation/runtime/timer.h"
#include "ui/panes/text_pane.h"
#include "ui/undo/undo_rec_queue.h"

class LMenuBar;
// ---- editors: forward declarations ----
class CPlomRecLvEdF;
class CPlomRecTmEdF;
class LLayoutCalc;
// ---- end editors ----

class CRecorderWin : public CModuleWin, public CModulePlace<CRecorderWin> {
 public:
  static constexpr uint32_t kKind = 5;
  static constexpr char kTextsName[] = "RECWIN";
  static constexpr std::string_view kExtension = ".dmx";
  // The largest recording that opens: reading one stops the main loop, and
  // a larger one would hold it up for seconds.
  static constexpr uint64_t kMaxDocumentBytes = uint64_t{64} << 20;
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
  const LStr& DocumentLocation() const noexcept { return m_doc.File(); }
  bool IsModified() const noexcept { return m_modified; }
  // The time and lost-frame line as shown.
  std::string StatusText();

  // Reads a ".dmx" document; false (and the recording as it was) otherwise,
  // with why kept for the message.
  bool OpenDocument(const LStr& location);
  // Saves the recording to `location`; false when the save failed.
  bool SaveDocumentTo(const LStr& location);

  // Control-all: a transport command given in a window that has it set
  // reaches every Recorder window that has it set.
  void SetControlAll(bool on) noexcept { m_control_all = on; }
  bool ControlAll() const noexcept { return m_control_all; }

  // Edit > Undo gives back the recording before the last merged pass or
  // edit, Redo the changed one again (the driver exchanges the two).
  static constexpr uint32_t kUndoSteps = 2;
  CUndoRecQueue& UndoQueue() noexcept { return m_undo; }
  bool CanUndo() const noexcept { return m_undo.NewestDone() != nullptr; }
  bool CanRedo() const noexcept { return m_undo.NewestUndone() != nullptr; }

  // The menu commands (the Recorder menu's, Edit's Undo and Redo and File's
  // Open, Save, Save As);
  // false for any other.
  bool DoCommand(std::string_view command);

  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;
  bool TakeFile(const LStr& location) override;
  void RunOp(std::string_view operation) override;
  bool CanClose() override;
  // The unsaved recording, written whole as a ".dmx" document when the
  // application is stopped by a signal.
  bool HasUnsavedDocument() const override { return m_modified; }
  std::string_view DocumentExtension() const override;
  void WriteDocument(LStrm& stream) override;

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
  // The document steps' reader and writer: a recording read or written whole
  // leaves nothing to save.
  CModuleDocRead ReadRecording(const LStr& location);
  bool WriteRecording(const LStr& location);
  // After a restored place: the window's size as its layout gives it.
  void FitRestoredPlace();
  SRecSettings Settings();
  // Playback starts 1 s from now (when there is a recording).
  void RestartPlayback();
  // A new undo step named by string `name` of the window's texts.
  void RecordUndoStep(uint32_t name);
  // The steps' action: the recording exchanged with the one before it.
  static void ExchangeRecording(LHandler* target, CUndo& step, bool redo);

  CRecDriver* m_driver;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  CRecCtlFrame m_control;
  LTextPane m_status;
  LTimer m_play_timer{this};  // starts playback 1 s after a restore
  std::string m_untitled;
  CModuleDocSteps m_doc;
  SRecState m_state;
  bool m_modified = false;
  bool m_control_all = false;
  // The undo steps' names: strings of the window's texts.
  static constexpr uint32_t kPassStep = 9;
  static constexpr uint32_t kTimeEditStep = 10;
  static constexpr uint32_t kLevelEditStep = 11;
  CUndoRecQueue m_undo{this, kUndoSteps};
  LReadRefusal m_open_refusal;  // why the last document refused was not read

  // ---- editors (rec_win_editors.cpp): the time and level editors under the
  // transport, one at a time (editor mode 0 none, 1 time, 2 level). Layout
  // host variables "tmed" and "lved" give their pane numbers. An applied edit
  // replaces the recording (Undo gives the old one back) and locates to one
  // second before its start. ----
 public:
  static constexpr std::string_view kCmdNoEditor = "CRecCmd_RecNoEd";
  static constexpr std::string_view kCmdTimeEditor = "CRecCmd_RecTmEd";
  static constexpr std::string_view kCmdLevelEditor = "CRecCmd_RecLvEd";
  enum class EEditor : uint32_t { kNone = 0, kTime = 1, kLevel = 2 };
  // Shows the one editor, lays the window out again and sets the engine's
  // edit mode (any editor).
  void SetEditorMode(EEditor mode);
  EEditor EditorMode() const noexcept { return m_editor_mode; }
  CPlomRecTmEdF& TimeEditor() noexcept { return *m_time_editor; }
  CPlomRecLvEdF& LevelEditor() noexcept { return *m_level_editor; }
  // Level mode: the levels at the editor's channel into the editor.
  void LevelPreview();
  // Each applies its editor's fields; false when the recording stayed.
  bool ApplyLevelEdit();
  bool ApplyTimeEdit();

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;

 private:
  void MakeEditors();
  void ReadyEditorMenus(LMenuBar& bar);
  bool DoEditorCommand(std::string_view command);
  // True when `in` was the editors' and is done.
  bool HandleEditors(const LMessage& in);
  // `name`: the undo step's text (string of the window's texts).
  void EditApplied(int64_t start_ms, uint32_t name);
  std::unique_ptr<CPlomRecTmEdF> m_time_editor;
  std::unique_ptr<CPlomRecLvEdF> m_level_editor;
  EEditor m_editor_mode = EEditor::kNone;
  // ---- end editors ----
};

// The Recorder kind and its family group "rec": "lastplace", "fspec" (the
// last document opened or saved) and "fadetime" (the fade a new window
// starts with).
void RegisterRecorder();
void SaveRecorderGroup(LPrefNode& group);
void LoadRecorderGroup(LPrefNode& group);
// The last document opened or saved in any Recorder window.
LStr& LastRecorderDocument();
