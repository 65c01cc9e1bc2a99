/*
 * Shows a set of chases as a list with one editable row per chase and a caption header above it,
 * and turns what the user does there into undoable changes of the set. Edits, pastes, drops and
 * moves change the set first; the set then calls back the listener SetChanged, which adjusts the
 * rows, so code here doesn't insert or remove rows itself after construction. The user's paths
 * then write an undo record, while the restore paths change the set directly and record nothing.
 * Undo records name their list by a number that is looked up at restore time. The header takes its
 * caption positions from the list's prototype cell.
 */
#include "sequencing/chaser_win/chase_list.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <optional>

#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/modules/last_used.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/scrap.h"
#include "sequencing/chaser/chase_set.h"
#include "ui/dnd/drop.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_calc.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

// Names the scrap entry that CopyPayload fills and Paste reads, so both must use the same text.
constexpr char kChaseTypeText[] = "CHSE";
constexpr char kCellTexts[] = "CHASECELL";
constexpr uint32_t kFirstOrderText = 6;  // CHASECELL 6-9: forward, backward, bounce, random
// One for each value of CChase::Order. It sizes the popup and clamps what Show selects, so a new
// order needs a higher count and one more text after the others.
constexpr uint32_t kOrderCount = 4;
// CHASECELL 0-5: the field names, which name the undo steps.
constexpr uint32_t kNumberCaption = 11;  // CHASELIST 11; 0-5 name .. order
constexpr int32_t kCaptionMargin = 2;
constexpr int32_t kCaptionGap = 6;  // at least this much between two captions of the header
constexpr uint32_t kFieldName = 0;
constexpr uint32_t kFieldRate = 1;
constexpr uint32_t kFieldFade = 2;
constexpr uint32_t kFieldFadeIn = 3;
constexpr uint32_t kFieldFadeOut = 4;
constexpr uint32_t kFieldOrder = 5;

// An undo step's context: the list id, then the kind of step, then the row.
constexpr uint32_t kIdShift = 32;
// The kind takes bits 28 to 31 and the row the 28 bits below, ample for a set's limit of 65536
// chases. For list 3, a field step on row 5 has the context 0x300000005, and a removal has
// 0x310000000, its rows being in the record instead.
constexpr uint32_t kStepShift = 28;
constexpr uint64_t kRowMask = (uint64_t{1} << kStepShift) - 1;
enum UndoStep : uint64_t { kStepFields = 0, kStepRemoved = 1, kStepInserted = 2, kStepMoved = 3 };
// CHASELIST 6-10: the undo step names of whole rows.
constexpr char kListTexts[] = "CHASELIST";
constexpr uint32_t kActCut = 6;
constexpr uint32_t kActDelete = 7;
constexpr uint32_t kActPaste = 8;
constexpr uint32_t kActDrop = 10;

// Every list by its id, for the undo steps (which hold no pointers).
std::map<uint64_t, CPlomChaseList*>& Lists() {
  // Built at the first call, so it exists before the first list registers itself.
  static std::map<uint64_t, CPlomChaseList*> lists;
  return lists;
}

// Ids start at 1 and a destroyed list's id isn't handed out again, so an old undo step can't reach
// a newer list by mistake.
uint64_t NextListId() {
  static uint64_t next = 0;
  return ++next;
}

// The six fields of a chase (no steps) as bytes: the single-chase chunk.
std::vector<uint8_t> FieldBytes(const CChase& chase) {
  // The scratch chase has no steps, so the chunk stays small however long the real chase is, and
  // two results differ only when a field differs.
  CChase fields;
  fields.CopyFields(chase);
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    fields.WriteSingle(out);
    // A stream error gives length 0 and so an empty vector, never a cut-off chunk.
    length = out.Error() == 0 ? out.Length() : 0;
  }
  return {buffer.Data(), buffer.Data() + length};
}

// The whole chase with its steps, in the form that ReadSingle takes back. Undo records, the
// clipboard and drags all use it; the result is empty when writing fails.
std::vector<uint8_t> ChaseItemBytes(const CChase& chase) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    chase.WriteSingle(out);
    length = out.Error() == 0 ? out.Length() : 0;
  }
  return {buffer.Data(), buffer.Data() + length};
}

}  // namespace

CPlomChaseCell::CPlomChaseCell(CCellListPane* list, const LStrListResRef& texts)
    : CCellFrame(list),
      m_number(this, this),
      m_name(this, this),
      m_rate(this, this, 2, 0),
      m_fade(this, this, 0, 0),
      m_fade_in(this, this, 1, 0),
      m_fade_out(this, this, 1, 0),
      m_order(this) {
  m_number.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_rate.SetRange(0, CPlomChaseList::kMaxRate, 0.01f);
  m_fade.SetRange(0, 100, 1);
  m_fade_in.SetRange(0, CPlomChaseList::kMaxFadeTime, 0.1f);
  m_fade_out.SetRange(0, CPlomChaseList::kMaxFadeTime, 0.1f);
  // Entries are added in the order of the enum's values, so the popup index is the stored order
  // itself: bounce is 2, entry 2, text 8.
  for (uint32_t order = 0; order < kOrderCount; ++order) m_order.AddItem(texts.GetString(kFirstOrderText + order).View());
  // Measured in the font the header draws the captions in, with a gap
  // before the next caption.
  LStrListResRef captions;
  captions.Open(LResKey(kListTexts), nullptr, kResTypeStrings);
  LTextStyle style;
  style.SetFont(LFont(platform::FontKind::kSmallSystem));
  const auto width = [&](uint32_t text) {
    style.SetText(captions.GetString(text).View());
    return style.GetWidth() + kCaptionGap;
  };
  // SetLayoutVars and SetEngineVars hand these widths to the layout, so they are measured before
  // SetLayout is called.
  m_captions = {width(kNumberCaption), width(kFieldName),   width(kFieldRate),
                width(kFieldFade),     width(kFieldFadeIn), width(kFieldFadeOut)};
  LStrListResRef layout;
  // The same resource name serves the cell's strings and its layout; the resource type tells them
  // apart.
  layout.Open(LResKey(kCellTexts), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CPlomChaseCell::~CPlomChaseCell() = default;

// A template because the calculator and the script are different types that both take SetVar. One
// body keeps the variable names and widths the same for both; the layout resource must use these
// names.
template <class Target>
void CPlomChaseCell::SetCaptionVars(Target& target) const {
  target.SetVar("cnum", m_captions.number);
  target.SetVar("cname", m_captions.name);
  target.SetVar("crate", m_captions.rate);
  target.SetVar("cfade", m_captions.fade);
  target.SetVar("cfin", m_captions.fade_in);
  target.SetVar("cfout", m_captions.fade_out);
}

void CPlomChaseCell::SetLayoutVars(LLayoutCalc& calc) {
  CCellFrame::SetLayoutVars(calc);
  SetCaptionVars(calc);
}

void CPlomChaseCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  SetCaptionVars(engine);
}

// Loads the controls from the chase and changes nothing in it. The row is counted from 0 and shown
// from 1.
void CPlomChaseCell::Show(const CChase& chase, uint32_t row, bool chase_mix, bool fixed_rate) {
  m_number.SetText(std::to_string(row + 1));
  m_name.SetText(chase.Name().View());
  m_rate.SetValue(chase.Rate());
  m_fade.SetValue(static_cast<float>(chase.Fade()));
  m_fade_in.SetValue(chase.FadeIn());
  m_fade_out.SetValue(chase.FadeOut());
  // The order is held as a plain number, so a value beyond the known ones is possible; 7, for
  // example, shows as entry 3. Only the display is clamped, the chase keeps its value.
  m_order.Select(static_cast<int32_t>(std::min(chase.OrderOf(), kOrderCount - 1)));
  ShowColumns(chase_mix, fixed_rate);
}

// The number column belongs to chase mix, the two fade times to the other mode, and the rate goes
// when it is fixed. Name, fade and order aren't touched. The layout is redone only if some column
// really switched, which keeps calls from each draw of the header cheap.
void CPlomChaseCell::ShowColumns(bool chase_mix, bool fixed_rate) {
  bool changed = false;
  auto show = [&changed](LPane& pane, bool shown) {
    if (pane.IsVisible() == shown) return;
    pane.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide);
    changed = true;
  };
  show(m_number, chase_mix);
  show(m_rate, !fixed_rate);
  show(m_fade_in, !chase_mix);
  show(m_fade_out, !chase_mix);
  if (changed) Relayout();
}

CPlomChaseList::CPlomChaseList(LHandler* owner, LPane* parent, CChaseSet& set)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, true, false),
      CChsListEdits(kChaseTypeText, kActCut, kActDelete),
      m_set(set),
      m_id(NextListId()) {
  Lists()[m_id] = this;
  // Opened before PrototypeCell below, because CreateCell hands these texts to the cell for its
  // order popup.
  m_texts.Open(LResKey(kCellTexts), nullptr, kResTypeStrings);
  InsertColumns(0, 1);
  InsertRows(0, static_cast<int32_t>(m_set.Count()));
  PrototypeCell();
  // Added after the existing chases have their rows. From here on, each inserted or removed chase
  // adjusts the row count through SetChanged.
  m_set.AddListener(this, &CPlomChaseList::SetChanged);
}

CPlomChaseList::~CPlomChaseList() {
  // The set may outlive this list and would otherwise go on calling it; the undo steps are cut off
  // by the line after.
  m_set.RemoveListener(this, &CPlomChaseList::SetChanged);
  Lists().erase(m_id);
}

// RestoreFields is registered once, at the first call, and all lists share the index; the context
// tells which list a step belongs to.
uint32_t CPlomChaseList::RestoreIndex() {
  static const uint32_t index = CUndoStrm::RegisterRestore(&RestoreFields);
  return index;
}

// The caller takes the `before` bytes, changes the set, then calls this. Comparing with the set's
// present state means that a value the set refused, or one equal to the old, leaves no undo step.
void CPlomChaseList::RecordFields(uint32_t field, uint32_t row, const std::vector<uint8_t>& before) {
  const CChase* chase = m_set.Chase(row);
  if (!chase) return;
  const std::vector<uint8_t> after = FieldBytes(*chase);
  if (after == before) return;
  CUndoStrm step(this, (m_id << kIdShift) | (uint64_t{kStepFields} << kStepShift) | row, RestoreIndex(),
                 m_texts.GetString(field).View());
  // Old, then new: redo reads forwards and ends on the new block, undo pops backwards and ends on
  // the old one.
  step.WriteBlock(before);
  step.WriteBlock(after);
}

// `action` picks the name of the undo step, `inserted` tells which way undo has to work. An action
// that touched no row records nothing.
void CPlomChaseList::RecordRows(uint32_t action, bool inserted, const std::vector<SRowBytes>& rows) {
  if (rows.empty()) return;
  const uint64_t step = inserted ? kStepInserted : kStepRemoved;
  LStrListResRef names;
  names.Open(LResKey(kListTexts), nullptr, kResTypeStrings);
  CUndoStrm record(this, (m_id << kIdShift) | (step << kStepShift), RestoreIndex(), names.GetString(action).View());
  // The count stands at both ends because redo reads from the front and undo pops from the back,
  // and each needs it first.
  record.WriteU32(static_cast<uint32_t>(rows.size()));
  for (const SRowBytes& row : rows) {
    record.WriteU32(row.row);
    record.WriteBlock(row.bytes);
  }
  record.WriteU32(static_cast<uint32_t>(rows.size()));
}

// `landed` is the chase's row after the move, not the gap it was dropped in, so swapping the two
// values gives the reverse move.
void CPlomChaseList::RecordMove(uint32_t from, uint32_t landed) {
  LStrListResRef names;
  names.Open(LResKey(kListTexts), nullptr, kResTypeStrings);
  CUndoStrm record(this, (m_id << kIdShift) | (uint64_t{kStepMoved} << kStepShift), RestoreIndex(),
                   names.GetString(kActDrop).View());
  record.WriteU32(from);
  record.WriteU32(landed);
}

// Doesn't record, so that RestoreMove can use it too; DropChases writes the undo step itself.
// Returns false, with the set unchanged, when a row is out of range, the chase would stay in
// place, or the set has no room for the temporary copy.
bool CPlomChaseList::MoveChase(uint32_t from, uint32_t landed) {
  const uint32_t count = m_set.Count();
  if (from >= count || landed >= count || from == landed) return false;
  // Insert a copy at the gap that leaves it at `landed`, then take the
  // original out, so the set never lacks the chase.
  const uint32_t gap = landed > from ? landed + 1 : landed;
  auto moved = std::make_unique<CChase>();
  moved->CopyFrom(*m_set.Chase(from));
  if (m_set.InsertChase(gap, std::move(moved)) < 0) return false;
  m_set.RemoveChase(from < gap ? from : from + 1);
  SelectRow(landed);
  return true;
}

void CPlomChaseList::RestoreMove(CUndoStrm& stream, bool redo) {
  uint32_t from = 0;
  uint32_t landed = 0;
  if (redo) {
    from = stream.ReadU32();
    landed = stream.ReadU32();
  } else {
    // Popping returns the values in the reverse of the order RecordMove wrote them.
    landed = stream.PopU32();
    from = stream.PopU32();
  }
  if (stream.Failed()) return;
  if (redo) MoveChase(from, landed);
  else MoveChase(landed, from);
}

// Reads the whole record before it touches the set, so a record that can't be read changes
// nothing.
void CPlomChaseList::RestoreRows(CUndoStrm& stream, bool inserted, bool redo) {
  std::vector<SRowBytes> rows;
  LGrowBuffer<uint8_t> block;
  const uint32_t count = redo ? stream.ReadU32() : stream.PopU32();
  for (uint32_t k = 0; k < count && !stream.Failed() && k < CChaseSet::kMaxChases; ++k) {
    SRowBytes row;
    uint32_t size = 0;
    if (redo) {
      row.row = stream.ReadU32();
      size = stream.ReadBlock(block);
    } else {
      // Each row was written as number, then block, so going backwards the block comes first.
      size = stream.PopBlock(block);
      row.row = stream.PopU32();
    }
    row.bytes.assign(block.Data(), block.Data() + size);
    rows.push_back(std::move(row));
  }
  if (stream.Failed()) return;
  // Undo pops the rows last to first. Sorting gives both directions the same ascending order, on
  // which the loops below depend.
  std::sort(rows.begin(), rows.end(), [](const SRowBytes& a, const SRowBytes& b) { return a.row < b.row; });
  ClearSelection();
  // Undoing an insert or redoing a removal takes the rows out, the last
  // first; the other two put them back, the first first.
  if (inserted != redo) {
    // Taking the highest row first leaves the lower row numbers valid.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      if (row->row < m_set.Count()) m_set.RemoveChase(row->row);
    }
    return;
  }
  // Lowest first, so that each chase finds the ones before it already in place. If rows 1 and 3
  // were removed from A B C D E, leaving A C E, putting B at 1 and then D at 3 restores the set.
  for (const SRowBytes& row : rows) {
    LMemStrm in(std::span<const uint8_t>(row.bytes));
    auto chase = std::make_unique<CChase>();
    if (!chase->ReadSingle(in) || m_set.InsertChase(row.row, std::move(chase)) < 0) return;
  }
  CLRegion region;
  // The rows needn't be adjacent, so the selection is a union of one-row rectangles whose right
  // and bottom edges lie outside: row 3 is {0, 3, 1, 4}.
  for (const SRowBytes& row : rows) region.Union(CLRect{0, static_cast<int32_t>(row.row), 1, static_cast<int32_t>(row.row + 1)});
  SetSelection(region);
}

// The entry point for all steps of all lists, in spite of its name: the kind in the context
// selects the restorer. A step whose list is gone is ignored.
void CPlomChaseList::RestoreFields(uint64_t context, CUndoStrm& stream, bool redo) {
  const auto found = Lists().find(context >> kIdShift);
  if (found == Lists().end()) return;
  CPlomChaseList& list = *found->second;
  const uint64_t step = (context >> kStepShift) & 0xF;
  if (step == kStepMoved) return list.RestoreMove(stream, redo);
  if (step != kStepFields) return list.RestoreRows(stream, step == kStepInserted, redo);
  const auto row = static_cast<uint32_t>(context & kRowMask);
  // The value to apply is read last: the new one forwards, the old one backwards.
  LGrowBuffer<uint8_t> block;
  uint32_t size = 0;
  if (redo) {
    stream.ReadBlock(block);
    size = stream.ReadBlock(block);
  } else {
    stream.PopBlock(block);
    size = stream.PopBlock(block);
  }
  if (stream.Failed()) return;
  LMemStrm in(std::span<const uint8_t>(block.Data(), size));
  CChase fields;
  if (!fields.ReadSingle(in) || row >= list.m_set.Count()) return;
  // Goes straight to the set rather than through the Edit methods, so neither an undo step is
  // recorded nor the last used values changed. The setters skip fields that already match.
  list.m_set.SetFields(row, fields);
  list.SelectRow(row);
}

std::unique_ptr<CCellFrame> CPlomChaseList::CreateCell() { return std::make_unique<CPlomChaseCell>(this, m_texts); }

// Answers false for a position without a chase. The cast below holds because CreateCell makes no
// other kind of cell.
bool CPlomChaseList::LoadCell(CCellFrame& frame, CLPoint position) {
  const CChase* chase = position.x == 0 && position.y >= 0 ? m_set.Chase(static_cast<uint32_t>(position.y)) : nullptr;
  if (!chase) return false;
  static_cast<CPlomChaseCell&>(frame).Show(*chase, static_cast<uint32_t>(position.y), m_chase_mix, m_fixed_rate);
  return true;
}

int32_t CPlomChaseList::CellSizePolicy(int32_t& /*width*/, int32_t& /*height*/) {
  return 1;  // rows as wide as the list
}

void CPlomChaseList::SetChanged(void* context, uint32_t kind, uint32_t index) {
  auto* const self = static_cast<CPlomChaseList*>(context);
  const auto row = static_cast<int32_t>(index);
  switch (kind) {
    case CChaseSet::kInserted:
      self->InsertRows(row, 1);
      // Also refreshes the rows whose chases moved, since a cell shows its chase by position.
      self->UpdateAllCells();  // the numbers below moved
      break;
    case CChaseSet::kRemoved:
      self->RemoveRows(row, 1);
      self->UpdateAllCells();
      break;
    case CChaseSet::kFieldsChanged:
      self->UpdateCell({0, row});
      break;
    // A change of steps needs no redraw, as a row shows none of them.
    default:
      break;
  }
}

void CPlomChaseList::SetChaseMix(bool on) {
  if (m_chase_mix == on) return;
  m_chase_mix = on;
  // The cells pick up the new flag when LoadCell passes it to Show. The header isn't told here;
  // its Refresh has to be called for the captions to follow.
  UpdateAllCells();
}

void CPlomChaseList::SetFixedRate(bool on) {
  if (m_fixed_rate == on) return;
  m_fixed_rate = on;
  UpdateAllCells();
}

void CPlomChaseList::EditName(uint32_t row, std::string_view name) {
  const CChase* chase = m_set.Chase(row);
  if (!chase) return;
  const std::vector<uint8_t> before = FieldBytes(*chase);
  m_set.SetName(row, name);
  RecordFields(kFieldName, row, before);
}

// The pattern of all the field edits: take the old bytes, set, record the difference. The last
// used rate is read back from the set, not taken from the argument, so a refused value isn't
// remembered for new chases.
void CPlomChaseList::EditRate(uint32_t row, float rate) {
  const CChase* chase = m_set.Chase(row);
  if (!chase) return;
  const std::vector<uint8_t> before = FieldBytes(*chase);
  m_set.SetRate(row, rate);
  RecordFields(kFieldRate, row, before);
  if (m_last && m_set.Chase(row)) m_last->chase_rate = m_set.Chase(row)->Rate();
}

void CPlomChaseList::EditFade(uint32_t row, uint32_t fade) {
  const CChase* chase = m_set.Chase(row);
  if (!chase) return;
  const std::vector<uint8_t> before = FieldBytes(*chase);
  m_set.SetFade(row, fade);
  RecordFields(kFieldFade, row, before);
  if (m_last && m_set.Chase(row)) m_last->chase_fade = static_cast<long>(m_set.Chase(row)->Fade());
}

void CPlomChaseList::EditFadeIn(uint32_t row, float seconds) {
  const CChase* chase = m_set.Chase(row);
  if (!chase) return;
  const std::vector<uint8_t> before = FieldBytes(*chase);
  m_set.SetFadeIn(row, seconds);
  RecordFields(kFieldFadeIn, row, before);
  if (m_last && m_set.Chase(row)) m_last->chase_fade_in = m_set.Chase(row)->FadeIn();
}

void CPlomChaseList::EditFadeOut(uint32_t row, float seconds) {
  const CChase* chase = m_set.Chase(row);
  if (!chase) return;
  const std::vector<uint8_t> before = FieldBytes(*chase);
  m_set.SetFadeOut(row, seconds);
  RecordFields(kFieldFadeOut, row, before);
  if (m_last && m_set.Chase(row)) m_last->chase_fade_out = m_set.Chase(row)->FadeOut();
}

void CPlomChaseList::EditOrder(uint32_t row, uint32_t order) {
  const CChase* chase = m_set.Chase(row);
  if (!chase) return;
  const std::vector<uint8_t> before = FieldBytes(*chase);
  m_set.SetOrder(row, order);
  RecordFields(kFieldOrder, row, before);
  if (m_last && m_set.Chase(row)) m_last->chase_direction = static_cast<long>(m_set.Chase(row)->OrderOf());
}

// An empty message means the edit was handled here; nullopt lets Handle carry on with the message.
// The row comes from where the sending cell stands now, not from anything the cell stores.
std::optional<LMessage> CPlomChaseList::HandleCellMessage(const LMessage& in) {
  CLPoint position;
  auto* cell = static_cast<CPlomChaseCell*>(FindCellOf(in.Origin(), &position));
  if (!cell || position.y < 0) return std::nullopt;
  const auto row = static_cast<uint32_t>(position.y);
  if (in.Is(LPane_ReqFocus)) {
    m_focus_row = position.y;
    LMessage(CPlomChaseList_Focus, this, Parent()).Send();
    return std::nullopt;  // the pane goes on to move the focus
  }
  if (in.Is(LEditText_Unfocused)) {
    // Gives the list a current row again when an edit ends with neither a focus nor a selection;
    // an existing selection is left alone.
    if (FocusedRow() < 0 && SelectedRow() < 0) SelectRow(row);
    return std::nullopt;
  }
  if (in.Is(LEditText_Change) && in.Origin() == &cell->Name()) {
    EditName(row, cell->Name().GetText());
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix)) {
    // Negative values are raised to 0 for the fade before the cast, because converting a negative
    // float to an unsigned integer is undefined. A fraction is cut off.
    if (in.Origin() == &cell->Rate()) EditRate(row, cell->Rate().GetValue());
    else if (in.Origin() == &cell->Fade()) EditFade(row, static_cast<uint32_t>(std::max(0.0f, cell->Fade().GetValue())));
    else if (in.Origin() == &cell->FadeIn()) EditFadeIn(row, cell->FadeIn().GetValue());
    else if (in.Origin() == &cell->FadeOut()) EditFadeOut(row, cell->FadeOut().GetValue());
    else return std::nullopt;
    return LMessage::Empty();
  }
  if (in.Is(LPopupList_Changed) && in.Origin() == &cell->Order()) {
    const int32_t order = cell->Order().GetSelection();
    if (order >= 0) EditOrder(row, static_cast<uint32_t>(order));
    return LMessage::Empty();
  }
  return std::nullopt;
}

// CopyPayload puts these three into the cue sheet operation that goes with each copied chase.
void CPlomChaseList::SetCueTarget(std::string_view type_key, std::string_view module_name, int32_t number) {
  m_cue_type = LStr(type_key);
  m_cue_module = LStr(module_name);
  m_cue_number = number;
}

std::vector<uint32_t> CPlomChaseList::SelectedRows() const { return SelectedListRows(*this); }

int32_t CPlomChaseList::SelectedRow() const {
  const std::vector<uint32_t> rows = SelectedRows();
  return rows.empty() ? -1 : static_cast<int32_t>(rows.front());
}

int32_t CPlomChaseList::FocusedRow() const {
  CLPoint focus{-1, -1};
  return GetFocusCell(focus) ? focus.y : -1;
}

// A row beyond the list is ignored. After an insertion or removal the row count is already
// current, because the set's listener has run by then.
void CPlomChaseList::SelectRow(uint32_t row) {
  if (row >= static_cast<uint32_t>(Rows())) return;
  SelectCell({0, static_cast<int32_t>(row)});
  ScrollIntoView({0, static_cast<int32_t>(row)});
}

// All or nothing: if one chase can't be written or added, the result is an empty handle, not part
// of the selection. Each chase adds its own item and a cue sheet operation carrying its name.
LHandle<LScrapData> CPlomChaseList::CopyPayload() const {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return {};
  LHandle<LScrapData> scrap(new LScrapData(kChaseTypeText));
  for (const uint32_t row : rows) {
    const CChase* chase = m_set.Chase(row);
    if (!chase) continue;
    const std::vector<uint8_t> bytes = ChaseItemBytes(*chase);
    if (bytes.empty() || !AddScrapItem(scrap->Items(), "", kChsChaseType, bytes, 0)) return {};
    if (!PutCueSheetOp(*scrap, m_cue_type.View(), m_cue_module.View(), m_cue_number, chase->Name().View())) return {};
  }
  return scrap;
}

void CPlomChaseList::RemoveSelected(uint32_t action) {
  // Exactly the selected rows go, whatever lies between them.
  const std::vector<uint32_t> rows = SelectedRows();
  std::vector<SRowBytes> removed;
  for (const uint32_t row : rows) {
    // The bytes must be taken before the removal below, which destroys the chases.
    if (const CChase* chase = m_set.Chase(row)) removed.push_back({row, ChaseItemBytes(*chase)});
  }
  ClearSelection();
  // From the last row back, so the remaining numbers stay right; this counts on SelectedRows being
  // in ascending order.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) m_set.RemoveChase(*row);
  RecordRows(action, false, removed);
}

// Reads the new chases back from the set, so it must run before anything else moves these rows. A
// count of 0 leaves no undo step.
void CPlomChaseList::RecordInserted(uint32_t action, uint32_t first, uint32_t count) {
  std::vector<SRowBytes> inserted;
  for (uint32_t row = first; row < first + count; ++row) {
    if (const CChase* chase = m_set.Chase(row)) inserted.push_back({row, ChaseItemBytes(*chase)});
  }
  RecordRows(action, true, inserted);
}

// `row` is a gap, from 0 to the chase count. With a valid `source` that one row is moved and
// `items` isn't used; otherwise the items are inserted. Returns how many chases were moved or
// inserted.
uint32_t CPlomChaseList::DropChases(const std::vector<std::span<const uint8_t>>& items, uint32_t row,
                                    int32_t source) {
  if (row > m_set.Count()) return 0;
  if (source >= 0 && static_cast<uint32_t>(source) < m_set.Count()) {
    const auto from = static_cast<uint32_t>(source);
    // The gaps just above and just below a row both leave it where it is, so there is nothing to
    // do or record.
    if (row == from || row == from + 1) return 0;
    // Taking the row out closes its old place: row 1 dropped in gap 4 lands at row 3, row 3
    // dropped in gap 1 lands at row 1.
    const uint32_t landed = from < row ? row - 1 : row;
    if (!MoveChase(from, landed)) return 0;
    RecordMove(from, landed);
    return 1;
  }
  uint32_t at = row;
  for (const std::span<const uint8_t> bytes : items) {
    LMemStrm in(bytes);
    auto chase = std::make_unique<CChase>();
    // Stops at the first item that isn't a chase or finds the set full; the ones before it stay
    // and are recorded.
    if (!chase->ReadSingle(in) || m_set.InsertChase(at, std::move(chase)) < 0) break;
    ++at;
  }
  RecordInserted(kActDrop, row, at - row);
  if (at > row) {
    SetSelection(CLRegion::Create({0, static_cast<int32_t>(row), 1, static_cast<int32_t>(at)}));
  }
  return at - row;
}

void CPlomChaseList::TrackDrop(int32_t action) {
  static const LScrapFlavor kChaseFlavor{LStr(), kChsChaseType};
  LDropReader reader(m_drag.Drag());
  // On entry only the effect is offered, and only if the drag carries chases. The other action is
  // the drop itself, handled below.
  if (action == CListDragDropHelper::kEntered) {
    if (reader.HasFlavor(kChaseFlavor)) m_drag.SetEffect(kDropAsOffered);
    return;
  }
  std::vector<std::span<const uint8_t>> items;
  // Items are asked for by number until one is missing. The spans don't own their bytes, so the
  // reader stays in scope until DropChases has used them.
  for (uint32_t k = 0; k < CChaseSet::kMaxChases; ++k) {
    const std::optional<std::span<const uint8_t>> bytes = reader.GetFlavorData(kChaseFlavor, k);
    if (!bytes) break;
    items.push_back(*bytes);
  }
  const int32_t mark = m_drag.MarkPosition().y;
  const int32_t effect = m_drag.ChosenEffect();
  // Only a single row moves; several rows dragged within the list copy.
  const int32_t source =
      m_drag.IsOwnDrag() && effect == kDropMove && items.size() == 1 ? m_drag.SourceCell().y : -1;
  const bool done = !items.empty() && mark >= 0 && DropChases(items, static_cast<uint32_t>(mark), source) > 0;
  // A drop that changed nothing, such as a row put back in its own place, reports no effect
  // instead of the chosen one.
  m_drag.CListDropHelper::SetEffect(done ? effect : kDropNone);
}

void CPlomChaseList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  m_drag.DrawMark(context);
}

// Inserts before the first selected row, or at the end when none is selected. Three chases pasted
// with row 2 selected become rows 2 to 4 and the new selection. An unreadable item or a full set
// ends the paste, keeping what went in.
uint32_t CPlomChaseList::Paste() {
  LScrap* clipboard = LScrap::Current();
  if (!clipboard) return 0;
  const platform::ClipboardEntry entry = clipboard->ReadEntry(kChaseTypeText);
  const int32_t selected = SelectedRow();
  auto at = static_cast<uint32_t>(selected >= 0 ? selected : Rows());
  const uint32_t first = at;
  uint32_t pasted = 0;
  for (size_t k = 0; k < entry.Count(); ++k) {
    const std::optional<std::span<const uint8_t>> bytes = entry.Item(k);
    if (!bytes) break;
    LMemStrm in(*bytes);
    auto chase = std::make_unique<CChase>();
    if (!chase->ReadSingle(in)) break;
    if (m_set.InsertChase(at, std::move(chase)) < 0) break;
    ++at;
    ++pasted;
  }
  RecordInserted(kActPaste, first, pasted);
  if (pasted > 0) {
    SetSelection(CLRegion::Create(
        {0, static_cast<int32_t>(first), 1, static_cast<int32_t>(first + pasted)}));
  }
  return pasted;
}

// The order matters: cell edits come first, then menu commands, then the tracking of clicks and
// drags. What none of them answers reaches the base class. Teardown messages skip all of this.
LMessage CPlomChaseList::Handle(const LMessage& in) {
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if (in.Is(LEditText_Change) || in.Is(CNumVol_Fix) || in.Is(LPopupList_Changed) || in.Is(LPane_ReqFocus) ||
      in.Is(LEditText_Unfocused)) {
    if (const std::optional<LMessage> answer = HandleCellMessage(in)) return *answer;
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyEditCommands(*bar);
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin()); item && DoEditCommand(*item)) {
      return LMessage::Empty();
    }
  }
  // A click that never became a drag selects its chase.
  const int32_t action = m_drag.TrackClick(in);
  if (action == CListDragDropHelper::kEnded) {
    LMessage(CPlomChaseList_Select, this, Parent()).Send();
    return LMessage::Empty();
  }
  return AnswerListDrag(
      m_drag, in, action, [&] { return CCellListPane::Handle(in); }, [this] { return CopyPayload(); },
      [this](int32_t dropping) { TrackDrop(dropping); });
}


// A list pane of a single cell, in which DrawCell paints all captions. It keeps using `list`,
// which must therefore outlive it.
CPlomChaseHeader::CPlomChaseHeader(LHandler* owner, LPane* parent, CPlomChaseList& list)
    : LListPane(owner, parent, LListSelTracker::kModeNone), m_list(list) {
  m_texts.Open(LResKey(kListTexts), nullptr, kResTypeStrings);
  m_text.SetFont(LFont(platform::FontKind::kSmallSystem));
  InsertColumns(0, 1);
  InsertRows(0, 1);
  SetCellSize(std::max<int32_t>(1, static_cast<int32_t>(Frame().Width())), m_text.LineHeight() + 2 * kCaptionMargin);
}

CPlomChaseHeader::~CPlomChaseHeader() = default;

// Worked out afresh at each draw: the prototype cell is switched to the list's present columns,
// and the left edges are read from its panes. Hidden columns get no caption.
std::vector<CPlomChaseHeader::SCaption> CPlomChaseHeader::Captions() {
  std::vector<SCaption> captions;
  auto* cell = static_cast<CPlomChaseCell*>(m_list.PrototypeCell());
  if (!cell) return captions;
  cell->ShowColumns(m_list.ChaseMix(), m_list.FixedRate());
  const struct {
    LPane* pane;
    uint32_t text;
  } kColumns[] = {{&cell->Number(), kNumberCaption}, {&cell->Name(), kFieldName},     {&cell->Rate(), kFieldRate},
                  {&cell->Fade(), kFieldFade},       {&cell->FadeIn(), kFieldFadeIn}, {&cell->FadeOut(), kFieldFadeOut},
                  {&cell->Order(), kFieldOrder}};
  for (const auto& column : kColumns) {
    if (!column.pane->IsVisible()) continue;
    captions.push_back({std::string(m_texts.GetString(column.text).View()), column.pane->Frame().left});
  }
  return captions;
}

// Nothing is cached, so a redraw is enough to pick up changed columns.
void CPlomChaseHeader::Refresh() {
  const CLRegion all = CLRegion::Create(Frame());
  InvalRegion(all);
}

void CPlomChaseHeader::DrawCell(LDrawContext& context, CLPoint /*cell*/, const CLRect& cell_rect) {
  for (const SCaption& caption : Captions()) {
    m_text.SetText(caption.text);
    const int32_t left = cell_rect.left + caption.left;
    // The rectangle runs to the right edge of the header, not of the column, so a caption isn't
    // cut at its column's width.
    m_text.SetRect({left, cell_rect.top + kCaptionMargin, cell_rect.right, cell_rect.top + kCaptionMargin + m_text.LineHeight()});
    m_text.Draw(context);
  }
}

void CPlomChaseHeader::FrameChanged(const CLRect& old_frame) {
  // The one cell follows the new width and keeps its height; the minimum of 1 avoids an empty cell
  // when the frame has no width.
  SetCellSize(std::max<int32_t>(1, static_cast<int32_t>(Frame().Width())), CellHeight());
  LListPane::FrameChanged(old_frame);
}
