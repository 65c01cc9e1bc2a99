// The Chaser module's window (kind 3, key name "Chaser"): one object that is
// the module, its window, the owner of a chase set and of the chase
// sequencer that plays it. The window shows the chases in a chase list and
// the steps of the selected chase in a step list, holds the bypass and
// mix-in checks and the rate field, and reads and writes ".dmc" chase
// documents (type 'DMXC').
// Panes, in the order the layout "CHSWIN" numbers them: 1 the bypass check,
// 2 the mix-in check, 3 the rate caption, 4 the fixed-rate frame ("CHSFXRTF":
// its field, 0-20 steps per second, two decimals; shown in fixed-rate mode),
// 5 the relative-rate frame ("CHSRLRTF": its field, 0-400 percent; shown
// otherwise), 6 the chase list's scroll frame
// (its top header holds the captions of the columns the rows show), 7 the
// step list's scroll frame.
// Modes: fixed-rate mode plays every chase at the fixed rate; relative-rate
// mode scales each chase's own rate by the percentage. Chase mix mode plays
// every chase at once, each at the level of one input slot (slot n + 1 for
// chase n); leaving it restarts the selected chase.
// Speed from DMX: with speed control on, the input level v of the speed
// channel (1-512) sets the active rate field to min + (max - min) * x * x,
// x = v / 256 up to 128 and v / 255 above, and applies it; such a rate is no
// edit, so the application's last chase rate stays. A channel past the
// latched input, or speed control off, leaves the rate alone.
// Preference keys, in order: "bypass", "mixin", "fixrate", "relrate",
// "ratemode" (1 relative), "patmix" (1 chase mix), "chasefile" (read: the
// file is opened), group "setn" ("spct", "spch"), then the base's "wpos".
// State chunks: 'CHSR' (u16 bypass, u16 mix-in, u16 rate mode, f32 fixed
// rate, f32 relative rate, u16 chase mix, the document's location as a
// NUL-terminated text; reading stops at the first missing field), the chase
// set ('ZOZO'/'DMXC'), the settings record ('ZOZO'/'CHST': "spct" u8, "spch"
// i32), then the base's 'DMUI'.
// Family group "chs": "lastplace", "fspec" (last folder), "lastmix" (mix-in
// of new windows), "lastratemode" (0 fixed rate, 1 relative).
// Texts ('CST#' "CHSWIN"): 0 the title, 1 bypass, 2 mix-in, 3 the rate
// caption, 4-7 the menu titles of New Chase, Fixed Rate, Chase Mix and Speed
// from DMX, 8-10 Open, Save, Save As.
// Keys: with the focus in either list, the up and down arrows move its
// selection by one row and select that chase or hold that step.
// Threads: main thread, except the driver's callback (worker, engine lock
// held), which hands the frame to the sequencer and latches the input for
// the speed update.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/paced_drivers.h"
#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/records/read_faults.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "foundation/threads/async_event.h"
#include "sequencing/chaser/chase_seq.h"
#include "sequencing/chaser/chase_set.h"
#include "sequencing/chaser_win/chase_list.h"
#include "sequencing/chaser_win/chase_step_list.h"
#include "ui/controls/std_check.h"
#include "ui/menus/menu.h"
#include "ui/frames/layout_frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"
#include "ui/undo/undo_queue.h"

class LMenuBar;
class LMenuItem;
class LPrefNode;
class LRecSchema;
struct SLastUsedValues;

QV_COMMAND(CChsCmd_FixRate);
QV_COMMAND(CChsCmd_ChsMix);
QV_COMMAND(CChsCmd_SpdCtl);

// The settings record 'ZOZO'/'CHST': speed control on, speed channel.
inline constexpr uint32_t kChsSettingsType = 0x43485354;  // 'CHST'
const LRecSchema& ChaserSettingsSchema();
enum ChaserSettingsField : uint8_t { kChsSpeedOn = 0, kChsSpeedChannel = 1 };

class CChaserWin : public CModuleWin, public CModulePlace<CChaserWin> {
 public:
  static constexpr uint32_t kKind = 3;
  static constexpr char kTypeKey[] = "Chaser";
  static constexpr float kMaxFixedRate = 20.0f;
  static constexpr float kMaxRelativeRate = 400.0f;
  static constexpr float kDefaultRelativeRate = 100.0f;
  static constexpr uint32_t kDefaultSpeedChannel = 512;
  static constexpr uint32_t kTagState = 0x43485352;  // 'CHSR'
  // The window is never made smaller than its controls' row and this many
  // chase rows, nor narrower than kMinWidth.
  static constexpr int32_t kMinRows = 3;
  static constexpr int32_t kMinWidth = 360;
  // Where a new Chaser opens while the kind has no saved place.
  static constexpr CLRect kDefaultPlace{480, 120, 480 + 600, 120 + 300};

  CChaserWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CChsDriver* driver);
  ~CChaserWin() override;

  // The factory's maker of kind 3: a chaser driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The application's last chase values (SetLastUsedTimes), or the
  // process's own before it gives them.
  static SLastUsedValues& LastUsed() noexcept;
  static void SetLastUsedTimes(SLastUsedValues* last) noexcept;
  // What a new window starts with, kept in the family group "chs".
  struct SLastSettings {
    bool mix_in = false;
    bool relative = false;  // relative-rate mode
    LStr folder;            // where the panels start
  };
  static SLastSettings& LastSettings() noexcept;
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);

  CChaseSet& Chases() noexcept { return m_set; }
  CPlomChaseSeq& Sequencer() noexcept { return m_seq; }
  CPlomChaseList& ChaseList() noexcept { return m_chase_list; }
  CPlomChaseHeader& ChaseHeader() noexcept { return m_chase_header; }
  CPlomChaseStepList& StepList() noexcept { return m_step_list; }
  CNumVol& FixedRateField() noexcept { return m_fixed_rate; }
  CNumVol& RelativeRateField() noexcept { return m_relative_rate; }
  CLayoutFrame& FixedRateFrame() noexcept { return m_fixed_frame; }
  CLayoutFrame& RelativeRateFrame() noexcept { return m_relative_frame; }
  LRec* Settings() const noexcept { return m_settings.get(); }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }

  bool FixedRateMode() const noexcept { return m_chase_list.FixedRate(); }
  bool ChaseMixMode() const noexcept { return m_chase_list.ChaseMix(); }
  bool Bypassed() const noexcept { return m_bypassed; }
  bool MixIn() const noexcept { return m_mix_in.load(std::memory_order_relaxed); }
  void SetFixedRateMode(bool fixed);
  void SetChaseMixMode(bool mix);
  void SetBypass(bool bypass);
  void SetMixIn(bool mix_in);
  bool SpeedControl() const noexcept;
  uint32_t SpeedChannel() const noexcept;
  void SetSpeedControl(bool on, uint32_t channel);

  // The active rate field's value into the sequencer; `edit` (a value the
  // user set in fixed-rate mode) also makes it the last chase rate.
  void ApplyRate(bool edit);
  // The smallest content size: the controls and kMinRows chase rows.
  CLPoint MinimumSize() const;
  // Main thread: the speed channel of the latched input into the rate.
  void SpeedUpdate();
  // The driver's callback body (worker, engine lock held): latches an input
  // frame, then the sequencer fills `frame`. False: the frame is sent.
  bool MakeFrame(CDmxFrame& frame);

  // A new chase from the last chase values after the selected row (at the
  // end without one), selected; its index.
  int32_t CreateChase();
  // The chase list's selected chase into the sequencer (restarting it).
  void ChaseSelected();

  // The document: its location (empty: none) and its title.
  const LStr& DocumentLocation() const noexcept { return m_doc.File(); }
  LStr DocumentTitle() const;
  // Replaces the chases by a chase document's; false, changing nothing,
  // when it is none.
  bool OpenDocument(const LStr& location);
  // Writes the chases to `location`; true on success (the set is then
  // unmodified and the file the document).
  bool WriteDocumentTo(const LStr& location);
  bool SaveDocument();
  bool SaveDocumentAs();

  // The cue sheet's operation: the first chase of that name is selected and
  // started; no such chase changes nothing.
  void RunOp(std::string_view operation) override;
  // A ".dmc" document offered from the command line, after asking to save
  // changes; other files are declined.
  bool TakeFile(const LStr& location) override;
  bool CanClose() override;
  bool HasUnsavedDocument() const override;
  std::string_view DocumentExtension() const override;
  void WriteDocument(LStrm& stream) override;
  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;

  LMessage Handle(const LMessage& in) override;

 private:
  static bool FrameCallback(void* context, CDmxFrame& frame);
  // Up and down arrows with the focus in a list move its selection by one
  // row (no wrap; at the ends the key is swallowed) as a click would; true
  // when the key was taken.
  bool ListKey(const LMessage& in);
  void ReadyMenus(LMenuBar& bar);
  bool DoCommand(const LMenuItem& item);
  // Open, Save and Save As (chaser_win_files.cpp).
  void ReadyFileMenus(LMenuBar& bar);
  bool DoFileCommand(const LMenuItem& item);
  void OpenCommand();
  // Shows the rate field of the mode and lays the window out again.
  void ShowRateField();
  void SetDocument(const LStr& location);
  // A stored rate, when it is a finite number, clamped into the field.
  static void SetStoredRate(CNumVol& field, double value);
  // What the chaser's document steps are made of: the panels' types, the
  // untitled name, the kind's folder; the reader and the writer.
  static SModuleDocKind DocKind();
  // Reads the chase set; a file it refuses leaves why in m_refusal.
  CModuleDocRead ReadDocument(const LStr& location);
  bool WriteTo(const LStr& location);

  LAsyncHost* const m_host;
  CChsDriver* const m_driver;  // owned by the module manager's entry
  CChaseSet m_set;
  CPlomChaseSeq m_seq;
  LRecPtr m_settings;
  LStrListResRef m_texts;
  CUNDOQ m_undo;
  LAsyncEvent m_speed_note;
  CDmxFrame m_latched;  // the last input, under the engine lock
  std::atomic<bool> m_mix_in{false};
  bool m_bypassed = false;
  LReadRefusal m_refusal;  // why the last file refused was not read
  // Open, Save, Save As and the save question over the chase set.
  CModuleDocSteps m_doc{*this, DocKind(), [this] { return m_set.IsModified(); },
                        [this](const LStr& location) { return ReadDocument(location); },
                        [this](const LStr& location) { return WriteTo(location); }};
  // Panes, in layout order.
  LStdCheck m_bypass_check;
  LStdCheck m_mix_in_check;
  LTextPane m_rate_caption;
  CLayoutFrame m_fixed_frame;
  CLayoutFrame m_relative_frame;
  // Each rate field lives in its frame (and has it as its owner, so that the
  // frame counts it among its children); its messages reach the window
  // through the frame.
  CNumVol m_fixed_rate;
  CNumVol m_relative_rate;
  LScrollFrame m_chase_scroll;
  CPlomChaseList m_chase_list;
  CPlomChaseHeader m_chase_header;
  LScrollFrame m_step_scroll;
  CPlomChaseStepList m_step_list;
};
