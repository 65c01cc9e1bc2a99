/*
 * Shows the colour frames as a list of editable rows and sends the selected row's value to one DMX
 * channel. Edits in a row go into the shared CColorFrames, whose listeners then refresh the list,
 * the count field and the output. The window packs channel and value into m_output, which the
 * driver's callback reads when it fills a frame. Opening and saving go through m_doc, which calls
 * back into ReadDocument and WriteTo. The last channel and the folder are static, shared by the
 * windows and kept in the preferences.
 */
#include "levels/colors/colors_win.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/modules/module_mgr.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/undo_strm.h"
#include "ui/dnd/drop.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/files/whole_file.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/graphics/rgb.h"
#include "foundation/prefs/pref_node.h"
#include "levels/colors/color_changer.h"
#include "platform/windows/window_style.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/draw/font.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/equipment_menu.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr std::string_view kKeyChannel = "channel";
constexpr std::string_view kKeyColorFile = "colorfile";
constexpr std::string_view kKeyLastChannel = "lastchannel";
constexpr std::string_view kKeyColorsFolder = "fspec";
constexpr char kUntitled[] = "untitled";
constexpr uint32_t kUndoBytes = 1u << 20;
// A definition text is small; anything much larger is no colour changer.
constexpr uint64_t kMaxTextBytes = 1u << 20;
constexpr int32_t kMaxWindowHeight = 16383;
constexpr uint32_t kFrameDragType = 0x43454652;  // 'CEFR'
// Where a selection stepped to by the keyboard lands in the view when it
// was out of view: the third row, so a row or two above it stay in sight.
constexpr int32_t kKeyStepOffset = 2;
// Typing on in one row's name field adds to one undo step: the record's
// context is this tag with the row.
constexpr uint64_t kNameEditContext = 0x43454e4d00000000ull;  // 'CENM'

LWindowSpec ColorsSpec(LHandler* manager) { return ModuleWindowSpec(manager, LResKey(CColorsWin::kMenuBarName)); }

LStrListResRef OpenList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(LResKey(name), nullptr, type);
  return list;
}

}  // namespace

// ---- One row ------------------------------------------------------------------------

CColorFrameCell::CColorFrameCell(CCellListPane* list)
    : CCellFrame(list),
      m_number(this, this),
      m_name(this, this),
      m_percent(this, this, 0, 0),
      m_value(this, this, 0, 0),
      m_color(this, this),
      m_separator(this) {
  m_number.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_number.SetAlignment(platform::TextAlign::kRight);
  // Percent and value are two views of the same byte, so their ranges differ while Show fills both
  // from the one stored value.
  m_percent.SetRange(0, 100, 1);
  m_value.SetRange(0, 255, 1);
  SetLayout(OpenList(CColorsWin::kCellName, kResTypeLayout), LLayoutMode::kLive);
}

CColorFrameCell::~CColorFrameCell() = default;

void CColorFrameCell::Show(uint32_t row, const SColorFrame& frame) {
  // Rows count from 0, the number shown from 1.
  m_number.SetText(std::to_string(row + 1));
  m_name.SetText(frame.name);
  m_percent.SetValue(static_cast<float>(ColorPercentFromValue(frame.value)));
  m_value.SetValue(static_cast<float>(frame.value));
  m_color.SetColor(LRGB{frame.rgb[0], frame.rgb[1], frame.rgb[2]});
}

// ---- The list -----------------------------------------------------------------------

CColorFrameList::CColorFrameList(LHandler* owner, LPane* parent, CColorFrames& frames)
    : CCellListPane(owner, parent, LListSelTracker::kModeSingle, true, false), m_frames(frames) {
  // The list has one column and a row for each frame already in the record. The listener is added
  // last, when rows and prototype cell exist, because FramesChanged works on both.
  InsertColumns(0, 1);
  InsertRows(0, static_cast<int32_t>(m_frames.Count()));
  PrototypeCell();
  m_frames.AddListener(this, &FramesChanged);
}

CColorFrameList::~CColorFrameList() {
  // The panel holds a pointer to this list as its callback context, as the record does, so both
  // must let go before the list is gone.
  ClosePanel();
  m_frames.RemoveListener(this, &FramesChanged);
}

int32_t CColorFrameList::SelectedRow() const {
  const CLPoint cell = SelectedCell();
  // The selected cell is trusted only if it lies within the rows and the selection really contains
  // it; otherwise the answer is -1, which callers take as no row.
  return cell.y >= 0 && cell.y < Rows() && Selection().Contains(cell) ? cell.y : -1;
}

void CColorFrameList::SelectRow(int32_t row) {
  // An index out of range, such as the -1 of SelectedRow, clears the selection.
  if (row < 0 || row >= Rows()) {
    ClearSelection();
    return;
  }
  ScrollIntoView({0, row});
  SelectCell({0, row});
}

std::unique_ptr<CCellFrame> CColorFrameList::CreateCell() { return std::make_unique<CColorFrameCell>(this); }

bool CColorFrameList::LoadCell(CCellFrame& frame, CLPoint position) {
  // The list can briefly have more rows than the record, between a deletion and Rebuild. Refusing
  // such a row here also keeps the record pointer used below from being null.
  if (position.x != 0 || position.y < 0 || static_cast<uint32_t>(position.y) >= m_frames.Count()) return false;
  const auto row = static_cast<uint32_t>(position.y);
  const uint32_t color = m_frames.GetColor(row);
  const LRec* record = m_frames.Frame(row);
  SColorFrame shown{std::string(record->GetString(kColorFrameName).View()), record->GetU8(kColorFrameValue),
                    {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16)}};
  static_cast<CColorFrameCell&>(frame).Show(row, shown);
  return true;
}

int32_t CColorFrameList::CellSizePolicy(int32_t& /*width*/, int32_t& /*height*/) {
  return 1;  // rows as wide as the list
}

void CColorFrameList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  // Rows as wide as the list, also after the window's layout or the scroll
  // bar changed its width: a row wider than the list would count as never
  // wholly visible, and every selection would scroll the list.
  if (old_frame.Width() != Frame().Width()) ChangeState(LPaneState::kRelayout);
}

void CColorFrameList::Rebuild() {
  ReleaseCells();
  const auto count = static_cast<int32_t>(m_frames.Count());
  // Rows are added or dropped at the end wherever the frame was, since the update below loads the
  // cells again. With 5 rows and 3 frames, rows 3 and 4 go.
  if (Rows() < count) InsertRows(Rows(), count - Rows());
  if (Rows() > count) LListPane::RemoveRows(count, Rows() - count);
  UpdateAllCells();
}

void CColorFrameList::FramesChanged(void* context, LRecChange& /*change*/) {
  auto* self = static_cast<CColorFrameList*>(context);
  // A different count means frames were inserted or deleted, which needs the rows rebuilt; with
  // the same count a refresh is enough.
  if (self->Rows() != static_cast<int32_t>(self->m_frames.Count())) {
    // The panel writes by row index, so it is closed when that row has gone from the record.
    if (self->m_panel_row >= static_cast<int32_t>(self->m_frames.Count())) self->ClosePanel();
    self->Rebuild();
    return;
  }
  // A value, a name, a colour or the order: the rows show it again.
  self->UpdateAllCells();
}

void CColorFrameList::OpenColorPanel(int32_t row) {
  if (row < 0 || static_cast<uint32_t>(row) >= m_frames.Count()) return;
  const uint32_t packed = m_frames.GetColor(static_cast<uint32_t>(row));
  platform::PanelColor color = ToPanelColor(
      LRGB{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16)});
  // Set before the panel opens, because PanelChanged drops colours that arrive while the row is
  // -1.
  m_panel_row = row;
  platform::SystemColorPanel().Open(false, color, this, &PanelChanged, false);
}

void CColorFrameList::ClosePanel() {
  if (m_panel_row < 0) return;
  // Cleared before the call, so a last colour sent while the panel closes is ignored by
  // PanelChanged.
  m_panel_row = -1;
  platform::SystemColorPanel().Close(this, &PanelChanged);
}

void CColorFrameList::PanelChanged(void* context, const platform::PanelColor& color, int /*event*/) {
  auto* self = static_cast<CColorFrameList*>(context);
  if (self->m_panel_row < 0) return;
  const LRGB rgb = FromPanelColor(color);
  // SetColor leaves an unchanged colour alone, so a panel that repeats itself adds no undo steps.
  self->m_frames.SetColor(self, static_cast<uint32_t>(self->m_panel_row), rgb.red, rgb.green, rgb.blue);
}

bool CColorFrameList::DropRowAt(int32_t from, int32_t gap) {
  // Gap n lies above row n, and gap Rows() below the last row. The gaps just above and just below
  // the dragged row would leave it in place, so they count as no move.
  if (from < 0 || from >= Rows() || gap < 0 || gap > Rows() || gap == from || gap == from + 1) return false;
  m_frames.MoveFrame(this, static_cast<uint32_t>(from), static_cast<uint32_t>(gap));
  // Taking the row out shifts the later ones up by one: row 1 dropped in gap 4 ends as row 3,
  // while row 4 dropped in gap 1 ends as row 1.
  SelectRow(gap > from ? gap - 1 : gap);
  return true;
}

LHandle<LScrapData> CColorFrameList::DragPayload() const {
  const int32_t row = SelectedRow();
  const LRec* frame = row >= 0 ? m_frames.Frame(static_cast<uint32_t>(row)) : nullptr;
  if (!frame) return {};
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    // The inner block ends the stream's life before the buffer is read. A write error gives length
    // 0, and so an empty payload.
    LMemStrm out(buffer);
    LRec::WriteChunkTop(out, frame);
    length = out.Error() == 0 ? out.Length() : 0;
  }
  if (length == 0) return {};
  LHandle<LScrapData> scrap(new LScrapData("CEFR"));
  const std::span<const uint8_t> bytes(buffer.Data(), static_cast<size_t>(length));
  if (!AddScrapItem(scrap->Items(), "", kFrameDragType, bytes, 0)) return {};
  return scrap;
}

int32_t CColorFrameList::KeptPlaceFirstRow(int32_t from, int32_t to) const {
  // At least one row is assumed, even in a list too low to show a whole one; std::clamp below
  // needs full - 1 to be 0 or more.
  const int32_t full = std::max(FullRows(), 1);
  // The row's place within the view, 0 being the top row. It is negative or at least `full` when
  // the row is out of view.
  const int32_t now = from - FirstRow();
  int32_t offset = now;
  if (from < 0 || now < 0 || now >= full) {
    offset = kKeyStepOffset;
  } else if (to < from && now >= 3) {
    // Going up, the selection climbs in the view until it is the third row, and from then on the
    // list scrolls instead. With row 10 on top, a step from 13 to 12 gives offset 2 and top row
    // 10; the next, from 12 to 11, keeps offset 2 and gives top row 9.
    offset = now - 1;
  } else if (to > from && now <= 1) {
    // Going down, the selection sinks only as far as the third row: from row 0 to 1 with row 0 on
    // top the offset is 1 and nothing scrolls, but from 2 to 3 the offset stays 2 and row 1
    // becomes the top.
    offset = now + 1;
  }
  offset = std::clamp(offset, 0, full - 1);
  // The list does not scroll past its ends. With 20 rows, 12 of them in view, a step to row 19 at
  // offset 2 asks for 17 and gets 8. The inner max covers a list shorter than its view.
  return std::clamp(to - offset, 0, std::max(Rows() - full, 0));
}

void CColorFrameList::StepSelection(const LMessage& key_down, int32_t step) {
  CLPoint focus;
  if (Rows() == 0 || !GetFocusCell(focus)) return;
  const int32_t selected = SelectedRow();
  // The step counts from the selected row; only without one does the focused row serve as the
  // start.
  const int32_t from = selected >= 0 ? selected : focus.y;
  // At either end the step is cut to the row itself, so nothing moves.
  const int32_t to = std::clamp(from + step, 0, Rows() - 1);
  const int32_t top = KeptPlaceFirstRow(from, to);
  // The list scrolls before the focus moves, so the target row is already at its kept place when
  // it is focused.
  if (top != FirstRow()) ScrollTo(0, top);
  if (focus.y == from && to != from) {
    // The list's own step takes the field in the same column of the next
    // row; its focus request selects the row.
    ArrowKey(key_down, 0);
  } else if (focus.y != to) {
    FocusCellAt({0, to});
  }
  // Moving the focus normally selects the row through LPane_ReqFocus; this covers the cases where
  // it did not, such as a focus already on the target row.
  if (SelectedRow() != to) SelectRow(to);
}

void CColorFrameList::TrackDrop(int32_t action) {
  if (action == CListDragDropHelper::kEntered) {
    // Entering only announces a move for a row of this list; nothing is changed until the drop.
    if (m_drag.IsOwnDrag()) m_drag.SetEffect(kDropMove);
    return;
  }
  // The source cell gives the row and the mark gives the gap. A drag from elsewhere, or a drop
  // that moves nothing, is answered with kDropNone.
  const bool done = m_drag.IsOwnDrag() && DropRowAt(m_drag.SourceCell().y, m_drag.MarkPosition().y);
  m_drag.CListDropHelper::SetEffect(done ? kDropMove : kDropNone);
}

void CColorFrameList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  // Drawn after the list, so the mark lies on top of the rows.
  m_drag.DrawMark(context);
}

LMessage CColorFrameList::Handle(const LMessage& in) {
  CLPoint position;
  // Finds the row whose cell sent the message; the edits below apply only to a row that still has
  // a frame.
  auto* cell = static_cast<CColorFrameCell*>(FindCellOf(in.Origin(), &position));
  if (cell && position.y >= 0 && static_cast<uint32_t>(position.y) < m_frames.Count()) {
    const auto row = static_cast<uint32_t>(position.y);
    if (in.Is(LPane_ReqFocus)) {
      // Focusing any field of a row selects that row. The base class still gets the request, since
      // it does the focusing.
      if (SelectedRow() != position.y) SelectRow(position.y);
      return CCellListPane::Handle(in);
    }
    if (in.Is(LEditText_Change) && in.Origin() == &cell->Name()) {
      // The low bits hold the row: row 3 gives 0x43454e4d00000003, so typing in another row has a
      // context of its own.
      CUndoStrm step(this, kNameEditContext | row, CUndoStrm::kReplayGroup, {}, CUndoStrm::kGroupInside,
                     CUndoStrm::kMergeContinue);
      m_frames.SetName(this, row, cell->Name().GetText());
      return LMessage::Empty();
    }
    if (in.Is(CNumVol_Fix) && (in.Origin() == &cell->Percent() || in.Origin() == &cell->Value())) {
      uint8_t value = 0;
      if (in.Origin() == &cell->Percent()) {
        // Clamped before it is rounded and narrowed: a value of 300 cut to a byte would otherwise
        // become 44.
        const float percent = std::clamp(cell->Percent().GetValue(), 0.0f, 100.0f);
        value = ColorValueFromPercent(static_cast<uint32_t>(std::lround(percent)));
      } else {
        value = static_cast<uint8_t>(std::lround(std::clamp(cell->Value().GetValue(), 0.0f, 255.0f)));
      }
      m_frames.SetValue(this, row, value);
      // Both fields are written back from the stored byte, so they agree whichever one was edited,
      // and a percent shows what was really stored.
      cell->Value().SetValue(static_cast<float>(value));
      cell->Percent().SetValue(static_cast<float>(ColorPercentFromValue(value)));
      // The window answers this message by computing the output again.
      LMessage(CPlomCeFrameList_ChangeVal, this, LHandler::Parent()).Send();
      return LMessage::Empty();
    }
    if (in.Is(CColorBtn_rSelected) && in.Origin() == &cell->Color()) {
      // The row is selected first, so the panel edits the row whose value is being sent.
      if (SelectedRow() != position.y) SelectRow(position.y);
      OpenColorPanel(position.y);
      return LMessage::Empty();
    }
    if (in.Is(LPane_Unfocus) && in.Origin() == &cell->Color()) {
      // The panel belongs to the focused colour button; once the focus leaves it, later colours
      // must not reach this row.
      ClosePanel();
      return CCellListPane::Handle(in);
    }
  }
  if (in.Is(LKeyboard_Down)) {
    const auto* keys = dynamic_cast<const LKeyState*>(in.Origin());
    CLPoint focus;
    const LKeyNavigation key = keys ? keys->Navigation() : LKeyNavigation::kNone;
    // Only up and down are taken, and only while a cell has the focus. Other keys go on to the
    // drag helper and the base class.
    if ((key == LKeyNavigation::kUp || key == LKeyNavigation::kDown) && GetFocusCell(focus)) {
      StepSelection(in, key == LKeyNavigation::kDown ? 1 : -1);
      return LMessage::Empty();
    }
  }
  // Messages about destruction go straight to the base class, past the drag tracking.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  const int32_t action = m_drag.TrackClick(in);
  return AnswerListDrag(
      m_drag, in, action, [&] { return CCellListPane::Handle(in); }, [this] { return DragPayload(); },
      [this](int32_t dropping) { TrackDrop(dropping); });
}

// ---- The window ---------------------------------------------------------------------

CColorsWin::CColorsWin(LHandler* manager, LPane* window_parent, CCslDriver* driver)
    : CModuleWin(manager, window_parent, ColorsSpec(manager), &SavedPlace()),
      m_driver(driver),
      m_undo(kUndoBytes),
      m_doc(*this, {kOpenTypesName, kSaveTypesName, kUntitled, &Folder(), CModuleDocTitle::kFileName, kMaxTextBytes}, [this] { return m_frames.Modified(); },
            [this](const LStr& location) { return ReadDocument(location); },
            [this](const LStr& location) { return WriteTo(location); }),
      m_count_caption(this, this),
      m_count(this, this, 0, 0),
      m_channel_caption(this, this),
      m_channel(this, this, 0, 0),
      m_title_number(this, this),
      m_title_name(this, this),
      m_title_percent(this, this),
      m_title_value(this, this),
      m_scroll(this, this, LScrollFrame::kVerticalBar, false),
      m_list(&m_scroll, &m_scroll, m_frames) {
  m_doc.tell = [this](std::string_view text) { ShowFileError(text); };
  m_texts = OpenList(kTextsName, kResTypeStrings);
  SetTitle(Text(kTextTitle).View());
  const LFont caption_font(platform::FontKind::kSmallSystem);
  m_count_caption.SetText(Text(kTextCount).View());
  m_channel_caption.SetText(Text(kTextChannel).View());
  // The column titles are consecutive texts starting at kTextFirstColumn, so their order must
  // match the order of the panes in the loop below.
  uint32_t column = kTextFirstColumn;
  for (LTextPane* pane : {&m_count_caption, &m_channel_caption}) pane->SetFont(caption_font);
  for (LTextPane* pane : {&m_title_number, &m_title_name, &m_title_percent, &m_title_value}) {
    pane->SetFont(caption_font);
    pane->SetAlignment(platform::TextAlign::kCenter);
    pane->SetText(Text(column++).View());
  }
  m_count.SetRange(static_cast<float>(kColorMinFrames), static_cast<float>(kColorMaxFrames), 1);
  m_count.SetValue(static_cast<float>(m_frames.Count()));
  m_channel.SetRange(0, static_cast<float>(CDmxFrame::kMaxSlots), 1);
  // A new window starts on the channel last set in any window, cut to the highest slot.
  m_channel.SetValue(static_cast<float>(std::min<uint32_t>(LastChannel(), CDmxFrame::kMaxSlots)));
  m_scroll.SetContent(&m_list);
  m_frames.AddListener(this, &FramesChanged);

  SetLayout(OpenList(kTextsName, kResTypeLayout), LLayoutMode::kLive);
  // Sized to the layout with its twelve rows.
  CLRect place = kDefaultPlace;
  LLayoutScript* const engine = LiveEngine();
  // The variables must be set before RunPref, which measures the layout with them. If it gives no
  // width, the default place is used.
  if (engine) SetEngineVars(*engine);
  if (engine && engine->RunPref() && engine->SelfRect().Width() > 0) {
    place.right = place.left + engine->SelfRect().Width();
    place.bottom = place.top + engine->SelfRect().Height();
  }
  PlaceWindow(place);
  Relayout();
  // The output is computed before the callback is installed, so the driver's first call finds a
  // finished value. A window without a driver is allowed.
  ComputeOutput();
  if (m_driver) m_driver->SetCallback(this, &Output);
}

CColorsWin::~CColorsWin() {
  // The callback is taken away first, because Output works on the window passed to it.
  if (m_driver) m_driver->SetCallback(nullptr, nullptr);
  m_frames.RemoveListener(this, &FramesChanged);
}

bool CColorsWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CCslDriver>(&args.manager, args.host);
  // The window keeps a plain pointer to the driver and uses it in its destructor, so the driver
  // has to outlive the window.
  parts.window = std::make_unique<CColorsWin>(&args.manager, args.window_parent, driver.get());
  parts.driver = std::move(driver);
  return true;
}

uint32_t& CColorsWin::LastChannel() noexcept {
  // One value for all windows of the module, returned by reference so that callers can store into
  // it.
  static uint32_t channel = 0;
  return channel;
}

LStr& CColorsWin::Folder() noexcept {
  static LStr folder;
  return folder;
}

void CColorsWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CColorsWin>::SaveLastSettings(group);
  group.PutInt(kKeyLastChannel, LastChannel());
  if (!Folder().IsEmpty()) group.PutFileSpec(kKeyColorsFolder, Folder());
}

void CColorsWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CColorsWin>::LoadLastSettings(group);
  LastChannel() = static_cast<uint32_t>(
      std::clamp<long>(group.GetInt(kKeyLastChannel, LastChannel()), 0, CDmxFrame::kMaxSlots));
  LStr folder;
  // Read into a local first, so a missing or unreadable entry leaves the current folder as it was.
  if (group.GetFileSpec(kKeyColorsFolder, folder)) Folder() = folder;
}

LStr CColorsWin::ColorChangerFolder() {
  const LStr equipment = GetAdditionEquipmentsFolder();
  if (equipment.IsEmpty()) return {};
  const LStr folder = JoinPath(equipment, kFolderName);
  const std::optional<std::string> path = LocationToPath(folder);
  if (!path) return {};
  std::error_code error;
  // The error of this call is not looked at: the check below decides, and a folder that already
  // exists counts as success. No usable folder gives an empty location.
  std::filesystem::create_directories(*path, error);
  return std::filesystem::is_directory(*path, error) ? folder : LStr();
}

// ---- Output -------------------------------------------------------------------------

void CColorsWin::Output(void* context, CDmxFrame& frame) {
  const uint32_t output = static_cast<CColorsWin*>(context)->m_output.load();
  // Channel and value travel in one word, so the callback cannot pair a new channel with an old
  // value. Channel 5 with value 200 is 1480: shifted right by 8 it gives 5, and its low byte is
  // 200.
  const uint32_t channel = output >> 8;
  if (channel == 0 || channel > CDmxFrame::kMaxSlots) return;
  // The channel is the index into the frame, so channel 5 needs a length of at least 6. A frame
  // that is already longer keeps its length.
  if (frame.Length() < channel + 1) frame.SetLength(channel + 1);
  frame[channel] = static_cast<uint8_t>(output);
}

void CColorsWin::ComputeOutput() {
  const int32_t row = m_list.SelectedRow();
  const LRec* frame = row >= 0 ? m_frames.Frame(static_cast<uint32_t>(row)) : nullptr;
  if (!frame) {
    // Zero means channel 0, for which Output leaves the frame untouched.
    m_output.store(0);
    return;
  }
  const auto channel = static_cast<uint32_t>(
      std::lround(std::clamp(m_channel.GetValue(), 0.0f, static_cast<float>(CDmxFrame::kMaxSlots))));
  m_output.store(channel << 8 | frame->GetU8(kColorFrameValue));
}

void CColorsWin::FramesChanged(void* context, LRecChange& /*change*/) {
  auto* self = static_cast<CColorsWin*>(context);
  self->m_count.SetValue(static_cast<float>(self->m_frames.Count()));
  // The change may be to the selected frame's value, or may have removed that frame.
  self->ComputeOutput();
}

// ---- The document -------------------------------------------------------------------

CModuleDocRead CColorsWin::ReadDocument(const LStr& location) {
  std::string text;
  // Starts from the present frames, because a first item without a colour keeps the first frame's.
  // If reading fails, only these copies are dropped, and the document, its selection and its undo
  // steps remain.
  std::vector<SColorFrame> frames = m_frames.Frames();
  if (!ReadWholeText(location, kMaxTextBytes, text) || !ReadColorChangerText(text, frames)) {
    return CModuleDocRead::kNotRead;
  }
  m_list.ClearSelection();
  m_frames.SetFrames(nullptr, frames);
  // The frames were replaced without undo, so the older steps no longer fit them and are cleared.
  // The modified mark is reset after the edits, not before.
  m_undo.Buffer().Clear();
  m_frames.SetModified(false);
  // With the selection cleared, this stops the output until a row is selected again.
  ComputeOutput();
  return CModuleDocRead::kDocument;
}

bool CColorsWin::WriteTo(const LStr& location) {
  // Zero is success. After a failure the document still counts as modified.
  if (SaveColorChangerFile(location, m_frames.Frames()) != 0) return false;
  m_frames.SetModified(false);
  m_wrote = true;
  return true;
}

bool CColorsWin::OpenDocument(const LStr& location) { return m_doc.Read(location) != CModuleDocRead::kNotRead; }

bool CColorsWin::SaveDocument(const LStr& location) { return m_doc.SaveTo(location); }

void CColorsWin::WriteDocument(LStrm& stream) { stream.WriteText(WriteColorChangerText(m_frames.Frames())); }

void CColorsWin::ShowFileError(std::string_view text) { module_doc::ShowMessage(*this, text); }

void CColorsWin::ChangedEquipment() { LMessage(CPlomColorEditWin_ChangeEq, this, LHandler::Parent()).Send(); }

bool CColorsWin::AskToGoOn(uint32_t question) {
  // WriteTo sets this when the question leads to a save, so the equipment change is announced only
  // if a file was really written, whatever the answer returned.
  m_wrote = false;
  const bool go_on = m_doc.AskToGoOn(question);
  if (m_wrote) ChangedEquipment();
  return go_on;
}

void CColorsWin::UseChangerFolder() {
  // The folder is made before each panel; a window that has not used one
  // starts there.
  const LStr changer = ColorChangerFolder();
  if (Folder().IsEmpty()) Folder() = changer;
}

void CColorsWin::OpenCommand() {
  UseChangerFolder();
  m_doc.Open();
}

bool CColorsWin::SaveCommand() {
  UseChangerFolder();
  return m_doc.Save();
}

bool CColorsWin::SaveAsCommand() {
  UseChangerFolder();
  return m_doc.SaveAs();
}

bool CColorsWin::CanClose() { return AskToGoOn(CSaveChangesDialog::kQuestionClose); }

// ---- Saved state --------------------------------------------------------------------

void CColorsWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kKeyChannel, static_cast<long>(std::lround(m_channel.GetValue())));
  // An untitled document writes no file entry, so ReadKeys has nothing to open for it.
  if (!m_doc.IsUntitled()) node.PutString(kKeyColorFile, FileSpecToURLText(m_doc.File()).View());
  CModuleWin::WriteKeys(node);
}

void CColorsWin::ReadKeys(LPrefNode& node) {
  // The present channel is the default, so a missing entry changes nothing; a stored number out of
  // range is clamped below.
  const long channel = node.GetInt(kKeyChannel, static_cast<long>(std::lround(m_channel.GetValue())));
  m_channel.SetValue(static_cast<float>(std::clamp<long>(channel, 0, CDmxFrame::kMaxSlots)));
  LStr location;
  // The document comes back wherever it was saved, as every module's does.
  if (node.GetFileSpec(kKeyColorFile, location)) OpenDocument(location);
  ComputeOutput();
  CModuleWin::ReadKeys(node);
}

void CColorsWin::SetEngineVars(LLayoutScript& engine) {
  CModuleWin::SetEngineVars(engine);
  engine.SetVar("rows", m_rows_var);
  // The rows are as tall as the cell layout makes them in the fonts of the
  // moment (the list takes its cells' height from the same prototype).
  if (CCellFrame* const prototype = m_list.PrototypeCell(); prototype && prototype->PrefHeight(0) > 0) {
    engine.SetVar("rh", prototype->PrefHeight(0));
  }
}

void CColorsWin::LimitSize(LWindowPlacer& placer) {
  LLayoutScript* const engine = LiveEngine();
  if (!engine) return;
  // The width is the layout's; the list may shrink to three rows.
  SetEngineVars(*engine);
  // The layout is measured once with the fewest rows to learn the smallest size.
  engine->SetVar("rows", kSmallestRows);
  const CLRect smallest = engine->RunPref() ? engine->SelfRect() : CLRect{};
  // The usual row count is put back and the layout run again, so the engine is not left measured
  // for the smallest window.
  SetEngineVars(*engine);
  engine->RunPref();
  if (smallest.Width() > 0 && smallest.Height() > 0) {
    // The smallest and the largest width are the same, so only the height can be changed.
    placer.SetSizeRequest(smallest.Width(), smallest.Height(), smallest.Width(), kMaxWindowHeight);
  }
}

// ---- Messages -----------------------------------------------------------------------

void CColorsWin::ReadyMenus(LMenuBar& bar) {
  if (m_frames.Count() >= 2) bar.EnableCommand(kSpreadCommand);
  bar.EnableCommand(LStdCmd_Open, Text(kTextOpen).View());
  if (m_frames.Modified()) bar.EnableCommand(LStdCmd_Save, Text(kTextSave).View());
  bar.EnableCommand(LStdCmd_SaveAs, Text(kTextSaveAs).View());
}

LMessage CColorsWin::Handle(const LMessage& in) {
  // The undo handler sees each message first, and one it handles goes no further.
  if (m_undo.Handle(in)) return LMessage::Empty();
  LHandler* const origin = in.Origin();
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(origin)) ReadyMenus(*bar);
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(origin);
    if (item && item->HasCommand(kSpreadCommand)) return m_frames.Spread(this), LMessage::Empty();
    if (item && item->HasCommand(LStdCmd_Open)) return OpenCommand(), LMessage::Empty();
    // The comma operator runs these from left to right: the save has ended before the equipment
    // change is announced, and the message then counts as handled.
    if (item && item->HasCommand(LStdCmd_Save)) return SaveCommand(), ChangedEquipment(), LMessage::Empty();
    if (item && item->HasCommand(LStdCmd_SaveAs)) return SaveAsCommand(), ChangedEquipment(), LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && origin == &m_count) {
    // Clamped again here, so that SetCount gets 2 to 32 whatever the field holds.
    const float count = std::clamp(m_count.GetValue(), static_cast<float>(kColorMinFrames),
                                   static_cast<float>(kColorMaxFrames));
    m_frames.SetCount(this, static_cast<uint32_t>(std::lround(count)));
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && origin == &m_channel) {
    // Also remembered as the starting channel of the next window.
    LastChannel() = static_cast<uint32_t>(std::lround(std::clamp(m_channel.GetValue(), 0.0f, 512.0f)));
    ComputeOutput();
    return LMessage::Empty();
  }
  if (in.Is(LWindowPlacer_Grow)) {
    // The base class answers first, so the size limits set afterwards are the ones that stay.
    LMessage reply = CModuleWin::Handle(in);
    if (auto* placer = dynamic_cast<LWindowPlacer*>(origin)) LimitSize(*placer);
    return reply;
  }
  // A selection change counts only from this window's own list; a changed value is taken from any
  // sender.
  if ((in.Is(LListPane_SelChange) && origin == &m_list) || in.Is(CPlomCeFrameList_ChangeVal)) {
    ComputeOutput();
    return LMessage::Empty();
  }
  return CModuleWin::Handle(in);
}

void RegisterColors() {
  // Registers the maker for windows of this kind, and under "colors" the pair that saves and loads
  // the settings the windows share.
  RegisterModuleKind(CColorsWin::kKind, &CColorsWin::Make);
  RegisterModuleGroup("colors", &CColorsWin::SaveLastSettings, &CColorsWin::LoadLastSettings);
}
