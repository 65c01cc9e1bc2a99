// The MIDI module's mapping list: its mapping set shown as one row of
// columns, one column (a QVMIDICELL cell) per mapping, with a side header
// that names the six fields (the string list QVMIDILIST: mode, DMX channel,
// MIDI channel, controller, note, velocity), each header placed on the
// baseline of its field.
// Fields shown by mode: the controller for mode 1; the note for modes 2, 3
// and 6; the velocity for modes 2, 4 and 6; mode, DMX channel (1..512) and
// MIDI channel (shown 1..16) always.
// Edits: a click on the mode slot pops up the mode menu (QVMIDIMODEMENU,
// item i names mode i); a fixed field value is set in its record; cut,
// copy, paste, delete and drags of whole columns go through the record-list
// edits under the scrap type "org.quorvane.dmpatch". Every edit is
// undoable; the columns follow the set's records (insert, remove, move,
// field changes) through a listener.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/records/rec.h"
#include "ui/dnd/drop.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/frames/frame.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/numeric/midi_note_edit.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/frames/scroll_frame.h"
#include "ui/text/text_slot.h"

// The scrap type of mapping records.
const LScrapFlavor& MidiMappingScrapType();

class CMidiMapCell final : public CCellFrame {
 public:
  static constexpr uint32_t kFields = 6;

  explicit CMidiMapCell(CCellListPane* list);
  ~CMidiMapCell() override;

  // Shows a mapping: `mode_title` for the mode, and the fields its mode
  // uses.
  void Show(const LRec& mapping, std::string_view mode_title);

  CTextSlot& ModeSlot() noexcept { return m_mode; }
  CNumVol& DmxChannel() noexcept { return m_dmx_channel; }
  CNumVol& MidiChannel() noexcept { return m_midi_channel; }
  CNumVol& Controller() noexcept { return m_controller; }
  CMidiNoteEdit& Note() noexcept { return m_note; }
  CNumVol& Velocity() noexcept { return m_velocity; }
  // Field `row` (0 the mode slot .. 5 the velocity).
  LPane& Field(uint32_t row) noexcept;

 private:
  CTextSlot m_mode;
  CNumVol m_dmx_channel;
  CNumVol m_midi_channel;
  CNumVol m_controller;
  CMidiNoteEdit m_note;
  CNumVol m_velocity;
  CSeparatorPane m_separator;
};

class CMidiMapList final : public CCellListPane {
 public:
  // `scroll` is the owner and parent; `holder` owns the mapping set; edits
  // record their undo under `undo_source`.
  CMidiMapList(LScrollFrame* scroll, CRecNotifier& holder, LHandler* undo_source);
  ~CMidiMapList() override;

  LRec* Set() const noexcept { return m_holder.Root(); }
  // The selected columns, ascending.
  std::vector<uint32_t> SelectedMappings() const;
  void SelectMappings(uint32_t first, uint32_t count);
  // What the mode menu names mode `mode` (empty when it has no such item).
  LStr ModeTitle(uint32_t mode) const;
  // The columns again from the set (after it was replaced whole).
  void Reload();

  // Mode menu choice for the mapping in column `column` (tests and the
  // menu).
  void SetMode(uint32_t column, uint8_t mode);
  // A fixed value of field `row` (1..5) of column `column`, as the field
  // shows it (the MIDI channel 1..16).
  void FixField(uint32_t column, uint32_t row, int32_t value);

  // The menus' ready pass for cut, copy, paste and delete of the selected
  // columns; a chosen one (true when it did something; a paste selects the
  // pasted columns).
  void ReadyEditMenus(LMenuBar& bar);
  bool DoEditCommand(const LMenuItem& item);

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void Draw(LDrawContext& context) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void SetChanged(void* context, LRecChange& change);
  LMessage HandleCellMessage(const LMessage& in);
  void PopModeMenu(uint32_t column, CTextSlot& slot);

  CRecNotifier& m_holder;
  LHandler* const m_undo_source;
  // The helper comes first: the menu talks to the list while it is made and
  // while it goes.
  CListDragDropHelper m_drag;
  std::unique_ptr<LMenu> m_mode_menu;
};

// The side header: six labels right of nothing, left of the list, each on
// the baseline of its field in the list's prototype cell.
class CMidiMapFrame final : public LFrame {
 public:
  // `owner` is also the parent.
  CMidiMapFrame(LPane* owner, CRecNotifier& holder, LHandler* undo_source);
  ~CMidiMapFrame() override;

  CMidiMapList& List() noexcept { return m_list; }
  LTextPane& Header(uint32_t row) noexcept { return m_headers[row]; }
  // Reads the labels again and places them (after an appearance change).
  void BuildHeader();

 protected:
  void AfterEngine(LLayoutScript& engine) override;

 private:
  std::array<LTextPane, CMidiMapCell::kFields> m_headers;
  CSeparatorPane m_separator;
  LScrollFrame m_scroll;
  CMidiMapList m_list;
};
