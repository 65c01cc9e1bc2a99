/*
 * Shows the document's current cue list as rows of editable cells and turns clicks, keys, edits,
 * drops and menu commands into document edits and cue notices. The rows hold no cue data: edits go
 * to the document, and its change notices come back through OnDocChange, which inserts, removes or
 * redraws rows. Handle sorts incoming messages, passing cell edits to HandleCellMessage, menu
 * items to DoCommand and drags to the drop helpers. Since an edit can move a cue to another row,
 * the methods work out the new row before they select, scroll and focus again. A band drawn
 * between rows marks the playing position in time mode.
 */
#include "cuesheet/lists/cue_list.h"

#include <algorithm>
#include <utility>

#include "cuesheet/dialogs/change_time_dlg.h"
#include "cuesheet/dialogs/trg_key_asnr.h"
#include "cuesheet/document/cue_op_reader.h"
#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/window/cue_op_list.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/graphics/color_cache.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/scrap.h"
#include "ui/buttons/mark_colors.h"
#include "ui/dialogs/dialog.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dnd/rec_list_edit.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/panes/key_state.h"

namespace {

constexpr uint32_t kKeyInUse = 0;     // strings of kCueListStrings
constexpr uint32_t kActName = 1;
constexpr uint32_t kActNumber = 2;
constexpr uint32_t kActTime = 3;
constexpr uint32_t kActPaste = 6;
constexpr uint32_t kActDrop = 8;

constexpr uint32_t kCellTimeRate = 30;  // the cell's time edit: frames at 30 per second
constexpr uint32_t kBackColorIndex = 1;
constexpr uint32_t kSelectedColorIndex = 3;
constexpr int32_t kSelectionFrame = 2;  // the frame round a cell selected in an inactive list
constexpr LRGB kBandGreen{0, 255, 0};
constexpr LRGB kBandRed{255, 0, 0};
constexpr int32_t kShowCueTopOffset = 2;  // where ShowCue puts a cue that was out of view
constexpr int32_t kScrollByTimeRow = 2;   // the position row's place among the visible rows

constexpr char kChangeTimeCommand[] = "CCsCmd_ChgTm";
constexpr char kColorCommand[] = "CCslCmd_Color";

// Name edits of one row share one undo step until another row is edited.
constexpr uint64_t kNameEditContext = 0x4353435500000000ull;

LStr ListString(uint32_t index) {
  LStrListResRef texts;
  texts.Open(LResKey(kCueListStrings), nullptr, kResTypeStrings);
  return texts.GetString(index);
}

// Without application settings every option reads as off.
bool SettingOn(uint8_t field) {
  const CAppSettings* settings = CAppSettings::Instance();
  return settings && settings->Root() && settings->Root()->GetU8(field) != 0;
}

// The cues of a 'CSCU' payload, all of them, or none: a payload of another
// type or version, cut short, or holding anything but cues is refused.
std::vector<LRecPtr> ReadCuePayload(std::span<const uint8_t> bytes) {
  LFormStrm reader(bytes);
  // The version is part of the test because the records inside are read by the current schema
  // alone.
  if (!reader.IsValid() || reader.Type() != CueScrapType().code || reader.Version() != kRecScrapVersion) return {};
  std::vector<LRecPtr> cues;
  while (LRecPtr cue = reader.GetRecord()) {
    if (!cue->Is(kCueSheetClass, kCueType)) return {};
    cues.push_back(std::move(cue));
  }
  // GetRecord returns null at the end and also on a record it cannot read; AtEnd tells the two
  // apart, so a payload cut short yields no cues instead of the first few.
  const bool complete = reader.AtEnd();
  if (reader.Close() != 0 || !complete) return {};
  return cues;
}

std::optional<std::span<const uint8_t>> DragBytes(LDropReader& reader, const LScrapFlavor& flavor) {
  return reader.GetFlavorData(flavor, 0);
}

}  // namespace

const LScrapFlavor& CueScrapType() {
  static const LScrapFlavor type{{}, FourCC("CSCU")};
  return type;
}

// ---- Cell ------------------------------------------------------------------------

CCsCueCell::CCsCueCell(CCellListPane* list)
    : CCellFrame(list),
      m_time(this, this, kCellTimeRate, false),
      m_trigger(this),
      m_number(this, this, LNumEdit::kDecimals, 0),
      m_name(this, this),
      m_separator(this) {
  LStrListResRef layout;
  layout.Open(kCueCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CCsCueCell::~CCsCueCell() = default;

// The two flags are stored before Relayout because SetEngineVars hands them to the layout script,
// which arranges the cell by them.
void CCsCueCell::Prepare(bool time_mode, bool numbers) {
  m_time_mode = time_mode;
  m_numbers = numbers;
  m_time.ChangeState(time_mode ? LPaneState::kShow : LPaneState::kHide);
  m_number.ChangeState(numbers ? LPaneState::kShow : LPaneState::kHide);
  Relayout();
}

void CCsCueCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  engine.SetVar("tmsy", m_time_mode ? 1 : 0);
  engine.SetVar("nums", m_numbers ? 1 : 0);
}

void CCsCueCell::Show(const LRec& cue, bool time_mode) {
  // The time edit is hidden outside time mode, so it is left unfilled there.
  if (time_mode) m_time.SetTime(cue.GetI32(kCueTime), kCueListTimeUnits);
  m_trigger.SetTitle(cue.GetString(kCueKey).View());
  m_number.SetText(cue.GetString(kCueNumber).View());
  m_name.SetText(cue.GetString(kCueName).View());
  m_name.SetTextColor(GetMarkColor(cue.GetU8(kCueNameColor)));
}

void CCsCueCell::SetSelectionState(uint32_t state) {
  if (state == m_selection) return;
  m_selection = state;
}

void CCsCueCell::Draw(LDrawContext& context) {
  CCellFrame::Draw(context);
  if (m_selection != kSelectedInactive) return;
  const CLRect frame = Frame();
  const LHandle<LColor> color = LColor::FromIndex(kSelectedColorIndex);
  // A frame of 100 by 20 loses an inner 96 by 16, which leaves a ring two units wide and keeps the
  // cell's contents visible.
  CLRegion ring = CLRegion::Create(frame);
  ring.Subtract(CLRect{frame.left + kSelectionFrame, frame.top + kSelectionFrame, frame.right - kSelectionFrame,
                       frame.bottom - kSelectionFrame});
  context.FillRegion(ring, color.Get(), 0);
}

// ---- List ------------------------------------------------------------------------

CCsCueList::CCsCueList(LHandler* owner, LPane* parent, CCueSheetDoc& doc, LHandler* undo_source)
    : CCellListPane(owner, parent, LListSelTracker::kModeRange, true, false),
      m_doc(doc),
      m_undo_source(undo_source),
      m_drag(this, LListPane::kRows, 0) {
  SetBackColor(LColorSpec::FromIndex(kBackColorIndex));
  InsertColumns(0, 1);
  InsertRows(0, static_cast<int32_t>(m_doc.CueCount()));
  PrototypeCell();
  // Listening starts once the rows match the document, so the first notice is applied to a correct
  // row count.
  m_doc.AddListener(this, &CCsCueList::OnDocChange);
  if (CAppSettings* settings = CAppSettings::Instance()) {
    // The pointer is kept so that the destructor unregisters from the same object it registered
    // with.
    m_settings = settings;
    settings->AddListener(this, &CCsCueList::OnSettingsChange);
  }
  UpdateBand();
}

CCsCueList::~CCsCueList() {
  // Both lists of listeners hold this object as their context, so it must be taken out before it
  // is gone.
  if (m_settings) m_settings->RemoveListener(this, &CCsCueList::OnSettingsChange);
  m_doc.RemoveListener(this, &CCsCueList::OnDocChange);
}

bool CCsCueList::TimeMode() const noexcept { return m_doc.Param(kCsTimeMode) != 0; }
bool CCsCueList::NumbersInUse() const noexcept { return m_doc.Param(kCsUseNumbers) != 0; }

std::unique_ptr<CCellFrame> CCsCueList::CreateCell() { return std::make_unique<CCsCueCell>(this); }

void CCsCueList::PrepareCell(CCellFrame& frame) {
  CCellListPane::PrepareCell(frame);
  // The cast holds because CreateCell makes no other kind of cell.
  static_cast<CCsCueCell&>(frame).Prepare(TimeMode(), NumbersInUse());
}

bool CCsCueList::LoadCell(CCellFrame& frame, CLPoint position) {
  const LRec* cue = position.x == 0 ? m_doc.CueAt(position.y) : nullptr;
  if (!cue) return false;
  static_cast<CCsCueCell&>(frame).Show(*cue, TimeMode());
  return true;
}

void CCsCueList::ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) {
  auto& cell = static_cast<CCsCueCell&>(frame);
  const bool active = IsActive();
  cell.SetSelectionState(!selected ? CCsCueCell::kNotSelected
                         : active  ? CCsCueCell::kSelectedActive
                                   : CCsCueCell::kSelectedInactive);
  (void)position;
  // A selection in an active list is shown by the background; in an inactive one the cell's own
  // ring shows it instead.
  ApplyCellBackground(frame, selected && active);
}

int32_t CCsCueList::CellSizePolicy(int32_t& /*width*/, int32_t& /*height*/) {
  return 1;  // rows as wide as the list
}

void CCsCueList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  // The drop mark and then the band are drawn after the cells, or the cells would cover them.
  m_drag.DrawMark(context);
  const CLRect band = BandRect();
  if (band.IsEmpty()) return;
  const LHandle<LColor> color = LColor::FromRGB(m_band_red ? kBandRed : kBandGreen);
  context.FillRect(band, color.Get(), 0);
}

CLRect CCsCueList::BandRectOf(int32_t row) const {
  if (row < 0) return {};
  const CLRect frame = Frame();
  const int32_t top = CellRect({0, row}).top;
  // The band is centred on the row's upper edge, so a row equal to the row count marks the place
  // below the last cue. Cutting it to the frame leaves the lower half when row 0 is at the top,
  // and an empty rectangle when the edge is out of view.
  CLRect band{frame.left, top - kCueBandHeight / 2, frame.right, top + kCueBandHeight / 2};
  band.Intersect(frame);
  return band;
}

CLRect CCsCueList::BandRect() const { return BandRectOf(m_band_row); }

void CCsCueList::InvalidateBand(int32_t row) {
  const CLRect band = BandRectOf(row);
  if (!band.IsEmpty()) InvalRegion(CLRegion::Create(band));
}

void CCsCueList::UpdateBand() {
  // Outside time mode -1 means no band. The upper limit is Rows(), not Rows() - 1, because the
  // position may lie after the last cue.
  const int32_t row = TimeMode() ? std::clamp(m_doc.Param(kCsPosition), 0, Rows()) : -1;
  const bool red = m_doc.Param(kCsHeldCue) >= 0;
  if (row == m_band_row && red == m_band_red) return;
  const int32_t old_row = m_band_row;
  m_band_row = row;
  m_band_red = red;
  // Both places need repainting, the one the band leaves and the one it enters; when just the
  // colour changed they are the same.
  InvalidateBand(old_row);
  InvalidateBand(row);
  CLPoint focus;
  // The list follows the position only while no cue is held and no cell has the focus, so that it
  // does not scroll away from someone typing. Row 10 puts row 8 at the top, two rows above the
  // position.
  if (row >= 0 && row != old_row && !red && m_doc.Param(kCsScrollByTime) != 0 && !GetFocusCell(focus)) {
    const int32_t top = std::clamp(row - kScrollByTimeRow, 0, std::max(MaxScrollRow(), 0));
    if (top != FirstRow()) ScrollTo(0, top);
  }
}

void CCsCueList::Reload() {
  BatchScope batch(*this);
  // Cells and selection are given up before the rows, so that neither is carried over to the rows
  // of another list.
  ReleaseCells();
  ClearSelection();
  if (Rows() > 0) RemoveRows(0, Rows());
  InsertRows(0, static_cast<int32_t>(m_doc.CueCount()));
  UpdateBand();
}

int32_t CCsCueList::RowOf(const LRec* cue) const {
  if (!cue || !cue->Is(kCueSheetClass, kCueType)) return -1;
  const CCueSheetDoc::CueList list = m_doc.CurrentCueList();
  // Cues of other sequences are refused here: their list index would point to an unrelated row.
  if (cue->Parent() != list.record || cue->FieldInParent() != list.field) return -1;
  return cue->ListIndex();
}

void CCsCueList::OnDocChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CCsCueList*>(context);
  CCueSheetDoc& doc = self.m_doc;
  // Rows change after the document has, so the notices that announce a change beforehand are
  // passed over, as are attach and detach.
  if (change.kind == LRecChangeKind::kWillInsert || change.kind == LRecChangeKind::kWillRemove ||
      change.kind == LRecChangeKind::kAttach || change.kind == LRecChangeKind::kDetach || !change.record) {
    return;
  }
  if (doc.IsCurrentListNotice(change)) {
    BatchScope batch(self);
    switch (change.kind) {
      case LRecChangeKind::kInsert:
        self.InsertRows(std::clamp(change.item, 0, self.Rows()), 1);
        break;
      case LRecChangeKind::kRemove:
        if (change.item >= 0 && change.item < self.Rows()) self.RemoveRows(change.item, 1);
        break;
      case LRecChangeKind::kMove:
        // The row is taken out first, so change.extra counts in the list without it: moving row 1
        // of four to the end uses 3.
        self.RemoveRows(change.item, 1);
        self.InsertRows(change.extra, 1);
        self.UpdateAllCells();
        break;
      default:
        // For a list change of another kind the rows are built anew. Reload updates the band
        // itself, hence the direct return.
        self.Reload();
        return;
    }
    // The band's row may lie past the end now.
    self.UpdateBand();
    return;
  }
  if (change.record == doc.Root()) {
    switch (change.field) {
      case kCsCurrentSeq:
      case kCsSequences:
        self.Reload();
        break;
      case kCsTimeMode:
      case kCsUseNumbers: {
        BatchScope batch(self);
        // The cells take on the new mode before they are filled, since Show fills the time edit in
        // time mode only.
        self.PrepareAllCells();
        self.UpdateAllCells();
        self.InvalRegion(CLRegion::Create(self.Frame()));
        self.UpdateBand();
        break;
      }
      case kCsHeldCue:
      case kCsPosition:
      case kCsScrollByTime:
        self.UpdateBand();
        break;
      default:
        break;
    }
    return;
  }
  // The field number alone does not prove that a cue changed, as other record classes number their
  // fields too; RowOf checks the class and the list.
  if (change.kind == LRecChangeKind::kValue && change.field <= kCueNameColor) {
    const int32_t row = self.RowOf(change.record);
    if (row >= 0) self.UpdateCell({0, row});
  }
}

void CCsCueList::OnSettingsChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CCsCueList*>(context);
  // The colour scheme changes the mark colours the names are drawn in.
  if (change.kind == LRecChangeKind::kValue && change.record == self.m_settings->Root() && change.field == kSetCcst) {
    self.UpdateAllCells();
  }
}

// ---- Selection --------------------------------------------------------------------

std::vector<uint32_t> CCsCueList::SelectedCues() const { return RecListSelectionIndices(Selection(), kRows); }

void CCsCueList::SelectCues(uint32_t first, uint32_t count) {
  if (count == 0) {
    ClearSelection();
    return;
  }
  // The region's lower edge is exclusive: first 3 and count 2 give the edges 3 and 5, which is
  // rows 3 and 4.
  SetSelection(CLRegion::Create({0, static_cast<int32_t>(first), 1, static_cast<int32_t>(first + count)}));
}

void CCsCueList::AddToSelection(uint32_t row) {
  CLRegion selection = Selection();
  selection.Union(CLRect{0, static_cast<int32_t>(row), 1, static_cast<int32_t>(row) + 1});
  SetSelection(selection);
}

void CCsCueList::SelectionChanged(const CLRegion& changed, const CLRegion& previous) {
  CCellListPane::SelectionChanged(changed, previous);
  ShowSelectedKey();
}

void CCsCueList::ShowSelectedKey() {
  if (!m_assigner) return;
  const std::vector<uint32_t> selected = SelectedCues();
  // With several cues selected, the first one's key is shown, the same cue that AssignKey changes.
  const LRec* cue = selected.empty() ? nullptr : m_doc.CueAt(selected.front());
  // With no cue the empty text leaves the assigner's kind as it is, and the assigner is disabled.
  m_assigner->SetKeyText(cue ? cue->GetString(kCueKey).View() : std::string_view());
  m_assigner->ChangeState(cue ? LPaneState::kEnable : LPaneState::kDisable);
}

void CCsCueList::SetKeyAssigner(CTrgKeyAsnr* assigner) {
  m_assigner = assigner;
  ShowSelectedKey();
}

// ---- Triggers ---------------------------------------------------------------------

void CCsCueList::FireRow(uint32_t row) {
  // Clicks and focus moves come through here; a row past the end sends no notice.
  if (row < m_doc.CueCount()) m_doc.FireCueNotice(static_cast<int32_t>(row));
}

void CCsCueList::HandTriggerRow(uint32_t row) {
  if (row < m_doc.CueCount()) m_doc.HandCueNotice(static_cast<int32_t>(row));
}

void CCsCueList::KeyRow(uint32_t row) {
  if (row < m_doc.CueCount()) m_doc.KeyCueNotice(static_cast<int32_t>(row));
}

bool CCsCueList::TriggerNext() {
  const std::vector<uint32_t> selected = SelectedCues();
  // Counting goes on from the last selected row: rows 2 to 4 selected give 5, and no selection
  // gives the first cue. Past the end it returns false, and the arrow key is left for other
  // handling.
  const uint32_t next = selected.empty() ? 0 : selected.back() + 1;
  if (next >= m_doc.CueCount()) return false;
  HandTriggerRow(next);
  SelectCues(next, 1);
  ScrollToSelection();
  return true;
}

bool CCsCueList::TriggerBack() {
  const std::vector<uint32_t> selected = SelectedCues();
  // Unlike TriggerNext this needs a selection, and it counts from the first selected row: rows 2
  // to 4 give 1.
  if (selected.empty() || selected.front() == 0) return false;
  const uint32_t back = selected.front() - 1;
  HandTriggerRow(back);
  SelectCues(back, 1);
  ScrollToSelection();
  return true;
}

void CCsCueList::ShowCue(int32_t cue) {
  if (cue < 0 || cue >= Rows()) return;
  // In this mode the chosen cue drifts to the third visible row and stays there while the list
  // moves under it. With row 10 at the top, going from 11 to 12 raises the offset from 1 to 2 and
  // nothing scrolls; going on to 13 keeps the offset 2 and puts row 11 at the top.
  if (m_doc.Param(kCsScrollByJump) != 0) {
    const std::vector<uint32_t> selected = SelectedCues();
    const int32_t previous = selected.empty() ? -1 : static_cast<int32_t>(selected.front());
    const int32_t full = std::max(FullRows(), 1);
    const int32_t offset_now = previous - FirstRow();
    int32_t offset = offset_now;
    // With no earlier cue in view to measure from, the cue goes two rows below the top: cue 20
    // puts row 18 there.
    if (previous < 0 || offset_now < 0 || offset_now >= full) {
      offset = kShowCueTopOffset;
    } else if (previous < cue && offset_now <= 1) {
      offset = offset_now + 1;
    } else if (previous > cue && offset_now > 2) {
      offset = offset_now - 1;
    }
    // Near the ends the limit wins over the offset: with 12 rows and 10 in view, the top row is 2
    // at most.
    const int32_t top = std::clamp(cue - offset, 0, std::max(Rows() - full, 0));
    if (top != FirstRow()) ScrollTo(0, top);
  }
  SelectCues(static_cast<uint32_t>(cue), 1);
  // The other mode scrolls just as far as is needed to bring the cue into view.
  if (m_doc.Param(kCsScrollByJump) == 0) ScrollIntoView({0, cue});
}

// ---- Edits ------------------------------------------------------------------------

int32_t CCsCueList::NewCue(std::optional<int32_t> time_ms) {
  LRecPtr cue = CCueSheetDoc::NewCue();
  if (!cue) return -1;
  uint32_t at = m_doc.CueCount();
  if (time_ms) {
    const int32_t time = std::clamp(*time_ms, 0, kCueDayMs - 1);
    // No undo source is given, as the cue is not in the document yet; inserting it is the step to
    // undo.
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, time);
    at = m_doc.FindCueAfterTime(time);
  } else {
    // The new cue goes below the last selected row or the focused row, whichever is lower: rows 2
    // and 3 selected with the focus in row 6 give place 7.
    int32_t after = -1;
    const std::vector<uint32_t> selected = SelectedCues();
    if (!selected.empty()) after = static_cast<int32_t>(selected.back());
    CLPoint focus;
    if (GetFocusCell(focus)) after = std::max(after, focus.y);
    if (after >= 0) {
      at = static_cast<uint32_t>(after) + 1;
      // Without a time of its own it takes its predecessor's, so it stays there.
      if (const LRec* before = m_doc.CueAt(after)) LRecRef(cue.get()).SetI32(nullptr, kCueTime, before->GetI32(kCueTime));
    } else if (const LRec* last = m_doc.CueAt(static_cast<int64_t>(m_doc.CueCount()) - 1)) {
      // With nothing selected or focused the cue stays at the end, so it takes the last cue's
      // time.
      LRecRef(cue.get()).SetI32(nullptr, kCueTime, last->GetI32(kCueTime));
    }
  }
  const int32_t row = m_doc.InsertCue(m_undo_source, at, std::move(cue), NumbersInUse());
  if (row < 0) return -1;
  // The row returned by InsertCue is used here, not the place asked for. The row is scrolled into
  // view before FocusField looks for its cell.
  SelectCues(static_cast<uint32_t>(row), 1);
  ScrollIntoView({0, row});
  FocusField(row, Field::kName);
  return row;
}

void CCsCueList::Capture(int32_t time_ms) {
  CLPoint focus;
  if (GetFocusCell(focus) && focus.y >= 0) {
    CellRef cell(*this, focus, true);
    auto* frame = static_cast<CCsCueCell*>(cell.Frame());
    // A time edit that has the focus receives the captured time; with the focus anywhere else a
    // new cue is made at that time.
    if (frame && cell.IsLive() && frame->FocusedChild() == &frame->Time()) {
      CUndoStrmGroup group(m_undo_source, ListString(kActTime).View());
      m_doc.SetCueTime(m_undo_source, focus.y, time_ms, false);
      return;
    }
  }
  NewCue(time_ms);
}

void CCsCueList::FocusField(int32_t row, Field field) {
  if (row < 0 || row >= Rows()) return;
  // Focus set by the program must not fire the cue: while this flag is up, FocusMoved returns at
  // once.
  m_focusing = true;
  FocusCellAt({0, row});
  CellRef cell(*this, {0, row}, true);
  if (auto* frame = static_cast<CCsCueCell*>(cell.Frame()); frame && cell.IsLive()) {
    LEditText* edit = field == Field::kTime     ? static_cast<LEditText*>(&frame->Time())
                      : field == Field::kNumber ? static_cast<LEditText*>(&frame->Number())
                                                : &frame->Name();
    // The field asked for may be unavailable; then the row still has the focus but no edit is
    // chosen.
    if (edit->IsEnabled()) {
      edit->RequestFocus();
      edit->SelectAll();
    }
  }
  // The cell is noted as seen, so a later focus request inside the same row does not count as
  // moving into it.
  GetFocusCell(m_focus_seen);
  m_focusing = false;
}

// Sets the time and keeps the edited row at the same height on the screen. If the cue goes from
// row 3 to row 7 while row 1 is at the top, row 5 becomes the top one, unless the scroll limits
// stop it. The undo group is closed before the list scrolls and selects.
void CCsCueList::EnterTime(uint32_t row, int64_t time_ms) {
  // With this option on, SetCueTime is told to take the following cues along.
  const bool following = m_doc.Param(kCsFollowing) != 0;
  int32_t now = -1;
  {
    CUndoStrmGroup group(m_undo_source, ListString(kActTime).View());
    now = m_doc.SetCueTime(m_undo_source, row, static_cast<int32_t>(std::clamp<int64_t>(time_ms, 0, kCueDayMs - 1)),
                           following);
  }
  if (now < 0 || now == static_cast<int32_t>(row)) return;
  // The cue moved: the list follows it by as many rows, and its time edit
  // stays the one being edited.
  const int32_t top = std::clamp(FirstRow() + now - static_cast<int32_t>(row), 0, std::max(MaxScrollRow(), 0));
  if (top != FirstRow()) ScrollTo(0, top);
  SelectCues(static_cast<uint32_t>(now), 1);
  FocusField(now, Field::kTime);
}

void CCsCueList::EnterNumber(uint32_t row, std::string_view text) {
  // With this option off, a new number leaves the cue where it is.
  if (!SettingOn(kSetObyn)) {
    CUndoStrmGroup group(m_undo_source, ListString(kActNumber).View());
    m_doc.SetCueNumber(m_undo_source, row, text, false);
    return;
  }
  int32_t place = static_cast<int32_t>(row);
  {
    CUndoStrmGroup group(m_undo_source, ListString(kActNumber).View());
    m_doc.SetCueNumber(m_undo_source, row, text, false);
    place = m_doc.SortedPlaceByNumber(row);
    m_doc.MoveCue(m_undo_source, row, place, false);
  }
  // The place is counted with the cue still in its old row, so a move down lands one less: from
  // row 2 to place 5 the cue ends in row 4. A move up needs no correction.
  const int32_t now = place > static_cast<int32_t>(row) ? place - 1 : place;
  SelectCues(static_cast<uint32_t>(now), 1);
  ScrollIntoView({0, now});
  FocusField(now, Field::kNumber);
}

void CCsCueList::EditName(uint32_t row, std::string_view text) {
  // Checked first because the row becomes part of the undo context, and the undo record is opened
  // before the name is set.
  if (row >= m_doc.CueCount()) return;
  CUndoStrm record(m_undo_source, kNameEditContext | row, CUndoStrm::kReplayGroup, ListString(kActName).View(),
                   CUndoStrm::kGroupInside, CUndoStrm::kMergeContinue);
  m_doc.SetCueName(m_undo_source, row, text);
}

void CCsCueList::ChangeTimeOfSelection(int32_t new_time_ms) {
  const std::vector<uint32_t> selected = SelectedCues();
  const LRec* first = selected.empty() ? nullptr : m_doc.CueAt(selected.front());
  // The first selected cue gets the new time and the others keep their distance from it: 10000
  // changed to 12500 moves them all by 2500. The difference is taken in 64 bits so that it cannot
  // overflow.
  if (first) ShiftSelection(static_cast<int64_t>(new_time_ms) - first->GetI32(kCueTime));
}

void CCsCueList::ShiftSelection(int64_t shift) {
  const std::vector<uint32_t> selected = SelectedCues();
  if (selected.empty() || shift == 0) return;
  // The cues are followed as records: each move renumbers the rows.
  std::vector<LRec*> cues;
  for (const uint32_t row : selected) {
    if (LRec* cue = m_doc.CueAt(row)) cues.push_back(cue);
  }
  // The leading cue in the direction of travel goes first, so selected cues do not pass one
  // another. For 1000 and 2000 moved by 1500, 2000 goes to 3500 and then 1000 to 2500; the other
  // way round, 1000 would jump over 2000.
  if (shift > 0) std::ranges::reverse(cues);
  {
    CUndoStrmGroup group(m_undo_source, ListString(kActTime).View());
    for (LRec* cue : cues) {
      const int32_t row = RowOf(cue);
      if (row < 0) continue;
      // Each cue is limited on its own, so distances shrink at the ends of the day: 500 and 3000
      // moved by -1000 become 0 and 2000.
      const int64_t time = std::clamp<int64_t>(cue->GetI32(kCueTime) + shift, 0, kCueDayMs - 1);
      m_doc.SetCueTime(m_undo_source, row, static_cast<int32_t>(time), false);
    }
  }
  // Rows again from the records: a later move may have shifted an earlier one.
  CLRegion selection;
  for (LRec* cue : cues) {
    const int32_t row = RowOf(cue);
    if (row >= 0) selection.Union(CLRect{0, row, 1, row + 1});
  }
  SetSelection(selection);
  ScrollToSelection();
}

void CCsCueList::SetColorMarkOfSelection(uint8_t mark) {
  const std::vector<uint32_t> selected = SelectedCues();
  if (selected.empty()) return;
  CUndoStrmGroup group(m_undo_source, {});
  for (const uint32_t row : selected) {
    // Cues that already have the mark are left out, so they add nothing to the undo group.
    if (LRec* cue = m_doc.CueAt(row); cue && cue->GetU8(kCueNameColor) != mark) {
      LRecRef(cue).SetU8(m_undo_source, kCueNameColor, mark);
    }
  }
}

bool CCsCueList::AssignKey(std::string_view key_text) {
  const std::vector<uint32_t> selected = SelectedCues();
  if (selected.empty()) return false;
  const uint32_t row = selected.front();
  const LRec* cue = m_doc.CueAt(row);
  // The same key again is no edit, so it asks no question and makes no undo step.
  if (!cue || cue->GetString(kCueKey).View() == key_text) return false;
  const int32_t holder = m_doc.FindCueByKey(key_text);
  if (holder >= 0 && holder != static_cast<int32_t>(row)) {
    const LStr question = ListString(kKeyInUse);
    // A set m_confirm answers in place of the dialog.
    const bool go_on = m_confirm ? m_confirm(question.View()) : [&] {
      CSimpleMessageDialog dialog(this, this,
                                  LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle)));
      return dialog.Run(question.View(), 0, true) == CSimpleMessageDialog::kAnswerOk;
    }();
    // Refusing leaves both cues with the keys they had.
    if (!go_on) return false;
  }
  // SetCueKey takes the key from its holder inside the same group.
  m_doc.SetCueKey(m_undo_source, row, key_text);
  ShowSelectedKey();
  return true;
}

// ---- Clipboard and drops --------------------------------------------------------------

uint32_t CCsCueList::PasteCues(std::span<const uint8_t> payload) {
  std::vector<LRecPtr> cues = ReadCuePayload(payload);
  if (cues.empty()) return 0;
  // Pasting renumbers only when the option is on as well, while a drop goes by the numbers being
  // in use alone.
  const bool renumber = NumbersInUse() && SettingOn(kSetNbyo);
  std::vector<LRec*> inserted;
  {
    CUndoStrmGroup group(m_undo_source, ListString(kActPaste).View());
    for (LRecPtr& cue : cues) {
      // The pointer is taken before the move empties the handle; it is kept just for cues that
      // were inserted, which the document then owns.
      LRec* record = cue.get();
      // Each cue is placed by its own time, so pasted cues may end up scattered among the others.
      const uint32_t at = m_doc.FindCueAfterTime(record->GetI32(kCueTime));
      if (m_doc.InsertCue(m_undo_source, at, std::move(cue), renumber) >= 0) inserted.push_back(record);
    }
  }
  SelectRecords(inserted);
  return static_cast<uint32_t>(inserted.size());
}

void CCsCueList::SelectRecords(const std::vector<LRec*>& cues) {
  CLRegion selection;
  for (const LRec* cue : cues) {
    // The rows are looked up after all insertions, because a cue inserted later can push an
    // earlier one down.
    const int32_t row = RowOf(cue);
    if (row >= 0) selection.Union(CLRect{0, row, 1, row + 1});
  }
  SetSelection(selection);
  ScrollToSelection();
}

uint32_t CCsCueList::DropCues(std::span<const uint8_t> payload, int32_t gap, bool move) {
  std::vector<LRecPtr> cues = ReadCuePayload(payload);
  // The payload is checked whole before a move deletes anything, since the moved cues are built
  // again from it.
  if (cues.empty() || gap < 0) return 0;
  const bool renumber = NumbersInUse();
  std::vector<LRec*> inserted;
  {
    CUndoStrmGroup group(m_undo_source, ListString(kActDrop).View());
    int64_t at = gap;
    if (move) {
      const std::vector<uint32_t> selected = SelectedCues();
      // The gap is counted with the dragged rows still present, so this comes before the deletion:
      // rows 1 and 2 dropped at gap 5 go in at 3.
      const CLPoint place = PosAfterRemovingSelection({0, gap}, Selection());
      if (place.y < 0) return 0;
      at = place.y;
      // Deleting from the bottom up keeps the remaining row numbers valid. They come from the copy
      // made above, as the selection changes when rows go.
      for (auto row = selected.rbegin(); row != selected.rend(); ++row) m_doc.DeleteCue(m_undo_source, *row);
    }
    for (LRecPtr& cue : cues) {
      LRec* record = cue.get();
      const int32_t row = m_doc.InsertCue(m_undo_source, at, std::move(cue), renumber);
      if (row < 0) continue;
      inserted.push_back(record);
      // The next cue follows the row actually given, which keeps the payload's order.
      at = row + 1;
    }
  }
  SelectRecords(inserted);
  return static_cast<uint32_t>(inserted.size());
}

uint32_t CCsCueList::DropOperations(uint32_t row, std::span<const std::span<const uint8_t>> payloads) {
  LRec* cue = m_doc.CueAt(row);
  if (!cue) return 0;
  std::vector<LRecPtr> operations;
  for (const std::span<const uint8_t> payload : payloads) {
    // A refused payload is skipped and the others still count, unlike a cue payload, which is
    // taken whole or not at all.
    if (LRecPtr operation = ReadCueSheetOp(payload, m_doc.Modules())) operations.push_back(std::move(operation));
  }
  // Tested before the undo group opens, so a drop with nothing usable leaves no step.
  if (operations.empty()) return 0;
  uint32_t appended = 0;
  CUndoStrmGroup group(m_undo_source, ListString(kActDrop).View());
  for (LRecPtr& operation : operations) {
    // The operation's module becomes a target of the sheet when it is new.
    if (m_doc.InsertOperation(m_undo_source, cue, cue->ItemCount(kCueOperations), std::move(operation)) >= 0) {
      ++appended;
    }
  }
  return appended;
}

LHandle<LScrapData> CCsCueList::CopyPayload() const {
  const CCueSheetDoc::CueList list = m_doc.CurrentCueList();
  if (!list.record) return {};
  return CopyRecListSelection(CueScrapType(), list.record, list.field, Selection(), kRows);
}

// Operations dragged over the rows: the row under the pointer is marked, and
// a drop appends every dragged operation, in the drag's order, to that row's
// cue (a selection of Console scenes travels as one operation per scene).
void CCsCueList::TrackOperationDrop(const LMessage& in) {
  // The base class's Track is named explicitly, because these drops are not the cue drags that
  // m_drag otherwise handles.
  switch (m_drag.CListDropHelper::Track(in)) {
    case kDropStateEnter:
      m_drag.Accept(kDropCopy);
      break;
    case kDropStateDrag: {
      const CLPoint cell = m_drag.DropCell();
      if (cell.y >= 0 && cell.y < Rows()) {
        m_drag.UpdateMark(kDropCopy, {0, cell.y}, CListDropHelper::kMarkRow);
      } else {
        // Over the empty space below the rows the mark is taken away, and a drop there finds row
        // -1 and adds nothing.
        m_drag.UpdateMark(kDropNone, {-1, -1}, CListDropHelper::kMarkRow);
      }
      break;
    }
    case kDropStateDrop: {
      const int32_t row = m_drag.MarkPosition().y;
      LDropReader reader(m_drag.Drag());
      const std::vector<std::span<const uint8_t>> payloads = reader.GetFlavorItems(CueSheetOpFlavor());
      const bool done = row >= 0 && DropOperations(static_cast<uint32_t>(row), payloads) > 0;
      m_drag.CListDropHelper::SetEffect(done ? kDropCopy : kDropNone);
      break;
    }
    default:
      break;
  }
}

void CCsCueList::TrackCueDrop(int32_t action) {
  LDropReader reader(m_drag.Drag());
  if (action == CListDragDropHelper::kEntered) {
    // Entering just accepts the cue flavour; the payload is read when the drop comes.
    if (reader.HasFlavor(CueScrapType())) m_drag.SetEffect(kDropAsOffered);
    return;
  }
  const std::optional<std::span<const uint8_t>> bytes = DragBytes(reader, CueScrapType());
  // Only a drag that began in this list can be a move, because DropCues then deletes this list's
  // selected rows. Cues from elsewhere are copied.
  const bool move = m_drag.IsOwnDrag() && m_drag.ChosenEffect() == kDropMove;
  const uint32_t dropped = bytes ? DropCues(*bytes, m_drag.MarkPosition().y, move) : 0;
  m_drag.CListDropHelper::SetEffect(dropped == 0 ? kDropNone : move ? kDropMove : kDropCopy);
}

// ---- Menus ------------------------------------------------------------------------

void CCsCueList::ReadyMenus(LMenuBar& bar) {
  const std::vector<uint32_t> selected = SelectedCues();
  // Changing times as a group takes at least two selected cues.
  if (selected.size() >= 2 && selected.back() > selected.front()) bar.EnableCommand(kChangeTimeCommand);
  if (!selected.empty()) bar.EnableCommand(kColorCommand);
  EnableRecListEditCmds([&bar](std::string_view command, const LStr& title) {
    bar.EnableCommand(command, title.View());
  }, Selection(), CueScrapType());
}

bool CCsCueList::DoCommand(const LMenuItem& item) {
  if (item.HasCommand(kChangeTimeCommand)) {
    const std::vector<uint32_t> selected = SelectedCues();
    const LRec* first = selected.empty() ? nullptr : m_doc.CueAt(selected.front());
    // Returning true marks the command as dealt with even when there is nothing to change.
    if (!first) return true;
    const int32_t old_time = first->GetI32(kCueTime);
    const std::optional<int32_t> time =
        m_ask_time ? m_ask_time(old_time) : RunChangeTimeDialog(this, this, old_time);
    if (time && *time != old_time) ChangeTimeOfSelection(*time);
    return true;
  }
  if (item.HasCommand(kColorCommand)) {
    const LMenu* menu = item.Menu();
    // The colour mark is the item's position in its menu, so the order of the menu decides which
    // mark is set. The test below keeps it within the byte it is stored in.
    const int32_t mark = menu ? menu->IndexOf(&item) : -1;
    if (mark >= 0 && mark <= 255) SetColorMarkOfSelection(static_cast<uint8_t>(mark));
    return true;
  }
  if (item.HasCommand(LStdCmd_Paste)) {
    const LScrap* scrap = LScrap::Current();
    if (!scrap) return true;
    const std::optional<std::vector<uint8_t>> bytes = scrap->Read(CueScrapType().TypeText(), 0);
    if (bytes) PasteCues(*bytes);
    return true;
  }
  // Only the edit commands go on: any other command leaves the cells alone.
  if (!item.HasCommand(LStdCmd_Cut) && !item.HasCommand(LStdCmd_Copy) && !item.HasCommand(LStdCmd_Delete)) {
    return false;
  }
  const CCueSheetDoc::CueList list = m_doc.CurrentCueList();
  if (!list.record) return false;
  // The cells are released before rows can be deleted under them.
  ReleaseCells();
  const int32_t done = DoRecListEditCmd(
      m_undo_source, list.record, list.field, Selection(), kRows, CueScrapType(),
      [&item](std::string_view command) { return item.HasCommand(command); });
  if (done == -1 && !item.HasCommand(LStdCmd_Copy)) ClearSelection();
  return done != 0;
}

// ---- Messages ---------------------------------------------------------------------

std::optional<LMessage> CCsCueList::HandleCellMessage(const LMessage& in) {
  CLPoint position;
  auto* cell = static_cast<CCsCueCell*>(FindCellOf(in.Origin(), &position));
  // A message may come from a cell whose row is no longer in the document; it is then left
  // unhandled.
  if (!cell || position.y < 0 || position.y >= static_cast<int32_t>(m_doc.CueCount())) return std::nullopt;
  const auto row = static_cast<uint32_t>(position.y);
  if (in.Is(LEditText_Change) && in.Origin() == &cell->Name()) {
    EditName(row, cell->Name().GetText());
  } else if (in.Is(CNumVol_Fix) && in.Origin() == &cell->Time()) {
    EnterTime(row, cell->Time().GetTime(kCueListTimeUnits));
  } else if (in.Is(LNumEdit_Enter) && in.Origin() == &cell->Number()) {
    EnterNumber(row, cell->Number().GetText());
  } else if (in.Is(LStdCtl_Selected) && in.Origin() == &cell->Trigger()) {
    HandTriggerRow(row);
  } else if (in.Is(CStateButton_DblClk) && in.Origin() == &cell->Trigger()) {
    KeyRow(row);
  } else if (in.Is(LEditText_Unfocused)) {
    CLPoint focus;
    // When the focus leaves the cells and nothing is selected, the row just left is selected, so
    // commands still have a cue to work on. The message goes on to the base class as well.
    if (!GetFocusCell(focus) && Selection().IsNull()) SelectCues(row, 1);
    return std::nullopt;
  } else {
    return std::nullopt;
  }
  return LMessage::Empty();
}

void CCsCueList::FocusMoved() {
  if (m_focusing) return;
  CLPoint focus{-1, -1};
  GetFocusCell(focus);
  // A focus request within the same row changes nothing here, so going from field to field does
  // not fire the cue again.
  if (focus == m_focus_seen) return;
  m_focus_seen = focus;
  // Moving into a row fires its cue, as a click on it does.
  if (focus.y >= 0 && !SettingOn(kSetCseo)) FireRow(static_cast<uint32_t>(focus.y));
}

LMessage CCsCueList::Handle(const LMessage& in) {
  // Messages about destruction go straight to the base class, before the code below uses the
  // assigner, the cells or the drag helper.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if (in.Is(CTrgKeyAsnr_Assign) && m_assigner && in.Origin() == m_assigner) {
    AssignKey(m_assigner->KeyText().View());
    return LMessage::Empty();
  }
  if (in.Is(LEditText_Change) || in.Is(CNumVol_Fix) || in.Is(LNumEdit_Enter) || in.Is(LStdCtl_Selected) ||
      in.Is(CStateButton_DblClk) || in.Is(LEditText_Unfocused)) {
    // Without an answer the message carries on through the tests below and may reach the base
    // class.
    if (const std::optional<LMessage> answer = HandleCellMessage(in)) return *answer;
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && DoCommand(*item)) return LMessage::Empty();
  }
  if (in.Is(LKeyboard_Down)) {
    const LKeyState* keys = LKeyState::Instance();
    const LKeyNavigation navigation = keys ? keys->Navigation() : LKeyNavigation::kNone;
    // The arrow key is used up only if a cue was triggered; at either end of the list it goes on.
    if (navigation == LKeyNavigation::kDown && TriggerNext()) return LMessage::Empty();
    if (navigation == LKeyNavigation::kUp && TriggerBack()) return LMessage::Empty();
  }
  // An operation dragged from a module window onto a row (and not a cue).
  if (auto* drop = dynamic_cast<LDrop*>(in.Origin()); drop && std::string_view(in.Id()).rfind("LDrop_", 0) == 0) {
    LDropReader reader(drop);
    // A drag that offers both flavours is treated as cues.
    if (!reader.HasFlavor(CueScrapType()) && reader.HasFlavor(CueSheetOpFlavor())) {
      // A disabled list leaves the question whether it takes the drop to the base class.
      if (in.Is(LDrop_Sense) && !IsEnabled()) return CCellListPane::Handle(in);
      TrackOperationDrop(in);
      return LMessage::Empty();
    }
  }
  // A click that never became a drag fires its row's cue (not in edit mode).
  const int32_t action = m_drag.TrackClick(in);
  if (action == CListDragDropHelper::kEnded) {
    const int32_t row = ClickedCell().y;
    // The row is tested again because a click can land below the last cue.
    if (row >= 0 && row < Rows() && !SettingOn(kSetCseo)) FireRow(static_cast<uint32_t>(row));
    return LMessage::Empty();
  }
  LMessage answer = AnswerListDrag(
      m_drag, in, action, [&] { return CCellListPane::Handle(in); }, [this] { return CopyPayload(); },
      [this](int32_t dropping) { TrackCueDrop(dropping); });
  // Asked after the base class has handled the request, when the focus cell is already the new
  // one.
  if (in.Is(LPane_ReqFocus)) FocusMoved();
  return answer;
}
