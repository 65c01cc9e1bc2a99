/*
 * Shows the patch pairs as columns of editable cells and turns edits in them into changes to the
 * shared CPatchSet. Data goes round in a circle: a cell's message reaches Handle,
 * HandleCellMessage passes the field's value to FixInput, FixOutput or EditName, and SetChanged
 * updates the columns when the set reports the change. A column number serves directly as a pair
 * index, so the range checks matter whenever columns and pairs are briefly out of step. The frame
 * wraps the list in a scroll frame and feeds its measurements to the layout.
 */
#include "sequencing/patchbay_views/patch_alt_list.h"

#include <cmath>

#include "foundation/runtime/mouse_state.h"
#include "sequencing/patchbay_views/patch_view_edit.h"
#include "ui/layout/layout_script.h"
#include "ui/lists/cell_list_display.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr uint64_t kDeleteContext = 0x5042414400000000ull;  // "PBAD": deleting pairs from the pair list

// Cuts the fraction first and then applies the limits, so the cast gets a value in range: with a
// low of 1, 3.9 gives 3 and 0.9 gives 0, then 1. A NaN comes out as low, because fmax returns its
// other argument.
uint16_t Truncated(float value, float low, float high) {
  const float clamped = std::fmin(std::fmax(std::trunc(value), low), high);
  return static_cast<uint16_t>(clamped);
}

}  // namespace

CPatchAltList::CPatchAltList(LHandler* owner, LPane* parent, CPatchSet& set, LHandler* editor)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, false, false),
      m_set(set),
      m_editor(editor ? editor : this) {
  m_set_labels.Open(kPatchSetLabels, nullptr, kResTypeStrings);
  SetBackColor(LColorSpec::FromIndex(1));
  InsertRows(0, 1);
  // The destructor must pass the same context and function again: the set outlives the list and
  // would otherwise call SetChanged with a dead pointer.
  m_set.AddListener(this, &SetChanged);
  if (Columns() > 0) RemoveColumns(0, Columns());
  InsertColumns(0, static_cast<int32_t>(m_set.PairCount()));
  PrototypeCell();
}

CPatchAltList::~CPatchAltList() { m_set.RemoveListener(this, &SetChanged); }

void CPatchAltList::SetShowNames(bool names) { SetListDisplayFlag(*this, names ? 1 : 0); }

CLPoint CPatchAltList::TextBaselines() {
  auto* cell = static_cast<CPatchCell*>(PrototypeCell());
  if (!cell) return {};
  return {cell->InputBaseline(), cell->OutputBaseline()};
}

// Walks the columns from left to right, which gives DeleteSelected the order it relies on. The
// smaller of the two counts keeps out columns whose pair the set has already dropped.
std::vector<uint32_t> CPatchAltList::SelectedPairs() const {
  std::vector<uint32_t> columns;
  const int32_t count = std::min(Columns(), static_cast<int32_t>(m_set.PairCount()));
  for (int32_t column = 0; column < count; ++column) {
    if (Selection().Contains(CLPoint{column, 0})) columns.push_back(static_cast<uint32_t>(column));
  }
  return columns;
}

// An input has to name a channel, so its lower limit is 1, while FixOutput accepts 0 for an output
// that goes nowhere. Neither touches the cell; SetChanged reloads it when the set reports the
// change.
void CPatchAltList::FixInput(uint32_t column, float value) {
  m_set.SetPairIn(m_editor, column, Truncated(value, 1, CPatchPairList::kMaxSlot), true);
}

void CPatchAltList::FixOutput(uint32_t column, float value) {
  m_set.SetPairOut(m_editor, column, Truncated(value, 0, CPatchPairList::kMaxSlot), true);
}

void CPatchAltList::EditName(uint32_t column, std::string_view text) {
  if (column >= m_set.PairCount()) return;
  const uint16_t output = m_set.Pair(column).output;
  // Output 0 names no channel; the set ignores the index it would give.
  if (output == 0) return;
  // Names are indexed from 0 and outputs from 1, so a name typed beside output 5 goes to index 4.
  m_set.SetName(m_editor, output - 1u, ClipChannelName(text), true);
}

bool CPatchAltList::DeleteSelected() {
  const std::vector<uint32_t> columns = SelectedPairs();
  if (columns.empty()) return false;
  CPatchPairList pairs(m_set.Pairs());
  // Goes from the highest column down, because a removal moves the later pairs forward: with 1 and
  // 3 selected, removing 1 first would put the other pair at index 2.
  for (auto column = columns.rbegin(); column != columns.rend(); ++column) pairs.Remove(*column);
  AssignPairsAsStep(m_set, m_editor, kDeleteContext,
                    m_set_labels.GetString(CPatchSet::kLabelRemove).View(), pairs, false);
  return true;
}

// Reads the numbers from the set and not from the cell's fields, so it must run after the set has
// changed. Focus in the name field matches neither branch and leaves the highlight as it is.
void CPatchAltList::UpdateFocusHighlight() {
  CLPoint position;
  if (!GetFocusCell(position) || position.x < 0 || static_cast<uint32_t>(position.x) >= m_set.PairCount()) return;
  const CellRef ref(*this, position, true);
  auto* cell = static_cast<CPatchCell*>(ref.Frame());
  if (!cell) return;
  const SPatchPair pair = m_set.Pair(static_cast<uint32_t>(position.x));
  if (cell->FocusedChild() == &cell->Input()) {
    m_set.SetSecondHighlight(CPatchSet::kInputSide, pair.input);
  } else if (cell->FocusedChild() == &cell->Output()) {
    m_set.SetSecondHighlight(CPatchSet::kOutputSide, pair.output);
  }
}

std::unique_ptr<CCellFrame> CPatchAltList::CreateCell() { return std::make_unique<CPatchCell>(this); }

// Returns false for a position without a pair. Output 0 gets an empty name, since 0 - 1u would
// wrap round to a huge index.
bool CPatchAltList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.y != 0 || position.x < 0 || position.x >= Columns() ||
      static_cast<uint32_t>(position.x) >= m_set.PairCount()) {
    return false;
  }
  const SPatchPair pair = m_set.Pair(static_cast<uint32_t>(position.x));
  const std::string_view name = pair.output != 0 ? m_set.ChannelName(pair.output - 1u).View() : std::string_view();
  static_cast<CPatchCell&>(frame).Show(pair.input, pair.output, name, ShowsNames());
  return true;
}

// Sets the name field's visibility whenever a cell is prepared, so cells made before the flag was
// switched follow it too.
void CPatchAltList::PrepareCell(CCellFrame& frame) {
  CCellListPane::PrepareCell(frame);
  static_cast<CPatchCell&>(frame).Name().ChangeState(ShowsNames() ? LPaneState::kShow : LPaneState::kHide);
}

int32_t CPatchAltList::CellSizePolicy(int32_t& /*width*/, int32_t& /*height*/) { return 2; }

void CPatchAltList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  // The single row fills the list: the cells follow its height, never its width.
  if (old_frame.Height() != Frame().Height()) SetCellSize(CellWidth(), SizeOf(Frame().Height()));
}

// The meaning of index depends on kind: a pair index for the inserted, removed and changed kinds,
// a channel index from 0 for a renamed channel. A replaced list does not use it.
void CPatchAltList::SetChanged(void* context, uint32_t kind, uint32_t index) {
  auto& self = *static_cast<CPatchAltList*>(context);
  const auto column = static_cast<int32_t>(index);
  switch (kind) {
    case CPatchSet::kListChanged: {
      BatchScope batch(self);
      if (self.Columns() > 0) self.RemoveColumns(0, self.Columns());
      self.InsertColumns(0, static_cast<int32_t>(self.m_set.PairCount()));
      break;
    }
    case CPatchSet::kPairInserted:
      self.InsertColumns(column, 1);
      self.SelectCell({column, 0});
      self.ScrollToSelection();
      break;
    case CPatchSet::kPairRemoved:
      if (column < self.Columns()) self.RemoveColumns(column, 1);
      break;
    case CPatchSet::kPairChanged:
      self.UpdateCell({column, 0});
      // The changed number may be the one highlighted for the focused field, so the highlight is
      // taken again from the new pair.
      self.UpdateFocusHighlight();
      break;
    case CPatchSet::kNameChanged: {
      BatchScope batch(self);
      const int32_t count = std::min(self.Columns(), static_cast<int32_t>(self.m_set.PairCount()));
      for (int32_t c = 0; c < count; ++c) {
        // A new name at index 4 reloads the columns with output 5. The loop goes on after a match,
        // because several pairs may lead to one output.
        if (self.m_set.Pair(static_cast<uint32_t>(c)).output == index + 1) self.UpdateCell({c, 0});
      }
      break;
    }
    default:
      break;
  }
}

LMessage CPatchAltList::HandleCellMessage(const LMessage& in, CPatchCell& cell, uint32_t column) {
  if (in.Is(LPane_Focus)) {
    // The base class handles the focus change first, so that UpdateFocusHighlight finds the field
    // that now has it.
    const LMessage rest = CCellListPane::Handle(in);
    UpdateFocusHighlight();
    return rest;
  }
  if (in.Is(LPane_Unfocus)) {
    m_set.ClearSecondHighlight();
    return CCellListPane::Handle(in);
  }
  if (in.Is(CNumVol_Fix) && in.Origin() == &cell.Input()) {
    FixInput(column, cell.Input().GetValue());
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && in.Origin() == &cell.Output()) {
    FixOutput(column, cell.Output().GetValue());
    return LMessage::Empty();
  }
  if (in.Is(LEditText_Change) && in.Origin() == &cell.Name()) {
    EditName(column, cell.Name().GetText());
    return LMessage::Empty();
  }
  return CCellListPane::Handle(in);
}

LMessage CPatchAltList::Handle(const LMessage& in) {
  // A handler that is being destroyed must not be looked up and cast to a cell below, so these
  // messages go straight to the base class.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  CLPoint position;
  if (auto* cell = static_cast<CPatchCell*>(FindCellOf(in.Origin(), &position)); cell && position.x >= 0) {
    return HandleCellMessage(in, *cell, static_cast<uint32_t>(position.x));
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin()); bar && !Selection().IsNull()) {
      bar->EnableCommand(LStdCmd_Delete);
    }
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    // Evaluated from left to right, so nothing is deleted unless the item is Delete. With no pair
    // selected, DeleteSelected returns false and the base class gets the message.
    if (item && item->HasCommand(LStdCmd_Delete) && DeleteSelected()) return LMessage::Empty();
    return CCellListPane::Handle(in);
  }
  const LMouseState* mouse = LMouseState::Instance();
  const bool from_mouse = mouse && in.Origin() == mouse;
  if (from_mouse && in.Is(LMouse_Release)) m_set.ClearHighlight();
  // The base class sees the click first: its answer tells whether a cell was clicked, and
  // ClickedCell is read after that.
  LMessage out = CCellListPane::Handle(in);
  if (from_mouse && in.Is(LMouse_Click) && out.Is(LListPane_Clicked) && out.Origin() == this) {
    const CLPoint clicked = ClickedCell();
    if (clicked.x >= 0 && static_cast<uint32_t>(clicked.x) < m_set.PairCount()) {
      m_set.SetHighlight(CPatchSet::kOutputSide, m_set.Pair(static_cast<uint32_t>(clicked.x)).output);
    }
  }
  return out;
}

// m_scroll is declared before m_list, so it exists when the list takes it as owner and parent, and
// it is destroyed after the list. The layout is set last because SetEngineVars measures the list.
CPatchAltFrame::CPatchAltFrame(LPane* parent, CPatchSet& set, LHandler* editor)
    : CPatchViewFrame(parent, set, editor),
      m_scroll(this, this, LScrollFrame::kHorizontalBar, false),
      m_list(&m_scroll, &m_scroll, set, editor) {
  m_scroll.SetContent(&m_list);
  LStrListResRef layout;
  layout.Open(kPatchAltFrameLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CPatchAltFrame::~CPatchAltFrame() = default;

std::unique_ptr<CPatchViewFrame> CPatchAltFrame::Make(LPane* parent, CPatchSet& set, LHandler* editor) {
  return std::make_unique<CPatchAltFrame>(parent, set, editor);
}

void CPatchAltFrame::SetListPlace(int32_t tlst, int32_t lext) {
  if (tlst == m_tlst && lext == m_lext) return;
  m_tlst = tlst;
  m_lext = lext;
  Relayout();
}

// Both results are heights, so both get the same vertical offset: with the scroll frame at top 20,
// the list at 2 and an input baseline of 14, x becomes 36.
CLPoint CPatchAltFrame::TextBaselines() {
  const CLPoint cell = m_list.TextBaselines();
  const int32_t top = m_scroll.Frame().top + m_list.Frame().top;
  return {top + cell.x, top + cell.y};
}

// Measuring a cell's field is not const in the pane interface.
int32_t CPatchAltFrame::InputBaseline() const { return const_cast<CPatchAltFrame*>(this)->TextBaselines().x; }

int32_t CPatchAltFrame::OutputBaseline() const { return const_cast<CPatchAltFrame*>(this)->TextBaselines().y; }

// The script gets the baselines in cell coordinates, straight from the list, without the offset
// that the frame's own TextBaselines adds.
void CPatchAltFrame::SetEngineVars(LLayoutScript& engine) {
  CPatchViewFrame::SetEngineVars(engine);
  const CLPoint baselines = m_list.TextBaselines();
  engine.SetVar("tlst", m_tlst);
  engine.SetVar("lext", m_lext);
  engine.SetVar("tinp", baselines.x);
  engine.SetVar("tout", baselines.y);
}
