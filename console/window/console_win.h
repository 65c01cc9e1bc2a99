// The Console module's window (kind 2, key name "Console"): one object that
// is both the module and its window. It owns the console's engine side (the
// state record, the scene set, the two level banks, the crossfader engine,
// the scene level cache and the output computation, shared with its parts
// through a CConsoleContext) and the panes that show it.
// Panes, in the order the layout "CSLWIN" numbers them: 1 the control frame
// ("CSLCTLFRM": bypass check, input button, the "+"/"=" relative-edit
// button, the both-groups check), 2 the master frame ("CSLMASTER": master
// slider 0..256 and its label), 3 the crossfader frame and 4 the scene
// frame (both shown with the scene display), 5 the command input (shown
// while "visCmdIn"), 6 the channel area: a scroll frame with the channel
// list, its side header and the divider that sets the fader height. The
// layout's variables: "visMaster" (the master frame is shown: master type 1
// or 2), "visCmdIn", "scene" (the scene display, state field snmd), "cols"
// (the channel columns line 1 sizes the window for; a new window opens for
// kStartColumns), and from the channel list "cellw" (a cell's width),
// "hdrw" (the side header's) and "areah" (the channel area's height for
// one row of cells).
// Texts ('CST#' "CSLWIN"): 0 the title, 1-4 the control frame's and the
// master's titles, 5-9 the scene menu items' titles, 11 the message for a
// scene number no scene has, 12-23 undo step names (12 take input, 13 channel edit, 15 all
// levels to zero, 16 numbering, 17 sort by number, 19 record scene, 20
// store levels into a scene, 21 a level applied to scenes, 22 merge a
// scene file, 23 channel times of a scene).
// Meters: while they are shown, a 44-per-second tick hands the channel list
// the levels of the last frame the driver sent.
// Engine: the driver hands the output computation every turn's frame; the
// output computation posts the engine notifier, whose note consumes the
// change flags: the crossfader sliders follow the positions, a move by hand
// or by the input ends a timed fade, an automatic trigger runs go, a
// finished fade ends the scene fade, and the crossfader frame shows the
// engine (countdown, go lit or blinking, direction).
// Scenes: a click on a scene row makes it the selected scene and, with
// auto-load, takes it into the crossfader (with scene times, its times
// into the edits); the crossfader frame's time edits stand under the scene
// list's time columns.
// A new console starts from the choices the console commands made last
// (ConsoleLastSettings: views, mode of all channels, master type, dual
// crossfader, digital display, scene columns, waits, relative edits, fader
// height, back time). Before any such choice it is a fresh console:
// sliders and values shown, no percent, fader height 0, every channel with
// its own mode (255), master 256, crossfader positions 256, the command
// input and the master frame hidden, absolute edits ("="), fade times 0 s
// delays, 2.5 s fades and a 10 s wait.
// Threads: main thread only, except Compute (the driver's callback, on the
// worker under the engine lock); every change the worker reads (banks,
// positions, master, the cache) takes the engine host's lock, inside the
// model classes or here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/dialogs/channel_edit_dlg.h"
#include "console/mix/console_output.h"
#include "console/mix/cross_fader.h"
#include "console/mix/scene_level_cache.h"
#include "console/mix/xfade_banks.h"
#include "console/persist/console_controls.h"
#include "console/scenelist/scene_frame.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "console/window/console_header_list.h"
#include "console/window/console_list.h"
#include "console/window/cross_frame.h"
#include "engine/drivers/paced_drivers.h"
#include "engine/modules/last_used.h"
#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "engine/selsets/sel_set_suite.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "foundation/threads/async_event.h"
#include "ui/controls/slider.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_check.h"
#include "ui/dividers/list_divider.h"
#include "ui/frames/layout_frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"
#include "ui/undo/undo_queue.h"

class LChunkReader;
class LChunkWriter;
class LMenuBar;
class LMenuItem;
class LPrefNode;

// The five fade times the crossfader engine is given, in seconds.
struct SConsoleFadeTimes {
  float up_delay = 0.0f;
  float up_fade = 2.5f;
  float down_delay = 0.0f;
  float down_fade = 2.5f;
  float wait = 10.0f;
};

class CConsoleWin : public CModuleWin, public CModulePlace<CConsoleWin> {
 public:
  static constexpr uint32_t kKind = 2;
  static constexpr int32_t kStartColumns = 12;
  static constexpr uint32_t kUndoBytes = 1048576;
  static constexpr uint32_t kMeterPeriodMs = 23;  // meters follow the output at the driver's turn rate
  // Where a new Console opens while the kind has no saved place: right of
  // the Flow chart and below the first Monitor, so that both stay seen.
  static constexpr CLRect kDefaultPlace{460, 250, 460 + 640, 250 + 420};

  CConsoleWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CCslDriver* driver);
  ~CConsoleWin() override;

  // The factory's maker of kind 2: a console driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The last fade and wait times typed into any console's crossfader frame,
  // which new scenes take (unless the scene defaults name others): the
  // application's (SetLastUsedTimes), or the process's own before it gives
  // them. A window keeps the store it was made with.
  static SLastUsedValues& LastUsed() noexcept;
  static void SetLastUsedTimes(SLastUsedValues* last) noexcept;
  // SavedPlace comes from CModulePlace. The family group "csl" holds
  // "lastplace" and the last settings a new console starts with
  // (console_prefs.h).
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);

  // Files, preferences and printing (console_win_files.cpp).
  // Preferences: the console's keys (console_prefs.h), "wpos" and node
  // "selsuit"; reading applies them and opens the scene file.
  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  // Module chunks (console_chunks.h), then 'DMUI'; reading applies them.
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;
  // Unsaved scenes ask first; "save" runs Save and lets the console go only
  // when the scene file was written.
  bool CanClose() override;
  bool HasUnsavedDocument() const override;
  std::string_view DocumentExtension() const override;
  void WriteDocument(LStrm& stream) override;
  // The settings of the controls as the chunks and keys hold them.
  SCslControls Controls() const;
  // The scene file (empty: none); the window's title follows its name
  // without the extension.
  const LStr& SceneFile() const noexcept { return m_doc.File(); }
  void SetSceneFile(const LStr& location);
  // Replaces the scenes by a file's: false, with the message naming the
  // file and the reason, when nothing could be read (scenes and undo
  // history untouched).
  bool OpenSceneFile(const LStr& location);
  // Merges a file's scenes by number (asking when the numbers differ) as
  // one undo step; false when unreadable (with the message) or cancelled.
  bool MergeSceneFile(const LStr& location);
  // The document steps' Save and Save As (module_doc_steps.h): Save writes
  // the scene file, or runs Save As when there is none or the write failed.
  // Save As's panel offers the save types: the native document becomes the
  // scene file; an exchange text is written beside it and the scenes stay
  // unsaved (false). Each answers true when the scene file was written; a
  // failed write names the file and leaves the old one as it was.
  bool SaveDocument();
  bool SaveDocumentAs();
  // The HTML print-out in the desktop's viewer.
  void Print();

  // Recall by name: in scene display, the scene whose number text equals
  // `text` (number mode), else the first whose name equals it, is selected
  // and gone to; nothing when none matches.
  void RunOp(std::string_view text) override;
  // The base's, and the selection-set window's title follows the module's.
  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;

  // Loads `frame` (none: fader group `bank`) into bank 0 or 1 and starts a
  // fade towards it: with the back time both fades take `back_time_s` and
  // no delay or channel time applies, else the fade times (ApplyFadeTimes).
  // In single view the fade starts from positions 0. Scene field 16 becomes
  // 1.
  void LoadSceneIntoBank(uint32_t bank, bool back_time, const CDmxFrame* frame);
  // The fade times into the crossfader engine: simple mode uses the up
  // fade both ways and no delays; the wait counts only with link and wait
  // times on; per-channel times come from the selected scene while
  // separate fades are on.
  void ApplyFadeTimes();
  // Stores the visible fader group's levels into scene `scene` as one undo
  // step (string 20); nothing past the last scene.
  void StoreLevelsToScene(uint32_t scene);
  // The both-groups check is shown only with scene display and single view
  // both on; hidden, it is off; state field 13 follows it.
  void SyncExtraCheck();
  // Go: pauses a running fade, resumes a paused one, or starts one towards
  // the bank the crossfader stands away from (bank 1 above 127).
  void Go();
  // Makes scene `index` the selected one and takes it into the crossfader:
  // its levels go into the target bank with a fade and into the target
  // fader group; it becomes the crossfader's scene.
  void SelectScene(int32_t index);
  // A scene chosen in the list, by an arrow key or by a link, taken into the
  // crossfader while auto-load is on: the target bank is the one the
  // crossfader stands away from (bank 0 in single view); with scene times
  // the edits take the scene's times. Going back to an earlier scene than
  // the crossfader's (`from_list`: a click or the up arrow) fades with the
  // back time when that is in use; else auto-fade fades with the edits'
  // times; else the levels change at once. The levels go into the target
  // fader group and the scene becomes the crossfader's scene.
  void TakeSceneIntoCrossfader(int32_t index, bool from_list);
  // The command input's line on the channel list (levels typed in percent
  // while percent values are shown); `select_only` ignores a level part.
  void RunCommandLine(bool select_only);
  // The window rectangle line 1 of the layout gives for `columns` channel
  // columns.
  CLRect SizeForColumns(int32_t columns);
  // Places the crossfader frame's time edits under the scene list's time
  // columns (a frame not built yet: nothing).
  void PlaceCrossFrame();
  // Lays the window out for what it shows now: it grows to its minimum
  // size, and a window as tall as its minimum was before follows the
  // minimum back down when rows of the cells, the command input or the
  // scene frames went (a window the user made taller keeps its height).
  void FitRelayout();

  // Settings the commands change (each lays the window out again where
  // the panes change).
  void SetMasterType(MasterType type);
  MasterType GetMasterType() const noexcept { return m_master_type; }
  void SetCommandInputShown(bool shown);
  bool IsCommandInputShown() const noexcept { return m_command_input_shown; }
  void SetRelativeEdit(bool relative);
  bool IsRelativeEdit() const noexcept { return m_list.Relative(); }
  // The crossfader frame's time edits, as if typed (the engine takes them).
  void SetFadeTimes(const SConsoleFadeTimes& times);
  SConsoleFadeTimes FadeTimes() const noexcept;
  // The manual fade time of a back-time load, seconds.
  float BackTime() const noexcept { return m_back_time; }
  void SetBackTime(float seconds) noexcept { m_back_time = seconds; }
  // The crossfader slider's stand 0..256 (256: bank 0 in full), which picks
  // the target of go and the visible fader group.
  int32_t CrossfaderValue() const;
  // The fader group the channel list shows and Create records: 1 when
  // single view is off and the crossfader stands below 128, else 0.
  uint32_t VisibleGroup() const;
  int32_t CrossfaderScene() const noexcept { return m_xfade_scene; }

  CConsoleContext& Context() noexcept { return m_context; }
  CCslState& State() noexcept { return m_state; }
  CSceneSet& Scenes() noexcept { return m_scenes; }
  CCslXfadeBanks& Banks() noexcept { return m_banks; }
  CPlomCrossFader& Fader() noexcept { return m_fader; }
  CCslOutput& Output() noexcept { return m_output; }
  CCslDriver* Driver() const noexcept { return m_driver; }
  CPlomSelSetSuit& SelectionSets() noexcept { return m_suite; }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }
  CLayoutFrame& ControlFrame() noexcept { return m_control_frame; }
  LStdCheck& BypassCheck() noexcept { return m_bypass; }
  CStateButton& InputButton() noexcept { return m_input_button; }
  CStateButton& RelativeButton() noexcept { return m_relative_button; }
  LStdCheck& BothGroupsCheck() noexcept { return m_both_groups; }
  CLayoutFrame& MasterFrame() noexcept { return m_master_frame; }
  CSlider& MasterSlider() noexcept { return m_master_slider; }
  CAsciiEditText& CommandInput() noexcept { return m_command_input; }
  LScrollFrame& ChannelArea() noexcept { return m_channel_area; }
  CPlomConsoleList& ChannelList() noexcept { return m_list; }
  CConsoleHeaderList& ListHeader() noexcept { return m_header; }
  CListDivider& Divider() noexcept { return m_divider; }
  CrossFrame& CrossfaderFrame() noexcept { return m_cross_frame; }
  CSceneFrame& SceneFrame() noexcept { return m_scene_frame; }

  LMessage Handle(const LMessage& in) override;
  // Activation shows the selection-set window again when the user wants
  // it; deactivation hides it unless its owner stays in front.
  void StateChanged(LPaneState state) override;

 protected:
  void SetEngineVars(LLayoutScript& engine) override;
  // Places the side header's titles at the list's parts and lays the
  // divider over the list.
  void AfterEngine(LLayoutScript& engine) override;

 private:
  // The driver's output callback (worker, engine lock held): the output
  // computation, then the levels sent are kept for the meters.
  static void Compute(void* context, CDmxFrame& frame);
  // The meters take the levels last sent; only changed cells redraw.
  void MeterTick();
  void FollowMeterView();
  static void OnStateRecordChange(void* context, LRecChange& change);
  static void OnSceneSetChange(void* context, LRecChange& change);
  // The channel names and colours of the scene set, for the selection sets.
  static bool ChannelInfo(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color);
  // The scene set's record of selection sets, made when it has none.
  LRec* SelectionSetRecord();
  // The change flags of the output computation.
  void EngineNote();
  // Shows or hides a pane; true when that changed anything.
  static bool ShowPane(LPane& pane, bool shown);
  // Commands (console_win_cmds.cpp).
  void ReadyMenus(LMenuBar& bar);
  bool DoCommand(const LMenuItem& item);
  // Open, Save, Save As and Print (console_win_files.cpp): ReadyFileMenus
  // runs only while the scenes are shown; DoFileCommand answers whether it
  // took the item.
  void ReadyFileMenus(LMenuBar& bar);
  bool DoFileCommand(const LMenuItem& item);
  // What a 'CNSL' chunk or the keys set, applied to the controls and the
  // engine; then the scene flags, view and title.
  void ApplySettings(const SCslControls& controls);
  void ApplyFlags(const SCslControls& controls);
  // The scene file's name ("untitled.dms" without one).
  LStr DocumentTitle() const;
  // The document steps: the kind, the reader and writer of the scene file,
  // and the panels (the Open panel's merge box, Save As's exchange forms).
  static SModuleDocKind DocKind();
  void SetUpDocSteps();
  CModuleDocRead ReadScenes(const LStr& location);
  bool WriteScenes(const LStr& location);
  LStr ChooseToOpen(const LStr& start);
  LStr ChooseToSave(const LStr& start);
  // A new console takes the process's last settings.
  void ApplyLastSettings();
  bool IsSceneDisplay() const;
  int32_t RunningScene() const;
  bool DoSceneCommand(const LMenuItem& item);
  // Every level of both groups to 0, one undo step.
  void ZeroAllLevels();
  void AskChannelCount();
  void AssignInputs();
  void ToggleDualCrossfader();
  void ToggleSceneMix();
  void AskBackTime();
  // spfd becomes `value`, or 0 when it is `value` already.
  void ToggleSeparateFade(uint8_t value);
  // Selects the channels whose level in the running scene differs from the
  // visible group's; beeps when there is no running scene or none differs.
  void SelectChangedChannels();
  // The focused (else the first selected) channel's level, and with it the
  // other selected channels', into the scenes the automatic-apply dialog
  // picks; one undo step.
  void ApplyLevelToScenes();
  // The levels into the scene whose number is typed in the scene-number
  // dialog (the text is kept for the next time, found or not).
  void OverwriteByNumber();
  // The selected channels of the running scene get their own times
  // (`separate`) or lose them, one undo step.
  void SetChannelTimeMode(bool separate);
  // The highlight-colour dialog; the highlight is on after OK, off after
  // Cancel.
  void AskHighlightRunning();
  // The times new scenes take (application settings "scninidu" ...).
  void EditSceneDefaults();
  void ToggleStateByte(uint8_t field);
  // In scene display, single view starts from bank 0 with both positions
  // at 0; leaving it makes the bank on the crossfader's side the active one.
  void ToggleSingleView();
  void SetAllModes(uint8_t mode);
  void ToggleSceneDisplay();
  // Records the visible fader group as a new scene after the selected one
  // (at the end without one), one undo step; it becomes the selected scene.
  void RecordScene();
  // The channel edit dialog over the selected channels of the visible
  // group, opened with the last edit; every application of one opening is
  // one undo step.
  void EditChannels();
  // The crossfader sliders follow positions A and B.
  void ShowPositions();
  void SetPositions(uint32_t a, uint32_t b);
  // The scene frame and the crossfader frame follow the scene display.
  void ShowSceneFrames();
  // Control messages of the window's own panes (console_win_ctl.cpp): true
  // when `in` was taken, with `answer` the reply.
  bool HandleControl(const LMessage& in, LMessage& answer);
  // Keys while the scene list has the focus: the arrows step through the
  // scenes, the space bar runs go; true when the key was taken.
  bool SceneListKey(const LMessage& in);
  // The end of a timed fade: the engine stops, the display leaves the
  // countdown and the fade mark clears.
  void EndTimedFade();
  // After a timed fade: the target bank changes sides (single view: the
  // banks start over from group 0), and with links on the running scene's
  // linked scene is taken next.
  void FinishFade();
  // A crossfade finished by hand or by the input (`flags` the change flags):
  // the target bank changes sides and, with auto-step, the next scene waits
  // in the fader group of the new target.
  void EndManualFade(uint16_t flags);
  // Single view: bank 0 from group 0 shown in full, positions and sliders 0.
  void ResetSingleViewBanks();
  // The bank the crossfade goes towards (under the engine lock).
  uint32_t TargetBank() const;
  // The input-take button: the driver's latched input into the visible
  // group, one undo step; in single view the crossfader first goes to bank 0.
  void TakeInput();
  void SetInputTake(bool on);
  // While input-take is on, each input channel that changed goes into the
  // visible group (no undo).
  void FollowInput();
  // Scene `index`'s levels as a 513-slot frame.
  void ReadSceneLevels(uint32_t index, CDmxFrame& frame) const;
  // Fader group `group` takes the levels of `frame` (slot 1 is channel 1),
  // with no undo step.
  void SetGroupLevels(uint32_t group, const CDmxFrame& frame);

  LAsyncHost* const m_host;
  LAsyncEvent m_notifier;
  LStrListResRef m_texts;
  CUNDOQ m_undo;
  CCslState m_state;
  CCslDriver* const m_driver;  // owned by the module manager's entry
  CCslXfadeBanks m_banks;
  CSceneSet m_scenes;
  CCslSceneLevelCache m_cache;
  CCslOutput m_output;
  CPlomCrossFader m_fader;  // its parent is the output computation: it goes first
  CPlomSelSetSuit m_suite;
  CConsoleContext m_context;
  // Controller state the panes do not hold.
  MasterType m_master_type = MasterType::kNone;
  float m_back_time = 3.0f;
  int32_t m_xfade_scene = -1;
  SChannelEdit m_last_edit;  // what the channel edit dialog opens with next
  std::array<uint8_t, kConsoleChannels> m_sent_levels{};  // under the engine lock
  bool m_command_input_shown = false;
  bool m_input_watch = false;
  CDmxFrame m_input_copy;  // the input last taken while input-take is on
  // Panes, in layout order.
  CLayoutFrame m_control_frame;
  LStdCheck m_bypass;
  CStateButton m_input_button;
  CStateButton m_relative_button;
  LStdCheck m_both_groups;
  CLayoutFrame m_master_frame;
  CSlider m_master_slider;
  LTextPane m_master_label;
  CrossFrame m_cross_frame;
  CSceneFrame m_scene_frame;
  CAsciiEditText m_command_input;
  LScrollFrame m_channel_area;
  CConsoleHeaderList m_header;  // in the channel area, like the list and the divider
  CPlomConsoleList m_list;
  CListDivider m_divider;
  LTimer m_meter_timer;
  int32_t m_layout_columns = 1;  // "cols" outside SizeForColumns
  int32_t m_fitted_height = 0;   // the minimum height at the last FitRelayout
  CModuleDocSteps m_doc{*this, DocKind(), [this] { return m_scenes.Modified(); },
                        [this](const LStr& location) { return ReadScenes(location); },
                        [this](const LStr& location) { return WriteScenes(location); }};
};
