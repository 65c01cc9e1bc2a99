// The Lookout module's window: the levels that pass its place in a flow as a
// scrolling table of channel cells (number, meter, value by radix, and on
// demand the channel's name and its patch input), re-mapped through the
// Lookout's own patch when that is active.
//
// Frames come as in the Monitor (levels/monitor/): the Monitor driver's
// listener on the worker applies the patch (levels/lookout/lookout_view.h),
// hands the shown frame to a CMonitorFeed (no hold) and posts one note; the
// main thread follows on a 33 ms redraw timer, and a 1000 ms status timer
// writes the "TURNSTAT" report and clears the display once no frame came.
// The document is a field-view set (levels/lookout/field_view.h) owned by a
// CRecNotifier whose modified flag is the dirty flag; its 'uspt' and 'ichs'
// are the patch, its 'onms' the names. Open, Save and Save As work on ".dfv"
// files ("FLDVWFFLT"/"FLDVWFFMT"); saves go through LFileSave, so a failed
// save leaves the old file as it was and says so; a file that is neither
// form fails without changing the path or the dirty flag.
// List cells ("LKOUTCELL"): meter (shown while meters are on), channel
// number, value text, name (while names are shown) and patch input (while
// 'uspt' is set; empty for a channel that is not re-mapped). The list
// ("LKOUTWIN": status 1, scroll frame 2, field view 3) has as many columns as whole cells
// fit its width and (columns + 511) / columns rows.
// Field-view mode shows the set's blocks (levels/lookout/field_view_frame.h)
// in place of the list; edit mode lets them be moved, resized and made.
// Options: radix, font size (100/125/150/200), meter, names; each change also
// becomes the default of new windows (the "lookout" group: "lastradix",
// "lastmeter", "lastvwname", "lastfsize", "lastfvfile", "lastbgfile",
// "lastplace").
// Saved state: keys "radix", "fsize", "meter", "name", "fvfile", "bgfile",
// "fvmode"; the 'LKOT' chunk (BE u16 radix, font size, meter, field-view
// mode, the background location text relative to BaseLocation(), u16
// names), when the name suite holds sets 'SELS' with the suite's part, then
// the set as a record chunk ('ZOZO'/'LFVS'), then 'DMUI'. Reading
// also takes a legacy 'ZOZO'/'DMFV' chunk in place of the record, and a
// whole location as the background text.
// Main thread only, except the listener (worker, work lock held).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "engine/selsets/sel_set_suite.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "foundation/threads/async_event.h"
#include "levels/lookout/field_view_frame.h"
#include "levels/lookout/lookout_view.h"
#include "levels/monitor/monitor_feed.h"
#include "ui/buttons/level_meter.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"
#include "ui/undo/undo_queue.h"

class LMenuBar;
class LMenuItem;
class LPrefNode;

struct SLookoutOptions {
  uint32_t font_size = 100;  // percent
  LookoutRadix radix = LookoutRadix::kDecimal;
  bool meter = true;
  bool names = false;
  bool operator==(const SLookoutOptions&) const = default;
};

class CLookoutCell final : public CCellFrame {
 public:
  static constexpr int32_t kMeterSteps = 255;
  static constexpr size_t kNameChars = 11;  // what a name field holds

  // `layout` names the cell's layout: "LKOUTCELL" in the list,
  // "FLDVWCELL" in a field-view grid; either reads "vwnam" (names shown),
  // "vwich" (patch active) and "vwmtr" (meters on: a grid's empty cell
  // hides its meter but keeps its entry where the others have theirs).
  explicit CLookoutCell(CCellListPane* list, const char* layout = "LKOUTCELL");
  ~CLookoutCell() override;

  void Show(int32_t channel, uint8_t level, const SLookoutOptions& options, const LStr& name,
            std::string_view patch_text);
  // An empty cell of a field-view grid: nothing shown but, in edit mode,
  // the empty channel entry.
  void ShowEmpty(bool edit);
  // The channel entry (0..512) shows in place of the number in edit mode.
  void ShowEntry(bool edit, int32_t channel);
  // Fonts at the options' size, widest texts, panes shown as the options
  // and the patch flag say.
  void Prepare(const SLookoutOptions& options, bool patch);

  CLevelMeter& Meter() noexcept { return m_meter; }
  LTextPane& ChannelText() noexcept { return m_channel; }
  LTextPane& ValueText() noexcept { return m_value; }
  LEditText& NameField() noexcept { return m_name; }
  CMonitorNumVol& PatchField() noexcept { return m_patch; }
  CNumVol& ChannelEntry() noexcept { return m_entry; }

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  CLevelMeter m_meter;
  LTextPane m_channel;
  LTextPane m_value;
  LEditText m_name;
  CMonitorNumVol m_patch;
  CSeparatorPane m_separator;
  CNumVol m_entry;
  bool m_names_shown = false;
  bool m_meters_shown = true;
  bool m_patch_shown = false;
};

// The name a name field keeps: cut after kNameChars characters (UTF-8
// sequences kept whole).
std::string LookoutClipName(std::string_view name);

class CLookoutList final : public CCellListPane {
 public:
  static constexpr int32_t kChannels = 512;

  // `scroll` is its owner and parent; the options and the set outlive it.
  CLookoutList(LScrollFrame* scroll, const SLookoutOptions* options, CRecNotifier* set);

  // Columns for the list's width; rows and columns are made again when the
  // count changes.
  void FitColumns();
  void Update(const CDmxFrame& frame);
  // The options or the patch flag changed: cells sized and loaded again.
  void Restyle();
  uint8_t Value(int32_t channel) const noexcept { return m_values[static_cast<size_t>(channel)]; }
  // The patch field's text of a channel index: input + 1, empty while the
  // channel is not re-mapped or the patch is off.
  std::string PatchText(int32_t index) const;

  // A name typed into a cell's name field sets the channel's name; a fixed
  // patch input v sets its input slot to v - 1 (both undoable).
  LMessage Handle(const LMessage& in) override;
  // A new width fits the columns again at once, before any frame comes.
  void FrameChanged(const CLRect& old_frame) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;

 private:
  const SLookoutOptions* const m_options;
  CRecNotifier* const m_set;
  std::array<uint8_t, kChannels> m_values{};
};

class CLookoutWin : public CModuleWin {
 public:
  static constexpr uint32_t kKind = 8;
  static constexpr uint32_t kStatusPeriodMs = 1000;
  static constexpr uint32_t kRedrawPeriodMs = 33;
  static constexpr uint32_t kUndoBytes = 1048576;
  static constexpr uint32_t kStateTag = FourCC("LKOT");
  static constexpr CLRect kDefaultPlace{420, 220, 900, 620};

  CLookoutWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver);
  ~CLookoutWin() override;

  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The "lookout" group: the kind's place and the defaults of new windows.
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);
  static CLRect& SavedPlace() noexcept;
  static SLookoutOptions& DefaultOptions() noexcept;
  // The folder against which the state stores the background location:
  // the application's base location unless set (tests).
  static LStr& BaseLocation();

  const SLookoutOptions& Options() const noexcept { return m_options; }
  LRec* Set() const noexcept { return m_holder.Root(); }
  CRecNotifier& Holder() noexcept { return m_holder; }
  CLookoutList& List() noexcept { return m_list; }
  CFvViewFrame& FieldView() noexcept { return m_field; }
  // Channel Names > Load and Save go through it: its files carry the
  // names of the set ('onms').
  CPlomSelSetSuit& NameSuite() noexcept { return m_names; }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }
  const CDmxFrame& DrawnFrame() const noexcept { return m_drawn; }
  const LStr& StatusText() const noexcept { return m_status_text; }
  const LStr& DocumentPath() const noexcept { return m_doc.File(); }
  bool IsFieldViewMode() const noexcept { return m_field_view; }
  bool IsEditMode() const noexcept { return m_edit_mode; }

  // The document's Open and Save paths without their panels. Open clears
  // the undo history; a failed read changes nothing. Save reports a failure
  // in the file error dialog.
  bool OpenDocument(const LStr& location);
  bool SaveDocument(const LStr& location);
  // The field view's background picture from an image file (its path is
  // kept); false, nothing changed, when the file is no image.
  bool LoadBackground(const LStr& location);
  const LStr& BackgroundPath() const noexcept { return m_bg_path; }

  // The base's naming; the names' selection-set window is titled after the module.
  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;
  bool TakeFile(const LStr& location) override;
  bool CanClose() override;
  bool HasUnsavedDocument() const override;
  std::string_view DocumentExtension() const override;
  void WriteDocument(LStrm& stream) override;

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;
  LMessage Handle(const LMessage& in) override;

 protected:
  // A file message naming the file and the reason (a failed open or save),
  // in the message box; tests read it.
  virtual void ShowFileError(std::string_view text);

 private:
  static void FrameArrived(void* context, CDmxFrame& frame);
  static void SetChanged(void* context, LRecChange& change);
  static bool ChannelNames(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color);
  void Redraw();
  void StatusTick();
  void RebuildPatch();
  void ApplyOptions(const SLookoutOptions& options);
  void SetFieldViewMode(bool on);
  void SetEditMode(bool on);
  void ReadyMenus(LMenuBar& bar);
  bool DoMenuItem(const LMenuItem& item);
  bool AskToGoOn(uint32_t question);
  // The document steps' reader and writer.
  CModuleDocRead ReadDocument(const LStr& location);
  bool WriteTo(const LStr& location);
  void OpenCommand();
  bool SaveCommand();
  bool SaveAsCommand();
  void BackgroundCommand();

  LAsyncHost* const m_host;
  CMonDriver* const m_driver;  // owned by the module manager's entry
  CUNDOQ m_undo;
  CRecNotifier m_holder;
  CPlomSelSetSuit m_names;
  CModuleDocSteps m_doc;
  CLookoutPatch m_patch;
  CDmxFrame m_shown;  // the worker's patched frame
  CMonitorFeed m_feed;
  CDmxFrame m_drawn;
  LAsyncEvent m_note;
  LTimer m_status_timer;
  LTimer m_redraw_timer;
  LStrListResRef m_texts;
  LStrListResRef m_turn_strings;
  LStr m_status_text;
  SLookoutOptions m_options;
  LStr m_bg_path;
  bool m_field_view = false;
  bool m_edit_mode = false;
  // The layout's panes, in its order.
  LTextPane m_status;
  LScrollFrame m_scroll;
  CLookoutList m_list;
  CFvViewFrame m_field;
};

// Registers the Lookout's kind, its group and the field-view schemas.
void RegisterLookout();
