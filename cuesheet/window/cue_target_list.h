// The cue sheet's target header: one row, one column per target of the
// sheet (the modules its operations address), each cell "CSTGTCELL" showing
// the target's label ("Console #1") above the name of its module's document
// (empty when the module has none). The header follows the document: a
// target inserted, removed or moved inserts, removes or moves its column; a
// changed document name redraws its column.
// Moving a column: a click arms a drag of the column (a private item type
// that only this header takes, and only while its own drag runs); dropping
// it at another column's gap moves the target there (the sheet's target
// order, saved with the sheet), one undo entry; its own gap and the next do
// nothing. A click that never became a drag sends "CCsTgtList_Select"
// (origin the list) to the owner.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/records/rec.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"

class CCueSheetDoc;

QV_EVENT(CCsTgtList_Select);

inline constexpr char kTargetCellLayout[] = "CSTGTCELL";
// The column drag's item type; private to the header.
inline constexpr char kTargetColumnType[] = "CSTG";

class CCsTgtCell final : public CCellFrame {
 public:
  explicit CCsTgtCell(CCellListPane* list);
  ~CCsTgtCell() override;

  LTextPane& Label() noexcept { return m_label; }
  LTextPane& DocName() noexcept { return m_doc_name; }

 private:
  // In layout order (panes 1 to 4).
  LTextPane m_label;
  LTextPane m_doc_name;
  CSeparatorPane m_separator;         // below the header
  CSeparatorPane m_column_separator;  // right of the column
};

class CCsTgtList final : public CCellListPane {
 public:
  CCsTgtList(LHandler* owner, LPane* parent, CCueSheetDoc& doc);
  ~CCsTgtList() override;

  // Every column this wide (the grid's columns follow the same width).
  void SetColumnWidth(int32_t width);

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;

  const CListDragDropHelper& DragHelper() const noexcept { return m_drag; }

 private:
  static void OnDocChange(void* context, LRecChange& change);
  void TrackDrop(int32_t action);
  void SyncColumns();

  CCueSheetDoc& m_doc;
  CListDragDropHelper m_drag;
  int32_t m_column_width = 0;
};
