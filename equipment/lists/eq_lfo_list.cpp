/*
 * Shows the LFOs of one control in one scene as a single row with a cell per instrument, and draws
 * the caption column beside it. An edit in a cell reaches the list as a message, passes through
 * FixField and the gang edit, and ends in Store, which writes the scene set under undo and hands
 * the stored value of a running parameter to the effect runner. The scene set's change notices
 * then bring the cells up to date, so the scene set stays the one source of the shown values. The
 * captions line up with the fields through FieldRows, whose result has to be passed on to the
 * header's SetRows.
 */
#include "equipment/lists/eq_lfo_list.h"

#include <algorithm>

#include "equipment/lists/eq_cell_look.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/containers/link_list.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/scrap.h"
#include "ui/buttons/bevel.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/picture.h"
#include "ui/menus/context_menu.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/layout/layout_script.h"

namespace {

constexpr char kLfoCellLayout[] = "EQLFOCELL";
constexpr char kHeaderLayout[] = "EQLFOHCELL";
// Same name as the header layout; the resource type given to Open tells the two apart.
constexpr char kHeaderCaptions[] = "EQLFOHCELL";
constexpr uint32_t kLfoClipItem = FourCC("EFXL");
// The six number fields plus the waveform. FieldRows answers rows in this same order, with the
// waveform last.
constexpr size_t kCaptions = 7;
constexpr uint32_t kFormSlotFlags = kSlotEditable;  // clickable: its border band follows its state

// The waveform pictures, loaded once: sine, triangle, square.
const std::array<LHandle<LImage>, CEqLfoFormSel::kForms>& FormPictures() {
  // A function-local static, so the images are loaded on the first call and then shared by the
  // selectors and their menus. The index is the form number.
  static const std::array<LHandle<LImage>, CEqLfoFormSel::kForms> pictures = {
      LHandle<LImage>(new LPngImage(LResKey("WFSIN"))),
      LHandle<LImage>(new LPngImage(LResKey("WFTRI"))),
      LHandle<LImage>(new LPngImage(LResKey("WFSQR"))),
  };
  return pictures;
}

// Range, step and decimals of the six fields, in LfoField order.
struct FieldSpec {
  float max;
  float step;
  uint32_t decimals;
};
// Entry n belongs to the LfoField with value n + 1. LoadCell, Handle and FocusedTimeField rely on
// that offset, so the table, the cell's fields and the enum must keep one order.
constexpr std::array<FieldSpec, CEqLfoCell::kFields> kFieldSpecs = {{
    {999.9f, 0.1f, 1},  // delay, seconds
    {999.9f, 0.1f, 1},  // transition, seconds
    {100.0f, 1.0f, 0},  // depth, percent
    {9.99f, 0.01f, 2},  // frequency, Hz
    {359.0f, 1.0f, 0},  // phase, degrees
    {100.0f, 1.0f, 0},  // symmetry, percent
}};

// Both cell classes call this last in their constructors, when their panes and, for the header,
// the row positions already exist.
void UseLfoLayout(CCellFrame& frame, const char* name) {
  LStrListResRef layout;
  layout.Open(name, nullptr, kResTypeLayout);
  frame.SetLayout(layout, LLayoutMode::kLive);
}

// Gives each field as a double, so that FixField can work out a difference without knowing the
// stored type. kWhole names no single field and gives 0.
double FieldValue(const CEqLfoValue& lfo, CEqScnSet::LfoField field) {
  switch (field) {
    case CEqScnSet::LfoField::kDelay: return lfo.delay;
    case CEqScnSet::LfoField::kTransition: return lfo.transition;
    case CEqScnSet::LfoField::kDepth: return lfo.depth;
    case CEqScnSet::LfoField::kFrequency: return lfo.frequency;
    case CEqScnSet::LfoField::kPhase: return lfo.phase;
    case CEqScnSet::LfoField::kSymmetry: return lfo.symmetry;
    case CEqScnSet::LfoField::kForm: return lfo.form;
    case CEqScnSet::LfoField::kWhole: break;
  }
  return 0;
}

}  // namespace

// ---- Waveform selector

CEqLfoFormSel::CEqLfoFormSel(LHandler* owner, LPane* parent) : LPicturePane(owner, parent) { SetForm(0); }

CEqLfoFormSel::~CEqLfoFormSel() = default;

// Shows a form without telling the parent; this is the way for loading stored values. A form
// outside the known ones is kept as it is but shows no picture.
void CEqLfoFormSel::SetForm(uint32_t form) {
  m_form = form;
  SetPicture(form < kForms ? FormPictures()[form].Get() : nullptr);
}

// The user's way to change the form. The new form is set before the message goes out, because the
// list reads it back from the selector while handling the message. Picking the current form sends
// nothing, so no undo step comes from it.
void CEqLfoFormSel::Choose(uint32_t form) {
  if (form == m_form || form >= kForms) return;
  SetForm(form);
  LMessage(CEqLfoFormSel_Change, this, Parent()).Send();
}

// A click opens a menu of the waveform pictures. Items are inserted at the position of their form
// number, so the index of the chosen item is the form. The menu is local and the chosen item
// belongs to it, so the index must be taken before the block ends.
LMessage CEqLfoFormSel::Handle(const LMessage& in) {
  if (in.Is(LMouse_Click)) {
    LMenu menu(this, " ");
    for (uint32_t form = 0; form < kForms; ++form) {
      auto item = std::make_unique<LMenuItem>(&menu, " ");
      item->SetImage(FormPictures()[form]);
      menu.InsertItemAt(std::move(item), form);
    }
    if (const LMenuItem* chosen = PopupContextMenu(this, &menu, false)) {
      const int32_t index = menu.IndexOf(chosen);
      if (index >= 0) Choose(static_cast<uint32_t>(index));
    }
    return LMessage::Empty();
  }
  return LPicturePane::Handle(in);
}

// The picture area inside the border: a 20 by 20 frame gives 18 by 18. Draw and StateChanged both
// use it, so the area redrawn matches the border that was drawn.
CLRect CEqLfoFormSel::SlotRect() const {
  CLRect inner = Frame();
  inner.Inset(1, 1);
  return inner;
}

// Border first, then the face, then the picture clipped to the inner area, so that a picture
// larger than the slot can't paint over the border.
void CEqLfoFormSel::Draw(LDrawContext& context) {
  const CLRect inner = SlotRect();
  DrawSlotBorder(context, inner, kFormSlotFlags);
  const LHandle<LColor> face = HasFlags(kActive) ? LColor::FromIndex(3) : LColor::FromGrey(4);
  context.FillRect(inner, face.Get(), 0);
  LClipScope clip(context, CLRegion::Create(inner));
  LPicturePane::Draw(context);
}

// Activation and enabling change the border's look, so just these four states ask for a redraw.
// The region goes to the parent pane, hence the check for one; a hidden selector has nothing to
// redraw.
void CEqLfoFormSel::StateChanged(LPaneState state) {
  LPicturePane::StateChanged(state);
  switch (state) {
    case LPaneState::kActivate:
    case LPaneState::kDeactivate:
    case LPaneState::kEnable:
    case LPaneState::kDisable: break;
    default: return;
  }
  if (!ParentPane() || !HasFlags(kShown)) return;
  CLRegion redraw;
  CLRegion erase;
  AddSlotBorderRegion(SlotRect(), kFormSlotFlags, redraw, erase);
  if (!redraw.IsNull()) ParentPane()->InvalRect(redraw, erase);
}

// ---- Cells

CEqLfoCell::CEqLfoCell(CCellListPane* list)
    : CCellFrame(list),
      m_fields{{{this, this, kFieldSpecs[0].decimals, 0},
                {this, this, kFieldSpecs[1].decimals, 0},
                {this, this, kFieldSpecs[2].decimals, 0},
                {this, this, kFieldSpecs[3].decimals, 0},
                {this, this, kFieldSpecs[4].decimals, 0},
                {this, this, kFieldSpecs[5].decimals, 0}}},
      m_form(this, this),
      m_separator(this) {
  // Each range starts at 0. The frequency field, for example, runs from 0 to 9.99 in steps of 0.01
  // and shows two decimals.
  for (size_t n = 0; n < kFields; ++n) m_fields[n].SetRange(0.0f, kFieldSpecs[n].max, kFieldSpecs[n].step);
  UseLfoLayout(*this, kLfoCellLayout);
}

CEqLfoCell::~CEqLfoCell() = default;

// Answers 0 to 5, or -1. Only the field itself matches; a pane nested inside a field gives -1, as
// does the waveform selector.
int32_t CEqLfoCell::FieldOf(const LHandler* pane) const noexcept {
  for (size_t n = 0; n < kFields; ++n) {
    if (pane == &m_fields[n]) return static_cast<int32_t>(n);
  }
  return -1;
}

// The state is also kept, because Draw needs it again for the ring.
void CEqLfoCell::SetHighlight(uint8_t highlight) {
  m_highlight = highlight;
  EqApplyHighlight(*this, highlight);
}

void CEqLfoCell::Draw(LDrawContext& context) {
  // The base draws first, so that the ring lies on top of the cell's background.
  CCellFrame::Draw(context);
  EqDrawHighlightRing(context, *this, m_highlight);
}

// ---- LFO row

CEqLfoList::CEqLfoList(LHandler* owner, LPane* parent, CEqScnSet& set, CEqFxRunner* runner)
    : CEqScnDList(owner, parent, set, LListSelTracker::kModeMultiple), m_runner(runner) {
  InsertRows(0, 1);
  if (set.InstrumentCount() > 0) InsertColumns(0, static_cast<int32_t>(set.InstrumentCount()));
  PrototypeCell();
  // Registered once the columns match the instruments, since the listener inserts and removes
  // columns relative to them. The destructor must remove the same pair of object and function.
  set.AddListener(this, &OnSceneSet);
}

CEqLfoList::~CEqLfoList() { Set().RemoveListener(this, &OnSceneSet); }

// Writes one field for one instrument in the shown scene and control. The caller must have checked
// Showing(), because the scene and control are cast to unsigned indices here. Depth, phase and
// symmetry are whole numbers and are rounded, so 44.6 is stored as 45.
void CEqLfoList::Store(size_t unit, CEqScnSet::LfoField field, double value) {
  using Field = CEqScnSet::LfoField;
  const auto s = static_cast<size_t>(Scene());
  const auto k = static_cast<size_t>(Control());
  CEqScnSet& set = Set();
  switch (field) {
    case Field::kDelay:
      set.SetLfoDelay(Undo(), s, unit, k, static_cast<float>(value));
      return;  // heard when the LFO next starts
    case Field::kTransition:
      set.SetLfoTransition(Undo(), s, unit, k, static_cast<float>(value));
      return;
    case Field::kDepth:
      set.SetLfoDepth(Undo(), s, unit, k, static_cast<int32_t>(std::lround(value)));
      break;
    case Field::kFrequency:
      set.SetLfoFrequency(Undo(), s, unit, k, static_cast<float>(value));
      break;
    case Field::kPhase:
      set.SetLfoPhase(Undo(), s, unit, k, static_cast<int32_t>(std::lround(value)));
      break;
    case Field::kSymmetry:
      set.SetLfoSymmetry(Undo(), s, unit, k, static_cast<int32_t>(std::lround(value)));
      break;
    case Field::kForm:
      set.SetLfoForm(Undo(), s, unit, k, static_cast<int32_t>(value));
      break;
    case Field::kWhole:
      return;
  }
  // Read back after the write, so that the runner gets the value as the scene set holds it,
  // rounding included. Without a runner the edit is only stored.
  const CEqLfo* lfo = set.GetLfo(s, unit, k);
  if (!m_runner || !lfo) return;
  const CEqLfoValue stored = lfo->Value();
  switch (field) {
    case Field::kDepth: m_runner->SetOscDepth(unit, k, stored.depth); break;
    case Field::kFrequency: m_runner->SetOscRate(unit, k, stored.frequency); break;
    case Field::kPhase: m_runner->SetOscPhase(unit, k, stored.phase); break;
    case Field::kSymmetry: m_runner->SetOscSymmetry(unit, k, stored.symmetry); break;
    case Field::kForm: m_runner->SetOscForm(unit, k, stored.form); break;
    default: break;
  }
}

// Applies a user's edit of one cell to the cells the gang edit picks. An edit for an instrument
// that is out of range or has no LFO here is dropped.
void CEqLfoList::FixField(int32_t unit, CEqScnSet::LfoField field, double value) {
  using Field = CEqScnSet::LfoField;
  if (!Showing() || unit < 0 || static_cast<size_t>(unit) >= Set().InstrumentCount()) return;
  const auto s = static_cast<size_t>(Scene());
  const auto k = static_cast<size_t>(Control());
  const CEqLfo* edited = Set().GetLfo(s, static_cast<size_t>(unit), k);
  if (!edited) return;
  // Must be read before the gang edit starts: the edited cell may be among the targets, and once
  // it is stored the difference would be lost.
  const double before = FieldValue(edited->Value(), field);
  // Only the times follow the gang mode; the rest is the same everywhere.
  const bool timed = field == Field::kDelay || field == Field::kTransition;
  GangEdit(static_cast<uint32_t>(field), {unit, 0}, timed ? GangMode() : 4, [&](const SEqGangCell& target) {
    if (target.row != 0 || target.control != Control()) return;  // one row: no other steps or controls
    const auto u = static_cast<size_t>(target.column);
    const CEqLfo* lfo = Set().GetLfo(s, u, k);
    // Instruments without an LFO on this control are passed over.
    if (!lfo) return;
    // A relative edit adds the edited cell's difference: going from 2.0 to 3.5 turns another
    // cell's 1.0 into 2.5. Going from 3.5 to 2.0 would make that 1.0 negative, so it is held at 0.
    const double stored = target.relative ? std::max(FieldValue(lfo->Value(), field) + (value - before), 0.0) : value;
    Store(u, field, stored);
  });
}

bool CEqLfoList::Copy() {
  if (!Showing()) return false;
  std::vector<size_t> units;
  for (const Cell& cell : SelectedCells()) units.push_back(static_cast<size_t>(cell[0]));
  LScrap* clipboard = LScrap::Current();
  if (units.empty() || !clipboard) return false;
  LHandle<LScrapData> scrap(new LScrapData("EFXL"));
  // The clipboard is written only after the LFOs were gathered, so a failed copy leaves its old
  // content in place.
  if (!Set().CopyLfos(scrap->Items(), static_cast<size_t>(Scene()), static_cast<size_t>(Control()), units)) return false;
  clipboard->Put(LHandle<LScrapProvider>(scrap.Get()));
  return true;
}

// Pastes from the leftmost selected column, or from the first column without a selection, and
// answers how many instruments were written. Both clipboard items are needed; with either one
// missing nothing changes.
size_t CEqLfoList::Paste() {
  LScrap* clipboard = LScrap::Current();
  if (!Showing() || !clipboard) return 0;
  const auto lfos = clipboard->Read(kLfoClipItem, 0);
  const auto units = clipboard->Read(FourCC("EINS"), 0);
  if (!lfos || !units) return 0;
  // Empties the list of items on leaving the function, whichever way that happens.
  struct Items {
    ~Items() { list.DeleteAll(); }
    SSLinkList list;
  } items;
  AddScrapItem(items.list, {}, kLfoClipItem, *lfos, 0);
  AddScrapItem(items.list, {}, FourCC("EINS"), *units, 0);
  int32_t left = 0;
  const std::vector<Cell> selected = SelectedCells();
  if (!selected.empty()) {
    left = selected.front()[0];
    // The selected cells aren't assumed to be in column order: with 5, 3 and 8 selected the paste
    // starts at 3. This has to happen before the selection is cleared below.
    for (const Cell& cell : selected) left = std::min(left, cell[0]);
  }
  const std::vector<size_t> written = Set().PasteLfos(Undo(), items.list, static_cast<size_t>(Scene()),
                                                      static_cast<size_t>(left), static_cast<size_t>(Control()));
  ClearSelection();
  for (const size_t unit : written) {
    // The instruments written become the new selection; one without a column in this list is left
    // out.
    if (unit < static_cast<size_t>(Columns())) AddToSelection({static_cast<int32_t>(unit), 0});
  }
  return written.size();
}

void CEqLfoList::ReadyMenus(LMenuBar& bar) {
  if (!SelectedCells().empty()) {
    bar.EnableCommand(LStdCmd_Copy);
    bar.EnableCommand(LStdCmd_Delete);
  }
  if (LScrap::Current() && LScrap::Current()->HasType(kLfoClipItem)) bar.EnableCommand(LStdCmd_Paste);
}

// A copy or paste that did nothing answers false, just like a command not handled here.
bool CEqLfoList::DoCommand(const LMenuItem& item) {
  if (item.HasCommand(LStdCmd_Copy)) return Copy();
  if (item.HasCommand(LStdCmd_Paste)) return Paste() > 0;
  return false;
}

LMessage CEqLfoList::Handle(const LMessage& in) {
  // Destruction messages go straight to the base, without a search through the cells for their
  // origin.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CEqScnDList::Handle(in);
  if (in.Is(CNumVol_Fix) || in.Is(CEqLfoFormSel_Change)) {
    CLPoint position{-1, -1};
    if (CCellFrame* frame = FindCellOf(in.Origin(), &position)) {
      auto& cell = static_cast<CEqLfoCell&>(*frame);
      const int32_t field = cell.FieldOf(in.Origin());
      if (in.Is(CNumVol_Fix) && field >= 0) {
        // From the cell's index to the enum: index 0, the delay, is LfoField 1. The value is taken
        // from the field, which already holds the new one.
        FixField(position.x, static_cast<CEqScnSet::LfoField>(field + 1), cell.Field(static_cast<size_t>(field)).GetValue());
        return LMessage::Empty();
      }
      if (in.Is(CEqLfoFormSel_Change) && in.Origin() == &cell.Form()) {
        FixField(position.x, CEqScnSet::LfoField::kForm, cell.Form().Form());
        return LMessage::Empty();
      }
    }
  }
  return CEqScnDList::Handle(in);
}

std::unique_ptr<CCellFrame> CEqLfoList::CreateCell() { return std::make_unique<CEqLfoCell>(this); }

// Fills a cell from the scene set. False means there is nothing to show at this position, which
// includes an instrument that has no LFO for the control.
bool CEqLfoList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.y != 0 || !Showing() || position.x < 0) return false;
  const CEqLfo* lfo = Set().GetLfo(static_cast<size_t>(Scene()), static_cast<size_t>(position.x),
                                   static_cast<size_t>(Control()));
  if (!lfo) return false;
  auto& cell = static_cast<CEqLfoCell&>(frame);
  const CEqLfoValue value = lfo->Value();
  for (size_t n = 0; n < CEqLfoCell::kFields; ++n)
    cell.Field(n).SetValue(static_cast<float>(FieldValue(value, static_cast<CEqScnSet::LfoField>(n + 1))));
  // SetForm and not Choose, which would send a change message and turn loading into an edit.
  cell.Form().SetForm(value.form);
  return true;
}

void CEqLfoList::ApplyCellLook(CCellFrame& frame, CLPoint, bool selected) {
  static_cast<CEqLfoCell&>(frame).SetHighlight(EqCellHighlight(*this, selected));
}

void CEqLfoList::StateChanged(LPaneState state) {
  CEqScnDList::StateChanged(state);
  // The look of a selected cell depends on whether the list has the focus, so the selected cells
  // are refreshed when it comes or goes.
  if (state == LPaneState::kFocus || state == LPaneState::kUnfocus) {
    for (const Cell& cell : SelectedCells()) UpdateCell({cell[0], cell[1]});
  }
}

// Keeps the columns in step with the instruments. For an instrument notice b is its index; for an
// LFO change a is the scene, b the instrument and c the control, and a change outside the shown
// scene and control is ignored.
void CEqLfoList::OnSceneSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t) {
  auto* self = static_cast<CEqLfoList*>(context);
  switch (code) {
    case kEqInstrumentAdded:
      // Cells are released before the columns shift, so that none stays tied to its old column
      // number.
      self->ReleaseCells();
      // The index is held to the present columns: 9 in a list of 4 appends at 4.
      self->InsertColumns(std::clamp(b, 0, self->Columns()), 1);
      break;
    case kEqInstrumentRemoved:
      self->ReleaseCells();
      if (b >= 0 && b < self->Columns()) self->RemoveColumns(b, 1);
      break;
    case kEqInstrumentsReordered:
      self->RefreshAll();
      break;
    case kEqLfoChanged:
      if (a == self->Scene() && c == self->Control() && b >= 0 && b < self->Columns()) self->UpdateCell({b, 0});
      break;
    default:
      break;
  }
}

// ---- Header

CEqLfoHeaderCell::CEqLfoHeaderCell(CCellListPane* list, const EqLfoRows& rows)
    : CCellFrame(list),
      m_rows(rows),
      m_captions{{{this, this}, {this, this}, {this, this}, {this, this}, {this, this}, {this, this}, {this, this}}},
      m_separator(this) {
  LStrListResRef captions;
  captions.Open(kHeaderCaptions, nullptr, kResTypeStrings);
  for (size_t n = 0; n < kCaptions; ++n) {
    m_captions[n].SetFont(LFont(platform::FontKind::kSmallSystem));
    // String n captions row n, so the string list must follow the order of FieldRows.
    m_captions[n].SetText(captions.GetString(static_cast<uint32_t>(n)).View());
  }
  UseLfoLayout(*this, kHeaderLayout);
}

CEqLfoHeaderCell::~CEqLfoHeaderCell() = default;

void CEqLfoHeaderCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  static constexpr std::array<const char*, kCaptions> kNames = {"bs0", "bs1", "bs2", "bs3", "bs4", "bs5", "bs6"};
  // Hands the measured rows to the layout script as bs0 to bs6, where it can place each caption by
  // them.
  for (size_t n = 0; n < kCaptions; ++n) engine.SetVar(kNames[n], m_rows[n]);
}

// Measures the vertical middle of each field, and of the waveform last, on the prototype cell, so
// it works without a visible LFO. A field with top 40 and height 21 gives 40 + 10 = 50. Without a
// prototype the rows are all 0.
std::array<int32_t, 7> CEqLfoList::FieldRows() {
  std::array<int32_t, 7> rows{};
  auto* cell = dynamic_cast<CEqLfoCell*>(PrototypeCell());
  if (!cell) return rows;
  const auto middle = [](const LPane& pane) { return pane.Frame().top + static_cast<int32_t>(pane.Frame().Height()) / 2; };
  for (size_t n = 0; n < CEqLfoCell::kFields; ++n) rows[n] = middle(cell->Field(n));
  rows[CEqLfoCell::kFields] = middle(cell->Form());
  return rows;
}

// One cell that can't be selected. Its width follows the list's frame; its height and caption rows
// arrive through SetRows.
CEqLfoHeaderList::CEqLfoHeaderList(LHandler* owner, LPane* parent)
    : CCellListPane(owner, parent, LListSelTracker::kModeNone, false, false) {
  SetBackColor(LColorSpec::FromIndex(1));
  InsertColumns(0, 1);
  InsertRows(0, 1);
  PrototypeCell();
}

CEqLfoHeaderList::~CEqLfoHeaderList() = default;

void CEqLfoHeaderList::SetRows(int32_t row_height, const EqLfoRows& rows) {
  // Nothing is laid out again when neither the rows nor the height differ. A height of 0 or less
  // means "keep the present one".
  if (rows == m_rows && (row_height <= 0 || row_height == CellHeight())) return;
  // Stored before any cell is made again, because CreateCell passes these rows to new cells.
  m_rows = rows;
  if (auto* prototype = dynamic_cast<CEqLfoHeaderCell*>(PrototypeCell())) prototype->Relayout();
  ReleaseCells();
  const int32_t width = Frame().right - Frame().left;
  // Before the list has been given a width, the present cell width is kept.
  SetCellSize(width > 0 ? width : CellWidth(), row_height > 0 ? row_height : CellHeight());
  UpdateAllCells();
}

void CEqLfoHeaderList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  EqFitCellWidth(*this);
}

std::unique_ptr<CCellFrame> CEqLfoHeaderList::CreateCell() {
  return std::make_unique<CEqLfoHeaderCell>(this, m_rows);
}

// The captions were set when the cell was built, so there is nothing to load; only the one
// position exists.
bool CEqLfoHeaderList::LoadCell(CCellFrame&, CLPoint position) { return position.x == 0 && position.y == 0; }

int32_t CEqLfoHeaderList::CellSizePolicy(int32_t&, int32_t&) { return 1; }  // as wide as the list

// Tells which time field, delay or transition, has the focus, and in which instrument's column.
// Answers its LfoField number, or 0 for none, in which case unit is left untouched.
int32_t CEqLfoList::FocusedTimeField(int32_t& unit) {
  CLPoint focus;
  if (!Showing() || !GetFocusCell(focus) || focus.x < 0 || static_cast<size_t>(focus.x) >= Set().InstrumentCount())
    return 0;
  const CellRef ref(*this, focus, true);
  auto* cell = dynamic_cast<CEqLfoCell*>(ref.Frame());
  if (!cell || !ref.IsLive()) return 0;
  // Down the cell's chain of focused children; a field may hold panes of its own.
  for (LPane* pane = cell->FocusedChild(); pane;) {
    // A pane that isn't a field gives -1 + 1 = 0, which matches neither time, so the walk goes on.
    // It ends at a pane that is no frame or has no focused child.
    const auto field = static_cast<uint32_t>(cell->FieldOf(pane) + 1);
    if (field == static_cast<uint32_t>(CEqScnSet::LfoField::kDelay) ||
        field == static_cast<uint32_t>(CEqScnSet::LfoField::kTransition)) {
      unit = focus.x;
      return static_cast<int32_t>(field);
    }
    auto* frame = dynamic_cast<LFrame*>(pane);
    pane = frame ? frame->FocusedChild() : nullptr;
  }
  return 0;
}
