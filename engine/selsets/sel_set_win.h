// The selection-set window: a small floating window (kind 2) whose scroll
// frame covers it, one pixel beyond each edge, and shows the list of set
// names.
// CSelSetListPane is a one-column text list (small system font) with one row
// per set; it follows the set list's changes (an inserted set inserts a
// row, a removed one removes it, a moved one moves it, a renamed one
// redraws). Its preferred width is that of "ABCDEFGHIJKLMN" and its cells are
// as wide as the list.
// Drag and drop of rows (CListDragDropHelper): a dragged row travels as one
// item of type 'SELE' (the single-set chunk, sel_set_list.h), MIME type
// application/x-quorvane-SELE. A drag carrying 'SELE' is accepted: moved or
// copied as the modifier keys say when it comes from this list, copied when
// it comes from elsewhere. A drop between rows inserts the set there (and a
// move then removes the source row); a drop whose bytes do not read as a
// set changes nothing. The bytes of a drop from another program go through
// the bounded set reader.
// Window size for n rows: the list's preferred width plus the scroll bar and
// border, n rows plus the border, each less the two pixels the scroll frame
// reaches beyond the window; at most as small as 3 rows; a window never
// placed gets the size of 8 rows at (60, 60).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/selsets/sel_set_list.h"
#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "ui/dnd/drop.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/frames/frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/text_list_pane.h"

inline const LScrapFlavor kSelSetFlavor{LStr(), kSelSetType};

class CSelSetListPane : public CTextListPane {
 public:
  // Lists the sets of `sets` (which must outlive the pane); `owner` gets
  // the list's messages (the scroll frame, which passes them on to the
  // window and so to the window's owner).
  CSelSetListPane(LHandler* owner, LPane* parent, CSelSetList& sets);
  ~CSelSetListPane() override;

  // The drag item of row `row`: one 'SELE' item, or null when out of range.
  LHandle<LScrapData> MakeDragData(int32_t row) const;
  // Inserts the set the bytes hold at `index` (moving `source` when it is
  // not -1); false and nothing changed when the bytes are no set.
  bool DropSet(std::span<const uint8_t> bytes, int32_t index, int32_t source);

  void GetCellText(CLPoint cell, std::string& text, bool& dimmed) override;
  int32_t PrefWidth(int32_t hint) override;
  void FrameChanged(const CLRect& old_frame) override;
  void Draw(LDrawContext& context) override;
  LMessage Handle(const LMessage& in) override;

  CListDragDropHelper& DragHelper() noexcept { return m_helper; }

 private:
  static void SetsChanged(void* context, LRecChange& change);
  void TrackDrop(int32_t action);

  CSelSetList& m_sets;
  CListDragDropHelper m_helper{this, LListPane::kRows, 0};
};

class CSelSetWin : public LFrame {
 public:
  static constexpr int32_t kDefaultRows = 8;
  static constexpr int32_t kMinRows = 3;
  static constexpr CLPoint kDefaultTopLeft{60, 60};

  CSelSetWin(LHandler* owner, CSelSetList& sets);
  ~CSelSetWin() override;

  CSelSetListPane& List() noexcept { return m_list; }
  LScrollFrame& Scroller() noexcept { return m_scroller; }
  // The content size that shows `rows` rows.
  CLPoint SizeForRows(int32_t rows);
  // A window with an empty frame gets the frame for 8 rows.
  void DefaultFrame();

  void FrameChanged(const CLRect& old_frame) override;
  LMessage Handle(const LMessage& in) override;

 private:
  LScrollFrame m_scroller;
  CSelSetListPane m_list;
};
