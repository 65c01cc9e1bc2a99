// The cue sheet window: the application's one cue sheet. It owns the
// document and its player, lays out the transport strip (shown in time mode
// only) above a scroll frame whose top header is the target list and whose
// content is the target grid (the cue list is the side header), carries the
// cue sheet menu "QVCSCMD", turns typed keys, function keys and MIDI notes
// into cue triggers, opens, saves and prints the document and keeps its
// settings in the preferences. Its module name (for the recovery copy a
// stop signal writes of an unsaved sheet) is the window's caption, "Cue
// Sheet"; the title stays the document's.
// The corner above the cue list captions its columns (CCsCueHeader).
// Its own parts: the MIDI controller ("EQP IN"), the sequences window and
// the step-control dialog (made on first use).
// Commands (enabled on "LMenuBar_Ready"): Open, Save, Save As, Print, new cue
// ("CAppCmd_Create"), edit mode, lock windows, scroll by time / jump, time
// mode, back-track and keys start (time mode only), the key fills (one undo
// step each: function keys F1..F16, "1".."9", "0" then the letters
// QWERTYUIOPASDFGHJKLZXCVBNM, MIDI note names from the controller's lowest
// note up to note 127, "D1".."D512"; the "Ext" fills give the first cue
// "EXT" and start at the second), no keys, step control, MIDI controller,
// OSC scene receive, the numbering commands (numbers in use only), sequences
// and the colour scheme.
// OSC: scene selections at "/scene" and DMX trigger values at "/csdmx" (a
// channel rising past half fires the cue keyed "D<channel>").
// Keys: a typed letter or digit without a modifier (Shift aside) fires the
// cue keyed with it (letters upper-cased); Ctrl (or Meta) with 1..4 presses,
// in time mode only, zero, stop, play and capture. Cues keyed "F1".."F12"
// get a hot key each (LHotKeys::Global(); renewed when the list or a key
// changes); where the system gives no global grab the keys work while
// Quorvane is in front.
// Dividers: dragging a column boundary of the target list sets the width of
// every target column ("tgtcellw", held to the room); the band along the
// right edge of the cue list (a pane divider over the scroll area whose two
// spacer panes let every click but the band's through) sets the cue list's
// width ("panediv", never below what the list needs; 0 while the list has
// the width it needs).
// Lock windows: the window comes to the front and, once the lock timer has
// fired, moves to the modal level (no other window of the application takes
// input) and runs a modal step of the main loop ("LHandler_Mode" to its
// owner) at every turn until the lock goes off or the window leaves that
// level; the application enables fewer commands meanwhile.
// Quit, Close, About, Help, Open, Save, Save As, Print and the view
// preferences first step back to the normal level, so that their dialogs
// come in front; the lock comes back after them.
// Preferences (the application's top-level node "cuesheet"): "cuesheetfile",
// "extsync", "following", "scrollbytime", "scrollbyjump", "timesync",
// "backtrack", "panediv", "tgtcellw", "lockwins", the node "csmidictlr",
// then the base keys and "csseqplace" (kept by the sequences window in the
// named values). Reading ends with StartLater: in time mode on the own
// clock with a loop, the transport starts after 1000 ms.
// A sheet file holds the module set-up too. A sheet the user opens (Open,
// the command line, the desktop) replaces the modules and flows with it;
// the sheet "cuesheetfile" names at start brings its cues, targets,
// sequences and timing only, and the set-up stays the preferences' own.
// After either, the strip shows the sheet's delay, loop range and loop mode
// and the sequences window is shown as the sheet was saved.
// The family group "cuesheet" under "common" keeps "lastplace" and "fspec"
// (the last document, where the panels start).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cuesheet/lists/cue_list.h"
#include "cuesheet/lists/cue_list_header.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/playback/cue_sheet_player.h"
#include "cuesheet/window/cue_midi_ctl.h"
#include "cuesheet/window/cue_target_grid.h"
#include "cuesheet/window/cue_target_list.h"
#include "cuesheet/window/cue_transport_frame.h"
#include "cuesheet/window/trg_key_win.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "platform/windows/window_style.h"
#include "ui/dividers/list_divider.h"
#include "ui/dividers/pane_divider.h"
#include "ui/frames/scroll_frame.h"
#include "ui/menus/menu.h"
#include "ui/undo/undo_queue.h"

class CCsSeqWin;
class CModuleMgr;
class CStepCtlDlg;
class CSyncSourceSet;
class LMenuBar;
class LKeyState;
class LMenuItem;
class LPrefNode;

QV_COMMAND(CAppCmd_CsWin);
QV_COMMAND(CCsCmd_CsEdit);
QV_COMMAND(CCsCmd_CsLock);
QV_COMMAND(CCsCmd_ScrTime);
QV_COMMAND(CCsCmd_ScrJump);
QV_COMMAND(CCsCmd_CsTime);
QV_COMMAND(CCsCmd_CsBkTk);
QV_COMMAND(cCsKeyAsnr);
QV_COMMAND(cCsKeyAsn);
QV_COMMAND(cCsKeyStart);
QV_COMMAND(cCsKeyNone);
QV_COMMAND(cCsKeyFKey);
QV_COMMAND(cCsKeyAlNum);
QV_COMMAND(cCsKeyMidiN);
QV_COMMAND(cCsKeyDmx);
QV_COMMAND(cCsKeyFKeyExt);
QV_COMMAND(cCsKeyAlNumExt);
QV_COMMAND(cCsKeyMidiNExt);
QV_COMMAND(cCsKeyDmxExt);
QV_COMMAND(cCsStepCtl);
QV_COMMAND(CCsCmd_Midi);
QV_COMMAND(cCsOscRcv);
QV_COMMAND(cSceneSelSend);
QV_COMMAND(CCsCmd_CsNumUse);
QV_COMMAND(CCsCmd_CsNumFill);
QV_COMMAND(CCsCmd_CsNumSort);
QV_COMMAND(CCsCmd_CsNumWhole);
QV_COMMAND(cCslNumByOrder);
QV_COMMAND(cCslOrderByNum);
QV_COMMAND(cCsSeq);
QV_COMMAND(CCsCmd_Scroll);
QV_COMMAND(CCsCmd_CsNum);
QV_COMMAND(CCslCmd_ColorM);
QV_COMMAND(CCslCmd_ColorLt);
QV_COMMAND(CCslCmd_ColorDk);

inline constexpr char kCueSheetWinName[] = "QVCSWIN";    // strings and layout
inline constexpr char kCueSheetMenuBar[] = "QVCSCMD";    // menu bar and its menu
inline constexpr char kCueSheetOpenTypes[] = "QVCSFFLT";
inline constexpr char kCueSheetSaveTypes[] = "QVCSFFMT";
inline constexpr char kCueSheetGroup[] = "cuesheet";      // family group under "common"
inline constexpr char kCueSheetPrefNode[] = "cuesheet";   // the application's top-level node
inline constexpr char kKeysStartName[] = "cskeystart";    // named value of the settings
inline constexpr char kCueSheetDmxTriggerAddress[] = "/csdmx";  // OSC step values ("D<n>" keys)

// The key texts a fill writes, in list order, for a list of `cues` cues
// (fewer when the family runs out): kinds as the fill commands above.
enum class CueKeyFill : uint8_t { kFunctionKeys, kAlphaNumeric, kMidiNotes, kDmx };
std::vector<std::string> CueKeyFillTexts(CueKeyFill fill, bool external_first, size_t cues, int32_t low_note);

class CCueSheetWin final : public CModuleWin {
 public:
  static constexpr uint32_t kUndoBytes = 0x100000;
  static constexpr uint32_t kStartDelayMs = 1000;
  static constexpr uint32_t kPressMs = 125;
  static constexpr int32_t kDefaultColumnWidth = 120;
  static constexpr int32_t kMinColumnWidth = 24;
  static constexpr int32_t kRowHeight = 40;
  static constexpr CLRect kDefaultPlace{120, 80, 120 + 880, 80 + 520};

  // `application` is the frame's owner (it hears "LFrame_Close"); the
  // player runs operations through `modules` and follows `sources`.
  CCueSheetWin(LHandler* application, LPane* window_parent, LAsyncHost* host, CModuleMgr* modules,
               CSyncSourceSet* sources);
  ~CCueSheetWin() override;

  // The family group's pair ("lastplace", "fspec").
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);
  static CLRect& SavedPlace() noexcept;
  static LStr& LastFile() noexcept;

  // True when the name's extension is "dmq" in any case.
  static bool IsCueSheetFile(const LStr& location);
  // Reads the document (a failure leaves the sheet as it was and shows the
  // file-error message), brings the window to the front and calls
  // StartLater. True when read.
  bool OpenFile(const LStr& location);
  // The open command: may every module close, may this sheet close, then the
  // panel; a file that is no cue sheet goes to the scene import.
  void OpenCommand();
  // With a file: written there, else as SaveDocumentAs. A file that cannot
  // be written shows the file-error message, then the Save panel. True when
  // written.
  bool SaveDocument();
  bool SaveDocumentAs();
  void Print();
  // Writes to `location` and makes it the document's file; false (the
  // file-error dialog shown) when the write failed.
  bool SaveTo(const LStr& location);
  const LStr& DocumentFile() const noexcept { return m_file; }
  LStr DocumentTitle() const;

  void StartLater();
  bool IsLocked() const noexcept { return m_lock_windows; }
  void SetLockWindows(bool on);
  bool BackTrack() const noexcept { return m_back_track; }
  void SetBackTrack(bool on);
  // A key fill (one undo step).
  void FillKeys(CueKeyFill fill, bool external_first);
  void ClearKeys();
  // Ctrl (or Meta) + 1..4: zero, stop, play, capture, in time mode only;
  // false when nothing was pressed.
  bool PressTransportKey(int digit);
  // Fires the cue keyed with `text`; false when none.
  bool TriggerKey(std::string_view text);
  // The function keys asked for the current list (1..12).
  const std::vector<int>& HotKeys() const noexcept { return m_hot_keys; }

  bool CanClose() override;
  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  bool HasUnsavedDocument() const override;
  std::string_view DocumentExtension() const override;
  void WriteDocument(LStrm& stream) override;

  CCueSheetDoc& Doc() noexcept { return m_doc; }
  CCueSheetPlayer& Player() noexcept { return m_player; }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }
  CCsCtlFrame& Transport() noexcept { return m_transport; }
  CCsTgtList& Targets() noexcept { return m_targets; }
  CCsTgtCueList& Grid() noexcept { return m_grid; }
  CCsCueList& Cues() noexcept { return m_cues; }
  CCsCueHeader& CueHeader() noexcept { return m_cue_header; }
  // Told of each cue fired, after the cue list has shown it.
  void SetFireObserver(void* context, CCueSheetPlayer::FireObserver observer) noexcept {
    m_fire_context = context;
    m_fire_observer = observer;
  }
  LScrollFrame& Area() noexcept { return m_area; }
  CCsMidiCtlr& MidiControl() noexcept { return m_midi; }
  CCsSeqWin* SequencesWindow() noexcept { return m_sequences.get(); }
  CStepCtlDlg* StepControl() noexcept { return m_step_ctl.get(); }
  CTrgKeyWin* KeyAssigner() noexcept { return m_key_win.get(); }
  LTimer& StartTimer() noexcept { return m_start_timer; }
  int32_t ColumnWidth() const noexcept { return m_column_width; }
  void SetColumnWidth(int32_t width);
  CListDivider& ColumnDivider() noexcept { return m_column_divider; }
  CPaneDivider& ListDivider() noexcept { return m_list_divider; }
  // The cue list's width the user chose (0: the width it needs).
  int32_t CueListWidth() const noexcept { return m_pane_divider; }
  void SetCueListWidth(int32_t width);

  LMessage Handle(const LMessage& in) override;

 protected:
  void SetEngineVars(LLayoutScript& engine) override;
  void AfterEngine(LLayoutScript& engine) override;

 private:
  // The cue list's commands (edit, change time, colour marks) apply: the
  // focus is in it, or not in a text field and no target is selected in
  // the focused header.
  bool CueListInFront();
  void ReadyMenus(LMenuBar& bar);
  bool DoCommand(const LMenuItem& item);
  bool HandleControl(const LMessage& in);
  // Ctrl+1..4 act on the key press ("LKeyboard_Down"); a cue's key is asked
  // for as a character, which ("LKeyboard_Char") then fires the cue.
  enum class SheetKey : uint8_t { kNone, kTransport, kCue };
  SheetKey KeyMeaning(const LKeyState& keys);
  bool HandleKey(const LMessage& in);
  // Time mode, with the transport strip shown.
  bool TransportKeysLive();
  void ToggleRootField(CueSheetField field);
  void SetTimeMode(bool on);
  void ShowTransport();
  // The transport time field shows the player's time (root field 11).
  void ShowTransportTime();
  // The cue list's width (it follows time mode and cue numbers) and the
  // grid's rows to the list's.
  void FitCueList();
  // The dividers over the target list and along the cue list's edge, after
  // the scroll frame placed its lists.
  void PlaceDividers();
  static void OnCueFired(void* context, size_t cue);
  void ShowSequences();
  // The sequences window shown or hidden as the document's 'sqwo' says.
  void ShowStoredSequences();
  // The strip's delay, loop range and loop mode and the Follow box take the
  // document's fields.
  void ShowPlayFields();
  void ShowStepControl();
  void ReadPlaySettings();
  // After a sheet's module setup replaced the flows: at least one flow, and
  // the interfaces looked at again.
  void AfterSetupRead();
  // The lock's modal run (see the header comment); the level it runs at.
  static constexpr int32_t kLockedLevel = platform::kWindowLevelModalPanel;
  bool LockedRun();
  void RunLocked();
  // A command that steps out of the lock first, and locks again after it.
  LMessage StepOutOfLock(const LMessage& in);
  // A sheet just read from `location` becomes the window's document: a new
  // undo history, its file, title and hot keys, and the delayed start.
  void TakeReadSheet(const LStr& location);
  // The OSC scene-send dialog over the settings' "send", "oscport" and
  // "oscaddr" (Cancel turns sending off).
  void RunSceneSend();
  // The target selected in the focused target list, -1 when none.
  int32_t SelectedTarget();
  void UpdateTitle();
  void RenewHotKeys();
  static void OnHotKey(void* context, uint32_t key_code, uint32_t modifiers);
  static void OnMidiNote(void* context, int32_t kind, int32_t note, int32_t, int32_t);
  static void OnDocChange(void* context, LRecChange& change);
  static void OnSettingsChange(void* context, LRecChange& change);
  LStr PanelLocation() const;

  LStrListResRef m_texts;
  CUNDOQ m_undo;
  CCueSheetDoc m_doc;
  CCueSheetPlayer m_player;
  LStr m_file;
  LTimer m_start_timer;
  CCsMidiCtlr m_midi;
  CCsCtlFrame m_transport;
  LScrollFrame m_area;
  CCsTgtList m_targets;
  CCsTgtCueList m_grid;
  CCsCueList m_cues;
  CCsCueHeader m_cue_header;
  CListDivider m_column_divider;
  // A pane that takes no clicks and asks for a set width: the two sides of
  // the cue list's band.
  class Spacer final : public LPane {
   public:
    explicit Spacer(LPane* parent);
    void SetPrefWidth(int32_t width) noexcept { m_pref_width = width; }
    int32_t PrefWidth(int32_t hint) override { return hint >= 0 ? m_pref_width : 0; }
    LPane* HitTest(CLPoint) override { return nullptr; }

   private:
    int32_t m_pref_width = 0;
  };
  CPaneDivider m_list_divider;
  Spacer m_list_side;
  Spacer m_grid_side;
  std::unique_ptr<CCsSeqWin> m_sequences;
  std::unique_ptr<CStepCtlDlg> m_step_ctl;
  std::unique_ptr<CTrgKeyWin> m_key_win;
  void* m_fire_context = nullptr;
  CCueSheetPlayer::FireObserver m_fire_observer = nullptr;
  LTimer m_press_timer;
  LTimer m_lock_timer;
  // False once the window goes: a modal run of the lock, or a command that
  // stepped out of it, may outlive the window it began in.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  std::vector<int> m_hot_keys;
  int32_t m_column_width = kDefaultColumnWidth;
  int32_t m_pane_divider = 0;
  bool m_back_track = false;
  bool m_lock_windows = false;
  bool m_ready = false;  // the members are all there (not while they are made or go)
};
