// The Equipment module's window (kind 23, key name "Equipment"): one object
// that is the module, the editor of one equipment document ('.dme') and the
// owner of the module's engine side. It is bound for its whole life to one
// fixture definition and to the driver the maker built beside it.
// Engine side: the scene set over the definition's channel map, the scene
// player and the effect engine, joined to the driver (CEqPlayback); the
// strips' level frame (513 bytes) whose slots 1 to 512 the driver generates
// as the module's base levels; the merge record ('EQMS', one 'EQMC' per control
// with a channel, new controls "equipment replaces"), which the driver's
// slot table follows whenever it or the instruments change.
// Panes (layout "EQPWIN"): a divider over the whole window holds the unit
// frame ("EQUNITF": the "monitor" box, the value-format pop-up, the
// relative-modify button, the base and control side headers beside the
// instrument strips in their scroll frame), and, in scene mode only, the
// scene parameter frame ("EQSCNPRMF": the scene list) and the scene data
// frame ("EQSCNDATF" around "EQSCNEDTF": the three edit-mode buttons, the
// entry-mode pop-up, the instrument row over the step grid with its step
// numbers or over the LFO row with its captions, and the effect frame).
// A scene chosen in the list plays at once; the grid, the LFO row and the
// effect frame show the selected scene and the control selected in the
// control header. The strips show the levels the driver generates, or with
// "monitor" on the levels arriving at the module; the strips never push
// their whole frame over levels a playing scene generates.
// Texts ('CST#' "EQPWIN"): 0 the title, 1-6 menu item titles (1 New Scene,
// 2 Duplicate Instruments, 3 Open, 4 Save, 5 Save As, 6 Scene Mode), 7-20
// undo step names. Messages ('CST#' "EQWMSG", "%0" the name): 0 a file that
// is not an equipment document, 1 a document made for another fixture.
// Documents: Open over unsaved changes asks first (Cancel keeps all); a file
// that cannot be read changes nothing (scenes, file, modified flag, undo
// history) and says so. A document for this fixture (same identifier or
// same definition name) becomes the window's document and its levels go to
// the driver; one made for another fixture gives its scenes only, says so,
// and leaves the window modified so that its scenes are not lost on close.
// A '.dme' offered from the command line is opened as Open opens it.
// Family group "eqp": "lastplace" and the process-wide values every new
// window starts from (equipment_win_files.cpp).
// Main thread only; the driver, player and engine run on the worker under
// the engine lock and are reached through their own operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "engine/selsets/sel_set_suite.h"
#include "equipment/definitions/eq_profile.h"
#include "equipment/lists/eq_inst_list.h"
#include "equipment/lists/eq_scn_list.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/motion/eq_pad_win.h"
#include "equipment/playback/eq_driver.h"
#include "equipment/playback/eq_fx_engine.h"
#include "equipment/playback/eq_fx_runner.h"
#include "equipment/playback/eq_playback.h"
#include "equipment/window/dialogs/eq_find_win.h"
#include "equipment/window/eq_scene_edits.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/brace_text.h"
#include "equipment/lists/eq_env_list.h"
#include "equipment/lists/eq_fx_frame.h"
#include "equipment/lists/eq_lfo_list.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_check.h"
#include "ui/dividers/pane_divider.h"
#include "ui/frames/scroll_frame.h"
#include "ui/headers/side_header_frame.h"
#include "ui/panes/text_pane.h"
#include "ui/undo/undo_queue.h"

class LChunkReader;
class LChunkWriter;
class LMenuBar;
class LMenuItem;
class LPrefNode;

// A frame of the equipment window whose owner places panes of its own after
// each run of the frame's layout (the side headers beside the strips).
class CEqLaidOutFrame final : public LFrame {
 public:
  CEqLaidOutFrame(LPane* parent, std::function<void()> after_layout)
      : LFrame(parent, parent), m_after_layout(std::move(after_layout)) {}

 protected:
  void AfterLayout(LLayoutCalc& calc) override {
    LFrame::AfterLayout(calc);
    if (m_after_layout) m_after_layout();
  }

 private:
  std::function<void()> m_after_layout;
};

// The values a new equipment window starts from, shared by all of them and
// kept in the family group "eqp".
struct SEqpLastSettings {
  LStr folder;                    // "fspec": the folder of the last document
  int32_t percent = 0;            // "lastpct": value format 0 "65535", 1 "100.00", 2 "256.0"
  int32_t relative = 0;           // "lastrelmdf"
  int32_t entry_mode = 0;         // "lastentmode"
  int32_t auto_apply_range = 0;   // "lastautoapprange"
  CLRect pad_place;               // "lastpadplace"
  double step_delay_s = 0.0;      // "defdelaytime"
  double step_fade_s = 2.0;       // "deffadetime"
};

class CEquipmentWin : public CModuleWin, public CModulePlace<CEquipmentWin> {
 public:
  static constexpr uint32_t kKind = kModuleKindEquipment;
  static constexpr char kTextsName[] = "EQPWIN";
  static constexpr char kMenuBarName[] = "EQPCMD";
  static constexpr char kMessagesName[] = "EQWMSG";
  static constexpr char kExtension[] = ".dme";
  static constexpr uint32_t kUndoBytes = 0x100000;
  static constexpr uint32_t kMsgUnreadable = 0;
  static constexpr uint32_t kMsgOtherFixture = 1;
  static constexpr uint32_t kMsgNoDefinitionReason = 2;
  static constexpr uint32_t kMsgDefinitionUnreadable = 3;
  static constexpr uint32_t kTagState = 0x45514950;  // 'EQIP'
  static constexpr uint64_t kMaxDefinitionBytes = 4u << 20;  // far past any fixture definition
  // Where a new window opens while the kind has no saved place.
  static constexpr CLRect kDefaultPlace{420, 120, 420 + 720, 120 + 420};

  // `definition` is the parsed fixture definition; `definition_name` the
  // name the window was made from (the document's template name).
  CEquipmentWin(LHandler* manager, LPane* window_parent, LAsyncHost& host, CEqDriver& driver,
                const LNodeTree& definition, std::string_view definition_name);
  ~CEquipmentWin() override;

  // The factory's maker of kind 23: `args.name` names the definition file,
  // found by FindDefinition; a name found nowhere, a file that cannot be
  // read or parsed or holds nothing (an empty definition), or no worker,
  // makes nothing.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The location of a definition: `name` itself when it is a readable file
  // (a location text or a path), else the file of that name, ignoring case,
  // in the shared "Quorvane Equipments" folder of the documents, the shared
  // "Equipments" folder or the user's equipment folder, in that order, each
  // with its sub-folders (the equipment menus give the bare file name of an
  // item in a submenu); empty when none is. A file whose name is not UTF-8
  // also answers to the text it shows as (DisplayFileText, the menus' title
  // for it); `file_name`, when given, then receives the file's own name.
  // Past the file names, a definition whose fixture is named `name` (the
  // menus title a definition by its fixture's name), searched the same way;
  // `file_name`, when given, then receives that file's name, else `name`.
  static LStr FindDefinition(std::string_view name, LStr* file_name = nullptr);
  // The fixture's name of the definition file named `file_name`; empty when
  // it has none or cannot be read (the menus then show the file name).
  static LStr FixtureName(std::string_view file_name);
  // The title of the definition file named `file_name` in the equipment
  // menus: its fixture's name, else its name as text when that is not UTF-8
  // (DisplayFileText); empty for the file name itself.
  static LStr MenuTitle(std::string_view file_name);
  // Empty when Make would find, read and parse the definition `name`; else
  // message 3 of "EQWMSG": the definition, why it could not be read (the
  // system's reason, the size limit, or not a definition) and that OK
  // chooses another one for the module `module` (its display name) while
  // Cancel keeps the module as it is stored.
  static std::string DefinitionProblemText(std::string_view name, std::string_view module);
  static SEqpLastSettings& LastSettings() noexcept;
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);

  // The module operations.
  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;
  bool TakeFile(const LStr& location) override;
  void RunOp(std::string_view operation) override;
  bool CanClose() override;
  bool HasUnsavedDocument() const override;
  std::string_view DocumentExtension() const override;
  void WriteDocument(LStrm& stream) override;
  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;
  LMessage Handle(const LMessage& in) override;

  // Documents. OpenCommand: asks to save unsaved changes (Cancel: nothing
  // happens), then the open panel. Load reads `location` into the window
  // (see the header comment); false, with message 0 when `messages`, when
  // the file is no equipment document.
  void OpenCommand();
  bool Load(const LStr& location, bool messages);
  // Save: the document's file, or Save As without one or when the write
  // failed. Save As: the panel; true when a file was written.
  bool SaveCommand();
  bool SaveAsCommand();
  // Writes the document to `location` through a safe save; success clears
  // the modified flag.
  bool Write(const LStr& location);
  // The document's file (empty: untitled); the title follows its name.
  void SetDocument(const LStr& location);
  const LStr& DocumentPath() const noexcept { return m_doc.File(); }

  // Scene mode shows the scene frame beside the unit frame.
  void SetSceneMode(bool on);
  bool SceneMode() const noexcept { return m_scene_mode; }
  // Pan and tilt of every instrument to fractions (x, y) of their ranges:
  // max * x rounded half away from zero and clamped; no undo step.
  void SetPanTilt(double x, double y);

  // The level frame: what the instruments are set to, slot 1 = channel 1.
  const CDmxFrame& Levels() noexcept { return m_list.Values().Frame(); }
  // Sets profile control `control` of instrument `unit` in the level frame
  // (no undo; the driver and the player hear it). False when there is no
  // such unit or control, or the control has no channel.
  bool SetControlValue(size_t unit, size_t control, uint32_t value);
  uint32_t ControlValue(size_t unit, size_t control);
  // Hands the slot table and slots 1 to 512 of the level frame to the driver.
  void SendLevels();

  // The merge record; changes to it reach the driver at once.
  CRecNotifier& MergeSettings() noexcept { return m_merge; }
  // The merge mode of a control, by name (0 when it has no record).
  uint8_t MergeMode(std::string_view control) const;
  const LStr& DefinitionName() const noexcept { return m_definition_name; }
  const LStr& EquipmentId() const noexcept { return m_equipment_id; }
  const CEqProfile& Profile() const noexcept { return m_profile; }
  CEqScnSet& Scenes() noexcept { return m_set; }
  CEqFxRunner& Runner() noexcept { return m_runner; }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }
  CPlomEqList& InstrumentList() noexcept { return m_list; }
  CEqScnList& SceneList() noexcept { return m_scene_list; }
  // Plays scene `scene` (its steps, LFOs and effects); -1 stops.
  void PlayScene(int32_t scene);
  // The scene find window (made on first use) and one find from the scene
  // list's selection: +1 forward, -1 backward; the alert sound when no
  // scene matches. Find does nothing before the window exists.
  CEqFindWin& ShowFindWindow();
  CEqFindWin* FindWindow() noexcept { return m_find_win.get(); }
  void FindScene(int32_t direction);
  // Copies the source's delay or fade (transition) to the selected
  // instruments' tracks of the controls ticked in the time-parameter window
  // (the ticks and the step choice are kept for the next time), one undo
  // step; the step grid or the LFO row gives the focused time.
  void CopyTimeCommand(const SEqTimeSource& source);
  // The focused time of the step area: in the steps view the grid's delay or
  // fade field, in the LFOs view the LFO row's delay or transition field,
  // when the step area holds the keyboard focus; false otherwise.
  bool FocusedTimeSource(SEqTimeSource& source);
  // The selection sets over the instruments (instrument k is index k).
  CPlomSelSetSuit& SelectionSets() noexcept { return m_sel_sets; }

  // The window's frames (equipment_win.cpp).
  static constexpr char kFrameTextsName[] = "EQPFRMTXT";  // 0 "Base", 1 "Unit", 2 the monitor box
  static constexpr char kSceneEditTextsName[] = "EQSCNEDTF";  // 0-2 edit-mode buttons, 3-9 entry modes
  // "monitor": the strips show the input arriving at the module instead of
  // the levels it generates.
  void SetMonitor(bool on);
  bool Monitor() const noexcept { return m_monitor; }
  // The value format (0 "65535", 1 "100.00", 2 "256.0") of the strips and
  // the step grid; "lastpct" follows.
  void SetValueFormat(int32_t format);
  // Relative modify of the strips and the grid's levels; "lastrelmdf" follows.
  void SetRelativeModify(bool on);
  // The time gang mode of the grid and the LFO row.
  void SetEntryMode(int32_t mode);
  // 0 the step grid, 1 the LFO row, 2 the effect frame.
  void SetLfoEditMode(int32_t mode);
  int32_t LfoEditMode() const noexcept { return m_lfo_edit; }
  // Instrument numbers ("Unit") instead of base addresses ("Base").
  void SetShowUnitNumbers(bool on);
  bool ShowUnitNumbers() const noexcept { return m_unit_numbers; }
  // The control the grid and the LFO row show: profile control `control`
  // (-1 none); the control header selects it.
  void SelectControl(int32_t control);
  // The scene the grid, the LFO row and the effect frame show (-1 none).
  void ShowScene(int32_t scene);
  // Places the header items beside the strips' rows, the step numbers and
  // captions beside the grid's and LFO row's fields.
  void PlaceHeaders();
  // Pushes every view option to the panes (after reading keys or a chunk).
  void ApplyViewOptions();
  // The divider positions "scenediv" and "scneddiv" (read in scene mode only).
  void WriteFrameKeys(LPrefNode& node);
  void ReadFrameKeys(LPrefNode& node);
  CPaneDivider& Divider() noexcept { return m_divider; }
  LStdCheck& MonitorCheck() noexcept { return m_monitor_check; }
  LPopupList& FormatPopup() noexcept { return m_format_popup; }
  CStateButton& RelativeButton() noexcept { return m_relative_button; }
  LPopupList& EntryPopup() noexcept { return m_entry_popup; }
  CStateButton& EditModeButton(int32_t mode) noexcept {
    return mode == 0 ? m_steps_button : mode == 1 ? m_lfos_button : m_effects_button;
  }
  CSideHeaderFrame& BaseHeader() noexcept { return m_base_header; }
  CSideHeaderFrame& ControlHeader() noexcept { return m_control_header; }
  LScrollFrame& StepArea() noexcept { return m_step_area; }
  void FrameChanged(const CLRect& old_frame) override;
  CEqInstList& UnitRow() noexcept { return m_unit_row; }
  CEqEnvList& StepList() noexcept { return m_env_list; }
  CEqEnvHeadList& StepHeader() noexcept { return m_env_head; }
  CEqLfoList& LfoList() noexcept { return m_lfo_list; }
  CEqLfoHeaderList& LfoHeader() noexcept { return m_lfo_head; }
  CEqFxFrame& FxFrame() noexcept { return m_fx_frame; }
  // Select All: every instrument in the strips; then, in scene mode, the
  // whole step grid (LFO row) when the grid (LFO row) holds the focus or a
  // selection in its view, else every instrument of the instrument row (in
  // the effects view the selected effect then drives them all).
  void SelectAll();

 protected:
  // Message `number` of "EQWMSG" with "%0" replaced by `name`, in the
  // message box; tests answer it.
  virtual void Message(uint32_t number, std::string_view name);
  // A file message (ui/dialogs/message_dialog.h) in the message box.
  virtual void ShowFileError(std::string_view text);
  // "scenemode": 1 while the scene frame is shown.
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  static void OnView(void* context, bool is_input, const CDmxFrame& frame);
  // The pane messages of the frames; true when taken.
  bool HandleFrameMessage(const LMessage& in);
  void BuildFrames();
  // The step view, the LFO view or the effect frame, as the edit mode says.
  void ShowEditMode();
  // The Edit menu's list: the scene list, grid, LFO row or effect frame
  // holding the focus; null when none does.
  LPane* FocusedEditList();
  void RememberSplits();
  // The keyboard focus lies in `pane` or inside it (below the divider).
  bool FocusInside(const LPane& pane);
  // A control field of the strips took the focus: the control header and
  // the step views follow it.
  void FollowFocusedControl();
  // The instrument row selects the effect frame's selected effect's instruments.
  void ShowEffectUnits();
  static void OnSetChange(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);
  static void OnMergeChange(void* context, LRecChange& change);
  // The driver's slot table from the merge record and the instruments.
  void ApplyMergeTable();
  // A copy of the merge record, for a document header.
  LRecPtr CopyMergeRecord() const;
  // The merge record takes `loaded`'s controls, then follows the fixture.
  void TakeMergeRecord(const LRec& loaded);
  void ReadyMenus(LMenuBar& bar);
  bool DoMenuItem(const LMenuItem& item);
  // Open, Save and Save As (equipment_win_files.cpp).
  void ReadyFileMenus(LMenuBar& bar);
  bool DoFileMenuItem(const LMenuItem& item);
  // The Equipment menu's instrument and scene commands and their dialogs
  // (equipment_win_cmds.cpp).
  void ReadyCommandMenus(LMenuBar& bar);
  bool DoCommandMenuItem(const LMenuItem& item);
  // The scene commands' operations (equipment_win_cmds.cpp). `levels` of
  // the strips; the focused instrument and control (its channel-map entry)
  // of the strips' focus cell; false when no control field has the focus.
  uint16_t EntryLevel(size_t unit, size_t entry);
  bool FocusedControl(size_t& unit, size_t& entry);
  void NewSceneFromLevels();
  void SortScenes();
  void MakeStandbyCopy();
  void TakeLevelsIntoScene(bool pan_tilt_only);
  void AutoApplyLevel();
  void ReverseCommand();
  void QuickZeroCommand();
  void AddStepsFromLevels();
  // With a selection in the step grid: a copy of each selected step after
  // it, the selection moved to the copies, one undo step.
  void DuplicateSelectedSteps();
  // The control new steps go to: the grid's shown control when the grid has
  // the focus, else the strips' focused control, else the grid's control.
  bool StepControl(size_t& entry);
  void StepSettingsCommand();
  void FillEffectsMenu(LMenuBar& bar);
  bool AddLibraryEffect(std::string_view name);
  // Entries of Pan and Tilt (none when the fixture lacks one).
  std::vector<size_t> PanTiltEntries() const;
  void ClearUndoHistory();
  LStr DocumentTitle() const;
  // What the equipment's document steps are made of.
  static SModuleDocKind DocKind();
  // MIDI control, the pad, the motion editors and the pan/tilt keys
  // (equipment_win_motion.cpp).
  void ReadyMotionMenus(LMenuBar& bar);
  bool DoMotionMenuItem(const LMenuItem& item);
  // The pad window's messages and the pan/tilt keys; true when taken.
  bool HandleMotion(const LMessage& in);
  static bool HeardMidi(void* context, int32_t kind, int32_t a, int32_t b, int32_t c);
  static void ReleaseMidi(CEquipmentWin* window);
  // Registers with the shared MIDI control (its map synchronised first).
  void ListenToMidi();
  bool MidiController(int32_t controller, int32_t value, int32_t previous);
  // Pan and tilt of every selected instrument, one undo step (merged with
  // the previous one of the same selection).
  void SetSelectionPanTilt(const std::vector<std::pair<uint32_t, uint32_t>>& values);
  bool PanTiltKey(const LMessage& in);
  // The pad's point from the selection's mean pan and tilt.
  void PadFollowsSelection();

 public:
  // Activation registers the window with the shared MIDI control (and
  // synchronises its map with the fixture); deactivation leaves it. The
  // pad window in front registers its equipment window again.
  void StateChanged(LPaneState state) override;
  // The window has a control named "Pan" and one named "Tilt" with channels.
  bool HasPanTilt() const;
  // Pan and tilt of the selected instruments to the middle of their ranges
  // (one undo step); moves them by (h, v) steps of 1 (8-bit), 256 (16-bit)
  // or 16 (16-bit, `fine`), clamped.
  void HomeSelection();
  void NudgePanTilt(int32_t h, int32_t v, bool fine);
  // Opens the pad window once (at the kept rectangle when it is valid),
  // brings it to the front and points it at the selection.
  void OpenPadWindow();
  CEqPadWin* PadWindow() const noexcept { return m_pad_win.get(); }
  const CLRect& PadPlace() const noexcept { return m_pad_place; }
  // The control the chase dialog drives (the one chosen in the control
  // header; -1: the dimmer, else the first control with a channel).
  void SetMotionControl(int32_t control) noexcept { m_motion_control = control; }
  int32_t MotionControl() const;

 private:
  // Instrument commands (add, duplicate, sort, set same, names), the merge
  // window, the selection sets and their keys and chunk, the "merge" keys
  // (equipment_win_inst_cmds.cpp). HandleSelectionSets: true when the
  // message was dealt with. ReadInstrumentChunk: true when the chunk was one
  // of its own.
  void ReadyInstrumentMenus(LMenuBar& bar);
  bool DoInstrumentMenuItem(const LMenuItem& item);
  bool HandleSelectionSets(const LMessage& in);
  void WriteInstrumentKeys(LPrefNode& node);
  void ReadInstrumentKeys(LPrefNode& node);
  void WriteInstrumentChunks(LChunkWriter& parent);
  bool ReadInstrumentChunk(LChunkReader& chunk);
  // The instrument list, or a pane inside it, holds the keyboard focus.
  bool InstrumentListFocused();
  // Adds `count` instruments at free addresses with pan and tilt homed,
  // one undo step; they become the selection.
  void AddInstruments(size_t count);

  LAsyncHost& m_host;
  CEqDriver& m_driver;  // owned by the module manager's entry
  LStrListResRef m_texts;
  CUNDOQ m_undo;
  LStr m_definition_name;
  CEqProfile m_profile;
  CEqScnSet m_set;
  CEqFxRunner m_runner;
  CEqFxEngine m_engine;
  std::unique_ptr<CEqPlayback> m_playback;
  std::vector<LStr> m_control_names;  // per channel-map entry, in map order
  CRecNotifier m_merge;
  // The window's frames (equipment_win.cpp), built before the lists they hold.
  LStrListResRef m_frame_texts;
  CPaneDivider m_divider;
  CEqLaidOutFrame m_unit_frame;
  LStdCheck m_monitor_check;
  LPopupList m_format_popup;
  CStateButton m_relative_button;
  CSideHeaderFrame m_base_header;
  CSideHeaderFrame m_control_header;
  LScrollFrame m_unit_area;
  LFrame m_scene_param_frame;
  LScrollFrame m_scene_area;
  LFrame m_scene_data_frame;
  LFrame m_scene_edit_frame;
  LPopupList m_entry_popup;
  CStateButton m_steps_button;
  CStateButton m_lfos_button;
  CStateButton m_effects_button;
  LScrollFrame m_step_area;
  CEqFxFrame m_fx_frame;
  CPlomEqList m_list;
  CEqScnList m_scene_list;
  CEqInstList m_unit_row;
  CEqEnvHeadList m_env_head;
  CEqEnvList m_env_list;
  CEqLfoHeaderList m_lfo_head;
  CEqLfoList m_lfo_list;
  int32_t m_control = -1;  // the profile control the step views show
  int32_t m_scene_split = -1;  // "scenediv", kept while scene mode is off
  int32_t m_scene_edit_split = -1;  // "scneddiv"
  bool m_showing_effect_units = false;  // the row's selection is set, not chosen
  bool m_going = false;  // in the destructor
  // Open, Save, Save As and the save question; Load is its reader (it
  // settles the file itself: another fixture's document keeps the window's).
  CModuleDocSteps m_doc{*this, DocKind(), [this] { return m_set.Modified(); },
                        [this](const LStr& location) {
                          return Load(location, true) ? CModuleDocRead::kFileSettled : CModuleDocRead::kNotRead;
                        },
                        [this](const LStr& location) { return Write(location); }};
  LStr m_equipment_id;
  // The commands' state (equipment_win_cmds.cpp).
  bool m_scene_mode = false;
  bool m_monitor = false;
  int32_t m_percent = 0;
  int32_t m_entry_mode = 0;
  int32_t m_lfo_edit = 0;
  bool m_relative = false;
  bool m_lfo_use = true;
  bool m_fx_use = true;
  bool m_unit_numbers = false;
  CLRect m_pad_place;
  LStrListResRef m_cmd_texts;                 // "EQPCMDTXT": the commands' undo step names
  std::unique_ptr<CEqFindWin> m_find_win;     // made on first use, kept
  std::vector<LStr> m_effect_names;           // the "Effects" submenu, filled once
  bool m_effects_menu_filled = false;
  bool m_find_put_away = false;               // the find window hidden with its window
  std::vector<bool> m_time_ticks;             // the time-parameter window's ticked controls
  uint32_t m_time_choice = 0;                 // and its step choice
  // MIDI control and motion state (equipment_win_motion.cpp).
  std::unique_ptr<CEqPadWin> m_pad_win;
  int32_t m_motion_control = -1;
  // Set while the window is registered with the shared MIDI control.
  std::unique_ptr<CEquipmentWin, void (*)(CEquipmentWin*)> m_midi_listening{nullptr, nullptr};
  // Instrument commands' state (equipment_win_inst_cmds.cpp).
  // The selection sets over the instruments. The panes above speak to the
  // window while they are built and destroyed, before and after the sets
  // exist: messages reach the sets only while IsLive says they are there.
  class CSelSets final : public CPlomSelSetSuit {
   public:
    explicit CSelSets(CEquipmentWin* owner);
    ~CSelSets() override;
    static bool IsLive(const CEquipmentWin* owner);

   private:
    const CEquipmentWin* m_window;
  };
  CSelSets m_sel_sets{this};
};
