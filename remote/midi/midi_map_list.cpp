/*
 * Shows a set of mapping records as a horizontal strip of cells and turns what the user does there
 * into record edits. A click, a fixed number, an edit command or a drag changes the records under
 * the undo source. The notifier then calls SetChanged, which inserts, removes or refreshes
 * columns, so the edit handlers leave the columns alone and at most set the selection afterwards.
 * The outer frame puts this list into a scroll frame and lines its labels up with the fields of
 * the prototype cell.
 */
#include "remote/midi/midi_map_list.h"

#include <algorithm>
#include <cmath>

#include "foundation/res/str_list_res.h"
#include "remote/midi/midi_map.h"
#include "ui/dnd/rec_list_edit.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/context_menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kCellLayout[] = "QVMIDICELL";
constexpr char kListTexts[] = "QVMIDILIST";
constexpr char kModeMenu[] = "QVMIDIMODEMENU";
constexpr char kModeCommand[] = "cQvMidiMode";
// Records run along x, so with this axis the shared list edits read the selected columns as record
// indices.
constexpr int32_t kAxisColumns = 0;
constexpr int32_t kHeaderMargin = 4;

void ShowField(LPane& pane, bool shown) { pane.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide); }

// Number fields hold floating values; rounding keeps 63.9999 at 64, where a plain cast would give
// 63.
int32_t RoundedFieldValue(CNumVol& field) { return static_cast<int32_t>(std::lround(field.GetValue())); }

}  // namespace

const LScrapFlavor& MidiMappingScrapType() {
  static const LScrapFlavor type{LStr("org.quorvane.dmpatch"), kMidiMappingType};
  return type;
}

// The ranges are in the units the user sees. The MIDI channel runs from 1 to 16 here but is stored
// as 0 to 15; Show and FixField convert between the two.
CMidiMapCell::CMidiMapCell(CCellListPane* list)
    : CCellFrame(list),
      m_mode(this, this, 0),
      m_dmx_channel(this, this, 0, 0),
      m_midi_channel(this, this, 0, 0),
      m_controller(this, this, 0, 0),
      m_note(this, this),
      m_velocity(this, this, 0, 0),
      m_separator(this) {
  m_dmx_channel.SetRange(1, 512, 1);
  m_midi_channel.SetRange(1, 16, 1);
  m_controller.SetRange(0, 127, 1);
  m_velocity.SetRange(1, 127, 1);
  LStrListResRef layout;
  layout.Open(kCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CMidiMapCell::~CMidiMapCell() = default;

// The case order must match the header strings and the rows in FixField, since all three are
// indexed by the same number. Any row above 4 yields the velocity field, so a reference always
// comes back.
LPane& CMidiMapCell::Field(uint32_t row) noexcept {
  switch (row) {
    case 0:
      return m_mode;
    case 1:
      return m_dmx_channel;
    case 2:
      return m_midi_channel;
    case 3:
      return m_controller;
    case 4:
      return m_note;
    default:
      return m_velocity;
  }
}

// Hidden fields are filled as well, so a cell loaded for another mapping keeps no number from the
// one before.
void CMidiMapCell::Show(const LRec& mapping, std::string_view mode_title) {
  const uint8_t mode = mapping.GetU8(kMidiMapMode);
  m_mode.SetText(mode_title);
  // The three tests are independent: mode 6 shows note and velocity together, while modes 0 and 5
  // hide all three fields.
  ShowField(m_controller, mode == 1);
  ShowField(m_note, mode == 2 || mode == 3 || mode == 6);
  ShowField(m_velocity, mode == 2 || mode == 4 || mode == 6);
  m_dmx_channel.SetValue(static_cast<float>(mapping.GetI32(kMidiMapDmxChannel)));
  // A stored channel 0 is shown as 1, and 15 as 16.
  m_midi_channel.SetValue(static_cast<float>(mapping.GetU8(kMidiMapMidiChannel)) + 1.0f);
  m_controller.SetValue(mapping.GetU8(kMidiMapController));
  m_note.SetValue(mapping.GetU8(kMidiMapNote));
  m_velocity.SetValue(mapping.GetU8(kMidiMapVelocity));
}

CMidiMapList::CMidiMapList(LScrollFrame* scroll, CRecNotifier& holder, LHandler* undo_source)
    : CCellListPane(scroll, scroll, LListSelTracker::kModeRange, true, false),
      m_holder(holder),
      m_undo_source(undo_source),
      m_drag(this, kAxisColumns, 0),
      m_mode_menu(std::make_unique<LMenu>(this, LResKey(kModeMenu), nullptr)) {
  InsertRows(0, 1);
  if (Set()) InsertColumns(0, static_cast<int32_t>(Set()->ItemCount(kMidiMapSetList)));
  // In the constructor body virtual calls already reach this class's CreateCell, which they could
  // not do during construction of the base.
  PrototypeCell();
  // Added after the first columns exist, so the first change reported meets columns that already
  // match the set.
  m_holder.AddListener(this, &SetChanged);
}

// The pair of context and function must be the one given to AddListener; afterwards no record
// change can call into the destroyed list.
CMidiMapList::~CMidiMapList() { m_holder.RemoveListener(this, &SetChanged); }

std::unique_ptr<CCellFrame> CMidiMapList::CreateCell() { return std::make_unique<CMidiMapCell>(this); }

LStr CMidiMapList::ModeTitle(uint32_t mode) const {
  const LMenuItem* item = mode < m_mode_menu->Count() ? m_mode_menu->ItemAt(mode) : nullptr;
  return item ? item->Title() : LStr();
}

// Returns false, leaving the frame as it was, without a set, outside row 0 or where no record
// stands. The test for a negative column comes before the cast, which would turn -1 into
// 4294967295.
bool CMidiMapList::LoadCell(CCellFrame& frame, CLPoint position) {
  const LRec* mapping = Set() && position.y == 0 && position.x >= 0
                            ? Set()->Item(kMidiMapSetList, static_cast<uint32_t>(position.x))
                            : nullptr;
  if (!mapping) return false;
  static_cast<CMidiMapCell&>(frame).Show(*mapping, ModeTitle(mapping->GetU8(kMidiMapMode)).View());
  return true;
}

void CMidiMapList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  // Drawn after the cells so that the drop mark lies on top of them.
  m_drag.DrawMark(context);
}

std::vector<uint32_t> CMidiMapList::SelectedMappings() const {
  return RecListSelectionIndices(Selection(), kAxisColumns);
}

void CMidiMapList::SelectMappings(uint32_t first, uint32_t count) {
  if (count == 0) {
    ClearSelection();
    return;
  }
  // The rectangle is half open: first 2 and count 3 give left 2 and right 5, which selects columns
  // 2, 3 and 4.
  SetSelection(CLRegion::Create({static_cast<int32_t>(first), 0, static_cast<int32_t>(first + count), 1}));
}

void CMidiMapList::Reload() {
  BatchScope batch(*this);
  if (Columns() > 0) RemoveColumns(0, Columns());
  if (Set()) InsertColumns(0, static_cast<int32_t>(Set()->ItemCount(kMidiMapSetList)));
}

// A change to the set's own list carries positions and alters the columns. A value change carries
// the mapping record, whose list index is its column; records with another parent are ignored.
void CMidiMapList::SetChanged(void* context, LRecChange& change) {
  auto& self = *static_cast<CMidiMapList*>(context);
  LRec* set = self.Set();
  if (!set || !change.record) return;
  if (change.record == set && change.field == kMidiMapSetList) {
    switch (change.kind) {
      case LRecChangeKind::kInsert:
        self.InsertColumns(change.item, 1);
        break;
      case LRecChangeKind::kRemove:
        self.RemoveColumns(change.item, 1);
        break;
      case LRecChangeKind::kMove:
        // The target counts positions after the removal. Moving item 1 to 3 in A B C D first
        // leaves A C D, then gives A C D B.
        self.RemoveColumns(change.item, 1);
        self.InsertColumns(change.extra, 1);
        break;
      default:
        break;
    }
    return;
  }
  if (change.kind == LRecChangeKind::kValue && change.record->Parent() == set) {
    self.UpdateCell({change.record->ListIndex(), 0});
  }
}

void CMidiMapList::SetMode(uint32_t column, uint8_t mode) {
  LRecRef mapping = Set() ? Set()->Item(kMidiMapSetList, column) : nullptr;
  if (mapping) mapping.SetU8(m_undo_source, kMidiMapMode, mode);
}

// Clamps before narrowing to 8 bits: 300 becomes 127, where a cast alone would give 44. A shown
// MIDI channel of 16 is stored as 15, and 0 is raised to 1 and stored as 0. Row 0 does nothing
// here, as the mode is set through SetMode.
void CMidiMapList::FixField(uint32_t column, uint32_t row, int32_t value) {
  LRecRef mapping = Set() ? Set()->Item(kMidiMapSetList, column) : nullptr;
  if (!mapping) return;
  switch (row) {
    case 1:
      mapping.SetI32(m_undo_source, kMidiMapDmxChannel, std::clamp(value, 1, 512));
      break;
    case 2:
      mapping.SetU8(m_undo_source, kMidiMapMidiChannel, static_cast<uint8_t>(std::clamp(value, 1, 16) - 1));
      break;
    case 3:
      mapping.SetU8(m_undo_source, kMidiMapController, static_cast<uint8_t>(std::clamp(value, 0, 127)));
      break;
    case 4:
      mapping.SetU8(m_undo_source, kMidiMapNote, static_cast<uint8_t>(std::clamp(value, 0, 127)));
      break;
    case 5:
      mapping.SetU8(m_undo_source, kMidiMapVelocity, static_cast<uint8_t>(std::clamp(value, 1, 127)));
      break;
    default:
      break;
  }
}

void CMidiMapList::PopModeMenu(uint32_t column, CTextSlot& slot) {
  const LRec* mapping = Set() ? Set()->Item(kMidiMapSetList, column) : nullptr;
  if (!mapping) return;
  // One menu serves all columns, so its states are reset first; otherwise the check mark of the
  // mapping shown last would remain beside the new one.
  m_mode_menu->ResetStates();
  m_mode_menu->EnableCommand(kModeCommand);
  const uint8_t mode = mapping->GetU8(kMidiMapMode);
  if (mode < m_mode_menu->Count()) {
    LMenuItem* current = m_mode_menu->ItemAt(mode);
    current->SetChecked(true);
  }
  m_mode_menu->ApplyStates();
  LMenuItem* chosen = PopupContextMenu(&slot, m_mode_menu.get(), false);
  // Closing the menu without a choice leaves the record untouched and makes no undo step.
  if (!chosen) return;
  const int32_t index = m_mode_menu->IndexOf(chosen);
  if (index >= 0) SetMode(column, static_cast<uint8_t>(index));
}

// Returns an empty message when the edit was taken and the original one otherwise; Handle relies
// on this to decide whether to go on. The column comes from the cell that holds the message's
// origin.
LMessage CMidiMapList::HandleCellMessage(const LMessage& in) {
  CLPoint position;
  if (!FindCellOf(in.Origin(), &position) || position.x < 0) return in;
  auto* cell = static_cast<CMidiMapCell*>(FindCellOf(in.Origin()));
  const uint32_t column = static_cast<uint32_t>(position.x);
  if (in.Is(CTextSlot_Click) && in.Origin() == &cell->ModeSlot()) {
    PopModeMenu(column, cell->ModeSlot());
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix)) {
    // Row 0 is the mode slot and not a number field, so the cast to CNumVol must begin with row 1.
    for (uint32_t row = 1; row < CMidiMapCell::kFields; ++row) {
      if (in.Origin() != &cell->Field(row)) continue;
      FixField(column, row, RoundedFieldValue(static_cast<CNumVol&>(cell->Field(row))));
      return LMessage::Empty();
    }
  }
  return in;
}

void CMidiMapList::ReadyEditMenus(LMenuBar& bar) {
  EnableRecListEditCmds([&bar](std::string_view command, const LStr& title) {
    bar.EnableCommand(command, title.View());
  }, Selection(), MidiMappingScrapType());
}

bool CMidiMapList::DoEditCommand(const LMenuItem& item) {
  LRec* set = Set();
  if (!set) return false;
  const std::vector<uint32_t> selected = SelectedMappings();
  // A paste goes in at the first selected column, or at the end when nothing is selected.
  uint32_t index = selected.empty() ? set->ItemCount(kMidiMapSetList) : selected.front();
  const int32_t done = DoRecListEditCmd(
      m_undo_source, set, kMidiMapSetList, Selection(), kAxisColumns, MidiMappingScrapType(),
      [&item](std::string_view command) { return item.HasCommand(command); }, &index);
  // The index comes back just past the new columns: index 5 with 2 done selects columns 3 and 4.
  if (done > 0) SelectMappings(index - static_cast<uint32_t>(done), static_cast<uint32_t>(done));
  // Here -1 means the command ran without adding columns. Copy leaves the records in place, so its
  // selection stays; after the others the selected columns may be gone.
  if (done == -1 && !item.HasCommand(LStdCmd_Copy)) ClearSelection();
  return done != 0;
}

LMessage CMidiMapList::Handle(const LMessage& in) {
  // Messages about destruction go straight to the base, before any code that reads the set or the
  // drag helper.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if (in.Is(CTextSlot_Click) || in.Is(CNumVol_Fix)) {
    const LMessage rest = HandleCellMessage(in);
    if (rest.IsEmpty()) return rest;
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyEditMenus(*bar);
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && DoEditCommand(*item)) return LMessage::Empty();
  }
  LRecRef set = Set();
  const LScrapFlavor& type = MidiMappingScrapType();
  if (set) {
    uint32_t index = 0;
    // A positive result is the number of columns dropped, -1 means the message was used up, -2
    // hands it back unchanged, and 0 lets the base class have it.
    const int32_t result = TrackRecListDragDrop(m_undo_source, set, kMidiMapSetList, Selection(), kAxisColumns,
                                                type, m_drag, in, &index, 0);
    if (result > 0) {
      // A move forwards lands before the mark; the columns end at the list's end at most.
      const uint32_t count = static_cast<uint32_t>(result);
      const uint32_t total = set->ItemCount(kMidiMapSetList);
      // With 5 columns, 2 of them dropped and index 5, the start becomes min(5, 3) = 3, selecting
      // 3 and 4. The inner minimum keeps the unsigned subtraction from wrapping.
      SelectMappings(std::min(index, total - std::min(count, total)), count);
      return LMessage::Empty();
    }
    if (result == -2) return in;
    if (result == -1) return LMessage::Empty();
  }
  return CCellListPane::Handle(in);
}

// The list takes the scroll frame as its owner, so m_scroll must stay declared before m_list;
// destruction then also removes the list first.
CMidiMapFrame::CMidiMapFrame(LPane* owner, CRecNotifier& holder, LHandler* undo_source)
    : LFrame(owner, owner),
      m_headers{{{this, this}, {this, this}, {this, this}, {this, this}, {this, this}, {this, this}}},
      m_separator(this),
      m_scroll(this, this, LScrollFrame::kHorizontalBar, false),
      m_list(&m_scroll, holder, undo_source) {
  for (LTextPane& header : m_headers) header.SetAlignment(platform::TextAlign::kRight);
  m_scroll.SetContent(&m_list);
  BuildHeader();
  LStrListResRef layout;
  layout.Open(kListTexts, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CMidiMapFrame::~CMidiMapFrame() = default;

void CMidiMapFrame::BuildHeader() {
  LStrListResRef texts;
  texts.Open(kListTexts, nullptr, kResTypeStrings);
  for (uint32_t row = 0; row < CMidiMapCell::kFields; ++row) m_headers[row].SetText(texts.GetString(row).View());
  Relayout();
}

// The base pass comes first, because the frames of the separator and the scroll frame are read
// here to place the labels.
void CMidiMapFrame::AfterEngine(LLayoutScript& engine) {
  LFrame::AfterEngine(engine);
  auto* cell = static_cast<CMidiMapCell*>(m_list.PrototypeCell());
  if (!cell) return;
  const int32_t offset = m_scroll.Frame().top + m_list.Frame().top;
  // Never less than the left margin, so a separator far to the left gives labels of zero width,
  // not a negative one.
  const int32_t right = std::max(m_separator.Frame().left - kHeaderMargin, kHeaderMargin);
  for (uint32_t row = 0; row < CMidiMapCell::kFields; ++row) {
    LTextPane& header = m_headers[row];
    const LPane& field = cell->Field(row);
    // The field's text line sits in the middle of its frame.
    const int32_t line = header.PrefHeight(LTextPane::kHintOneLine);
    // With offset 20, field top 10, field height 24 and a line of 14, the label starts at 20 + 10
    // + 5 = 35.
    const int32_t top = offset + field.Frame().top + (static_cast<int32_t>(field.Frame().Height()) - line) / 2;
    header.SetFrame({kHeaderMargin, top, right, top + line});
  }
}
