// The Chaser's chase list: one row (a CPlomChaseCell, layout "CHASECELL")
// per chase of the window's chase set, in set order. A row shows the chase
// number (index + 1, chase mix mode only), the name, the rate (steps per
// second, 0-20; relative-rate mode only, where each chase keeps its own), the
// fade (0-100 percent of the step), the fade-in and fade-out (0-999.9 s; not
// in chase mix mode) and the order (forward, backward, bounce, random). The
// rows follow the set's notices: kind 0 inserts a row, 1 removes one, 2
// shows one again.
// Edits: a changed name, a fixed number or a chosen order goes into the set
// through its setters, as one undo step (named by the field's text) that
// holds all six fields of the chase before and after; undo and redo write
// them back through the setters. The rate, fade, fade-in, fade-out and order
// a user sets also become the application's last chase values, which new
// chases take.
// Clipboard: Copy puts, per selected chase in row order, a 'CHSE' item (the
// single-chase chunk) and a 'CSOP' cue-sheet operation naming this module
// (the type key, module name and number SetCueTarget gave) whose command is
// the chase name. Paste inserts every 'CHSE' item found at the
// first selected row (at the end without one) and selects them. Delete
// removes exactly the selected rows, the last first; Cut is Copy then
// Delete. Cut, Delete, Paste, drops and new chases are undo steps named by
// "CHASELIST" (6 cut, 7 delete, 8 paste, 9 new chase, 10 drop) holding the
// rows and their chases; a row moved within the list is a drop step holding
// where it came from and where it landed. Clipboard data may come from
// another program: an item that is no chase ends the paste there.
// Drags carry the selected chases the same way. A drop of chases from
// elsewhere inserts them at the gap; a row dragged within the list moves
// there (a copy when the drag only allows copying; onto itself or the gap
// below it nothing changes). A click that never becomes a drag sends
// "CPlomChaseList_Select" to the owner.
// Focus: a row's field asking for the focus sends "CPlomChaseList_Focus" to
// the owner (FocusRow names the row); a field that loses the focus while no
// row holds it and no row is selected selects its row, so the user's last
// row stays the one the commands act on.
// Texts ('CST#' "CHASECELL"): 0-5 the field names, 6-9 the order names.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "sequencing/chaser_win/list_edits.h"
#include "ui/controls/popup_list.h"
#include "ui/draw/text_style.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

class CChase;
class CChaseSet;
class CUndoStrm;
struct SLastUsedValues;

QV_EVENT(CPlomChaseList_Select);
QV_EVENT(CPlomChaseList_Focus);

class CPlomChaseCell final : public CCellFrame {
 public:
  explicit CPlomChaseCell(CCellListPane* list, const LStrListResRef& texts);
  ~CPlomChaseCell() override;

  // Shows chase `chase` as row `row` with the columns of the modes.
  void Show(const CChase& chase, uint32_t row, bool chase_mix, bool fixed_rate);
  // Shows the columns of the modes only (the number in chase mix mode, the
  // rate in relative-rate mode, fade-in and fade-out outside chase mix).
  void ShowColumns(bool chase_mix, bool fixed_rate);

  LTextPane& Number() noexcept { return m_number; }
  LEditText& Name() noexcept { return m_name; }
  CNumVol& Rate() noexcept { return m_rate; }
  CNumVol& Fade() noexcept { return m_fade; }
  CNumVol& FadeIn() noexcept { return m_fade_in; }
  CNumVol& FadeOut() noexcept { return m_fade_out; }
  LPopupList& Order() noexcept { return m_order; }

 protected:
  // The caption widths, so that each column is at least as wide as the
  // caption the header draws over it (layout variables cnum, cname, crate,
  // cfade, cfin and cfout).
  void SetLayoutVars(LLayoutCalc& calc) override;
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  struct SCaptionWidths {
    int32_t number = 0, name = 0, rate = 0, fade = 0, fade_in = 0, fade_out = 0;
  };
  template <class Target>
  void SetCaptionVars(Target& target) const;

  SCaptionWidths m_captions;
  LTextPane m_number;
  LEditText m_name;
  CNumVol m_rate;
  CNumVol m_fade;
  CNumVol m_fade_in;
  CNumVol m_fade_out;
  LPopupList m_order;
};

class CPlomChaseList final : public CCellListPane, public CChsListEdits {
 public:
  static constexpr float kMaxRate = 20.0f;
  static constexpr float kMaxFadeTime = 999.9f;

  // `set` must outlive the list.
  CPlomChaseList(LHandler* owner, LPane* parent, CChaseSet& set);
  ~CPlomChaseList() override;

  // The two modes the rows are drawn by; each shows every row again.
  void SetChaseMix(bool on);
  bool ChaseMix() const noexcept { return m_chase_mix; }
  void SetFixedRate(bool on);
  bool FixedRate() const noexcept { return m_fixed_rate; }
  // Who the 'CSOP' items name: the module kind's key name, the module's
  // name and its number.
  void SetCueTarget(std::string_view type_key, std::string_view module_name, int32_t number);
  // Where edits leave the last chase values (null: nowhere).
  void SetLastUsed(SLastUsedValues* last) noexcept { m_last = last; }

  // The selected rows, ascending.
  std::vector<uint32_t> SelectedRows() const;
  // The first selected row, or -1.
  int32_t SelectedRow() const;
  // Row `row` becomes the only selected row, scrolled into view.
  void SelectRow(uint32_t row);
  // The row whose field last asked for the focus (-1: none yet).
  int32_t FocusRow() const noexcept { return m_focus_row; }
  // The row holding the focus now, or -1.
  int32_t FocusedRow() const;

  // The field edits of row `row`, as its controls report them.
  void EditName(uint32_t row, std::string_view name);
  void EditRate(uint32_t row, float rate);
  void EditFade(uint32_t row, uint32_t fade);
  void EditFadeIn(uint32_t row, float seconds);
  void EditFadeOut(uint32_t row, float seconds);
  void EditOrder(uint32_t row, uint32_t order);

  // Copy, Cut and DeleteSelected come from CChsListEdits.
  LHandle<LScrapData> CopyPayload() const override;
  // The number of chases pasted; they are selected.
  uint32_t Paste() override;
  // Records rows first .. first + count - 1, just inserted, as one undo
  // step named by CHASELIST text `action` (9 new chase).
  void RecordInserted(uint32_t action, uint32_t first, uint32_t count);

  // Chases dropped at gap `row` (the 'CHSE' items in `items`); `source`
  // (-1: none) is a row of this list the drop moves. The number of rows
  // inserted or moved; they are selected.
  uint32_t DropChases(const std::vector<std::span<const uint8_t>>& items, uint32_t row, int32_t source);
  CListDragDropHelper& DragHelper() noexcept { return m_drag; }

  std::unique_ptr<CCellFrame> CreateCell() override;
  void Draw(LDrawContext& context) override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void SetChanged(void* context, uint32_t kind, uint32_t index);
  // Undo: the step of an edit of field `field` (CHASECELL text) of `row`
  // from `before` to what the chase holds now; the restore routine.
  void RecordFields(uint32_t field, uint32_t row, const std::vector<uint8_t>& before);
  static void RestoreFields(uint64_t context, CUndoStrm& stream, bool redo);
  // Undo of whole rows: each row's index and its single-chase chunk.
  struct SRowBytes {
    uint32_t row = 0;
    std::vector<uint8_t> bytes;
  };
  void RecordRows(uint32_t action, bool inserted, const std::vector<SRowBytes>& rows);
  void RestoreRows(CUndoStrm& stream, bool inserted, bool redo);
  // A row moved within the list: chase `from` now sits at `landed`. The
  // undo step (named by the drop's text) moves it back; redo moves it again.
  bool MoveChase(uint32_t from, uint32_t landed);
  void RecordMove(uint32_t from, uint32_t landed);
  void RestoreMove(CUndoStrm& stream, bool redo);
  bool HasSelection() const override { return SelectedRow() >= 0; }
  void RemoveSelected(uint32_t action) override;
  static uint32_t RestoreIndex();
  // The answer to a message of a row's field; none for other messages.
  std::optional<LMessage> HandleCellMessage(const LMessage& in);
  void TrackDrop(int32_t action);

  CChaseSet& m_set;
  const uint64_t m_id;     // this list in undo steps
  LStrListResRef m_texts;  // CHASECELL
  SLastUsedValues* m_last = nullptr;
  bool m_chase_mix = false;
  bool m_fixed_rate = true;
  LStr m_cue_type;
  LStr m_cue_module;
  int32_t m_cue_number = 0;
  int32_t m_focus_row = -1;
  CListDragDropHelper m_drag{this, LListPane::kRows, 0};
};

// The captions over the chase list's columns, the top header of its scroll
// frame: one row as wide as the list with a caption over each column the
// rows show now ('CST#' "CHASELIST" 11 over the number, 0-5 over name,
// rate, fade, fade-in, fade-out and order), placed where the list's row
// places that column. Refresh after a mode change; a new width re-places
// them by itself.
class CPlomChaseHeader final : public LListPane {
 public:
  CPlomChaseHeader(LHandler* owner, LPane* parent, CPlomChaseList& list);
  ~CPlomChaseHeader() override;

  struct SCaption {
    std::string text;
    int32_t left = 0;  // from the list's left edge
  };
  // The captions shown, left to right.
  std::vector<SCaption> Captions();
  void Refresh();

  void DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) override;
  void FrameChanged(const CLRect& old_frame) override;

 private:
  CPlomChaseList& m_list;
  LStrListResRef m_texts;  // CHASELIST
  LTextStyle m_text;
};
