/*
 * Edits a bit mask of DMX channels through the selection of a cell grid, with the record as the
 * one source of truth. A user's selection is turned into a complete mask and stored as an undoable
 * edit, while a change of the record travels the other way, through the window's listener, and
 * selects the marked cells again. The list's m_syncing flag separates the two directions: while it
 * is set, selection changes are not written to the record. Resizing the list changes the column
 * count, which moves channels to other cells, so the selection is then rebuilt from the record.
 */
#include "remote/netmodule/merge_win.h"

#include <algorithm>
#include <array>

#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "platform/windows/window_style.h"
#include "ui/draw/font.h"
#include "ui/windows/window.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr char kMergeCellName[] = "MRGCELL";
constexpr uint32_t kMarkText = 1;
constexpr uint32_t kMaskBytes = DmxMask::kBytes;

// The field's position here is its index in the record, so the array must stay first to match
// kMergeMapBytes (0).
constexpr LRecField kMergeMapFields[] = {
    RecArrayField(FourCC("mgmp"), LRecSubtype::kU8),
};

LWindowSpec MergeWinSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowResizable, kWindowLevelNormal));
}

LStr MarkText() {
  LStrListResRef texts;
  texts.Open(LResKey(CMergeWin::kWindowName), nullptr, kResTypeStrings);
  return texts.GetString(kMarkText);
}

}  // namespace

const LRecSchema& MergeMapSchema() {
  static const LRecSchema schema(kMergeMapClass, kMergeMapType, kMergeMapFields);
  return schema;
}

// The call builds the function's static schema at registration instead of at its first use.
void RegisterNetModuleSchemas() { MergeMapSchema(); }

// A missing record gives a fresh mask, a short array fills only its leading bytes, and bytes past
// the 64th are ignored.
DmxMask MergeMapMask(const LRec* record) {
  DmxMask mask;
  if (!record) return mask;
  const std::span<const uint8_t> bytes = record->U8Items(kMergeMapBytes);
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), kMaskBytes), mask.bits.begin());
  return mask;
}

// Channel 10 has index 9, so it is bit 1 of byte 1. A channel whose byte lies past the end of a
// short array counts as unmarked.
bool MergeMapHas(const LRec* record, int32_t channel) {
  if (!record || channel < 1 || channel > CMergeList::kChannels) return false;
  const std::span<const uint8_t> bytes = record->U8Items(kMergeMapBytes);
  const auto index = static_cast<size_t>(channel - 1);
  return index / 8 < bytes.size() && (bytes[index / 8] >> (index % 8) & 1) != 0;
}

// ---- Cell

CMergeCell::CMergeCell(CCellListPane* list) : CCellFrame(list), m_channel(this, this), m_mark(this, this) {
  m_channel.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_mark.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_channel.SetText("512");
  m_mark.SetText(MarkText().View());
  LStrListResRef layout;
  layout.Open(LResKey(kMergeCellName), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CMergeCell::~CMergeCell() = default;

void CMergeCell::Show(int32_t channel, bool selected) {
  m_channel.SetText(FormatLong(channel).View());
  m_mark.ChangeState(selected ? LPaneState::kShow : LPaneState::kHide);
}

// ---- List

CMergeList::CMergeList(LScrollFrame* scroll, CRecNotifier& map, LHandler* undo_parent)
    : CCellListPane(scroll, scroll, LListSelTracker::kModeMultiple, false, false),
      m_map(map),
      m_undo_parent(undo_parent) {
  // A plain click toggles its cell, so channels can be marked one after another without losing the
  // earlier ones.
  Tracker().SetToggleOnPlainClick(true);
  PrototypeCell();
  SetColumnCount(1);
}

CMergeList::~CMergeList() = default;

// Rows are rounded up: 5 columns give 516 / 5 = 103 rows, whose 515 cells leave the last 3 empty.
void CMergeList::SetColumnCount(int32_t columns) {
  columns = std::clamp(columns, 1, kChannels);
  const int32_t rows = (kChannels + columns - 1) / columns;
  if (columns == Columns() && rows == Rows()) return;
  // The old selection names cells, not channels, and is meaningless in the new grid. The flag
  // keeps clearing and resizing from being stored as the user's edit, which would wipe the map.
  m_syncing = true;
  ClearSelection();
  if (columns > Columns()) InsertColumns(Columns(), columns - Columns());
  if (columns < Columns()) RemoveColumns(columns, Columns() - columns);
  if (rows > Rows()) InsertRows(Rows(), rows - Rows());
  if (rows < Rows()) RemoveRows(rows, Rows() - rows);
  m_syncing = false;
  // Must follow the resizing, because CellOf places channels by the current column count.
  SelectFromRecord();
  UpdateAllCells();
}

int32_t CMergeList::ChannelAt(CLPoint cell) const noexcept {
  // Without the column check, a cell beyond the right edge would be taken for a channel of the
  // next row.
  if (cell.x < 0 || cell.y < 0 || cell.x >= Columns()) return 0;
  const int32_t channel = Columns() * cell.y + cell.x + 1;
  return channel <= kChannels ? channel : 0;
}

// Inverse of ChannelAt: with 5 columns, channel 512 is at column 1, row 102. The minimum of 1
// avoids a division by zero while the grid has no columns.
CLPoint CMergeList::CellOf(int32_t channel) const noexcept {
  const int32_t columns = std::max(Columns(), 1);
  return {(channel - 1) % columns, (channel - 1) / columns};
}

void CMergeList::SelectFromRecord() {
  CLRegion selection;
  const LRec* record = m_map.Root();
  for (int32_t channel = 1; channel <= kChannels; ++channel) {
    if (!MergeMapHas(record, channel)) continue;
    const CLPoint cell = CellOf(channel);
    selection.Union(CLRect{cell.x, cell.y, cell.x + 1, cell.y + 1});
  }
  m_syncing = true;
  SetSelection(selection);
  m_syncing = false;
}

std::unique_ptr<CCellFrame> CMergeList::CreateCell() { return std::make_unique<CMergeCell>(this); }

bool CMergeList::LoadCell(CCellFrame& frame, CLPoint position) {
  const int32_t channel = ChannelAt(position);
  if (channel == 0) return false;
  static_cast<CMergeCell&>(frame).Show(channel, Selection().Contains(position));
  return true;
}

void CMergeList::ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) {
  CCellListPane::ApplyCellLook(frame, position, selected);
  const int32_t channel = ChannelAt(position);
  if (channel != 0) static_cast<CMergeCell&>(frame).Show(channel, selected);
}

// Builds the whole mask from the current selection instead of applying the changed region, so the
// result doesn't depend on earlier steps.
void CMergeList::SelectionChanged(const CLRegion& changed, const CLRegion& previous) {
  CCellListPane::SelectionChanged(changed, previous);
  if (m_syncing || !m_map.Root()) return;
  std::array<uint8_t, kMaskBytes> mask{};
  for (int32_t channel = 1; channel <= kChannels; ++channel) {
    if (!Selection().Contains(CellOf(channel))) continue;
    const auto index = static_cast<uint32_t>(channel - 1);
    mask[index / 8] = static_cast<uint8_t>(mask[index / 8] | 1u << (index % 8));
  }
  const std::span<const uint8_t> stored = m_map.Root()->U8Items(kMergeMapBytes);
  // Equal masks add no undo step. The lengths are compared too, so a stored array shorter than 64
  // bytes counts as different even if it marks the same channels.
  if (std::equal(stored.begin(), stored.end(), mask.begin(), mask.end())) return;
  m_syncing = true;
  LRecRef(m_map.Root()).SetArrayUndo(m_undo_parent, kMergeMapBytes, mask.data(), kMaskBytes);
  m_syncing = false;
}

void CMergeList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  FitColumns();
}

void CMergeList::FitColumns() {
  // Without a positive cell width there is nothing to divide by, and the grid stays as it is. A
  // 420 wide frame with 50 wide cells gets 8 columns.
  if (CellWidth() <= 0) return;
  SetColumnCount(static_cast<int32_t>(std::max<int64_t>(Frame().Width() / CellWidth(), 1)));
}

// ---- Window

CMergeWin::CMergeWin(LHandler* owner, LPane* parent, CRecNotifier& map, std::string_view module_name,
                     CAppSettings* settings)
    : LFrame(owner, parent, MergeWinSpec()),
      m_map(map),
      m_settings(settings),
      m_scroll(this, this, LScrollFrame::kVerticalBar, true),
      m_list(&m_scroll, map, this) {
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  m_scroll.SetContent(&m_list);
  SetModuleName(module_name);
  SetBounds(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  m_list.SelectFromRecord();
  // Registered last, so the callback finds a finished list; the destructor removes the same pair
  // before the list is destroyed.
  m_map.AddListener(this, &CMergeWin::OnMapChanged);
}

CMergeWin::~CMergeWin() { m_map.RemoveListener(this, &CMergeWin::OnMapChanged); }

void CMergeWin::SetModuleName(std::string_view module_name) {
  m_title = std::string(m_texts.GetString(0).View());
  m_title += ' ';
  m_title += module_name;
  SetTitle(m_title);
}

void CMergeWin::OnMapChanged(void* self, LRecChange& /*change*/) {
  static_cast<CMergeWin*>(self)->m_list.SelectFromRecord();
}

LMessage CMergeWin::Handle(const LMessage& in) {
  if (in.Is(LWindowPlacer_Grow)) return LMessage::Empty();
  // Only this window's own placement is stored, and without settings nothing is kept. The message
  // still goes on to the base class.
  if (in.Is(LWindow_Place) && Window() && in.Origin() == Window() && m_settings && m_settings->NamedValues()) {
    const CLRect place = WindowContentRect();
    LParamList::SetPlace(m_settings->NamedValues(), kMergeWinPlaceKey, {place.left, place.top, place.right, place.bottom});
  }
  return LFrame::Handle(in);
}
