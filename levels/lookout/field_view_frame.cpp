/*
 * Shows a field view as blocks of level cells over a picture and lets the mouse and entry fields
 * edit them. CFvViewFrame listens to the record set and keeps one CFvBlock per block record; each
 * block holds a name and a CFvGridList of cells. Edits are written to the records, and the change
 * notice comes back through SetChanged to Follow, which adds, drops or refreshes the panes. Levels
 * travel the other way, from the view's Update down to the grids, which reload just the cells
 * whose level changed. A drag runs BeginEdit, EditTo and EndEdit, with m_grab holding its state.
 */
#include "levels/lookout/field_view_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "foundation/graphics/color_cache.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/mouse_state.h"
#include "levels/lookout/field_view.h"
#include "levels/lookout/lookout_win.h"
#include "platform/input/drag_drop.h"
#include "ui/draw/font.h"
#include "ui/draw/draw_context.h"
#include "ui/layout/layout_script.h"
#include "ui/numeric/num_vol.h"
#include "ui/text/edit_text.h"

namespace {

constexpr char kFvBlockLayout[] = "FLDVWBLK";
constexpr char kFvCellLayout[] = "FLDVWCELL";
constexpr uint32_t kFvEditGrey = 3;    // 192: a block being edited
constexpr uint32_t kFvBorderGrey = 2;  // 128: its outline

// std::lround sends halves away from zero whatever the rounding mode: 2.5 gives 3 and -2.5 gives
// -3.
int32_t FvRoundHalfAway(double value) { return static_cast<int32_t>(std::lround(value)); }

// The level of channel 1..512 in a frame; 0 past its length.
uint8_t FvLevel(const CDmxFrame& frame, int32_t channel) noexcept {
  // The channel number is the frame index as it stands, with no minus one, so channel 1 is
  // frame[1].
  const auto slot = static_cast<uint32_t>(channel);
  return slot < frame.Length() ? frame[slot] : 0;
}

}  // namespace

// ---- Grid -------------------------------------------------------------------------------

CFvGridList::CFvGridList(CFvBlock* block, LRec* record, const SLookoutOptions* options, CRecNotifier* set)
    : CCellListPane(block, block, LListSelTracker::kModeMultiple, false, false),
      m_record(record),
      m_options(options),
      m_set(set) {
  // Asked for in this class's own constructor body, where virtual calls already reach the
  // overrides below and m_options and m_set are filled in. From the base constructor they would
  // not.
  PrototypeCell();
}

// Makes the list match the wanted size. The cells are reloaded even when the size already fits,
// because their channels or names may have changed.
void CFvGridList::FitGrid(int32_t cols, int32_t rows) {
  if (cols != Columns() || rows != Rows()) {
    // The old rows and columns go entirely before the new ones are inserted, so no arithmetic on
    // the difference is needed.
    RemoveRows(0, Rows());
    RemoveColumns(0, Columns());
    InsertColumns(0, cols);
    InsertRows(0, rows);
  }
  UpdateAllCells();
}

// Reloads only the cells whose channel has a new level. If channel 7 goes from 10 to 12, just the
// cells showing channel 7 are updated; a frame too short for a channel counts as level 0 there.
void CFvGridList::Update(const CDmxFrame& frame) {
  // Compared before the copy is replaced, reloaded after: a live cell's load
  // reads the copy.
  std::vector<CLPoint> changed;
  for (int32_t y = 0; y < Rows(); ++y) {
    for (int32_t x = 0; x < Columns(); ++x) {
      const int32_t channel = FvCell(*m_record, x, y);
      if (channel != 0 && FvLevel(frame, channel) != FvLevel(m_shown, channel)) changed.push_back({x, y});
    }
  }
  m_shown.Assign(frame);
  // Lives to the end of the function, so the cell updates below fall in one batch.
  BatchScope batch(*this);
  for (const CLPoint position : changed) UpdateCell(position);
}

// Cells are prepared again from the current options and patch state before the relayout, and then
// reloaded with their contents.
void CFvGridList::Restyle() {
  PrepareAllCells();
  ChangeState(LPaneState::kRelayout);
  UpdateAllCells();
}

// LoadCell, Handle and PrepareCell cast the list's cells to CLookoutCell without a check, so this
// must keep returning that type or one derived from it.
std::unique_ptr<CCellFrame> CFvGridList::CreateCell() {
  return std::make_unique<CLookoutCell>(this, kFvCellLayout);
}

// Fills a cell from the block record, the set and the last frame shown. A position outside the
// grid returns false.
bool CFvGridList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.x < 0 || position.x >= Columns() || position.y < 0 || position.y >= Rows()) return false;
  auto& cell = static_cast<CLookoutCell&>(frame);
  const int32_t channel = FvCell(*m_record, position.x, position.y);
  if (channel == 0) {
    cell.ShowEmpty(m_edit);
    return true;
  }
  const int32_t index = channel - 1;
  const LRec* set = m_set->Root();
  std::string patch;
  // The patch text appears just when the patch is active and the slot differs from the channel's
  // own. Index 4 with slot 9 shows "10", since people see slots counted from 1.
  if (set && set->GetU8(kFvSetPatch) != 0 && FvInputSlot(*set, index) != index) {
    patch = std::to_string(FvInputSlot(*set, index) + 1);
  }
  cell.Show(index, FvLevel(m_shown, channel), *m_options, set ? FvName(*set, index) : LStr(), patch);
  cell.ShowEntry(m_edit, channel);
  return true;
}

void CFvGridList::SetEditMode(bool edit) {
  if (edit == m_edit) return;
  // Set before the cells are reloaded, because LoadCell reads it to choose how a cell is shown.
  m_edit = edit;
  // Outside edit mode nothing is selected for the cell commands.
  if (!edit) ClearSelection();
  ReleaseCells();
  UpdateAllCells();
}

// Turns edits made in a cell's fields into undoable record changes. The field that sent the
// message is found by comparing its address with those of the cell under it.
LMessage CFvGridList::Handle(const LMessage& in) {
  // Destruction notices go straight to the base, before a cell is looked up or the record is read.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  CLPoint position;
  auto* cell = static_cast<CLookoutCell*>(FindCellOf(in.Origin(), &position));
  if (cell && position.x >= 0 && position.y >= 0) {
    const int32_t channel = FvCell(*m_record, position.x, position.y);
    if (in.Is(CNumVol_Fix) && in.Origin() == &cell->ChannelEntry()) {
      // Outside edit mode the value is dropped, but the message still counts as handled.
      if (m_edit) FvSetCell(this, m_record, position.x, position.y, static_cast<int32_t>(cell->ChannelEntry().GetValue()));
      return {};
    }
    if (channel != 0 && in.Is(LEditText_Change) && in.Origin() == &cell->NameField()) {
      FvSetName(this, m_set->Root(), channel - 1, LStr(LookoutClipName(cell->NameField().GetText())));
      return {};
    }
    if (channel != 0 && in.Is(CNumVol_Fix) && in.Origin() == &cell->PatchField()) {
      // The field counts from 1 and the record from 0. Typing the channel's own number gives slot
      // == index, which LoadCell shows as no patch text, so the cell is reloaded to match.
      FvSetInputSlot(this, m_set->Root(), channel - 1, static_cast<int32_t>(cell->PatchField().GetValue()) - 1);
      UpdateCell(position);
      return {};
    }
  }
  return CCellListPane::Handle(in);
}

int32_t CFvGridList::CellSizePolicy(int32_t& width, int32_t& height) {
  // The block is sized around its grid, so a grid of one row or column
  // always fills its pane; the list's rule of keeping such a cell's size
  // would then keep it when names or patch inputs need more room.
  if (CCellFrame* const prototype = PrototypeCell()) {
    width = prototype->PrefWidth(0);
    height = prototype->PrefHeight(0);
  }
  return 5;  // the size as set here
}

// The base prepares the frame first; then the cell learns the options and whether a patch is
// active. Without a set it counts as inactive.
void CFvGridList::PrepareCell(CCellFrame& frame) {
  CCellListPane::PrepareCell(frame);
  const LRec* set = m_set->Root();
  static_cast<CLookoutCell&>(frame).Prepare(*m_options, set && set->GetU8(kFvSetPatch) != 0);
}

// ---- Block ------------------------------------------------------------------------------

void CFvNameField::ClickToEdit() {
  // Sends the field a click of its own. m_own_click is set just for the length of that Send, so
  // that Handle lets this click through to the text editor.
  LMouseState* const mouse = LMouseState::Instance();
  if (!mouse) return;
  m_own_click = true;
  LMessage(LMouse_Click, mouse, this).Send();
  m_own_click = false;
}

// A real click on an unfocused field skips LEditText and takes the plain pane path, so that the
// view can start a drag on the name. Once the field has focus, clicks reach the editor as usual.
LMessage CFvNameField::Handle(const LMessage& in) {
  if (in.Is(LMouse_Click) && !m_own_click && !HasFlags(kFocused)) return LPane::Handle(in);
  return LEditText::Handle(in);
}

// The label and the name field show the same name and take turns being visible. The field starts
// hidden, which agrees with m_edit being off until SetEditMode turns it on.
CFvBlock::CFvBlock(LPane* view, LRec* record, const SLookoutOptions* options, CRecNotifier* set)
    : LFrame(view, view),
      m_record(record),
      m_label(this, this),
      m_grid(this, record, options, set),
      m_name_field(this, this) {
  m_name_field.ChangeState(LPaneState::kHide);
  LStrListResRef layout;
  layout.Open(kFvBlockLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CFvBlock::~CFvBlock() = default;

// The counts come from m_cols and m_rows, not from the record, so the layout can be worked out for
// a grid that is merely being tried, as during a resize drag.
void CFvBlock::SetEngineVars(LLayoutScript& engine) {
  LFrame::SetEngineVars(engine);
  engine.SetVar("CELLSH", m_cols);
  engine.SetVar("CELLSV", m_rows);
  engine.SetVar("cellw", m_grid.CellWidth());
  engine.SetVar("cellh", m_grid.CellHeight());
}

// The preferred size takes no counts as arguments, so the wanted ones are put in the members while
// it is asked for, then the shown ones are put back.
CLPoint CFvBlock::SizeFor(int32_t cols, int32_t rows) {
  const int32_t saved_cols = m_cols;
  const int32_t saved_rows = m_rows;
  m_cols = cols;
  m_rows = rows;
  CLPoint size{PrefWidth(0), PrefHeight(0)};
  m_cols = saved_cols;
  m_rows = saved_rows;
  return size;
}

// The reverse of SizeFor: asks the layout script which grid fits a given size. CELLS leaves its
// answer in the same two variables that hold the shown counts, so they are read out and then
// restored.
CLPoint CFvBlock::CellsFor(int32_t width, int32_t height) {
  LLayoutScript* const engine = LiveEngine();
  if (!engine) return {0, 0};
  SetEngineVars(*engine);
  const int32_t proposed[] = {width, height};
  engine->CallFunction("CELLS", proposed);
  // The layout is a resource: whatever it gives stays within a grid's bounds.
  const CLPoint cells{std::clamp<int32_t>(engine->GetVar("CELLSH"), 0, kFieldViewMaxDiv),
                      std::clamp<int32_t>(engine->GetVar("CELLSV"), 0, kFieldViewMaxDiv)};
  SetEngineVars(*engine);  // the grid shown keeps its own counts
  return cells;
}

// Shows a grid of this size around `centre` without touching the record, so a resize can be
// previewed. A width of 101 at centre 200 puts the left edge at 200 - 50 = 150.
void CFvBlock::ShowGrid(int32_t cols, int32_t rows, CLPoint centre) {
  m_cols = cols;
  m_rows = rows;
  m_grid.FitGrid(cols, rows);
  const CLPoint size = SizeFor(cols, rows);
  const int32_t left = centre.x - size.x / 2;
  const int32_t top = centre.y - size.y / 2;
  SetFrame({left, top, left + size.x, top + size.y});
  Relayout();
}

// Brings the name, grid and place back to what the record says, dropping a preview.
void CFvBlock::Refresh(CLPoint centre) {
  const LStr name = m_record->GetString(kFvBlockName);
  m_label.SetText(name.View());
  // The field keeps what is being typed when it already says the same.
  if (m_name_field.GetText() != name.View()) m_name_field.SetText(name.View());
  ShowGrid(FvCols(*m_record), FvRows(*m_record), centre);
}

void CFvBlock::SetEditMode(bool edit) {
  // Passed on before the tests below; the grid does its own check for an unchanged mode.
  m_grid.SetEditMode(edit);
  if (m_edit != edit) {
    m_edit = edit;
    const CLRegion area = CLRegion::Create(Frame());
    // The grey ground and outline are drawn only in edit mode, so the whole block area has to be
    // repainted when the mode changes.
    InvalRect(area, area);
  }
  if (m_name_field.IsVisible() == edit) return;
  // The label takes over the field's text before it becomes visible again.
  if (!edit) m_label.SetText(m_name_field.GetText());
  m_name_field.ChangeState(edit ? LPaneState::kShow : LPaneState::kHide);
  m_label.ChangeState(edit ? LPaneState::kHide : LPaneState::kShow);
}

void CFvBlock::Draw(LDrawContext& context) {
  if (m_edit) {
    // Still in the view's coordinates: the children's origin is set by
    // LFrame::Draw.
    const CLRect area = Frame();
    // The ground is filled before LFrame::Draw so that the children appear on top of it.
    context.FillRect(area, LColor::FromGrey(kFvEditGrey).Get(), 0);
    const LHandle<LColor> border = LColor::FromGrey(kFvBorderGrey);
    // The outline is four fills, one unit thick, which lie just inside the frame's edges.
    context.FillRect({area.left, area.top, area.right, area.top + 1}, border.Get(), 0);
    context.FillRect({area.left, area.bottom - 1, area.right, area.bottom}, border.Get(), 0);
    context.FillRect({area.left, area.top, area.left + 1, area.bottom}, border.Get(), 0);
    context.FillRect({area.right - 1, area.top, area.right, area.bottom}, border.Get(), 0);
  }
  LFrame::Draw(context);
}

LMessage CFvBlock::Handle(const LMessage& in) {
  if (in.Is(LEditText_Change) && in.Origin() == &m_name_field) {
    const std::string text = m_name_field.GetText();
    // Comparing first means that Refresh setting the field to the record's own name does not write
    // an undoable change back.
    if (text != m_record->GetString(kFvBlockName).View()) LRecRef(m_record).SetString(this, kFvBlockName, LStr(text));
    return {};
  }
  // A child asking for focus brings its block to the front; the request then goes on to the base
  // as usual.
  if (in.Is(LPane_ReqFocus) && in.Origin() != this) {
    if (auto* view = dynamic_cast<CFvViewFrame*>(ParentPane())) view->BlockClicked(this);
  }
  return LFrame::Handle(in);
}

// ---- The view -----------------------------------------------------------------------------

void CFvViewFrame::SetEditMode(bool edit) {
  // Kept as well as passed on, because AddBlock gives it to blocks that appear later.
  m_edit = edit;
  for (const auto& block : m_blocks) block->SetEditMode(edit);
}

CFvBlock* CFvViewFrame::FrontBlock() const noexcept { return m_blocks.empty() ? nullptr : m_blocks.back().get(); }

// Leaves the selection in the clicked block alone and moves that block to the end of m_blocks.
// With A B C, a click on A gives B C A. A block not in the list is ignored.
void CFvViewFrame::BlockClicked(CFvBlock* block) {
  const auto at = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const auto& each) { return each.get() == block; });
  if (at == m_blocks.end()) return;
  for (const auto& each : m_blocks) {
    if (each.get() != block) each->Grid().ClearSelection();
  }
  // Drawn last and hit first, as the list of blocks is walked from its end.
  std::rotate(at, at + 1, m_blocks.end());
  BringChildToFront(block);
}

// The view keeps the set by pointer and its destructor calls it to stop listening, so the set must
// outlive the view.
CFvViewFrame::CFvViewFrame(LPane* owner, CRecNotifier* set, const SLookoutOptions* options)
    : LFrame(owner, owner), m_set(set), m_options(options) {
  m_set->AddListener(this, &SetChanged);
  Rebuild();
}

CFvViewFrame::~CFvViewFrame() { m_set->RemoveListener(this, &SetChanged); }

CFvBlock* CFvViewFrame::BlockOf(const LRec* record) const noexcept {
  for (const auto& block : m_blocks) {
    if (block->Record() == record) return block.get();
  }
  return nullptr;
}

// Turns the stored fractions into a point in the view. In an area 800 wide, a posh of 0.25 lies
// 200 from the left edge.
CLPoint CFvViewFrame::CentreOf(const LRec& record) const noexcept {
  const CLRect area = LocalArea();
  return {area.left + FvRoundHalfAway(area.Width() * static_cast<double>(record.GetFloat(kFvBlockPosH))),
          area.top + FvRoundHalfAway(area.Height() * static_cast<double>(record.GetFloat(kFvBlockPosV)))};
}

// A record that already has a block is skipped, so a record gets one pane at most. The new pane
// goes last, which is the front.
void CFvViewFrame::AddBlock(LRec* record) {
  if (!record || BlockOf(record)) return;
  auto block = std::make_unique<CFvBlock>(this, record, m_options, m_set);
  block->SetEditMode(m_edit);
  block->Refresh(CentreOf(*record));
  // Gives the new grid the last frame received; otherwise its cells would show 0 until the next
  // frame came.
  block->Grid().Update(m_shown);
  m_blocks.push_back(std::move(block));
}

void CFvViewFrame::Rebuild() {
  m_blocks.clear();
  const LRec* set = m_set->Root();
  if (!set) return;
  for (uint32_t n = 0; n < set->ItemCount(kFvSetBlocks); ++n) AddBlock(set->Item(kFvSetBlocks, n));
}

// Restyling may change the cell size, and Refresh sizes the block around its grid, so the grid
// goes first.
void CFvViewFrame::RefreshAll() {
  for (const auto& block : m_blocks) {
    block->Grid().Restyle();
    block->Refresh(CentreOf(*block->Record()));
  }
}

void CFvViewFrame::Update(const CDmxFrame& frame) {
  m_shown.Assign(frame);
  for (const auto& block : m_blocks) block->Grid().Update(frame);
}

void CFvViewFrame::SetChanged(void* context, LRecChange& change) { static_cast<CFvViewFrame*>(context)->Follow(change); }

// Brings the panes in line with one announced change. Removal is handled while the record still
// exists, a change to the set itself may touch all blocks, and a change below a block refreshes
// that block.
void CFvViewFrame::Follow(const LRecChange& change) {
  LRec* const set = m_set->Root();
  if (!set || !change.record) return;
  if (change.kind == LRecChangeKind::kWillRemove) {
    // The drag state points at the pane, so it must be cleared before the pane is erased on the
    // next line.
    if (m_grab.block && m_grab.block->Record() == change.record) m_grab = {};
    std::erase_if(m_blocks, [&](const auto& block) { return block->Record() == change.record; });
    return;
  }
  if (change.record == set) {
    if (change.field == kFvSetBlocks && change.kind == LRecChangeKind::kInsert) {
      AddBlock(set->Item(kFvSetBlocks, static_cast<uint32_t>(change.item)));
    } else if (change.field != kFvSetBlocks) {
      // Patch, input slots and channel names belong to the set and can show in cells of all
      // blocks.
      RefreshAll();
    }
    return;
  }
  // Climbs from the changed record to the one directly under the set, which is the block record.
  for (const LRec* record = change.record; record; record = record->Parent()) {
    if (record->Parent() != set) continue;
    if (CFvBlock* block = BlockOf(record)) {
      // The block being dragged is left out, since refreshing it would replace a resize preview
      // with the stored grid. EditTo refreshes it itself when moving.
      if (block != m_grab.block) block->Refresh(CentreOf(*record));
    }
    return;
  }
}

void CFvViewFrame::SetPicture(const LHandle<LImage>& picture) {
  m_picture = picture;
  InvalRect(CLRegion::Create(Frame()), CLRegion::Create(Frame()));
}

void CFvViewFrame::Draw(LDrawContext& context) {
  // Drawn first, scaled to the view's area, so the blocks lie over it. Without a picture this step
  // is skipped.
  if (m_picture) context.DrawImage(*m_picture, LocalArea());
  LFrame::Draw(context);
}

void CFvViewFrame::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  // Positions are fractions of the view, so a new view size moves the blocks' centres.
  for (const auto& block : m_blocks) block->Refresh(CentreOf(*block->Record()));
}

// Looks from the back to the front and returns the first block with a selection, or null.
CFvBlock* CFvViewFrame::SelectedBlock() const noexcept {
  for (const auto& block : m_blocks) {
    if (!block->Grid().Selection().IsNull()) return block.get();
  }
  return nullptr;
}

// The outer group makes the shifts of several selected cells one undo step. False means that no
// block had a selection.
bool CFvViewFrame::ShiftSelectedCells(FvShift shift) {
  CFvBlock* block = SelectedBlock();
  if (!block) return false;
  CFvGridList& grid = block->Grid();
  CUndoStrmGroup group(this, {});
  for (int32_t y = 0; y < grid.Rows(); ++y) {
    for (int32_t x = 0; x < grid.Columns(); ++x) {
      if (grid.Selection().Contains(CLPoint{x, y})) FvShiftCells(this, block->Record(), x, y, shift);
    }
  }
  return true;
}

// Finds the front block under `point`, given in the view's coordinates, and records the drag's
// start. A press outside both the grid's columns and its rows, which means in a corner, resizes;
// elsewhere on the block it moves.
bool CFvViewFrame::BeginEdit(CLPoint point) {
  m_grab = {};
  if (!m_edit) return false;
  for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it) {
    CFvBlock& block = **it;
    const CLRect frame = block.Frame();
    if (!frame.Contains(point)) continue;
    CLRect grid = block.Grid().Frame();
    // The grid's frame is relative to its block, so it is shifted into the view's coordinates
    // before the comparison.
    grid.Offset(frame.left, frame.top);
    const bool in_columns = point.x >= grid.left && point.x < grid.right;
    const bool in_rows = point.y >= grid.top && point.y < grid.bottom;
    CLRect name = block.NameField().Frame();
    name.Offset(frame.left, frame.top);
    m_grab.block = &block;
    m_grab.resize = !in_columns && !in_rows;
    m_grab.on_name = !m_grab.resize && block.NameField().IsVisible() && name.Contains(point);
    m_grab.grab = point;
    m_grab.centre = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    m_grab.size = {static_cast<int32_t>(frame.Width()), static_cast<int32_t>(frame.Height())};
    // Starts from the stored counts, so releasing a corner without moving resizes to the same
    // grid.
    m_grab.cells = {FvCols(*block.Record()), FvRows(*block.Record())};
    // This reorders m_blocks, so `it` is not used afterwards. `block` stays valid, because the
    // list holds pointers and the pane itself does not move.
    BlockClicked(&block);
    return true;
  }
  return false;
}

void CFvViewFrame::EditTo(CLPoint point) {
  CFvBlock* const block = m_grab.block;
  if (!block) return;
  const CLRect area = LocalArea();
  if (!m_grab.resize) {
    if (m_grab.on_name && !m_grab.moved) {
      // A press on the name may turn out to be a click, so the block stays put until the mouse has
      // gone the system's drag distance. Once `moved` is set, coming back closer no longer stops
      // the drag.
      if (!platform::IsDragDistance({m_grab.grab.x, m_grab.grab.y}, {point.x, point.y})) return;
      m_grab.moved = true;
    }
    if (area.Width() <= 0 || area.Height() <= 0) return;
    // The centre moves by as much as the mouse has since the press. With centre 200, press at 210,
    // mouse at 250 and an area 800 wide from 0, posh is 240 / 800 = 0.3.
    const float posh = static_cast<float>(point.x + m_grab.centre.x - m_grab.grab.x - area.left) / area.Width();
    const float posv = static_cast<float>(point.y + m_grab.centre.y - m_grab.grab.y - area.top) / area.Height();
    FvSetPosition(this, block->Record(), posh, posv);
    // Needed here because Follow skips the grabbed block.
    block->Refresh(CentreOf(*block->Record()));
    return;
  }
  // The block grows about its centre, so a change in distance counts twice. With size 80, centre
  // 100, press at 140 and mouse at 150, the width is 80 + 2 * (50 - 40) = 100. The absolute values
  // make the four corners behave alike.
  const int32_t width =
      m_grab.size.x + 2 * (std::abs(point.x - m_grab.centre.x) - std::abs(m_grab.grab.x - m_grab.centre.x));
  const int32_t height =
      m_grab.size.y + 2 * (std::abs(point.y - m_grab.centre.y) - std::abs(m_grab.grab.y - m_grab.centre.y));
  m_grab.cells = block->CellsFor(width, height);
  // Only a preview; the record gets the new counts in EndEdit.
  block->ShowGrid(m_grab.cells.x, m_grab.cells.y, m_grab.centre);
}

void CFvViewFrame::EndEdit() {
  // The state is copied and cleared first, so that Follow no longer skips this block when the
  // changes below are announced.
  const SGrab grab = m_grab;
  m_grab = {};
  // A click on the name field that moved nothing edits the name.
  if (grab.block && grab.on_name && !grab.moved) grab.block->NameField().ClickToEdit();
  if (!grab.block || !grab.resize) return;
  LRec* const record = grab.block->Record();
  if (grab.cells.x >= 1 && grab.cells.y >= 1) {
    FvResize(this, record, grab.cells.x, grab.cells.y);
    // Puts the pane back on the record's grid and centre after the preview.
    grab.block->Refresh(CentreOf(*record));
    return;
  }
  // Collapsed: the block goes (undoable).
  LRecRef(m_set->Root()).DeleteItem(this, kFvSetBlocks, static_cast<uint32_t>(record->ListIndex()));
}

// In edit mode the view takes the mouse for itself: a click that hits a block starts a drag and
// asks for capture. Clicks elsewhere, and moves or releases without a grabbed block, go to the
// base.
LMessage CFvViewFrame::Handle(const LMessage& in) {
  const LMouseState* mouse = LMouseState::Instance();
  if (m_edit && mouse && in.Origin() == mouse) {
    const LMousePoint where = mouse->Location();
    const CLPoint point = GlobalToLocal({where.x, where.y});
    // Sent on to the parent: a message handed back to its own origin ends
    // there, and the capture would never be asked for.
    if (in.Is(LMouse_Click) && BeginEdit(point)) return LMessage(LPane_ReqCapture, this, Parent());
    if (in.Is(LMouse_Move) && m_grab.block) return EditTo(point), LMessage{};
    if (in.Is(LMouse_Release) && m_grab.block) return EndEdit(), LMessage{};
  }
  return LFrame::Handle(in);
}
