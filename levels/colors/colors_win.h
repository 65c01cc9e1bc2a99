// The Colors module's window (kind 9, family group "colors"): edits a colour
// changer (levels/colors/color_frames.h), a wheel of named, coloured frames
// with a DMX value each, and sends the selected frame's value on one
// channel through its Console-family driver (engine/drivers/
// paced_drivers.h): the driver's hook writes the value into every frame,
// lengthening a frame too short to hold the channel; channel 0, or no
// selected row, writes nothing.
// The frames are saved as a colour selector's definition text in the
// "Color Changer" folder of the user's equipment folder (made when missing
// before each open or save dialog); every save, successful or not, tells
// the application its equipment may have changed ("CPlomColorEditWin_
// ChangeEq"). Saving goes through a temporary file, so a failed save leaves
// the old file whole. Open asks first when the frames hold unsaved changes.
// Rows (cell "CEFRCELL"): the number, the name, the value as a percent and
// as a number, the colour button (which opens the colour panel; every
// colour the panel reports lands, rounded to 0..255, on the frame of the
// row whose button has the focus, until the button loses it) and a
// separator. A row dragged within the list moves to the gap it is dropped
// at ('CEFR', the frame's 'CLFR' record; drags from elsewhere are refused).
// The up and down arrows, while a row has the focus, select the row before
// or after and keep the selection at its place in the view.
// Texts ('CST#' "COLORSWIN"): 0 the title, 1 the count caption, 2 the
// channel caption, 3-6 the column titles, 7 Open, 8 Save, 9 Save As.
// Layouts "COLORSWIN" (variables "rows": the rows the list shows, and "rh":
// a row's height as the list lays its cells out in the current fonts; panes
// in the order of the members below) and "CEFRCELL". Menu bar "COLOREDIT"
// ("CCesCmd_CedEvn": spread the values evenly). File types "COLORSFFLT"
// (open) and "COLORSFFMT" (save).
// Keys: "channel", "colorfile", then the base's. Family values: "lastplace",
// "lastchannel" (the channel a new window starts with) and "fspec" (the
// folder the document panels last used).
// Main thread only; the hook runs on the driver's worker under its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/paced_drivers.h"
#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "levels/colors/color_frames.h"
#include "platform/panels/color_panel.h"
#include "ui/buttons/color_btn.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"
#include "ui/undo/undo_queue.h"

class LMenuBar;
class LWindowPlacer;
class LPrefNode;

QV_EVENT(CPlomCeFrameList_ChangeVal);

class CColorFrameCell final : public CCellFrame {
 public:
  explicit CColorFrameCell(CCellListPane* list);
  ~CColorFrameCell() override;

  void Show(uint32_t row, const SColorFrame& frame);

  LTextPane& Number() noexcept { return m_number; }
  LEditText& Name() noexcept { return m_name; }
  CNumVol& Percent() noexcept { return m_percent; }
  CNumVol& Value() noexcept { return m_value; }
  CColorBtn& Color() noexcept { return m_color; }

 private:
  LTextPane m_number;
  LEditText m_name;
  CNumVol m_percent;
  CNumVol m_value;
  CColorBtn m_color;
  CSeparatorPane m_separator;
};

class CColorFrameList final : public CCellListPane {
 public:
  // `frames` must outlive the list; edits file their undo steps through the
  // list's handler chain.
  CColorFrameList(LHandler* owner, LPane* parent, CColorFrames& frames);
  ~CColorFrameList() override;

  // The selected row, -1 for none.
  int32_t SelectedRow() const;
  void SelectRow(int32_t row);
  // The row whose colour button the colour panel reports to, -1 for none.
  int32_t PanelRow() const noexcept { return m_panel_row; }
  // Opens the colour panel for a row's frame (the colour button's click).
  void OpenColorPanel(int32_t row);
  // A row dropped at a gap (0..rows) of this list: the frame moves there
  // (one undo step) and stays selected; false, with nothing changed, for the
  // row's own place (its gap or the one after it) or a position outside.
  bool DropRowAt(int32_t from, int32_t gap);
  // What a drag of the selected row carries: its 'CLFR' record as one
  // 'CEFR' item.
  LHandle<LScrapData> DragPayload() const;

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;
  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;

 private:
  static void FramesChanged(void* context, LRecChange& change);
  // A drag entering or dropping: only this list's own rows are taken.
  void TrackDrop(int32_t action);
  static void PanelChanged(void* context, const platform::PanelColor& color, int event);
  void ClosePanel();
  void Rebuild();
  // The up or down arrow (in `key_down`) while a row has the focus: the row
  // before or after the selected one (the focused one when none is; held
  // to the list) is selected and focused, and the view scrolls first
  // so that the selection keeps its place in it (KeptPlaceFirstRow).
  void StepSelection(const LMessage& key_down, int32_t step);
  // The first visible row that keeps a selection moving from `from` to `to`
  // in its place: at the offset `from` had from the top, except that a move
  // up from offset 3 or more comes one row nearer the top and a move down
  // from offset 0 or 1 one row further from it; offset 2 when `from` is not
  // wholly visible. Held to the list.
  int32_t KeptPlaceFirstRow(int32_t from, int32_t to) const;

  CColorFrames& m_frames;
  int32_t m_panel_row = -1;
  CListDragDropHelper m_drag{this, LListPane::kRows, 0};
};

class CColorsWin : public CModuleWin, public CModulePlace<CColorsWin> {
 public:
  static constexpr uint32_t kKind = 9;
  static constexpr char kTextsName[] = "COLORSWIN";
  static constexpr char kMenuBarName[] = "COLOREDIT";
  static constexpr char kCellName[] = "CEFRCELL";
  static constexpr char kOpenTypesName[] = "COLORSFFLT";
  static constexpr char kSaveTypesName[] = "COLORSFFMT";
  static constexpr char kFolderName[] = "Color Changer";
  static constexpr char kSpreadCommand[] = "CCesCmd_CedEvn";
  static constexpr uint32_t kShownRows = 12;
  static constexpr uint32_t kSmallestRows = 3;
  static constexpr CLRect kDefaultPlace{520, 120, 520 + 360, 120 + 320};
  enum Text : uint32_t {
    kTextTitle = 0,
    kTextCount = 1,
    kTextChannel = 2,
    kTextFirstColumn = 3,
    kTextOpen = 7,
    kTextSave = 8,
    kTextSaveAs = 9,
  };

  CColorsWin(LHandler* manager, LPane* window_parent, CCslDriver* driver);
  ~CColorsWin() override;

  // The factory's maker of kind 9: a Console-family driver, then the window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // "lastchannel": the channel a new window starts with.
  static uint32_t& LastChannel() noexcept;
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);
  // The "Color Changer" folder of the user's equipment folder, made when
  // missing; the null location when it cannot be had.
  static LStr ColorChangerFolder();
  // "fspec": the folder the document panels last used; empty until the
  // first panel, which starts in the "Color Changer" folder.
  static LStr& Folder() noexcept;

  CColorFrames& Frames() noexcept { return m_frames; }
  CColorFrameList& List() noexcept { return m_list; }
  CNumVol& CountField() noexcept { return m_count; }
  CNumVol& ChannelField() noexcept { return m_channel; }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }
  const LStr& DocumentPath() const noexcept { return m_doc.File(); }
  bool Modified() const noexcept { return m_frames.Modified(); }
  // What the hook writes now: the channel (0 none) and the value.
  uint32_t OutChannel() const noexcept { return m_output.load() >> 8; }
  uint8_t OutLevel() const noexcept { return static_cast<uint8_t>(m_output.load()); }

  // The channel from the field and the selected frame's value go to the
  // hook (nothing without a selection).
  void ComputeOutput();
  // Reads a definition text file into the frames; false (nothing changes)
  // when it cannot be read or holds no colour item.
  bool OpenDocument(const LStr& location);
  // Saves the frames there; false, after the file-error message, when the
  // save failed (the old file stays whole).
  bool SaveDocument(const LStr& location);
  void OpenCommand();
  bool SaveCommand();
  bool SaveAsCommand();
  // A file message naming the file and the reason (a failed open or save),
  // in the message box; tests read it.
  virtual void ShowFileError(std::string_view text);

  bool CanClose() override;
  bool HasUnsavedDocument() const override { return m_frames.Modified(); }
  // The frames as the text a save writes (the recovery copy of a stop).
  void WriteDocument(LStrm& stream) override;
  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void SetEngineVars(LLayoutScript& engine) override;
  // The window keeps the layout's width; its height may shrink to the
  // layout's with three rows.
  void LimitSize(LWindowPlacer& placer);
  LMessage Handle(const LMessage& in) override;

 private:
  static void Output(void* context, CDmxFrame& frame);
  static void FramesChanged(void* context, LRecChange& change);
  // True when the frames may be replaced: saved, or the user chose so.
  bool AskToGoOn(uint32_t question);
  // The document steps' reader and writer.
  CModuleDocRead ReadDocument(const LStr& location);
  bool WriteTo(const LStr& location);
  // Makes the "Color Changer" folder, and starts the panels there while the
  // kind has used no other.
  void UseChangerFolder();
  void ChangedEquipment();
  void ReadyMenus(LMenuBar& bar);
  LStr Text(uint32_t index) const { return m_texts.GetString(index); }

  CCslDriver* const m_driver;  // owned by the module manager's entry
  CUNDOQ m_undo;
  CColorFrames m_frames;
  CModuleDocSteps m_doc;
  LStrListResRef m_texts;
  bool m_wrote = false;  // a save happened during the last question
  // The channel << 8 | the value, read by the hook on the worker.
  std::atomic<uint32_t> m_output{0};
  int32_t m_rows_var = kShownRows;
  LTextPane m_count_caption;
  CNumVol m_count;
  LTextPane m_channel_caption;
  CNumVol m_channel;
  LTextPane m_title_number;
  LTextPane m_title_name;
  LTextPane m_title_percent;
  LTextPane m_title_value;
  LScrollFrame m_scroll;
  CColorFrameList m_list;
};

// Registers kind 9 with the module factory and the family group "colors".
void RegisterColors();
