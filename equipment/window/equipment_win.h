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
// Panes (layout "EQPWIN"): 1 the instrument strips (CPlomEqList, which also
// holds the level frame and hands it to the driver), 2 the scene list,
// shown only in scene mode; a scene chosen there plays at once. The step
// grid, LFO row and effect frame are not laid out yet.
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
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dmx/dmx_frame.h"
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
#include "ui/panes/text_pane.h"
#include "ui/undo/undo_queue.h"

class LChunkReader;
class LChunkWriter;
class LMenuBar;
class LMenuItem;
class LPrefNode;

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
  // read or parsed, or no worker, makes nothing.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The location of a definition: `name` itself when it is a readable file
  // (a location text or a path), else the file of that name in the shared
  // "Equipments" folder or one of its sub-folders (the equipment menus
  // give the bare file name of an item in a submenu), else in the user's
  // equipment folder; empty when none is.
  static LStr FindDefinition(std::string_view name);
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
  const LStr& DocumentPath() const noexcept { return m_doc_path; }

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
  // The selection sets over the instruments (instrument k is index k).
  CPlomSelSetSuit& SelectionSets() noexcept { return m_sel_sets; }

 protected:
  // Message `number` of "EQWMSG" with "%0" replaced by `name`, in the
  // message box; tests answer it.
  virtual void Message(uint32_t number, std::string_view name);
  virtual void ShowFileError();
  // "scenemode": 1 while the scene frame is shown.
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  static void OnView(void* context, bool is_input, const CDmxFrame& frame);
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
  void StepSettingsCommand();
  void FillEffectsMenu(LMenuBar& bar);
  bool AddLibraryEffect(std::string_view name);
  // Entries of Pan and Tilt (none when the fixture lacks one).
  std::vector<size_t> PanTiltEntries() const;
  void ClearUndoHistory();
  LStr DocumentTitle() const;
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
  CPlomEqList m_list;
  CEqScnList m_scene_list;
  LStr m_doc_path;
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
