// The list of a cue sheet's sequences: one row ("CSSEQCELL") per 'CSSQ'
// record of the sheet's set of sequences, with a current-sequence marker
// (">", only on the row the root's current-sequence field names) and the
// name in a latent edit field (editing starts on a slow click, and only
// when that row is the only selected one).
// A click on a row makes that sequence current, so the sheet's cue lists
// show its cues. A fixed name is stored with undo; cut, copy, paste, delete
// and drags of whole rows go through the record-list edits under the scrap
// type "org.quorvane.csseq" (a list of 'CSSQ' records with their cues). A
// drag may move rows only within its own list; a drop from anywhere else
// inserts copies at the drop row, selected. Data from another sheet or
// another program is read through the bounded record reader: an item that
// does not read inserts nothing and leaves no undo step.
// The rows follow the document (insertions, removals, moves, renames);
// a change of the current sequence redraws every marker and, when no
// sequence is current, clears the selection.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/records/rec.h"
#include "ui/dnd/drop.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

class CCueSheetDoc;
class LMenuItem;

// The scrap type of sequence records.
const LScrapFlavor& CueSequenceScrapType();

class CCsSeqCell final : public CCellFrame {
 public:
  static constexpr char kMarker[] = ">";

  explicit CCsSeqCell(CCellListPane* list);
  ~CCsSeqCell() override;

  void Show(const LRec& sequence, bool current);

  LTextPane& Marker() noexcept { return m_marker; }
  CLatentEditText& Name() noexcept { return m_name; }

 private:
  LTextPane m_marker;
  CLatentEditText m_name;
};

class CCsSeqList final : public CCellListPane {
 public:
  // `owner` is also the parent; edits record their undo under
  // `undo_source`. The document outlives the list.
  CCsSeqList(LPane* owner, CCueSheetDoc& doc, LHandler* undo_source);
  ~CCsSeqList() override;

  CCueSheetDoc& Doc() const noexcept { return m_doc; }
  // The selected rows, ascending.
  std::vector<uint32_t> SelectedSequences() const;
  void SelectSequences(uint32_t first, uint32_t count);

  // Appends a new sequence (one undo step), selects it and starts editing
  // its name; its index.
  uint32_t CreateSequence();
  // The sequence becomes current (the row's click).
  void MakeCurrent(uint32_t row);
  // A fixed name of row `row`, with undo.
  void Rename(uint32_t row, std::string_view name);

  // The menus' ready pass for cut, copy, paste and delete of the selected
  // rows; a chosen one (true when it did something; a paste selects the
  // pasted rows).
  void ReadyEditMenus(LMenuBar& bar);
  bool DoEditCommand(const LMenuItem& item);

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void Draw(LDrawContext& context) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void DocChanged(void* context, LRecChange& change);
  // The answer to a message of a row's name field; none for other messages.
  std::optional<LMessage> HandleCellMessage(const LMessage& in);
  // The rows again from the document (after it was replaced whole).
  void Reload();

  CCueSheetDoc& m_doc;
  LHandler* const m_undo_source;
  CListDragDropHelper m_drag;
};
