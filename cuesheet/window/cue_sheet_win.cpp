/*
 * Joins a cue sheet document, its player, the lists that show it and the ways to fire a cue into
 * one window. Keys, hot keys and MIDI notes are turned into key texts and end in TriggerKey, so
 * cues are matched in one place, the player. Menu commands run through ReadyMenus and DoCommand,
 * strip controls through HandleControl; both write to the document, whose notices come back
 * through OnDocChange and refresh strip, widths and hot keys. After a sheet is read, the undo
 * buffer, player, title and hot keys must be renewed together. Work that has to leave the current
 * call runs from timers.
 */
#include "cuesheet/window/cue_sheet_win.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "cuesheet/dialogs/scene_import_dlg.h"
#include "cuesheet/dialogs/step_ctl_dlg.h"
#include "cuesheet/document/cue_sheet_file.h"
#include "cuesheet/print/cue_sheet_print.h"
#include "cuesheet/print/scene_import.h"
#include "cuesheet/window/cue_seq_win.h"
#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/file_problem.h"
#include "foundation/files/location.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "remote/osc/scene_send_dlg.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/param_list.h"
#include "foundation/records/read_faults.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/hot_keys.h"
#include "foundation/runtime/main_loop.h"
#include "ui/panes/key_state.h"
#include "ui/text/edit_text.h"
#include "remote/osc/osc_sender.h"
#include "console/persist/scene_file.h"
#include "foundation/text/key_texts.h"
#include "foundation/text/midi_note_names.h"
#include "platform/input/hot_keys.h"
#include "platform/windows/window_style.h"
#include "ui/buttons/mark_colors.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/windows/window.h"

namespace {

// Strings of QVCSWIN.
constexpr uint32_t kNewCueTitle = 1;
constexpr uint32_t kOpenTitle = 2;
constexpr uint32_t kSaveTitle = 3;
constexpr uint32_t kSaveAsTitle = 4;
constexpr uint32_t kPrintTitle = 5;
constexpr uint32_t kNumberingStep = 6;
constexpr uint32_t kSortingStep = 7;
constexpr uint32_t kDeleteTargetStep = 8;
constexpr uint32_t kKeysStep = 9;

constexpr char kUntitled[] = "untitled.dmq";
constexpr char kColorMenuName[] = "CSLCOLOR";
constexpr std::string_view kLastFileKey = "fspec";
constexpr std::string_view kMidiNode = "csmidictlr";
constexpr std::string_view kFileKey = "cuesheetfile";

constexpr char kLetterOrder[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
// Used for the texts that FillKeys writes and for those OnMidiNote looks up; with two different
// offsets a filled note key would never match its note.
constexpr int32_t kNoteOctaveOffset = 4;
constexpr size_t kFunctionKeyFill = 16;
constexpr size_t kDmxFill = 512;
// A cue's function key is grabbed alone, as the cue names it. The key flags
// have no bit that marks a function key (bit 17 is Shift).
constexpr uint32_t kTransportModifiers = 0;

LStrListResRef OpenSheetList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(name, nullptr, type);
  return list;
}

CFileTypeList TypesFrom(const char* list_name) { return CFileTypeList(OpenSheetList(list_name, kResTypeStrings)); }

LRec* SettingsRoot() {
  CAppSettings* settings = CAppSettings::Instance();
  return settings ? settings->Root() : nullptr;
}

// Counts as off when there is no settings record.
uint8_t SettingsFlag(uint8_t field) {
  const LRec* root = SettingsRoot();
  return root ? root->GetU8(field) : 0;
}

// Writes 0 for any non-zero value and 1 for 0; without settings nothing happens.
void ToggleSettingsFlag(uint8_t field) {
  if (LRec* root = SettingsRoot()) LRecRef(root).SetU8(nullptr, field, root->GetU8(field) ? 0 : 1);
}

LRec* CueSettings() {
  LRec* root = SettingsRoot();
  return root ? root->GetNested(kSetCueSheet) : nullptr;
}

// `menu` or the first of its submenus (at any depth) named `name`.
LMenu* FindMenuNamed(LMenu* menu, std::string_view name) {
  // Looks at the menu itself before its submenus. An item without a submenu passes null, which
  // ends that branch.
  if (!menu || menu->Name().View() == name) return menu;
  for (uint32_t k = 0; k < menu->Items().Count(); ++k) {
    if (LMenu* found = FindMenuNamed(menu->ItemAt(k)->Submenu(), name)) return found;
  }
  return nullptr;
}

}  // namespace

// Makes the key texts for the first cues, at most one per cue. With three cues, function keys and
// `external_first` the result is the external stop key, F1, F2. It may be shorter than `cues` when
// the kind runs out of keys; the function changes no cue.
std::vector<std::string> CueKeyFillTexts(CueKeyFill fill, bool external_first, size_t cues, int32_t low_note) {
  std::vector<std::string> texts;
  if (cues == 0) return texts;
  // Takes the first place, so each key after it moves one cue down.
  if (external_first) texts.emplace_back(CCueSheetPlayer::kExternalStopKey);
  // Asked before each text, so the result never grows past the number of cues.
  const auto room = [&] { return texts.size() < cues; };
  switch (fill) {
    case CueKeyFill::kFunctionKeys:
      for (size_t n = 1; n <= kFunctionKeyFill && room(); ++n) texts.push_back("F" + std::to_string(n));
      break;
    case CueKeyFill::kAlphaNumeric:
      for (char digit = '1'; digit <= '9' && room(); ++digit) texts.emplace_back(1, digit);
      // Zero follows nine, as on the keyboard's digit row.
      if (room()) texts.emplace_back("0");
      for (const char* letter = kLetterOrder; *letter && room(); ++letter) texts.emplace_back(1, *letter);
      break;
    case CueKeyFill::kMidiNotes:
      // A lowest note of 36 gives at most 92 texts, for notes 36 to 127.
      for (int32_t note = std::max(low_note, 0); note <= 127 && room(); ++note) {
        texts.emplace_back(MidiNoteName(note, kNoteOctaveOffset).View());
      }
      break;
    case CueKeyFill::kDmx:
      for (size_t n = 1; n <= kDmxFill && room(); ++n) texts.push_back("D" + std::to_string(n));
      break;
  }
  return texts;
}

// One rectangle for the whole program: the base window gets its address, and the preferences are
// read and written through it.
CLRect& CCueSheetWin::SavedPlace() noexcept {
  static CLRect place;
  return place;
}

// Shared by all these windows and kept apart from m_file, so the file panel can start at the last
// sheet even while this one is untitled.
LStr& CCueSheetWin::LastFile() noexcept {
  static LStr file;
  return file;
}

void CCueSheetWin::SaveLastSettings(LPrefNode& group) {
  WriteLastPlace(group, SavedPlace());
  group.PutString(kLastFileKey, LastFile().View());
}

void CCueSheetWin::LoadLastSettings(LPrefNode& group) {
  ReadLastPlace(group, SavedPlace());
  group.GetString(kLastFileKey, LastFile());
}

CCueSheetWin::CCueSheetWin(LHandler* application, LPane* window_parent, LAsyncHost* host, CModuleMgr* modules,
                           CSyncSourceSet* sources)
    : CModuleWin(application, window_parent, ModuleWindowSpec(application, LResKey(kCueSheetMenuBar)), &SavedPlace()),
      m_undo(kUndoBytes),
      m_doc(modules),
      m_player(this, host, sources, nullptr, modules),
      m_start_timer(this),
      m_midi(this, *host),
      m_transport(this),
      m_area(this, this, LScrollFrame::kHorizontalBar | LScrollFrame::kVerticalBar, true),
      m_targets(&m_area, &m_area, m_doc),
      m_grid(&m_area, &m_area, m_doc),
      m_cues(&m_area, &m_area, m_doc, this),
      m_cue_header(&m_area, m_cues),
      m_column_divider(this, m_targets),
      m_list_divider(this),
      m_list_side(&m_list_divider),
      m_grid_side(&m_list_divider),
      m_press_timer(this),
      m_lock_timer(this) {
  // The members exist from here on. Before this, Handle passes messages straight to the base and
  // PlaceDividers does nothing.
  m_ready = true;
  m_texts = OpenSheetList(kCueSheetWinName, kResTypeStrings);
  // Names the recovery copy; UpdateTitle below sets the title anew.
  CModuleWin::SetModuleName(m_texts.GetString(0).View(), {}, {}, 0);
  // Targets run along the top, cues down the side and the grid fills the rest; the scroll frame
  // holds the four panes together.
  m_area.SetTopHeader(&m_targets);
  m_area.SetSideHeader(&m_cues);
  m_area.SetContent(&m_grid);
  m_area.SetCornerPane(&m_cue_header);
  m_targets.SetColumnWidth(m_column_width);
  m_grid.SetCellExtent(m_column_width, kRowHeight);
  m_column_divider.SetOrientation(CListDivider::kColumns);
  m_list_divider.SetOrientation(CPaneDivider::kSideBySide);
  m_grid_side.SetPrefWidth(kMinColumnWidth);
  // The document is attached and the observer set before any listener below can bring in a
  // trigger.
  m_player.AttachDoc(&m_doc);
  m_player.SetFireObserver(this, &OnCueFired);
  m_player.ListenToOsc(OscInHub(), kCueSheetDmxTriggerAddress);
  m_doc.AddListener(this, &OnDocChange);
  if (CAppSettings* settings = CAppSettings::Instance()) settings->AddListener(this, &OnSettingsChange);
  m_midi.SetListener(this, &OnMidiNote);
  ReadPlaySettings();
  // Starts hidden; ShowTransport shows the strip when time mode is on.
  m_transport.ChangeState(LPaneState::kHide);
  SetLayout(OpenSheetList(kCueSheetWinName, kResTypeLayout), LLayoutMode::kLive);
  PlaceWindow(kDefaultPlace);
  // These steps work on the window's placed frame, so they follow the layout and PlaceWindow.
  UpdateTitle();
  Relayout();
  FitCueList();
  if (CWindowMenuBar* bar = Window() ? Window()->MenuBar() : nullptr) {
    for (LMenu* menu : bar->OwnMenus()) {
      if (LMenu* colors = FindMenuNamed(menu, kColorMenuName)) SetMarkColorMenuIcons(*colors);
    }
  }
  // Comes last, when document and player are ready to answer a key.
  RenewHotKeys();
}

CCueSheetWin::~CCueSheetWin() {
  // From here on the members go: what still arrives is the base's.
  m_ready = false;
  *m_alive = false;
  // Their messages would otherwise reach a half-destroyed window.
  m_start_timer.Stop();
  m_press_timer.Stop();
  m_lock_timer.Stop();
  // Hot keys, MIDI, settings and document hold this window as a bare context pointer, so each
  // registration has to go before the members do.
  LHotKeys::Global().Unregister(0, 0, &OnHotKey, this, true);
  m_midi.RemoveListener(this, &OnMidiNote);
  m_midi.Close();
  if (CAppSettings* settings = CAppSettings::Instance()) settings->RemoveListener(this, &OnSettingsChange);
  m_doc.RemoveListener(this, &OnDocChange);
  // A locked window stands on a raised level, which must not outlast the lock.
  if (m_lock_windows && Window()) Window()->SetLevel(platform::kWindowLevelNormal);
  // The sequences window works on m_doc and stores its place as it goes, so it is destroyed while
  // the document still exists.
  m_step_ctl.reset();
  m_sequences.reset();
  m_player.ListenToOsc(nullptr);
  // The player lets go of the document while both are still alive.
  m_player.AttachDoc(nullptr);
}

// ---- Files ------------------------------------------------------------------

bool CCueSheetWin::IsCueSheetFile(const LStr& location) {
  std::string name = GetPathFileName(location);
  // The last dot counts and case does not: "show.v2.DMQ" is a cue sheet, a bare "dmq" is not.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "dmq";
}

LStr CCueSheetWin::DocumentTitle() const {
  // An empty name falls back to the untitled one, also when a location yields no file name.
  const std::string name = m_file.IsEmpty() ? std::string() : DisplayFileText(GetPathFileName(m_file));
  return LStr(name.empty() ? std::string_view(kUntitled) : std::string_view(name));
}

LStr CCueSheetWin::PanelLocation() const {
  // The sheet's own file first, then the last file used, then an untitled name in the documents
  // folder.
  if (!m_file.IsEmpty()) return m_file;
  if (!LastFile().IsEmpty()) return LastFile();
  return JoinPath(StdFolder(LStdFolder::kDocuments), kUntitled);
}

void CCueSheetWin::UpdateTitle() {
  const LStr title = DocumentTitle();
  SetTitle(std::string(title.View()) + " -" + std::string(m_texts.GetString(0).View()));
}

// Readies the modules after a sheet was read; without a module manager there is nothing to ready.
void CCueSheetWin::AfterSetupRead() {
  CModuleMgr* const modules = m_doc.Modules();
  if (!modules) return;
  // A sheet saved without modules leaves no flow: the set-up needs one.
  if (modules->FlowCount() == 0) modules->AddInterface(0);
  modules->ScheduleInterfacePass(0);
}

bool CCueSheetWin::OpenFile(const LStr& location) {
  // Stands before the load, as it gathers what goes wrong while the file is read: the reason for a
  // refusal, or the offset where a sheet was cut short.
  LReadFaults faults;
  if (!LoadCueSheet(location, m_doc, this)) {
    ShowFileOpenError(this, this, location, 0, faults.Refusal());
    return false;
  }
  TakeReadSheet(location);
  SelectWindow();
  // A sheet cut short opens as far as it goes: the user learns that it is
  // not whole before saving over the file.
  if (faults.HasDamage()) ShowFilePartRead(this, this, location, faults.DamageOffset());
  return true;
}

// Brings the window in line with a sheet just loaded into m_doc. StartLater comes last because it
// depends on the time mode and sync source that the steps before have settled.
void CCueSheetWin::TakeReadSheet(const LStr& location) {
  AfterSetupRead();
  // The recorded steps belong to the former sheet and must not be applied to this one.
  m_undo.Buffer().Clear();
  m_file = location;
  LastFile() = location;
  m_player.Resync();
  ShowPlayFields();
  ShowStoredSequences();
  UpdateTitle();
  RenewHotKeys();
  StartLater();
}

void CCueSheetWin::OpenCommand() {
  // The modules are asked before the sheet, and either refusal ends the command with nothing
  // changed.
  if (CModuleMgr* modules = m_doc.Modules(); modules && !modules->CanCloseAll()) return;
  SelectWindow();
  // Loading replaces the document, so unsaved changes are settled before the file dialog opens.
  if (!CanClose()) return;
  const CFileTypeList types = TypesFrom(kCueSheetOpenTypes);
  LOpenDialog dialog;
  dialog.SetTypesAndSelectFirst(&types);
  dialog.SetDefaultPath(PanelLocation());
  dialog.Run();
  if (!dialog.WasAccepted() || dialog.GetPath().IsEmpty()) return;
  const LStr chosen = dialog.GetPath();
  if (LoadCueSheet(chosen, m_doc, this)) {
    TakeReadSheet(chosen);
    return;
  }
  // Not a cue sheet: perhaps a console scene file, whose scenes become cues.
  SSceneFileContext context;
  context.handler = this;
  const SceneImport result =
      ImportSceneFile(chosen, m_doc, context, RememberedSceneImportStep(),
                      [this](SSceneImportStep& step) { return RunSceneImportDialog(this, this, step); });
  if (result != SceneImport::kImported) return;
  // The chosen file is a scene file, not the sheet's own. Without a location the next save asks
  // for one instead of writing over it.
  m_file = LStr();
  m_undo.Buffer().Clear();
  m_player.Resync();
  UpdateTitle();
  RenewHotKeys();
}

bool CCueSheetWin::SaveTo(const LStr& location) {
  // Zero means written. The file and title change only after that, so a failed save leaves the
  // sheet tied to its former file.
  if (SaveCueSheet(location, m_doc) != 0) {
    ShowFileSaveError(this, this, location);
    return false;
  }
  m_file = location;
  LastFile() = location;
  UpdateTitle();
  return true;
}

// True only when the sheet was written. CanClose relies on this: a cancelled or failed save keeps
// the window open.
bool CCueSheetWin::SaveDocument() {
  if (!m_file.IsEmpty()) {
    if (SaveCueSheet(m_file, m_doc) == 0) return true;
    // The sheet's own file could not be written: say so, as SaveTo does,
    // then offer another place.
    ShowFileSaveError(this, this, m_file);
  }
  return SaveDocumentAs();
}

bool CCueSheetWin::SaveDocumentAs() {
  const CFileTypeList types = TypesFrom(kCueSheetSaveTypes);
  LSaveDialog dialog;
  dialog.SetTypes(&types);
  dialog.SelectTypeForName("dmq");
  dialog.SetDefaultPath(PanelLocation());
  dialog.Run();
  // A cancelled dialog counts as not saved.
  if (!dialog.WasAccepted() || dialog.GetPath().IsEmpty()) return false;
  return SaveTo(dialog.GetPath());
}

void CCueSheetWin::Print() {
  // The page's title and caption are the document's title.
  const LStr title = DocumentTitle();
  CTcCtlFrame& strip = m_transport.Timecode();
  // A popup without a selection gives a negative index; the first item's text is printed then.
  const LStr sync = strip.SyncPopup().GetItemText(std::max(strip.SyncPopup().GetSelection(), 0));
  const LStr loop = strip.LoopModePopup().GetItemText(std::max(strip.LoopModePopup().GetSelection(), 0));
  // An empty result means that printing failed.
  if (PrintCueSheet(m_doc, CueSheetPrintView(m_doc, title.View(), sync.View(), loop.View())).IsEmpty()) {
    ShowFileErrorDialog(this, this);
  }
}

// Asks only when there are changes. An answer other than the two below keeps the sheet open.
bool CCueSheetWin::CanClose() {
  if (!m_doc.Modified()) return true;
  switch (AskSaveChanges(DocumentTitle().View(), CSaveChangesDialog::kQuestionClose)) {
    case 2:  // don't save
      return true;
    case 1:  // a sheet with a file is saved there; an untitled one asks where
      return SaveDocument();
    default:
      return false;
  }
}

bool CCueSheetWin::HasUnsavedDocument() const { return m_doc.Modified(); }

std::string_view CCueSheetWin::DocumentExtension() const { return ".dmq"; }

void CCueSheetWin::WriteDocument(LStrm& stream) { WriteCueSheet(stream, m_doc); }

// ---- Preferences ------------------------------------------------------------

void CCueSheetWin::WriteKeys(LPrefNode& node) {
  node.PutString(kFileKey, m_file.View());
  node.PutInt("extsync", m_transport.Timecode().SyncSource());
  node.PutInt("following", m_doc.Param(kCsFollowing));
  node.PutInt("scrollbytime", m_doc.Param(kCsScrollByTime));
  node.PutInt("scrollbyjump", m_doc.Param(kCsScrollByJump));
  node.PutInt("timesync", m_doc.Param(kCsTimeMode));
  node.PutInt("backtrack", m_back_track ? 1 : 0);
  node.PutInt("panediv", m_pane_divider);
  node.PutInt("tgtcellw", m_column_width);
  node.PutInt("lockwins", m_lock_windows ? 1 : 0);
  {
    // The inner node lives only in this block, so it is finished before the base writes its own
    // keys to `node`.
    LPrefNode midi(node, kMidiNode);
    m_midi.WriteKeys(midi);
  }
  CModuleWin::WriteKeys(node);
  // This place goes to the application settings, not to `node`.
  if (m_sequences) m_sequences->SavePlace();
}

// Restores the sheet first, then the window's settings over it. Each value defaults to the current
// one, so a missing key changes nothing. Titles, hot keys and the delayed start follow when sheet
// and settings are both in place.
void CCueSheetWin::ReadKeys(LPrefNode& node) {
  LStr file;
  node.GetString(kFileKey, file);
  if (!file.IsEmpty()) {
    // The set-up the preferences hold is the user's latest: a restored sheet
    // brings its cues, targets, sequences and settings, not its own set-up.
    if (LoadCueSheet(file, m_doc, this, CueSheetSetup::kSkip)) {
      m_file = file;
      m_player.Resync();
    } else {
      // A failed load may have filled part of the document; it is emptied so that no fragment
      // stays under an untitled name.
      m_doc.ClearAll();
      m_file = LStr();
    }
    // Reading the sheet is no step the user can take back.
    m_undo.Buffer().Clear();
  }
  const auto sync = static_cast<int32_t>(node.GetInt("extsync", m_transport.Timecode().SyncSource()));
  m_transport.Timecode().SetSyncSource(sync);
  // Stores what the strip reports after SetSyncSource, not the number read, so strip and document
  // agree.
  m_doc.SetParam(nullptr, kCsSyncSource, m_transport.Timecode().SyncSource());
  m_doc.SetParam(nullptr, kCsFollowing, node.GetInt("following", m_doc.Param(kCsFollowing)) != 0);
  m_doc.SetParam(nullptr, kCsScrollByTime, node.GetInt("scrollbytime", m_doc.Param(kCsScrollByTime)) != 0);
  m_doc.SetParam(nullptr, kCsScrollByJump, node.GetInt("scrollbyjump", m_doc.Param(kCsScrollByJump)) != 0);
  // Goes through the setters from here on, since each of these values also moves panes, the player
  // or the window's level.
  SetTimeMode(node.GetInt("timesync", m_doc.Param(kCsTimeMode)) != 0);
  SetBackTrack(node.GetInt("backtrack", m_back_track) != 0);
  SetCueListWidth(static_cast<int32_t>(node.GetInt("panediv", m_pane_divider)));
  SetColumnWidth(static_cast<int32_t>(node.GetInt("tgtcellw", m_column_width)));
  SetLockWindows(node.GetInt("lockwins", m_lock_windows) != 0);
  {
    // Only looks for the node: preferences without one leave the MIDI settings as they are.
    LPrefNode midi(node, kMidiNode, LPrefOpen::kFindOnly);
    if (midi.IsOpen()) m_midi.ReadKeys(midi);
  }
  CModuleWin::ReadKeys(node);
  ShowPlayFields();
  ShowStoredSequences();
  UpdateTitle();
  RenewHotKeys();
  StartLater();
}

// Arms a start of the transport, which Handle carries out when the timer expires. It needs time
// mode, sync source 0 and loop mode 1 or 2; with any other setting the sheet waits for the user.
void CCueSheetWin::StartLater() {
  // A start still pending for the former sheet is dropped, even when the new one does not start by
  // itself.
  m_start_timer.Stop();
  if (m_doc.Param(kCsTimeMode) == 0) return;
  if (m_transport.Timecode().SyncSource() != 0) return;
  const int32_t loop = m_doc.Param(kCsLoopMode);
  if (loop != 1 && loop != 2) return;
  m_start_timer.Start(kStartDelayMs);
}

// ---- Settings ---------------------------------------------------------------

void CCueSheetWin::ReadPlaySettings() {
  // A reference: the lines below change the player's settings in place.
  SCuePlaySettings& settings = m_player.Settings();
  const LRec* cue_settings = CueSettings();
  ReadStepControl(cue_settings, settings);
  if (cue_settings) {
    // The list functions take a non-const record; here they only read it.
    auto* list = const_cast<LRec*>(cue_settings);
    settings.send = LParamList::GetIntOr(list, "send", 0) != 0;
    const long port = LParamList::GetIntOr(list, "oscport", SCuePlaySettings::kDefaultOscPort);
    // A stored 0 or 70000 gives the default port. The check comes before the narrowing cast, which
    // would turn 70000 into 4464.
    settings.osc_port = port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : SCuePlaySettings::kDefaultOscPort;
    LStr address;
    // A missing or empty address keeps the one the player already has.
    if (LParamList::Find(list, "oscaddr", &address) >= 0 && !address.IsEmpty()) {
      settings.osc_address = std::string(address.View());
    }
  }
  settings.osc_receive = SettingsFlag(kSetCssr) != 0;
  const CAppSettings* app = CAppSettings::Instance();
  // Key start needs the application settings and is off without them.
  settings.keys_start = app && app->GetInt(kKeysStartName) != 0;
}

void CCueSheetWin::OnSettingsChange(void* context, LRecChange&) {
  // Reads all play settings again, whichever one changed.
  static_cast<CCueSheetWin*>(context)->ReadPlaySettings();
}

void CCueSheetWin::SetBackTrack(bool on) {
  // Kept here for the menu's check mark and the preferences; the player keeps its own copy for
  // playing.
  m_back_track = on;
  m_player.SetBackTrack(on);
}

void CCueSheetWin::SetLockWindows(bool on) {
  // Setting the same state again must not restart the timer or the level change.
  if (m_lock_windows == on) return;
  m_lock_windows = on;
  m_lock_timer.Stop();
  // Without a window only the flag is kept.
  if (!Window()) return;
  if (!on) {
    // Ends a modal run of the lock after its current step.
    Window()->SetLevel(platform::kWindowLevelNormal);
    return;
  }
  SelectWindow();
  // The first locked step runs from the timer's message, after the menu command or preference read
  // that set the lock has returned.
  m_lock_timer.Start(0);
}

// Both the wish and the level count: while StepOutOfLock has lowered the level the lock is still
// wanted but not running.
bool CCueSheetWin::LockedRun() { return m_lock_windows && Window() && Window()->Level() == kLockedLevel; }

void CCueSheetWin::RunLocked() {
  if (!m_lock_windows || !Window()) return;
  // Raised only when it is not there yet, so repeated steps do not select the window again each
  // time.
  if (Window()->Level() != kLockedLevel) {
    Window()->SetLevel(kLockedLevel);
    SelectWindow();
  }
  // One modal step a turn: the main loop's own turn comes between two steps,
  // so that a quit ends the application as usual. A step may end the lock,
  // move the window off the level or close the window.
  const std::shared_ptr<bool> alive = m_alive;
  LMessage(LHandler_Mode, this, Parent()).Send();
  // The copied pointer is read before any member: after a step that closed the window, `this` is
  // gone and only the flag remains.
  if (*alive && LockedRun()) m_lock_timer.Start(0);
}

// Runs one command with the lock lifted, for commands that may open a dialog or close the window.
// The lowered level makes LockedRun false, so the nested Handle takes the normal path instead of
// coming back here.
LMessage CCueSheetWin::StepOutOfLock(const LMessage& in) {
  const std::shared_ptr<bool> alive = m_alive;
  Window()->SetLevel(platform::kWindowLevelNormal);
  const LMessage answer = Handle(in);
  // RunLocked raises the level again on the next turn, unless the command ended the lock or the
  // window.
  if (*alive && m_lock_windows) m_lock_timer.Start(0);
  return answer;
}

// Holds the width between the minimum and the visible area: in an area 500 wide, 700 becomes 500.
// Before the first layout the area has no width and the wish itself is the limit. The limit never
// falls below the minimum, which std::clamp requires of its bounds.
void CCueSheetWin::SetColumnWidth(int32_t width) {
  const int32_t room =
      std::max<int32_t>(m_area.Frame().Width() > 0 ? m_area.Frame().Width() : width, kMinColumnWidth);
  m_column_width = std::clamp(width, kMinColumnWidth, room);
  m_targets.SetColumnWidth(m_column_width);
  FitCueList();
}

void CCueSheetWin::SetCueListWidth(int32_t width) {
  // Zero means no wish of the user's: with a list that needs 180, a width of 150 is stored as 0
  // and the list follows its own need, also when that changes later.
  m_pane_divider = width > m_cues.PrefWidth(0) ? width : 0;
  FitCueList();
}

// Fits side header, row heights and dividers to the list's current need. It has to run after each
// change of the fields the list shows, the column width or the divider.
void CCueSheetWin::FitCueList() {
  // The width the user chose, but never below what the list needs.
  m_area.SetSideHeaderWidth(std::max({m_cues.PrefWidth(0), m_pane_divider, 1}));
  // The rows take the list's new width.
  m_cues.ChangeState(LPaneState::kRelayout);
  // Grid rows must be as high as the cue rows beside them; a height of 1 or less is no usable one
  // yet, and the fixed height stands in.
  const int32_t height = m_cues.CellHeight();
  m_grid.SetCellExtent(m_column_width, height > 1 ? height : kRowHeight);
  // Time mode and cue numbers show or hide fields of the cells.
  m_cue_header.Place();
  PlaceDividers();
}

// A bare pane that lends its preferred width to one side of the list divider.
CCueSheetWin::Spacer::Spacer(LPane* parent) : LPane(parent, parent) {}

void CCueSheetWin::PlaceDividers() {
  // Layout can reach this before the members are built.
  if (!m_ready) return;
  // Both dividers are the window's own panes, after the scroll frame: they
  // take the clicks on their boundaries before any cell of its lists does.
  const CLRect area = m_area.Frame();
  const CLRect targets = m_targets.Frame();
  // The target pane's frame is relative to the scroll frame, so both offsets add up: 10 and 120
  // give 130 in the window.
  m_column_divider.SetFrame(
      {area.left + targets.left, area.top + targets.top, area.left + targets.right, area.top + targets.bottom});
  // The band lies across the cue list's right edge; the list's side asks
  // for the width the list needs, so a drag stops there while there is room.
  const int32_t edge = m_cues.Frame().right;
  // Half the band is taken off because the band is centred on the edge; the side left of it is
  // that much narrower than the list. Never negative.
  m_list_side.SetPrefWidth(std::max(m_cues.Frame().left + m_cues.PrefWidth(0) - CPaneDivider::kBand / 2, 0));
  m_list_divider.SetFrame(area);
  // The split position is the band's left edge. Handle adds the same half back when the user drags
  // it.
  m_list_divider.SetSplitPos(0, edge - CPaneDivider::kBand / 2);
}

void CCueSheetWin::OnCueFired(void* context, size_t cue) {
  // Registered with the player: scrolls the cue list to the fired cue, then passes the news to the
  // window's own observer if there is one.
  auto* window = static_cast<CCueSheetWin*>(context);
  window->m_cues.ShowCue(static_cast<int32_t>(cue));
  if (window->m_fire_observer) window->m_fire_observer(window->m_fire_context, cue);
}

void CCueSheetWin::SetTimeMode(bool on) {
  m_doc.SetParam(nullptr, kCsTimeMode, on ? 1 : 0);
  // Called directly as well, so strip and layout are right even when the value did not change and
  // no notice came.
  ShowTransport();
}

void CCueSheetWin::ShowTransport() {
  const bool shown = m_doc.Param(kCsTimeMode) != 0;
  // Changes state only on a real difference; the new layout and widths follow in either case.
  if (m_transport.IsVisible() != shown) m_transport.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide);
  Relayout();
  FitCueList();
}

// A negative time is shown as 0.
void CCueSheetWin::ShowTransportTime() {
  // The field keeps what the user is typing (CTimeEdit::SetTime).
  m_transport.Timecode().Position().SetTime(std::max(m_doc.Param(kCsTime), 0), kCueListTimeUnits);
}

void CCueSheetWin::ToggleRootField(CueSheetField field) {
  // Any non-zero value turns to 0. The window itself is not updated here; OnDocChange does that
  // for fields that need it.
  m_doc.SetParam(nullptr, field, m_doc.Param(field) != 0 ? 0 : 1);
}

// ---- Keys -------------------------------------------------------------------

void CCueSheetWin::FillKeys(CueKeyFill fill, bool external_first) {
  const std::vector<std::string> texts =
      CueKeyFillTexts(fill, external_first, m_doc.CueCount(), m_midi.LowNote());
  // One group makes the whole fill a single undo step.
  CUndoStrmGroup group(this, m_texts.GetString(kKeysStep).View());
  // Cues past the last text keep their keys: 40 cues filled with function keys change only the
  // first 16.
  for (size_t i = 0; i < texts.size(); ++i) m_doc.SetCueKey(this, static_cast<int64_t>(i), texts[i]);
}

void CCueSheetWin::ClearKeys() {
  // Grouped like FillKeys, so one undo brings all keys back.
  CUndoStrmGroup group(this, m_texts.GetString(kKeysStep).View());
  for (uint32_t i = 0; i < m_doc.CueCount(); ++i) m_doc.SetCueKey(this, i, "");
}

// The common end of the window's key, hot key and MIDI paths; false when the player took no cue
// for the text.
bool CCueSheetWin::TriggerKey(std::string_view text) { return m_player.TriggerByKeyText(text); }

// The digits act only while the strip they stand for is on screen.
bool CCueSheetWin::TransportKeysLive() { return m_doc.Param(kCsTimeMode) != 0 && m_transport.IsVisible(); }

// Presses a strip button from the keyboard. False leaves the key to others: the strip is not live
// or the digit is not 1 to 4.
bool CCueSheetWin::PressTransportKey(int digit) {
  if (!TransportKeysLive()) return false;
  CStateButton* button = nullptr;
  switch (digit) {
    case 1: button = &m_transport.Zero(); break;
    case 2: button = &m_transport.Stop(); break;
    case 3: button = &m_transport.Play(); break;
    case 4: button = &m_transport.Capture(); break;
    default: return false;
  }
  // Shown pushed while its message goes.
  button->SetHighlight(true);
  // The same message a click on the button gives, so HandleControl does the work for both.
  LMessage(LStdCtl_Selected, button, &m_transport).Send();
  // Restarted, so a second press soon after the first gets its full time. On expiry Handle
  // releases all four buttons and sets the play state anew.
  m_press_timer.Stop();
  m_press_timer.Start(kPressMs);
  return true;
}

// Decides what a key would do without doing it, so HandleKey can ask on both the key-down and the
// character message.
CCueSheetWin::SheetKey CCueSheetWin::KeyMeaning(const LKeyState& keys) {
  const uint8_t character = keys.Character();
  // Ctrl is the Command bit and Meta the Control bit: either presses the
  // transport, so the user's Ctrl+1..4 works. A menu item given such a key
  // still wins: key equivalents are offered to the menus before the window
  // sees the key.
  if (keys.IsControlDown() || keys.IsCommandDown()) {
    if (keys.IsOptionDown() || character < '1' || character > '4') return SheetKey::kNone;
    return TransportKeysLive() ? SheetKey::kTransport : SheetKey::kNone;
  }
  // Cue keys of this path are single letters and digits; function keys come through OnHotKey.
  if (keys.IsOptionDown() || !std::isalnum(character)) return SheetKey::kNone;
  // Typing into a field of the window is no trigger.
  if (dynamic_cast<LEditText*>(FocusTarget())) return SheetKey::kNone;
  // Upper case, as the filled key texts are: typing "q" finds the cue with key "Q".
  const std::string text(1, static_cast<char>(std::toupper(character)));
  return m_player.FindCueByKey(text) >= 0 ? SheetKey::kCue : SheetKey::kNone;
}

bool CCueSheetWin::HandleKey(const LMessage& in) {
  auto* keys = dynamic_cast<LKeyState*>(in.Origin());
  if (!keys) return false;
  const SheetKey meaning = KeyMeaning(*keys);
  if (meaning == SheetKey::kNone) return false;
  if (in.Is(LKeyboard_Down)) {
    // Ctrl+digits act at once, also when a field of the window has the focus
    // (it lets them pass to its parents). A cue's key comes back as a
    // character ("LKeyboard_Char"), which fires it.
    if (meaning == SheetKey::kTransport) return PressTransportKey(keys->Character() - '0');
    keys->SetPassThrough(false);
    return true;
  }
  // Reached for character messages. Subtracting '0' turns the character '3' into the digit 3;
  // KeyMeaning has held it to '1' to '4'.
  if (meaning == SheetKey::kTransport) return PressTransportKey(keys->Character() - '0');
  return TriggerKey(std::string(1, static_cast<char>(std::toupper(keys->Character()))));
}

// Drops all hot keys of this window and registers those of the current cues. Starting from nothing
// frees the keys of cues that were deleted or got another key.
void CCueSheetWin::RenewHotKeys() {
  LHotKeys& hot_keys = LHotKeys::Global();
  hot_keys.Unregister(0, 0, &OnHotKey, this, true);
  m_hot_keys.clear();
  for (uint32_t i = 0; i < m_doc.CueCount(); ++i) {
    const LRec* cue = m_doc.CueAt(i);
    const LTriggerKey key = ParseTriggerKeyText(cue ? cue->GetString(kCueKey).View() : std::string_view());
    // Only F1 to F12 are registered, other texts are passed over. A missing cue gives an empty
    // text.
    if (key.kind != LTriggerKind::kFunction || key.value < 1 || key.value > 12) continue;
    // The platform call counts from 0, so F1 passes 0; OnHotKey adds the 1 back.
    const int code = platform::FKeyToVirtualKey(key.value - 1);
    // False also for a key taken only while Quorvane is in front, which the
    // hot keys say once in the log; such a key still fires its cue.
    hot_keys.Register(static_cast<uint32_t>(code), kTransportModifiers, &OnHotKey, this);
    m_hot_keys.push_back(key.value);
  }
}

void CCueSheetWin::OnHotKey(void* context, uint32_t key_code, uint32_t) {
  // Turns the code back into the text a cue holds: index 4 gives "F5". A code that is no function
  // key is ignored.
  const int index = platform::VirtualKeyToFKey(key_code);
  if (index < 0) return;
  static_cast<CCueSheetWin*>(context)->TriggerKey("F" + std::to_string(index + 1));
}

void CCueSheetWin::OnMidiNote(void* context, int32_t kind, int32_t note, int32_t, int32_t) {
  // Chord starts and settings changes fire nothing, and the range check keeps other numbers from
  // the name lookup.
  if (kind != CCsMidiCtlr::kNotePressed || note < 0 || note > 127) return;
  static_cast<CCueSheetWin*>(context)->TriggerKey(MidiNoteName(note, kNoteOctaveOffset).View());
}

// Routes document notices to the parts that show the changed value. Several tests can hold for one
// notice, so they are separate and none returns early.
void CCueSheetWin::OnDocChange(void* context, LRecChange& change) {
  auto* window = static_cast<CCueSheetWin*>(context);
  if (change.record == window->m_doc.Root() && change.kind == LRecChangeKind::kValue) {
    // The player's time and running state, as the transport strip shows them.
    if (change.field == kCsTime) window->ShowTransportTime();
    if (change.field == kCsRunning) window->m_transport.SetPlayState(window->m_doc.Param(kCsRunning) != 0);
  }
  if (change.field == kCsTimeMode && change.record == window->m_doc.Root()) window->ShowTransport();
  // The number column came or went: the cue list takes the width it needs.
  if (change.field == kCsUseNumbers && change.record == window->m_doc.Root()) window->FitCueList();
  // An undone delay or loop change: the strip shows what the player uses.
  if (change.record == window->m_doc.Root() && change.field <= kCsLoopMode) window->ShowPlayFields();
  // Keys may have changed when the current list was swapped, when a notice names no record, or
  // when a cue itself changed.
  if (window->m_doc.IsCurrentListNotice(change) || change.record == nullptr ||
      (change.record && change.record->Is(kCueSheetClass, kCueType))) {
    window->RenewHotKeys();
  }
}

// ---- Commands ---------------------------------------------------------------


void CCueSheetWin::ShowSequences() {
  // Made once and then kept: closing only hides it, so a later call shows the same window.
  if (!m_sequences) m_sequences = std::make_unique<CCsSeqWin>(this, WindowParent(), m_doc, this);
  // Kept in the document, so that ShowStoredSequences can show or hide the window after the sheet
  // is read again.
  m_doc.SetParam(nullptr, kCsSeqWinOpen, 1);
  m_sequences->SelectWindow();
}

// Makes the window match the sheet's stored flag. A window that was never made, or is hidden
// already, needs no hiding.
void CCueSheetWin::ShowStoredSequences() {
  if (m_doc.Param(kCsSeqWinOpen) != 0) {
    ShowSequences();
  } else if (m_sequences && m_sequences->Window() && m_sequences->Window()->IsVisible()) {
    m_sequences->SavePlace();
    m_sequences->HideWindow();
  }
}

void CCueSheetWin::ShowPlayFields() {
  // Copies the document's values to the strip. The scale of 1000 is the one HandleControl reads
  // the same fields with, so a value survives the round trip.
  CTcCtlFrame& strip = m_transport.Timecode();
  strip.SyncOffset().SetTime(m_doc.Param(kCsDelay), 1000);
  strip.LoopStart().SetTime(m_doc.Param(kCsLoopFrom), 1000);
  strip.LoopEnd().SetTime(m_doc.Param(kCsLoopTo), 1000);
  strip.LoopModePopup().Select(m_doc.Param(kCsLoopMode));
  m_transport.Check().SetChecked(m_doc.Param(kCsFollowing) != 0);
}

void CCueSheetWin::ShowStepControl() {
  // Made on first use and kept; the settings record is handed over only then.
  if (!m_step_ctl) m_step_ctl = std::make_unique<CStepCtlDlg>(this, WindowParent(), CueSettings());
  m_step_ctl->SelectWindow();
}

void CCueSheetWin::RunSceneSend() {
  LRec* const list = CueSettings();
  if (!list) return;
  // The dialog keeps its keys in a preference node: a copy of the settings'.
  LGrowBuffer<uint8_t> bytes;
  // Buffer, stream and store live only in this call, so the dialog cannot change the settings by
  // itself.
  LMemStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode keys(store, "scenesend");
  keys.PutInt("send", LParamList::GetIntOr(list, "send", 0));
  keys.PutInt("oscport", LParamList::GetIntOr(list, "oscport", SCuePlaySettings::kDefaultOscPort));
  LStr address;
  // An empty address is left out, so the dialog sees no key instead of an empty one.
  if (LParamList::Find(list, "oscaddr", &address) >= 0 && !address.IsEmpty()) keys.PutString("oscaddr", address.View());
  CScnSelSendDlg dialog(this, this);
  dialog.Load(keys);
  const bool confirmed = dialog.DoModal() == LModalDialog::kResultDefault;
  // Hidden before Store, which is given the sender and the outcome.
  dialog.HideWindow();
  dialog.Store(keys, confirmed, OscSender());
  // Copied back after a cancel too, as Store decides what it holds; port and address follow only
  // on a confirmed dialog.
  LParamList::SetInt(list, nullptr, "send", keys.GetInt("send", 0));
  if (confirmed) {
    LParamList::SetInt(list, nullptr, "oscport", keys.GetInt("oscport", SCuePlaySettings::kDefaultOscPort));
    LStr stored;
    keys.GetString("oscaddr", stored);
    LParamList::SetString(list, nullptr, "oscaddr", stored.View());
  }
  // Hands the new values to the player at once, without waiting for a settings notice.
  ReadPlaySettings();
}

// The selected column while the target list has the focus, otherwise -1. ReadyMenus and DoCommand
// share it, so Delete is offered and carried out under the same condition.
int32_t CCueSheetWin::SelectedTarget() {
  // The scroll frame takes the focus for the lists inside it.
  const LPane* const focus = FocusTarget();
  if (focus != &m_targets && focus != &m_area) return -1;
  const CLPoint cell = m_targets.SelectedCell();
  // The list can show cells that stand for no target; these count as no selection.
  return cell.x >= 0 && static_cast<uint32_t>(cell.x) < m_doc.TargetCount() ? cell.x : -1;
}

bool CCueSheetWin::CueListInFront() {
  // True with the focus anywhere inside the cue list, and also as a fallback when neither a text
  // field nor a selected target claims the edit commands.
  const LPane* const focus = FocusTarget();
  for (const LPane* pane = focus; pane; pane = pane->ParentPane()) {
    if (pane == &m_cues) return true;
  }
  // A text field elsewhere (the transport strip's) edits its own text.
  if (dynamic_cast<const LEditText*>(focus)) return false;
  return SelectedTarget() < 0;
}

void CCueSheetWin::ReadyMenus(LMenuBar& bar) {
  // The cue list enables its commands first; the window's own follow in the same bar.
  if (CueListInFront()) m_cues.ReadyMenus(bar);
  const bool time_mode = m_doc.Param(kCsTimeMode) != 0;
  const bool numbers = m_doc.Param(kCsUseNumbers) != 0;
  m_undo.EnableCommands([&bar](std::string_view command, const LStr& text) { bar.EnableCommand(command, text.View()); });
  bar.EnableCommand(LStdCmd_Open, m_texts.GetString(kOpenTitle).View());
  bar.EnableCommand(LStdCmd_Save, m_texts.GetString(kSaveTitle).View());
  bar.EnableCommand(LStdCmd_SaveAs, m_texts.GetString(kSaveAsTitle).View());
  bar.EnableCommand(LStdCmd_Print, m_texts.GetString(kPrintTitle).View());
  bar.EnableCommand(CAppCmd_Create, m_texts.GetString(kNewCueTitle).View());
  bar.EnableCommand(LStdCmd_Close);
  if (SelectedTarget() >= 0) bar.EnableCommand(LStdCmd_Delete);
  // Enables the command in either case and sets the mark only when on.
  const auto check = [&bar](std::string_view command, bool checked) {
    bar.EnableCommand(command);
    if (checked) bar.CheckCommand(command);
  };
  check(CCsCmd_CsEdit, SettingsFlag(kSetCseo) != 0);
  check(CCsCmd_CsLock, m_lock_windows);
  check(CCsCmd_ScrTime, m_doc.Param(kCsScrollByTime) != 0);
  check(CCsCmd_ScrJump, m_doc.Param(kCsScrollByJump) != 0);
  check(CCsCmd_CsTime, time_mode);
  // Both items concern the timed transport and stay disabled without time mode.
  if (time_mode) {
    check(CCsCmd_CsBkTk, m_back_track);
    check(cCsKeyStart, m_player.Settings().keys_start);
  }
  for (const char* command : {cCsKeyAsnr, cCsKeyAsn, cCsKeyNone, cCsKeyFKey, cCsKeyAlNum, cCsKeyMidiN, cCsKeyDmx,
                              cCsKeyFKeyExt, cCsKeyAlNumExt, cCsKeyMidiNExt, cCsKeyDmxExt, cCsStepCtl, CCsCmd_Midi,
                              cCsSeq, CCsCmd_Scroll, CCsCmd_CsNum, CCslCmd_ColorM}) {
    bar.EnableCommand(command);
  }
  check(cCsOscRcv, SettingsFlag(kSetCssr) != 0);
  check(cSceneSelSend, m_player.Settings().send);
  check(CCsCmd_CsNumUse, numbers);
  // DoCommand tests the same setting again before it runs these.
  if (numbers) {
    bar.EnableCommand(CCsCmd_CsNumFill);
    bar.EnableCommand(CCsCmd_CsNumSort);
    bar.EnableCommand(CCsCmd_CsNumWhole);
    check(cCslNumByOrder, SettingsFlag(kSetNbyo) != 0);
    check(cCslOrderByNum, SettingsFlag(kSetObyn) != 0);
  }
  const bool dark = DarkMarkColors();
  check(CCslCmd_ColorLt, !dark);
  check(CCslCmd_ColorDk, dark);
}

// Tries undo first, then the cue list, then the window's commands, so the list's edit commands win
// while it is in front. False means not handled, and Handle passes the item to the base.
bool CCueSheetWin::DoCommand(const LMenuItem& item) {
  if (m_undo.PerformCommand([&item](std::string_view command) { return item.HasCommand(command); })) return true;
  if (CueListInFront() && m_cues.DoCommand(item)) return true;
  if (item.HasCommand(LStdCmd_Open)) return OpenCommand(), true;
  // The comma yields true whatever SaveDocument returns: a cancelled save was still handled.
  if (item.HasCommand(LStdCmd_Save)) return SaveDocument(), true;
  if (item.HasCommand(LStdCmd_SaveAs)) return SaveDocumentAs(), true;
  if (item.HasCommand(LStdCmd_Print)) return Print(), true;
  if (item.HasCommand(CAppCmd_Create)) return m_cues.NewCue(), true;
  if (item.HasCommand(CCsCmd_CsEdit)) return ToggleSettingsFlag(kSetCseo), true;
  if (item.HasCommand(CCsCmd_CsLock)) return SetLockWindows(!m_lock_windows), true;
  if (item.HasCommand(CCsCmd_ScrTime)) return ToggleRootField(kCsScrollByTime), true;
  if (item.HasCommand(CCsCmd_ScrJump)) return ToggleRootField(kCsScrollByJump), true;
  if (item.HasCommand(CCsCmd_CsTime)) return SetTimeMode(m_doc.Param(kCsTimeMode) == 0), true;
  if (item.HasCommand(CCsCmd_CsBkTk)) return SetBackTrack(!m_back_track), true;
  if (item.HasCommand(cCsKeyStart)) {
    // Toggled in the application settings; ReadPlaySettings then brings the value to the player,
    // from where the menu takes its check mark.
    if (CAppSettings* app = CAppSettings::Instance()) app->SetInt(kKeysStartName, app->GetInt(kKeysStartName) ? 0 : 1);
    ReadPlaySettings();
    return true;
  }
  if (item.HasCommand(cCsKeyNone)) return ClearKeys(), true;
  struct Fill {
    const char* command;
    CueKeyFill fill;
    bool external;
  };
  static constexpr Fill kFills[] = {
      {cCsKeyFKey, CueKeyFill::kFunctionKeys, false},    {cCsKeyAlNum, CueKeyFill::kAlphaNumeric, false},
      {cCsKeyMidiN, CueKeyFill::kMidiNotes, false},      {cCsKeyDmx, CueKeyFill::kDmx, false},
      {cCsKeyFKeyExt, CueKeyFill::kFunctionKeys, true},  {cCsKeyAlNumExt, CueKeyFill::kAlphaNumeric, true},
      {cCsKeyMidiNExt, CueKeyFill::kMidiNotes, true},    {cCsKeyDmxExt, CueKeyFill::kDmx, true},
  };
  // Each fill command appears twice in the table, without and with the external stop key in front.
  for (const Fill& fill : kFills) {
    if (item.HasCommand(fill.command)) return FillKeys(fill.fill, fill.external), true;
  }
  if (item.HasCommand(cCsKeyAsnr)) {
    if (!m_key_win) m_key_win = std::make_unique<CTrgKeyWin>(this, WindowParent());
    m_key_win->ShowFor(m_cues);
    return true;
  }
  if (item.HasCommand(cCsStepCtl)) return ShowStepControl(), true;
  if (item.HasCommand(CCsCmd_Midi)) return m_midi.ShowWindow(WindowParent()), true;
  if (item.HasCommand(cCsOscRcv)) {
    // The setting is quiet (no change notice): the player learns it here.
    ToggleSettingsFlag(kSetCssr);
    ReadPlaySettings();
    return true;
  }
  if (item.HasCommand(cSceneSelSend)) return RunSceneSend(), true;
  if (item.HasCommand(CCsCmd_CsNumUse)) return ToggleRootField(kCsUseNumbers), true;
  // The numbering commands exist only while cue numbers are in use, as in ReadyMenus.
  if (m_doc.Param(kCsUseNumbers) != 0) {
    if (item.HasCommand(CCsCmd_CsNumFill)) return m_doc.FillCueNumbers(this, m_texts.GetString(kNumberingStep).View()), true;
    if (item.HasCommand(CCsCmd_CsNumSort)) return m_doc.SortCuesByNumber(this, m_texts.GetString(kSortingStep).View()), true;
    if (item.HasCommand(CCsCmd_CsNumWhole)) {
      return m_doc.NumberCuesByOrder(this, m_texts.GetString(kNumberingStep).View()), true;
    }
    if (item.HasCommand(cCslNumByOrder)) return ToggleSettingsFlag(kSetNbyo), true;
    if (item.HasCommand(cCslOrderByNum)) return ToggleSettingsFlag(kSetObyn), true;
  }
  if (item.HasCommand(cCsSeq)) return ShowSequences(), true;
  if (item.HasCommand(CCslCmd_ColorLt) || item.HasCommand(CCslCmd_ColorDk)) {
    SetDarkMarkColors(item.HasCommand(CCslCmd_ColorDk));
    return true;
  }
  if (item.HasCommand(LStdCmd_Delete)) {
      const int32_t target = SelectedTarget();
    // Not handled: Delete then goes to the base.
    if (target < 0) return false;
    m_doc.DeleteTarget(this, target, m_texts.GetString(kDeleteTargetStep).View());
    // The selected column would otherwise stand for the target that moved into the deleted one's
    // place.
    m_targets.ClearSelection();
    return true;
  }
  return false;
}

// Carries out the strip's controls, told apart by origin. Times are exchanged at a scale of 1000,
// as in ShowPlayFields. False means the message came from elsewhere and goes on to the base.
bool CCueSheetWin::HandleControl(const LMessage& in) {
  // An origin that is no pane becomes null and matches none of the controls.
  LPane* const origin = dynamic_cast<LPane*>(in.Origin());
  CTcCtlFrame& strip = m_transport.Timecode();
  if (in.Is(LStdCtl_Selected)) {
    if (origin == &m_transport.Play()) return m_player.StartTransport(), true;
    if (origin == &m_transport.Stop()) return m_player.StopTransport(), true;
    if (origin == &m_transport.Zero()) return m_player.LocateToStart(), true;
    if (origin == &m_transport.Capture()) {
      // Captures at the time shown in the position field.
      m_cues.Capture(static_cast<int32_t>(strip.Position().GetTime(1000)));
      return true;
    }
    return false;
  }
  if (in.Is(LStdCheck_Change) && origin == &m_transport.Check()) {
    m_doc.SetParam(nullptr, kCsFollowing, m_transport.Check().IsChecked() ? 1 : 0);
    return true;
  }
  // A time field reports a settled value by either message; both are answered alike.
  if (in.Is(CNumVol_Fix) || in.Is(LNumEdit_Enter)) {
    if (origin == &strip.Position()) return m_player.LocateTransport(strip.Position().GetTime(1000)), true;
    if (origin == &strip.LoopStart()) {
      return m_doc.SetParam(this, kCsLoopFrom, static_cast<int32_t>(strip.LoopStart().GetTime(1000))), true;
    }
    if (origin == &strip.LoopEnd()) {
      return m_doc.SetParam(this, kCsLoopTo, static_cast<int32_t>(strip.LoopEnd().GetTime(1000))), true;
    }
    if (origin == &strip.SyncOffset()) {
      return m_doc.SetParam(this, kCsDelay, static_cast<int32_t>(strip.SyncOffset().GetTime(1000))), true;
    }
    return false;
  }
  if (in.Is(LPopupList_Changed)) {
    if (origin == &strip.SyncPopup()) {
      // The choice decides which fields of the strip are shown, so they are updated before the
      // value is stored.
      strip.UpdateVisibility();
      return m_doc.SetParam(nullptr, kCsSyncSource, strip.SyncSource()), true;
    }
    if (origin == &strip.LoopModePopup()) {
      strip.UpdateVisibility();
      return m_doc.SetParam(this, kCsLoopMode, strip.LoopModePopup().GetSelection()), true;
    }
    return false;
  }
  return false;
}

// Sorts messages by origin and kind, and gives the base what nothing here takes. The lock is
// tested before the menu commands, and menu preparation goes on to the base after this window's
// part, so that both add their commands.
LMessage CCueSheetWin::Handle(const LMessage& in) {
  // Before the constructor body and during destruction the members must not be touched.
  if (!m_ready || in.Is(LHandler_Destructing)) return CModuleWin::Handle(in);
  // The listed commands may open dialogs or close the window, which the raised level and the modal
  // run would hinder; they run through StepOutOfLock. Other items are handled below under the
  // lock.
  if (in.Is(LMenuItem_Selected) && LockedRun()) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    for (const char* command : {LStdCmd_Quit, LStdCmd_Close, LStdCmd_About, LStdCmd_Help, LStdCmd_Open,
                                LStdCmd_Save, LStdCmd_SaveAs, LStdCmd_Print, LStdCmd_ViewPref}) {
      if (item && item->HasCommand(command)) return StepOutOfLock(in);
    }
  }
  if (in.Is(LHandler_Mode) && in.Origin() == this) {
    // Nobody up the chain runs modal steps: ask the main loop directly.
    if (CMainLoopBase* loop = CMainLoopBase::Current()) loop->RunModal(this);
    return {};
  }
  // The undo buffer sees the message before the window's own tests and may use it up.
  if (m_undo.Handle(in)) return {};
  if (in.Is(LTimer_Expire) && in.Origin() == &m_lock_timer) {
    RunLocked();  // the window may be gone when this returns
    return {};
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_start_timer) {
    m_player.StartTransport();
    return {};
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_press_timer) {
    for (CStateButton* button :
         {&m_transport.Zero(), &m_transport.Stop(), &m_transport.Play(), &m_transport.Capture()}) {
      button->SetHighlight(false);
    }
    // Play was released with the others; a running transport gets its pushed look back.
    m_transport.SetPlayState(m_player.IsRunning());
    return {};
  }
  // A close request only hides the window. Its place is saved while it is still shown, and the
  // cleared flag keeps it hidden when the sheet is read again.
  if (in.Is(LFrame_Close) && m_sequences && in.Origin() == m_sequences.get()) {
    m_sequences->SavePlace();
    m_sequences->HideWindow();
    m_doc.SetParam(nullptr, kCsSeqWinOpen, 0);
    return {};
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin()); item && DoCommand(*item)) return {};
    return CModuleWin::Handle(in);
  }
  // A key that means nothing here goes on to the tests below and the base.
  if ((in.Is(LKeyboard_Down) || in.Is(LKeyboard_Char)) && HandleKey(in)) return {};
  if (in.Is(CListDivider_Change) && in.Origin() == &m_column_divider) {
    SetColumnWidth(m_column_divider.CellWidth());
    return {};
  }
  if (in.Is(CPaneDivider_Change) && in.Origin() == &m_list_divider) {
    const int32_t split = m_list_divider.GetSplitPos(0);
    // Turns the band's left edge back into a list width: the half band leads to the edge and the
    // list's own left offset is taken off. A negative split is no position and is ignored.
    if (split >= 0) SetCueListWidth(split + CPaneDivider::kBand / 2 - m_cues.Frame().left);
    return {};
  }
  if (HandleControl(in)) return {};
  return CModuleWin::Handle(in);
}

void CCueSheetWin::SetEngineVars(LLayoutScript& engine) {
  // The base sets its variables first; the window then adds whether the strip needs room and how
  // wide a target column is.
  CModuleWin::SetEngineVars(engine);
  engine.SetVar("tmsy", m_doc.Param(kCsTimeMode) != 0 ? 1 : 0);
  engine.SetVar("tgtcellw", m_column_width);
}

void CCueSheetWin::AfterEngine(LLayoutScript& engine) {
  CModuleWin::AfterEngine(engine);
  // The dividers lie over boundaries that the layout has just moved, so they are placed after it.
  PlaceDividers();
}
