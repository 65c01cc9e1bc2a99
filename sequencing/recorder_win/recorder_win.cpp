/*
 * Runs a recording window on top of a driver that does the recording and playback. Buttons, menu
 * commands, cue operations and the restart timer end in Transport(), which picks the windows, and
 * Apply(), which calls the driver and refreshes the status. The driver reports back through
 * Heard(). Documents go through m_doc, which calls ReadRecording() and WriteRecording(); these
 * keep m_modified in step with the file. The settings live in the control frame: FillState()
 * copies them to m_state before they are stored, and a restore reads the document first, then lays
 * the stored fields over its settings.
 */
#include "sequencing/recorder_win/recorder_win.h"

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/file_problem.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/read_faults.h"
#include "platform/windows/window_style.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/panes/key_state.h"
// ---- editors ----
#include "sequencing/recorder_win/rec_level_editor.h"
#include "sequencing/recorder_win/rec_time_editor.h"
// ---- end editors ----

namespace {

constexpr std::string_view kFileKey = "fspec";
constexpr std::string_view kFadeKey = "fadetime";
constexpr std::string_view kControlAllKey = "ctlall";
constexpr std::string_view kOffsetKey = "delay";
constexpr std::string_view kLoopStartKey = "loopf";
constexpr std::string_view kLoopEndKey = "loopt";
constexpr std::string_view kLoopModeKey = "loopsw";
constexpr std::string_view kSyncKey = "syncsrc";
constexpr std::string_view kPlayStateKey = "playstat";
constexpr uint32_t kRestartDelayMs = 1000;  // from a restored state to playback
constexpr char kCueTypeKey[] = "Recorder";
constexpr char kOpenTypesName[] = "RECFFLT";
constexpr char kSaveTypesName[] = "RECFFMT";
// Indexes into the window's texts. Strings 9 to 11 are already taken by the undo step names, which
// are constants of the class.
enum : uint32_t {
  kTitle = 0,
  kPlayText = 1,
  kRecordText = 2,
  kStopText = 3,
  kRewindText = 4,
  kUntitled = 5,
  kOpenTitle = 6,
  kSaveTitle = 7,
  kSaveAsTitle = 8,
};

LWindowSpec RecorderSpec(LHandler* manager) {
  return ModuleWindowSpec(manager, LResKey(CRecorderWin::kTextsName), CModuleWinSizing::kFixed);
}

// The untitled document's name: string 5 of the window's texts.
std::string UntitledName() {
  // Opens the texts itself because it runs in the constructor's initializer list, before the body
  // has opened m_texts. The result is a string of its own, so it outlasts this local reference.
  LStrListResRef texts;
  texts.Open(LResKey(CRecorderWin::kTextsName), nullptr, kResTypeStrings);
  return std::string(texts.GetString(kUntitled).View());
}

// The recording's time as minutes:seconds.hundredths.
std::string TimeText(int64_t ms) {
  // The sign is split off first so that the divisions work on a magnitude. 83456 ms gives 1
  // minute, 83 % 60 = 23 seconds and 8345 % 100 = 45 hundredths, "1:23.45"; -1500 gives
  // "-0:01.50". Digits below a hundredth are cut, not rounded, and minutes run on past 59.
  const bool negative = ms < 0;
  const uint64_t value = negative ? static_cast<uint64_t>(-ms) : static_cast<uint64_t>(ms);
  const uint64_t minutes = value / 60000;
  const uint64_t seconds = value / 1000 % 60;
  const uint64_t hundredths = value / 10 % 100;
  std::string text = negative ? "-" : "";
  text += std::to_string(minutes) + ":";
  if (seconds < 10) text += "0";
  text += std::to_string(seconds) + ".";
  if (hundredths < 10) text += "0";
  text += std::to_string(hundredths);
  return text;
}

}  // namespace

CRecorderWin::CRecorderWin(LHandler* manager, LPane* window_parent, CRecDriver* driver)
    : CModuleWin(manager, window_parent, RecorderSpec(manager), &SavedPlace()),
      m_driver(driver),
      m_control(this, driver),
      m_status(this, this),
      m_untitled(UntitledName()),
      m_doc(*this,
            {kOpenTypesName, kSaveTypesName, m_untitled, &LastRecorderDocument(), CModuleDocTitle::kFileName,
             kMaxDocumentBytes, true},
            [this] { return m_modified; }, [this](const LStr& location) { return ReadRecording(location); },
            [this](const LStr& location) { return WriteRecording(location); }) {
  // Called when the document steps take a file; it keeps the location in m_state equal to m_doc's.
  m_doc.file_taken = [this] { m_state.location = m_doc.File().ToString(); };
  m_doc.refusal = [this] { return m_open_refusal; };
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(kTitle).View());
  m_control.SetCueTarget(kCueTypeKey, "", 0);
  // Keys 1 to 4 run the transport: the window opens with no field taking
  // them as digits (a click into a field still edits it).
  SetFocusOnShow(false);
  // From here the driver may call Heard(), which updates m_status and m_control; both are built by
  // now. The destructor takes back the same pair of context and function.
  m_driver->AddListener(this, &Heard);
  Windows().push_back(this);
  UpdateStatus();
  // Comes before the layout is set so that SetLayoutVars() finds the editors among the children;
  // without them "tmed" and "lved" would both be -1.
  MakeEditors();  // ---- editors ----
  PlaceWindow(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

// Leaving the list first keeps a control-all command in another window from reaching this one. The
// driver is a plain pointer that is still called here, so it must outlive the window.
CRecorderWin::~CRecorderWin() {
  std::erase(Windows(), this);
  m_driver->RemoveListener(this, &Heard);
}

// Holds the living windows in the order they were opened. Entries are plain pointers, valid only
// because the constructor adds and the destructor erases them.
std::vector<CRecorderWin*>& CRecorderWin::Windows() {
  static std::vector<CRecorderWin*> windows;
  return windows;
}

void CRecorderWin::Transport(ETransport command) {
  // Without control-all a command stays in its own window, even if others have it set. With the
  // first and third of three windows set, Play in the first starts both, and Play in the second
  // starts the second alone.
  if (!m_control_all) return Apply(command);
  const std::vector<CRecorderWin*> windows = Windows();  // a copy: a command must not change the walk
  for (CRecorderWin* window : windows) {
    if (window->m_control_all) window->Apply(command);
  }
}

void CRecorderWin::Apply(ETransport command) {
  switch (command) {
    case ETransport::kPlay: m_driver->Play(); break;
    case ETransport::kRecord: m_driver->Record(); break;
    case ETransport::kStop: m_driver->Stop(); break;
    case ETransport::kRewind: m_driver->Rewind(); break;
  }
  UpdateStatus();
}

bool CRecorderWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CRecDriver>(&args.manager, args.host, &args.manager.SyncSources());
  // The window gets the bare pointer while the driver is still held here; the move below hands
  // over ownership and leaves the address as it was.
  parts.window = std::make_unique<CRecorderWin>(&args.manager, args.window_parent, driver.get());
  parts.driver = std::move(driver);
  return true;
}

std::string CRecorderWin::StatusText() {
  // The subtraction is signed, so a time before the base shows as negative instead of wrapping:
  // 500 against a base of 1500 shows "-0:01.00".
  std::string text = TimeText(m_driver->CurrentTime() - static_cast<int64_t>(m_driver->BaseTime()));
  const uint32_t dropped = m_driver->DroppedFrames();
  if (dropped != 0) text += "  (" + std::to_string(dropped) + " lost)";
  return text;
}

void CRecorderWin::UpdateStatus() {
  m_status.SetText(StatusText());
  m_control.ShowTransport();
}

// Static so that it can be registered as a plain function, with the window as its context. A
// merged pass has replaced the recording, so it marks the document changed and becomes an undo
// step; the previews and status are refreshed for any change.
void CRecorderWin::Heard(void* context, uint32_t change) {
  auto* self = static_cast<CRecorderWin*>(context);
  if (change == CRecDriver::kMerged) {
    self->m_modified = true;
    self->RecordUndoStep(kPassStep);
  }
  if (change == CRecDriver::kFailed) ShowFileErrorDialog(self, self);
  self->LevelPreview();  // ---- editors ----
  self->UpdateStatus();
}

SRecSettings CRecorderWin::Settings() {
  // Brings m_state up to date first, so that edits still only in the fields are part of what is
  // saved.
  m_control.FillState(m_state);
  SRecSettings settings;
  settings.loop_switch = static_cast<uint8_t>(m_state.loop_mode & 3);
  const int64_t start = RecStateTimeMs(m_state.loop_start);
  const int64_t end = RecStateTimeMs(m_state.loop_end);
  const int64_t offset = RecStateTimeMs(m_state.sync_offset);
  // Loop times have no sign in the document, so a negative field becomes 0. The sync offset may be
  // negative and is stored by its bits: -500 becomes 4294966796, which ReadRecording() casts back
  // to -500.
  settings.loop_start_ms = start > 0 ? static_cast<uint32_t>(start) : 0;
  settings.loop_end_ms = end > 0 ? static_cast<uint32_t>(end) : 0;
  settings.sync_offset_ms = static_cast<uint32_t>(offset);
  return settings;
}

bool CRecorderWin::OpenDocument(const LStr& location) { return m_doc.Read(location) != CModuleDocRead::kNotRead; }

CModuleDocRead CRecorderWin::ReadRecording(const LStr& location) {
  // Cleared before the first return so that a reason from an earlier file can't be shown for this
  // one.
  m_open_refusal = {};
  if (FileSize(location) > kMaxDocumentBytes) return CModuleDocRead::kNotRead;
  LForkStrm file(location, 0, 0);
  if (!file.IsOpen()) return CModuleDocRead::kNotRead;
  SRecSettings settings;
  LReadFaults faults;
  const ERecDocRead read = m_driver->ReadDocument(file, settings);
  if (read == ERecDocRead::kNotARecording) m_open_refusal = LReadRefusal::Foreign();
  if (read == ERecDocRead::kDamaged) m_open_refusal = faults.Refusal();
  // A result of kEmpty opens like kRead. Any other leaves before the controls, m_modified and the
  // undo steps are touched.
  if (read != ERecDocRead::kRead && read != ERecDocRead::kEmpty) return CModuleDocRead::kNotRead;
  m_control.SetDocumentSettings(settings.loop_switch, settings.loop_start_ms, settings.loop_end_ms,
                                static_cast<int32_t>(settings.sync_offset_ms));
  m_control.FillState(m_state);
  m_modified = false;
  // The old steps belong to the recording that has just been replaced.
  m_undo.Clear();
  UpdateStatus();
  return CModuleDocRead::kDocument;
}

bool CRecorderWin::WriteRecording(const LStr& location) {
  // SaveDocument() gives 0 for success, and only then is the flag cleared. The undo steps stay;
  // performing one later sets the flag again.
  if (m_driver->SaveDocument(location, Settings()) != 0) return false;
  m_modified = false;
  return true;
}

bool CRecorderWin::SaveDocumentTo(const LStr& location) {
  if (!WriteRecording(location)) return false;
  // Set only after the write has succeeded, so a failed save leaves the window with its former
  // document.
  m_doc.SetFile(location);
  return true;
}

std::string_view CRecorderWin::DocumentExtension() const { return kExtension; }

// Leaves m_modified as it is, unlike WriteRecording(): a copy written to a stream does not count
// as saving the document.
void CRecorderWin::WriteDocument(LStrm& stream) { m_driver->WriteDocument(stream, Settings()); }

bool CRecorderWin::TakeFile(const LStr& location) {
  const std::string name = GetPathFileName(location);
  // Something must stand before the extension: "a.dmx" passes, ".dmx" alone does not.
  if (name.size() <= kExtension.size() || !name.ends_with(kExtension)) return false;
  // Only a recording is taken: 'DMXF' or a bare stream's first marker.
  {
    // The stream lives only in this block, so it is gone before the document steps open the same
    // file.
    LForkStrm file(location, 0, 0);
    if (!file.IsOpen()) return false;
    uint8_t head[4] = {};
    const uint64_t got = file.Read(std::span<uint8_t>(head));
    // The count is tested along with the bytes because `head` starts as zeros, which a short read
    // would leave in place. Three bytes are enough for the bare marker, four are needed for the
    // other.
    const bool dmxf = got == 4 && head[0] == 'D' && head[1] == 'M' && head[2] == 'X' && head[3] == 'F';
    const bool bare = got >= 3 && head[0] == 0 && head[1] == 0 && head[2] == 1;
    if (!dmxf && !bare) return false;
  }
  // A recording handed over from outside plays a second after it is read.
  if (m_doc.TakeHandedFile(location)) RestartPlayback();
  return true;
}

void CRecorderWin::RunOp(std::string_view operation) {
  if (operation == "play") return Transport(ETransport::kPlay);
  if (operation == "stop") return Transport(ETransport::kStop);
  if (operation == "rewind") return Transport(ETransport::kRewind);
  // An unknown operation only refreshes the status.
  UpdateStatus();
}

bool CRecorderWin::CanClose() { return m_doc.AskToGoOn(CSaveChangesDialog::kQuestionClose); }

void CRecorderWin::WriteKeys(LPrefNode& node) {
  m_control.FillState(m_state);
  // An untitled window writes no file key, so a later ReadKeys() finds nothing to open.
  if (!m_doc.File().IsEmpty()) node.PutFileSpec(kFileKey, m_doc.File());
  node.PutString(kOffsetKey, m_state.sync_offset);
  node.PutString(kLoopStartKey, m_state.loop_start);
  node.PutString(kLoopEndKey, m_state.loop_end);
  node.PutInt(kLoopModeKey, m_state.loop_mode);
  node.PutInt(kSyncKey, m_state.sync_source);
  node.PutNum(kFadeKey, m_driver->FadeTime());
  node.PutInt(kPlayStateKey, static_cast<int32_t>(m_driver->PlayState()));
  node.PutInt(kControlAllKey, m_control_all ? 1 : 0);
  CModuleWin::WriteKeys(node);
}

void CRecorderWin::ReadKeys(LPrefNode& node) {
  m_control.FillState(m_state);
  // Starts from the current settings, so a key that is absent keeps the value the window has now.
  SRecState state = m_state;
  for (const auto& [key, text] : {std::pair{kOffsetKey, &state.sync_offset}, std::pair{kLoopStartKey, &state.loop_start},
                                   std::pair{kLoopEndKey, &state.loop_end}}) {
    LStr stored;
    if (node.GetString(key, stored)) *text = stored.ToString();
  }
  const int64_t loop = node.GetInt(kLoopModeKey, state.loop_mode);
  // The range is tested on the 64-bit value, before narrowing: 65537 would otherwise pass as 1. A
  // value outside the range becomes 0, not the nearest valid one.
  state.loop_mode = static_cast<uint16_t>(loop >= 0 && loop <= SRecState::kLastLoopMode ? loop : 0);
  const int64_t sync = node.GetInt(kSyncKey, state.sync_source);
  state.sync_source = static_cast<uint16_t>(sync >= 0 && sync <= SRecState::kLastSyncSource ? sync : 0);
  state.fade_seconds = static_cast<float>(node.GetNum(kFadeKey, m_driver->FadeTime()));
  LStr file;
  const bool read = node.GetFileSpec(kFileKey, file) && !file.IsEmpty() && OpenDocument(file);
  // The window's own fields win over the document's settings.
  m_control.ApplyState(state);
  m_control.FillState(m_state);
  // Tests the stored loop mode in `state`, not the document's, and only when the document was
  // read.
  if (read && (state.loop_mode != 0 || node.GetInt(kPlayStateKey, 0) != 0)) RestartPlayback();
  m_control_all = node.GetInt(kControlAllKey, m_control_all ? 1 : 0) != 0;
  CModuleWin::ReadKeys(node);
  FitRestoredPlace();
}

void CRecorderWin::FitRestoredPlace() {
  // The stored place keeps the height the window had, perhaps with an
  // editor open; the editor mode is not stored, so the size follows the
  // layout of what is shown now (the transport alone after a restore).
  Reflow();
}

void CRecorderWin::RestartPlayback() {
  if (m_driver->HasRecording()) m_play_timer.Start(kRestartDelayMs);
}

void CRecorderWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                                 uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  // The module manager finds a module by kind, name and number, so the
  // buttons' operations name this module as it is listed.
  m_control.SetCueTarget(kCueTypeKey, name, static_cast<int32_t>(suffix));
}

void CRecorderWin::WriteChunk(LChunkWriter& parent) {
  m_control.FillState(m_state);
  // FillState() covers the control frame's fields only; the location comes from m_doc, the fade
  // time and play state from the driver.
  m_state.location = m_doc.File().ToString();
  m_state.fade_seconds = m_driver->FadeTime();
  m_state.play_state = static_cast<uint16_t>(m_driver->PlayState());
  WriteRecState(parent, m_state);
  CModuleWin::WriteChunk(parent);
}

void CRecorderWin::ReadChunk(LChunkReader& parent) {
  {
    // The inner reader ends with this block, before the base class reads its own chunk from the
    // same parent. A chunk with another tag leaves the settings alone.
    LChunkReader chunk(parent);
    SRecState state;
    if (chunk.Tag() == kRecStateTag) {
      ReadRecState(chunk, state);
      m_state = state;
      // Applied here for a state without a readable document. OpenDocument() then overwrites the
      // controls and m_state with the file's settings, which is why both are set again after it.
      m_control.ApplyState(state);
      if (!state.location.empty() && OpenDocument(LStr(state.location))) {
        // The state's own fields win over the document's settings.
        m_control.ApplyState(state);
        m_state = state;
        if (state.loop_mode != 0 || state.play_state != 0) RestartPlayback();
      }
    }
  }
  CModuleWin::ReadChunk(parent);
  FitRestoredPlace();
}

void CRecorderWin::ReadyMenus(LMenuBar& bar) {
  for (const std::string_view command : {kCmdPlay, kCmdRecord, kCmdStop, kCmdRewind, kCmdControlAll}) {
    bar.EnableCommand(command);
  }
  if (m_control_all) bar.CheckCommand(kCmdControlAll);
  bar.EnableCommand(LStdCmd_Open, m_texts.GetString(kOpenTitle).View());
  // Save is offered only while there are changes; Save As always is.
  if (m_modified) bar.EnableCommand(LStdCmd_Save, m_texts.GetString(kSaveTitle).View());
  bar.EnableCommand(LStdCmd_SaveAs, m_texts.GetString(kSaveAsTitle).View());
  ReadyEditorMenus(bar);  // ---- editors ----
}

bool CRecorderWin::DoCommand(std::string_view command) {
  if (command == kCmdPlay) return RunOp("play"), true;
  if (command == kCmdStop) return RunOp("stop"), true;
  if (command == kCmdRewind) return RunOp("rewind"), true;
  if (command == kCmdRecord) return Transport(ETransport::kRecord), true;
  if (command == kCmdControlAll) return SetControlAll(!m_control_all), true;
  if (DoEditorCommand(command)) return true;  // ---- editors ----
  if (command == LStdCmd_Undo || command == LStdCmd_Redo) {
    // The queue picks the step, and its answer is the result: false when it performed nothing.
    return m_undo.PerformCommand([command](std::string_view carried) { return carried == command; });
  }
  if (command == LStdCmd_Open) return m_doc.Open(), true;
  if (command == LStdCmd_Save) return m_doc.Save(), true;
  if (command == LStdCmd_SaveAs) return m_doc.SaveAs(), true;
  return false;
}

void CRecorderWin::RecordUndoStep(uint32_t name) {
  // The driver keeps one recording to go back to: the steps before this one
  // would exchange the wrong pair.
  m_undo.Clear();
  // The step is not put into m_undo directly: it is sent out with this window as its target and
  // reaches the queue through Handle().
  CUndo::Record(std::make_unique<CUndo>(this, &ExchangeRecording, m_texts.GetString(name).View()));
}

// Serves undo and redo alike, because exchanging the two recordings twice gives back the first
// state; that is why `redo` is ignored. Going back also counts as a change to the document.
void CRecorderWin::ExchangeRecording(LHandler* target, CUndo& /*step*/, bool /*redo*/) {
  auto* self = static_cast<CRecorderWin*>(target);
  if (self->m_driver->SwapRecording()) {
    self->m_modified = true;
  } else {
    // Refused while a pass ends: the recording stays, and no step may
    // claim otherwise.
    self->m_undo.Clear();
  }
  self->UpdateStatus();
}

LMessage CRecorderWin::Handle(const LMessage& in) {
  // The undo queue sees every message first: its steps' arrival and
  // departure, the menus' Undo and Redo.
  if (m_undo.Handle(in)) return LMessage::Empty();
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    // The base class gets this message too, so that it can ready its own commands.
    return CModuleWin::Handle(in);
  }
  if (HandleEditors(in)) return LMessage::Empty();  // ---- editors ----
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item) {
      for (const std::string_view command : {kCmdPlay, kCmdRecord, kCmdStop, kCmdRewind, kCmdControlAll,
                                             std::string_view(LStdCmd_Open),
                                             std::string_view(LStdCmd_Save), std::string_view(LStdCmd_SaveAs)}) {
        if (item->HasCommand(command) && DoCommand(command)) return LMessage::Empty();
      }
    }
  }
  if (in.Is(LKeyboard_Down)) {
    // A plain transport key that no pane took comes back as a character,
    // which presses its button; with a modifier it stays a menu key.
    auto* keys = dynamic_cast<LKeyState*>(in.Origin());
    if (keys && !keys->IsControlDown() && !keys->IsCommandDown() && !keys->IsOptionDown() &&
        CRecCtlFrame::IsTransportKey(keys->Character())) {
      keys->SetPassThrough(false);
      return LMessage::Empty();
    }
  }
  if (in.Is(LKeyboard_Char)) {
    const auto* keys = dynamic_cast<const LKeyState*>(in.Origin());
    if (keys && !keys->IsControlDown() && m_control.PressTransportKey(keys->Character())) return LMessage::Empty();
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_play_timer) {
    // Asked again because the recording may have changed during the wait. Going through
    // Transport() means that with control-all set the other such windows start as well.
    if (m_driver->HasRecording()) Transport(ETransport::kPlay);
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected)) {
    if (in.Origin() == &PlayButton()) return Transport(ETransport::kPlay), LMessage::Empty();
    if (in.Origin() == &RecordButton()) return Transport(ETransport::kRecord), LMessage::Empty();
    if (in.Origin() == &StopButton()) return Transport(ETransport::kStop), LMessage::Empty();
    if (in.Origin() == &RewindButton()) return Transport(ETransport::kRewind), LMessage::Empty();
  }
  return CModuleWin::Handle(in);
}

LStr& LastRecorderDocument() {
  // One location shared by all Recorder windows; the constructor gives m_doc its address, so it
  // has to stay in place for the whole run.
  static LStr location;
  return location;
}

void SaveRecorderGroup(LPrefNode& group) {
  CRecorderWin::SaveLastSettings(group);
  if (!LastRecorderDocument().IsEmpty()) group.PutFileSpec(kFileKey, LastRecorderDocument());
  group.PutNum(kFadeKey, CRecCtlFrame::LastFadeTime());
  SaveRecLevelEditorPrefs(group);  // the level editor's sub-group "lved"
}

void LoadRecorderGroup(LPrefNode& group) {
  CRecorderWin::LoadLastSettings(group);
  LStr location;
  if (group.GetFileSpec(kFileKey, location)) LastRecorderDocument() = location;
  const double fade = group.GetNum(kFadeKey, CRecCtlFrame::LastFadeTime());
  // A fade outside 0 to kMaxFadeSeconds is ignored and the current one kept; a value that is not a
  // number fails both comparisons and is dropped too.
  if (fade >= 0 && fade <= CRecCtlFrame::kMaxFadeSeconds) CRecCtlFrame::LastFadeTime() = static_cast<float>(fade);
  LoadRecLevelEditorPrefs(group);
}

void RegisterRecorder() {
  RegisterModuleKind(CRecorderWin::kKind, &CRecorderWin::Make);
  // The group's functions are free functions because they store what the kind shares between
  // windows, not the state of a single one.
  RegisterModuleGroup("rec", &SaveRecorderGroup, &LoadRecorderGroup);
}
