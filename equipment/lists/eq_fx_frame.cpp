/*
 * Lists the effects of a scene set, one per row, and edits the selected effect's parameter values
 * for one scene. Clicks, drags and Delete in the list become calls on the set, and rows come and
 * go when the set reports the change back. The list's selection is the shared state: the frame
 * reads it to build the header and controls, then loads the scene's values into them. An edit runs
 * the other way, from a control through a callback into the set and then to the engine. List and
 * frame are both listeners of the set, which must outlive them.
 */
#include "equipment/lists/eq_fx_frame.h"

#include <algorithm>

#include "engine/modules/process_identity.h"
#include "equipment/lists/eq_cell_look.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/playback/eq_fx_engine.h"
#include "foundation/containers/link_list.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/scrap.h"
#include "foundation/runtime/ticks.h"
#include "ui/dnd/drop.h"
#include "ui/dnd/drop_target.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/text_style.h"
#include "ui/text/edit_text.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window.h"

namespace {

constexpr char kFxNames[] = "EQFXLIST";
constexpr char kFxCellLayout[] = "EQFXCELL";
constexpr uint32_t kActDeleteEffects = 0;
constexpr uint32_t kEffectValuesItem = FourCC("EFXP");
constexpr uint32_t kEffectNameItem = FourCC("EFXI");

// One flavor object serves both the test when a drag enters the list and the read when it is
// dropped, so the two cannot disagree. Its item type is the one StartDrag puts in the payload.
const LScrapFlavor& FxFlavor() {
  static const LScrapFlavor flavor{LStr(), kEqFxDragItem};
  return flavor;
}

CLRegion GlobalCellRegion(LListPane& list, CLPoint cell) {
  CLRect rect = list.CellRect(cell);
  // The global origin in local coordinates is the negative of the list's global position, hence
  // the minus signs. For a list at global (300, 200) this gives (-300, -200), and a cell at local
  // (0, 40) moves to (300, 240).
  const CLPoint local_origin = list.GlobalToLocal({0, 0});
  rect.Offset(-local_origin.x, -local_origin.y);
  return CLRegion::Create(rect);
}

// Owns the items added to the list: they are deleted when the scope ends, so Paste can return
// early without leaking them.
struct ItemList {
  ~ItemList() { list.DeleteAll(); }
  SSLinkList list;
};

}  // namespace

// ---- Rows

CEqFxCell::CEqFxCell(CCellListPane* list) : CCellFrame(list), m_name(this, this), m_separator(this) {
  m_name.SetFont(LFont(platform::FontKind::kSmallSystem));
  LStrListResRef layout;
  layout.Open(kFxCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CEqFxCell::~CEqFxCell() = default;

// Highlight 2 switches the name to color index 1, the index the list uses for its background; the
// other values keep index 0. The value is stored because Draw needs it again for the ring.
void CEqFxCell::SetHighlight(uint8_t highlight) {
  m_highlight = highlight;
  m_name.SetColor(LColorSpec::FromIndex(highlight == 2 ? 1 : 0));
  EqApplyHighlight(*this, highlight);
}

void CEqFxCell::Draw(LDrawContext& context) {
  // The cell's own drawing comes first, so the ring lies on top of it.
  CCellFrame::Draw(context);
  EqDrawHighlightRing(context, *this, m_highlight);
}

// ---- List

CEqFxList::CEqFxList(LHandler* owner, LPane* parent, CEqScnSet& set)
    : CCellListPane(owner, parent, LListSelTracker::kModeSingle, true, false), m_set(set), m_drop(this) {
  m_names.Open(kFxNames, nullptr, kResTypeStrings);
  SetBackColor(LColorSpec::FromIndex(1));
  InsertColumns(0, 1);
  // The set may already hold effects, and the listener reports only later changes, so the starting
  // rows are added here. From then on OnSceneSet keeps the row count in step.
  if (set.EffectCount() > 0) InsertRows(0, static_cast<int32_t>(set.EffectCount()));
  PrototypeCell();
  m_set.AddListener(this, &OnSceneSet);
}

// The set holds a bare pointer to this list as the callback's context, so it has to be withdrawn
// before the list is gone.
CEqFxList::~CEqFxList() { m_set.RemoveListener(this, &OnSceneSet); }

// Scans from the top and returns the first selected row, or -1 when nothing is selected. The list
// is in single selection mode, so the first is the one wanted.
int32_t CEqFxList::SelectedRow() const noexcept {
  if (Selection().IsNull()) return -1;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (Selection().Contains({0, row})) return row;
  }
  return -1;
}

void CEqFxList::SelectRow(int32_t row) {
  if (row < 0 || row >= Rows()) return;
  SelectCell({0, row});
  ScrollIntoView({0, row});
}

// An inactive effect is shown in parentheses: "Chase" becomes "(Chase)". A row without an effect
// gives an empty string.
std::string CEqFxList::RowText(int32_t row) const {
  const CEqEffect* effect = row >= 0 ? m_set.Effect(static_cast<size_t>(row)) : nullptr;
  if (!effect) return {};
  const std::string name(effect->Name().View());
  return effect->Active() != 0 ? name : "(" + name + ")";
}

// Gathers the rows before clearing the selection, since afterwards there would be nothing left to
// read. The rows themselves are not removed here; that happens in OnSceneSet as the set reports
// each deletion. The undo group makes the deletions one named step.
void CEqFxList::DeleteSelected() {
  std::vector<size_t> rows;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (Selection().Contains({0, row})) rows.push_back(static_cast<size_t>(row));
  }
  if (rows.empty()) return;
  ClearSelection();
  CUndoStrmGroup group(this, m_names.GetString(kActDeleteEffects).View());
  // Deletes from the bottom up so that the remaining indices stay valid. With rows 1 and 3,
  // deleting 1 first would move the other effect to row 2 and the second call would hit the wrong
  // one.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) m_set.DeleteEffect(this, *row);
}

// m_clicks decides what a click on the row means; this only carries it out. The effect is looked
// up again before it is changed, so a row that no longer has one is ignored.
void CEqFxList::ClickRow(int32_t row, bool double_click) {
  switch (m_clicks.Click(row, double_click)) {
    case CEqFxClicks::Act::kToggle:
      if (const CEqEffect* effect = m_set.Effect(static_cast<size_t>(row)))
        m_set.SetEffectActive(this, static_cast<size_t>(row), effect->Active() == 0);
      break;
    case CEqFxClicks::Act::kActivateCurrent:
      if (m_set.Effect(static_cast<size_t>(row))) {
        m_set.SetEffectActive(this, static_cast<size_t>(row), true);
        m_set.SetCurrentEffect(row);
      }
      break;
    case CEqFxClicks::Act::kClearCurrent:
      m_set.SetCurrentEffect(-1);
      break;
  }
}

std::array<uint8_t, kEqFxDragSize> CEqFxList::DragBytes(int32_t row) const {
  SEqFxDrag drag;
  drag.process = ProcessIdentity();
  drag.window = WindowIdentity(const_cast<CEqFxList*>(this)->NativeWindow());
  // The row is sent unsigned, so a negative one is raised to 0 rather than wrapping to a huge
  // number.
  drag.row = static_cast<uint32_t>(std::max(row, 0));
  return drag.Encode();
}

// Moves the dragged effect to a gap between rows and returns whether it did. Gaps run from 0,
// above the first row, to Rows(), below the last, so four rows have five gaps. The bytes come from
// a drag payload and are checked in full before the set is touched.
bool CEqFxList::DropRow(std::span<const uint8_t> bytes, int32_t gap) {
  const std::optional<SEqFxDrag> drag = SEqFxDrag::Decode(bytes);
  if (!drag || gap < 0 || gap > Rows()) return false;
  // Rows mean something only in the list that made them.
  if (drag->process != ProcessIdentity() || drag->window != WindowIdentity(NativeWindow())) return false;
  if (drag->row >= m_set.EffectCount()) return false;
  // The row to select is worked out before the move changes the order. No value means there is no
  // move to make, and the drop counts as refused.
  const std::optional<size_t> selected = EqFxDropRow(drag->row, static_cast<size_t>(gap));
  if (!selected) return false;
  m_set.MoveEffect(this, drag->row, static_cast<size_t>(gap));
  SelectRow(static_cast<int32_t>(*selected));
  return true;
}

// Runs on every press on a row, since a click and a drag look alike until the button is released.
// The row is selected at once and remembered in m_dragged_row, so that DragEnded can treat the
// press as a click if nothing was dragged.
void CEqFxList::StartDrag(int32_t row) {
  m_dragger = std::make_unique<CDragger>(this);
  m_dragger->SetRegion(GlobalCellRegion(*this, {0, row}));
  LHandle<LScrapData> payload(new LScrapData);
  const auto bytes = DragBytes(row);
  AddScrapItem(*payload, "", kEqFxDragItem, bytes, 1);
  m_dragger->SetPayload(payload);
  m_dragged_row = row;
  SelectCell({0, row});
  RequestFocus();
}

// The result and the row are copied out before the dragger is destroyed. A real drag ends here; a
// press without movement goes on to ClickRow.
void CEqFxList::DragEnded() {
  const bool dragged = m_dragger->DidDrag();
  const int32_t row = m_dragged_row;
  m_dragged_row = -1;
  m_dragger.reset();
  if (dragged) return;
  bool double_click = false;
  if (LMouseState* mouse = LMouseState::Instance()) {
    // Initialized once, on the first click to get here; the same object is then passed to every
    // later call instead of a fresh time for each click.
    static LTicks stamp = LTicks::Now();
    double_click = mouse->IsDoubleClick(stamp);
  }
  ClickRow(row, double_click);
}

void CEqFxList::ReadyMenus(LMenuBar& bar) {
  if (SelectedRow() >= 0) bar.EnableCommand(LStdCmd_Delete);
}

bool CEqFxList::DoCommand(const LMenuItem& item) {
  if (item.HasCommand(LStdCmd_Delete) && SelectedRow() >= 0) return DeleteSelected(), true;
  return false;
}

// The order of the tests matters: destruction goes straight to the base class, then come the
// list's own dragger, the drop tracking, the menus and last the mouse. What no branch consumes
// ends in the base class.
LMessage CEqFxList::Handle(const LMessage& in) {
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if (m_dragger && in.Origin() == m_dragger.get()) {
    if (in.Is(CDragger_Drag)) return LMessage::Retarget(in, in.Origin());  // the dragger runs the drag
    if (in.Is(CDragger_End)) {
      // This destroys the dragger, which is the origin of the message, so the message must not be
      // used or passed on afterwards.
      DragEnded();
      return LMessage::Empty();
    }
  }
  // State "none" means the message has nothing to do with a drop and goes on to the tests below;
  // every other state is consumed here.
  switch (m_drop.Track(in)) {
    case kDropStateNone:
      break;
    case kDropStateEnter:
      if (LDropReader(m_drop.Drag()).HasFlavor(FxFlavor())) m_drop.Accept(kDropMove);
      return LMessage::Empty();
    case kDropStateDrag: {
      // Clamped so that a pointer below the last row marks the gap after it: with three rows, gap
      // 7 becomes 3.
      const int32_t gap = std::clamp(m_drop.DropGap().y, 0, Rows());
      m_drop.UpdateMark(kDropMove, {0, gap}, CListDropHelper::kMarkRowGap);
      return LMessage::Empty();
    }
    case kDropStateDrop: {
      // Takes the gap from the mark rather than from the pointer, so the row lands where the user
      // saw the mark.
      const int32_t gap = m_drop.MarkPosition().y;
      LDropReader reader(m_drop.Drag());
      const auto bytes = reader.GetFlavorData(FxFlavor(), 0);
      // A move is reported only if the data could be read and the row was really moved. The test
      // of bytes must stand first, as it guards the dereference.
      m_drop.SetEffect(bytes && DropRow(*bytes, gap) ? kDropMove : kDropNone);
      return LMessage::Empty();
    }
    default:
      return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && DoCommand(*item)) return LMessage::Empty();
  }
  const LMouseState* const mouse = LMouseState::Instance();
  // While a dragger exists no second one is started, because DragEnded still needs the first one
  // and its row. Clicks outside the rows are left to the base class.
  if (in.Is(LMouse_Click) && mouse && in.Origin() == mouse && !m_dragger) {
    const LMousePoint where = mouse->Location();
    const CLPoint cell = CellAt(GlobalToLocal({where.x, where.y}));
    if (cell.x == 0 && cell.y >= 0 && cell.y < Rows()) {
      StartDrag(cell.y);
      return LMessage::Empty();
    }
  }
  return CCellListPane::Handle(in);
}

void CEqFxList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  m_drop.DrawMark(context);
}

std::unique_ptr<CCellFrame> CEqFxList::CreateCell() { return std::make_unique<CEqFxCell>(this); }

// The font is set on every load, not only for the current effect, so a cell that was bold loses it
// when it is loaded again after the current effect has changed.
bool CEqFxList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.x != 0 || position.y < 0 || position.y >= Rows()) return false;
  const CEqEffect* effect = m_set.Effect(static_cast<size_t>(position.y));
  if (!effect) return false;
  auto& cell = static_cast<CEqFxCell&>(frame);
  cell.Name().SetText(RowText(position.y));
  LFont font(platform::FontKind::kSmallSystem);
  if (m_set.CurrentEffect() == position.y) font.WithTrait(LFont::kBold);
  cell.Name().SetFont(font);
  return true;
}

void CEqFxList::ApplyCellLook(CCellFrame& frame, CLPoint, bool selected) {
  static_cast<CEqFxCell&>(frame).SetHighlight(EqCellHighlight(*this, selected));
}

int32_t CEqFxList::CellSizePolicy(int32_t&, int32_t&) { return 1; }  // as wide as the list

void CEqFxList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  EqFitCellWidth(*this);
}

// The cell look is computed from the list as well as from the selected flag, so the selected row
// is refreshed when the list gains or loses the focus.
void CEqFxList::StateChanged(LPaneState state) {
  CCellListPane::StateChanged(state);
  if ((state == LPaneState::kFocus || state == LPaneState::kUnfocus) && SelectedRow() >= 0)
    UpdateCell({0, SelectedRow()});
}

// Here b is the effect's row. Cells are released before the row count changes. An insertion past
// the end is clamped to an append, while a removal outside the rows is ignored.
void CEqFxList::OnSceneSet(void* context, uint32_t code, int32_t, int32_t b, int32_t, int32_t) {
  auto* self = static_cast<CEqFxList*>(context);
  switch (code) {
    case kEqEffectInserted:
      self->ReleaseCells();
      self->InsertRows(std::clamp(b, 0, self->Rows()), 1);
      break;
    case kEqEffectRemoved:
      self->ReleaseCells();
      if (b >= 0 && b < self->Rows()) self->RemoveRows(b, 1);
      break;
    case kEqEffectActiveChanged:
      self->UpdateAllCells();
      break;
    default:
      break;
  }
}

// ---- Controls

CEqFxCtlFrame::CEqFxCtlFrame(LHandler* owner, LPane* parent, ValueTaken taken)
    : LFrame(owner, parent), m_taken(std::move(taken)) {}

CEqFxCtlFrame::~CEqFxCtlFrame() = default;

// Replaces the controls with those the description creates; null leaves the frame empty. The old
// panes go first, while m_desc still points to the description that made them.
void CEqFxCtlFrame::SetDescription(const CEqEffectDesc* desc) {
  m_panes.clear();
  m_desc = desc;
  if (!desc) return;
  m_panes = desc->CreatePanes(this);
  const std::string_view lines[] = {desc->VariablesScript().View(), desc->SizeScript().View(),
                                    desc->PlaceScript().View()};
  SetLayout(lines, LLayoutMode::kPasses);
  Relayout();
}

void CEqFxCtlFrame::ShowValue(size_t index, float value) {
  if (m_desc && index < m_panes.size()) m_desc->ShowValue(index, m_panes[index].get(), value);
}

// Finds a control by identity. Handle uses it to tell which parameter a message belongs to; -1
// means the origin is not one of the controls.
int32_t CEqFxCtlFrame::IndexOf(const LHandler* pane) const noexcept {
  for (size_t n = 0; n < m_panes.size(); ++n) {
    if (m_panes[n].get() == pane) return static_cast<int32_t>(n);
  }
  return -1;
}

// The description decides whether a control's message carries a new value. If so, the value is
// passed to the callback with the parameter's index and the message is consumed; if not, the base
// class gets it.
LMessage CEqFxCtlFrame::Handle(const LMessage& in) {
  const int32_t index = IndexOf(in.Origin());
  double value = 0;
  if (index >= 0 && m_desc && m_desc->TakeValue(static_cast<size_t>(index), in, value)) {
    if (m_taken) m_taken(static_cast<size_t>(index), static_cast<float>(value));
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}

// ---- Frame

namespace {

constexpr int32_t kFxListWidth = 160;  // the effect names; the header and the controls take the rest
constexpr uint32_t kInstrumentHintText = 1;  // of EQFXLIST
constexpr int32_t kHintGap = 6;               // between the controls and the hint below them

// The ascent of a font: text hangs from the top of its rectangle by it, so
// that is where its baseline is drawn.
int32_t AscentOf(const LFont& font) {
  LTextStyle line;
  line.SetFont(font);
  return line.Ascent();
}

// Where a control draws its text's baseline, below the control's top. The
// baseline size hint does not say it alike for every kind: a number field
// answers with the bottom of its text line, a text pane with the room below
// its baseline.
int32_t ControlBaseline(LPane& pane) {
  if (const auto* field = dynamic_cast<const LEditText*>(&pane)) {
    // For a frame top of 20, a text rectangle top of 23 and an ascent of 10 the baseline is 13
    // below the control's top.
    return field->TextRect().top - field->Frame().top + AscentOf(field->TextFont());
  }
  if (const auto* text = dynamic_cast<const LTextPane*>(&pane)) return AscentOf(text->Font());
  return pane.PrefHeight(LTextPane::kHintBaselineToo);
}

}  // namespace

CEqFxFrame::CEqFxFrame(LHandler* owner, LPane* parent, CEqScnSet& set, CEqFxEngine* engine)
    : LFrame(owner, parent),
      m_set(set),
      m_engine(engine),
      m_header(this, kHeaderAlignRight, false, 0),
      m_controls(std::make_unique<CEqFxCtlFrame>(this, this, [this](size_t index, float value) { SetValue(index, value); })),
      m_hint(this, this),
      m_list(std::make_unique<CEqFxList>(this, this, set)) {
  LStrListResRef texts;
  texts.Open(kFxNames, nullptr, kResTypeStrings);
  m_hint.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_hint.SetText(texts.GetString(kInstrumentHintText).View());
  EqShowPane(*m_controls, false);
  EqShowPane(m_hint, false);
  // The list has already registered with the set in its own constructor, so its registration
  // precedes this one. OnSceneSet depends on the list, as it asks for the selected row.
  m_set.AddListener(this, &OnSceneSet);
}

CEqFxFrame::~CEqFxFrame() { m_set.RemoveListener(this, &OnSceneSet); }

// Only the values are reloaded, since the controls depend on the effect and not on the scene. An
// index out of range is accepted here; LoadValues then hides the controls.
void CEqFxFrame::SetScene(int32_t scene) {
  if (scene == m_scene) return;
  m_scene = scene;
  LoadValues();
}

// Rebuilds the header and controls for the selected effect, or empties them when there is none.
// The names and controls must both be in place before the layout, which pairs them by index, and
// the values are loaded last.
void CEqFxFrame::ShowEffect() {
  const int32_t effect = Effect();
  m_shown_effect = effect;
  const CEqEffectDesc* desc = effect >= 0 ? &m_set.Effect(static_cast<size_t>(effect))->Desc() : nullptr;
  m_header.RemoveAllItems();
  m_controls->SetDescription(desc);
  if (desc) {
    for (size_t n = 0; n < desc->ParamCount(); ++n) {
      m_header.AddItem(desc->ParamName(n).View(), LFont(platform::FontKind::kSmallSystem));
    }
  }
  // The frame has not changed size; the call is made to place the new controls and names.
  FrameChanged(Frame());
  LoadValues();
}

// The hint appears when the shown effect has no instruments. It also depends on the controls being
// visible, so LoadValues must switch them before calling this.
void CEqFxFrame::ShowHint() {
  const int32_t effect = Effect();
  const CEqEffect* shown = effect >= 0 ? m_set.Effect(static_cast<size_t>(effect)) : nullptr;
  EqShowPane(m_hint, shown && shown->Instruments().empty() && m_controls->IsVisible());
}

void CEqFxFrame::LoadValues() {
  const bool shown = CanCopy() && m_controls->Description();
  if (shown) {
    const CEqValueList* values = m_set.Scene(static_cast<size_t>(m_scene))->Values(static_cast<size_t>(Effect()));
    const std::vector<float> list = values ? values->Values() : std::vector<float>{};
    // Stops at the shorter of the two counts. If the scene has no values for the effect the list
    // is empty and the controls are left as they are.
    for (size_t n = 0; n < list.size() && n < m_controls->ControlCount(); ++n) m_controls->ShowValue(n, list[n]);
  }
  EqShowPane(*m_controls, shown);
  EqShowPane(m_header, shown);
  ShowHint();
}

void CEqFxFrame::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  PlaceParts();
}

void CEqFxFrame::StateChanged(LPaneState state) {
  LFrame::StateChanged(state);
  // New fonts move the controls: the names follow.
  if (state == LPaneState::kRelayout) PlaceParts();
}

// Divides the width from left to right: list, header, controls. At a width of 500 with a header
// wanting 120, they span 0-160, 160-280 and 280-500. At a width of 100 the list takes it all and
// the other two shrink to zero width.
void CEqFxFrame::PlaceParts() {
  const CLRect f = Frame();
  const int32_t width = f.right - f.left;
  const int32_t height = f.bottom - f.top;
  const int32_t list_width = std::min(kFxListWidth, width);
  m_list->SetFrame({0, 0, list_width, height});
  const int32_t header_right = std::min(width, list_width + m_header.PrefWidth(0));
  m_header.SetFrame({list_width, 0, header_right, height});
  m_controls->SetFrame({header_right, 0, std::max(width, header_right), height});
  // The loop below reads the controls' frames, so they have to be laid out first.
  m_controls->Relayout();
  // Each name's baseline level with its control's text, as both are drawn.
  const CLRect controls = m_controls->Frame();
  // Keeps the names at least one unit wide when the header is narrower than its insets.
  const int32_t right = std::max(static_cast<int32_t>(m_header.Frame().Width()) - CSideHeaderFrame::kInset,
                                 CSideHeaderFrame::kInset + 1);
  int32_t bottom = 0;
  for (size_t n = 0; n < m_controls->ControlCount() && n < m_header.ItemCount(); ++n) {
    LPane* pane = m_controls->Control(n);
    CRespText* name = m_header.TextItem(static_cast<int32_t>(n));
    if (!pane || !name) continue;
    const CLRect rect = pane->Frame();
    // Works in this frame's coordinates and converts to the header's at the end. With both parts
    // at top 0, a control at 40 with its baseline 13 down and a name ascent of 10 gives 43, so
    // both baselines fall on 53.
    const int32_t top =
        controls.top + rect.top + ControlBaseline(*pane) - AscentOf(name->Font()) - m_header.Frame().top;
    name->SetFrame({CSideHeaderFrame::kInset, top, right, top + std::max(name->PrefHeight(0), 1)});
    bottom = std::max(bottom, static_cast<int32_t>(controls.top + rect.bottom));
  }
  // Below the lowest control that was paired with a name: if that ends at 120, the hint starts at
  // 126.
  const int32_t hint_top = bottom + kHintGap;
  m_hint.SetFrame({list_width + CSideHeaderFrame::kInset, hint_top, std::max(width, list_width + CSideHeaderFrame::kInset),
                   hint_top + m_hint.PrefHeight(0)});
}

void CEqFxFrame::OnSceneSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t, int32_t) {
  auto* self = static_cast<CEqFxFrame*>(context);
  switch (code) {
    case kEqEffectRemoved:
    case kEqEffectInserted:
      // Comparing the selection alone is not enough: when the shown effect is removed, another may
      // take over its index and the number stays the same. The test on b catches that case.
      if (self->Effect() != self->m_shown_effect || b == self->m_shown_effect) self->ShowEffect();
      break;
    case kEqEffectValueChanged:
      if (a == self->m_scene && b == self->Effect()) self->LoadValues();
      break;
    case kEqEffectUnitsChanged:
      if (b == self->Effect()) self->ShowHint();
      break;
    default:
      break;
  }
}

// The row is also checked against the set's count, because the list learns of changes by
// notification and its rows can differ from the set for a moment.
int32_t CEqFxFrame::Effect() const noexcept {
  const int32_t row = m_list->SelectedRow();
  return row >= 0 && static_cast<size_t>(row) < m_set.EffectCount() ? row : -1;
}

// Stores the value before telling the engine, so the engine finds it in the set if it looks there.
// The engine may be null.
void CEqFxFrame::SetValue(size_t index, float value) {
  if (!CanCopy()) return;
  const auto scene = static_cast<size_t>(m_scene);
  const auto effect = static_cast<size_t>(Effect());
  m_set.SetEffectValue(this, scene, effect, index, value);
  if (m_engine) m_engine->ParamsChanged(scene, effect);
}

// True when both the scene and the effect exist. LoadValues, SetValue and CanPaste rely on it too
// before they use the two as indices.
bool CEqFxFrame::CanCopy() const noexcept {
  return m_scene >= 0 && static_cast<size_t>(m_scene) < m_set.SceneCount() && Effect() >= 0;
}

// The values are gathered in a scrap of their own first, so a failure leaves the clipboard as it
// was.
bool CEqFxFrame::Copy() {
  LScrap* clipboard = LScrap::Current();
  if (!CanCopy() || !clipboard) return false;
  LHandle<LScrapData> scrap(new LScrapData("EFXP"));
  if (!m_set.CopyEffectValues(scrap->Items(), static_cast<size_t>(m_scene), static_cast<size_t>(Effect())))
    return false;
  clipboard->Put(LHandle<LScrapProvider>(scrap.Get()));
  return true;
}

// Requires the name on the clipboard to equal the selected effect's name byte for byte. Values
// copied from "Chase" can go to "Chase" in another scene, but not to "chase".
bool CEqFxFrame::CanPaste() const {
  LScrap* clipboard = LScrap::Current();
  if (!CanCopy() || !clipboard) return false;
  const auto name = clipboard->Read(kEffectNameItem, 0);
  const CEqEffect* effect = m_set.Effect(static_cast<size_t>(Effect()));
  return name && effect && std::string_view(reinterpret_cast<const char*>(name->data()), name->size()) == effect->Name().View();
}

bool CEqFxFrame::Paste() {
  LScrap* clipboard = LScrap::Current();
  // Also covers a null clipboard, which is why the pointer is used below without a test of its
  // own.
  if (!CanPaste()) return false;
  const auto values = clipboard->Read(kEffectValuesItem, 0);
  const auto name = clipboard->Read(kEffectNameItem, 0);
  // CanPaste has looked at the name only, so the values may still be absent.
  if (!values || !name) return false;
  ItemList items;
  AddScrapItem(items.list, {}, kEffectValuesItem, *values, 0);
  AddScrapItem(items.list, {}, kEffectNameItem, *name, 0);
  const auto scene = static_cast<size_t>(m_scene);
  const auto effect = static_cast<size_t>(Effect());
  if (!m_set.PasteEffectValues(this, items.list, scene, effect)) return false;
  if (m_engine) m_engine->ParamsChanged(scene, effect);
  return true;
}

void CEqFxFrame::ReadyMenus(LMenuBar& bar) {
  if (CanCopy()) bar.EnableCommand(LStdCmd_Copy);
  if (CanPaste()) bar.EnableCommand(LStdCmd_Paste);
}

// A copy or paste that fails returns false, and Handle then passes the command on to the base
// class.
bool CEqFxFrame::DoCommand(const LMenuItem& item) {
  if (item.HasCommand(LStdCmd_Copy)) return Copy();
  if (item.HasCommand(LStdCmd_Paste)) return Paste();
  return false;
}

LMessage CEqFxFrame::Handle(const LMessage& in) {
  if (in.Is(LListPane_SelChange) && in.Origin() == m_list.get()) {
    ShowEffect();
    // The window hears it too: its instrument row shows the effect's instruments.
    return LFrame::Handle(in);
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return LFrame::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && DoCommand(*item)) return LMessage::Empty();
  }
  return LFrame::Handle(in);
}
