/*
 * Lists captured frames, two lines to a row, and exports them as CSV. OnFrame, called on the
 * worker, adds a frame to the log and posts m_refresh; the note arrives in Handle, and the list
 * then matches its rows to the log and fills cells through LoadCell, which decodes an entry each
 * time it is loaded. List and export both read the same log and keep no frames of their own.
 * Ticking the capture box empties the log, unticking keeps it for viewing and export.
 */
#include "remote/rdm/rdm_view_win.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/modules/module_mgr.h"
#include "foundation/files/file_save.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "platform/text/text_metrics.h"
#include "platform/windows/window_style.h"
#include "remote/rdm/rdm_decode.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/draw/draw_context.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"

namespace {

constexpr char kRdmCellName[] = "RDMVWCELL";
constexpr char kUnknownName[] = "RDMVWUNKF";
constexpr char kDmxName[] = "RDMVWDMRF";
constexpr char kRdmName[] = "RDMVWRDMF";
constexpr char kFormatsName[] = "RDMVWFFMT";
constexpr char kExportSetting[] = "RdmViewExportSpec";
constexpr char kDefaultExportName[] = "untitled.csv";
constexpr uint32_t kCaptureTitle = 1;
constexpr uint32_t kExportTitle = 2;

constexpr int32_t kLineHeight = 16;
constexpr int32_t kCellHeight = 2 * kLineHeight + 4;
constexpr int32_t kCharWidth = 7;        // a label's character
constexpr int32_t kValueCharWidth = 9;   // a value's, in bold
constexpr platform::Color kErrorColor = platform::Color::Rgb(255, 0, 0);
constexpr platform::Color kLabelColor = platform::Color::Rgb(96, 96, 96);

CRdmViewWin::ErrorReporter g_error_reporter = nullptr;

LStrListResRef OpenStrings(const char* name) {
  LStrListResRef list;
  list.Open(LResKey(name), nullptr, kResTypeStrings);
  return list;
}

// One field of a row: its label, its value, whether a check failed, and its
// width in characters.
struct Field {
  std::string label;
  std::string value;
  bool failed = false;
  int32_t chars = 8;
};

// The labels, read once.
struct Labels {
  Labels() {
    const LStrListResRef cell = OpenStrings(kRdmCellName);
    time = cell.GetString(0).View();
    start_code = cell.GetString(1).View();
    bytes = OpenStrings(kUnknownName).GetString(0).View();
    frames = OpenStrings(kDmxName).GetString(0).View();
    const LStrListResRef rdm = OpenStrings(kRdmName);
    for (uint32_t i = 0; i < rdm_fields.size(); ++i) rdm_fields[i] = rdm.GetString(i).View();
  }
  std::string time, start_code, bytes, frames;
  std::array<std::string, 14> rdm_fields;
};
const Labels& RowLabels() {
  // Built at the first call, so the string resources are read then and not at program start.
  static const Labels labels;
  return labels;
}

class RowPane final : public LPane {
 public:
  explicit RowPane(LPane& cell) : LPane(&cell, &cell) {}
  std::array<std::vector<Field>, 2> lines;

  void Draw(LDrawContext& context) override {
    const CLRect frame = Frame();
    for (size_t line = 0; line < lines.size(); ++line) {
      int32_t x = frame.left + 4;
      const int32_t top = frame.top + 2 + static_cast<int32_t>(line) * kLineHeight;
      for (const Field& field : lines[line]) {
        platform::TextRun label;
        label.text = field.label;
        label.color = kLabelColor;
        label.rect = {x, top, x + static_cast<int32_t>(field.label.size() + 1) * kCharWidth, top + kLineHeight};
        context.DrawText(label);
        const int32_t value_left = label.rect.right;
        platform::TextRun value;
        value.text = field.value;
        value.font.bold = true;
        if (field.failed) value.color = kErrorColor;
        value.rect = {value_left, top, value_left + field.chars * kValueCharWidth, top + kLineHeight};
        context.DrawText(value);
        // Advances by the reserved width and not the text's, so a field stands at the same x in
        // every row of its kind. FieldWidth must keep the same sum.
        x = value.rect.right + kCharWidth;
      }
    }
  }
};

// Value widths in characters: the first line's fields, then the second's
// before the parameter data (whose width follows its bytes).
constexpr int32_t kTimeChars = 9;
constexpr int32_t kStartCodeChars = 16;
constexpr int32_t kCountChars = 8;
constexpr std::array<int32_t, 8> kHeaderChars = {4, 4, 13, 13, 4, 16, 4, 6};  // RDM fields 0-7
constexpr std::array<int32_t, 5> kDataBlockChars = {18, 30, 4, 12, 6};        // fields 8, 9, 10, 13, 12

int32_t FieldWidth(const std::string& label, int32_t value_chars) {
  // Label, one blank, value, then a gap: a four-letter label with four value characters takes 35 +
  // 36 + 7 = 78.
  return static_cast<int32_t>(label.size() + 1) * kCharWidth + value_chars * kValueCharWidth + kCharWidth;
}

// The width of a full RDM row's fields, the parameter data left out: the
// list is never narrower, so every field of a message shows whole.
int32_t FullRowWidth() {
  const Labels& labels = RowLabels();
  int32_t first = 4 + FieldWidth(labels.time, kTimeChars) + FieldWidth(labels.start_code, kStartCodeChars);
  for (size_t i = 0; i < kHeaderChars.size(); ++i) first += FieldWidth(labels.rdm_fields[i], kHeaderChars[i]);
  // Indexes into rdm_fields, paired by position with kDataBlockChars and in the order LoadCell
  // adds the fields; the three must change together.
  constexpr std::array<size_t, 5> kDataBlockFields = {8, 9, 10, 13, 12};
  int32_t second = 4;
  for (size_t i = 0; i < kDataBlockFields.size(); ++i) {
    second += FieldWidth(labels.rdm_fields[kDataBlockFields[i]], kDataBlockChars[i]);
  }
  return std::max(first, second);
}

class CRdmViewCell final : public CCellFrame {
 public:
  explicit CRdmViewCell(LPane* list) : CCellFrame(list), row(*this) { row.SetFrame({0, 0, 2000, kCellHeight}); }
  ~CRdmViewCell() override = default;
  int32_t PrefWidth(int32_t) override { return FullRowWidth(); }
  int32_t PrefHeight(int32_t) override { return kCellHeight; }
  RowPane row;
};

}  // namespace

bool RdmWriteCsv(const CRdmPacketLog& log, LStrm& out) {
  auto put = [&out](std::string_view text) {
    out.Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  put(kRdmCsvHeader);
  // Read once, so entries added during the export are left out of it. The loop also ends at the
  // first stream error.
  const size_t count = log.Count();
  const uint32_t base = count > 0 ? log.Get(0).time : 0;
  std::string line;
  for (size_t i = 0; i < count && out.Error() == 0; ++i) {
    const CRdmPacketLog::Entry entry = log.Get(i);
    // Entry.size counts the DMX frames after the first, hence the 1; RdmCsvLine ignores this
    // number for other kinds. The unsigned difference survives a wrap of the tick: from 0xFFFFFF00
    // to 0x100 is 512 ms, "0.512".
    RdmCsvLine(RdmSecondsText(entry.time - base), entry.bytes, entry.size + 1, &line);
    put(line);
  }
  return out.Error() == 0;
}

// ---- The list

CRdmViewList::CRdmViewList(LScrollFrame* scroll, const CRdmPacketLog& log)
    : CCellListPane(scroll, scroll, LListSelTracker::kModeNone, false, false), m_log(log) {
  InsertColumns(0, 1);
  PrototypeCell();
}

std::unique_ptr<CCellFrame> CRdmViewList::CreateCell() { return std::make_unique<CRdmViewCell>(this); }

void CRdmViewList::FitWidth() {
  const int32_t width = Frame().right - Frame().left;
  // Stretches the cell to the list's width, which gives the parameter data at the end of a row the
  // room there is. An unchanged width, or one of zero or less, is left alone.
  if (width > 0 && width != CellWidth()) SetCellSize(width, CellHeight());
}

void CRdmViewList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  FitWidth();
}

LMessage CRdmViewList::Handle(const LMessage& in) {
  if (in.Is(LKeyboard_Down)) {
    const auto* const keys = dynamic_cast<const LKeyState*>(in.Origin());
    const LKeyNavigation step = keys ? keys->Navigation() : LKeyNavigation::kNone;
    if (step == LKeyNavigation::kDown || step == LKeyNavigation::kUp) {
      const int32_t first = FirstRow();
      // Down stops at the last scroll position: with first and MaxScrollRow both 5, min(6, 5)
      // leaves 5. The inner max keeps Down from moving up when MaxScrollRow is below first. The
      // key counts as handled even when nothing scrolls.
      const int32_t row = step == LKeyNavigation::kDown ? std::min(first + 1, std::max(MaxScrollRow(), first))
                                                        : std::max(first - 1, 0);
      if (row != first) ScrollTo(FirstColumn(), row);
      return LMessage::Empty();
    }
  }
  return CCellListPane::Handle(in);
}

void CRdmViewList::Refresh() {
  const int32_t count = static_cast<int32_t>(m_log.Count());
  m_base_time = count > 0 ? m_log.Get(0).time : 0;
  const int32_t rows = Rows();
  if (rows > count) RemoveRows(count, rows - count);
  if (rows < count) InsertRows(rows, count - rows);
  // Needed even when the row count is unchanged: a DMX frame merged into the last entry alters
  // only its frame count, and a log cleared and refilled may have as many rows as before.
  UpdateAllCells();
}

bool CRdmViewList::LoadCell(CCellFrame& frame, CLPoint position) {
  // After SetCapture clears the log, the list can still have rows without entries until its
  // Refresh; those load nothing.
  if (position.y < 0 || static_cast<size_t>(position.y) >= m_log.Count()) return false;
  const CRdmPacketLog::Entry entry = m_log.Get(static_cast<size_t>(position.y));
  const Labels& labels = RowLabels();
  auto& row = static_cast<CRdmViewCell&>(frame).row;
  // Both lines are emptied first, since the cell may have held another entry. Only a full RDM
  // message fills the second line again.
  row.lines[0].clear();
  row.lines[1].clear();
  std::vector<Field>& first = row.lines[0];
  first.push_back({labels.time, RdmSecondsText(entry.time - m_base_time), false, kTimeChars});
  switch (RdmClassify(entry.bytes)) {
    case RdmEntryKind::kDmxLevels:
      first.push_back({labels.start_code, std::string(kRdmDmxStartCodeText), false, kStartCodeChars});
      first.push_back({labels.frames, std::string(FormatULong(entry.size + 1).View()), false, kCountChars});
      break;
    case RdmEntryKind::kUnknownStartCode:
      first.push_back({labels.start_code, RdmHex(entry.bytes[0], 2), false, kStartCodeChars});
      first.push_back({labels.bytes, std::string(FormatULong(entry.bytes.size()).View()), false, kCountChars});
      break;
    case RdmEntryKind::kRdm: {
      RdmFields f;
      RdmDecode(entry.bytes, &f);
      const auto& l = labels.rdm_fields;
      const auto& h = kHeaderChars;
      first.push_back({labels.start_code, std::string(kRdmStartCodeText), false, kStartCodeChars});
      first.push_back({l[0], f.byte_count, false, h[0]});
      if (!f.full) break;
      // Three values carry a check: this one, the data length and the checksum. A failed check
      // draws its value in red.
      first.push_back({l[1], f.message_length, !f.length_ok, h[1]});
      first.push_back({l[2], f.destination, false, h[2]});
      first.push_back({l[3], f.source, false, h[3]});
      first.push_back({l[4], f.transaction, false, h[4]});
      first.push_back({l[5], f.port_or_response, false, h[5]});
      first.push_back({l[6], f.message_count, false, h[6]});
      first.push_back({l[7], f.sub_device, false, h[7]});
      std::vector<Field>& second = row.lines[1];
      const auto& d = kDataBlockChars;
      second.push_back({l[8], f.command_class, false, d[0]});
      second.push_back({l[9], f.parameter_id, false, d[1]});
      second.push_back({l[10], f.data_length, !f.data_length_ok, d[2]});
      second.push_back({l[13], f.extra, false, d[3]});
      second.push_back({l[12], f.checksum, !f.checksum_ok, d[4]});
      // Last on its line because its width follows its text, so no other field is shifted by it.
      second.push_back({l[11], f.data, false, static_cast<int32_t>(f.data.size())});
      break;
    }
  }
  return true;
}

// ---- The window

CRdmViewWin::CRdmViewWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver)
    : CModuleWin(manager, window_parent, LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowStyle)), nullptr),
      m_host(host),
      m_driver(driver),
      m_refresh(this, host),
      m_capture_box(this),
      m_scroll(this, this, LScrollFrame::kVerticalBar, false),
      m_list(&m_scroll, m_log) {
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_capture_box.SetTitle(m_texts.GetString(kCaptureTitle).View());
  m_scroll.SetContent(&m_list);
  PlaceWindow(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  // Registered last, once the members OnFrame uses exist, since frames can reach it from here on.
  // Without a driver the window opens but captures nothing.
  if (m_driver) {
    m_driver->AddListener({this, &OnFrame});
    m_driver->SetAllStartCodes(true);
  }
}

CRdmViewWin::~CRdmViewWin() {
  if (m_driver) {
    // Names the same context and function as the constructor did. The refresh is cancelled only
    // after this, because OnFrame posts it.
    m_driver->RemoveListener({this, &OnFrame});
    m_driver->SetAllStartCodes(false);
  }
  m_refresh.Cancel();
}

bool CRdmViewWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  // The window takes a bare pointer to the driver; moving the owner into parts.driver leaves the
  // driver itself in place, so the pointer still holds.
  parts.window = std::make_unique<CRdmViewWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

void CRdmViewWin::SetErrorReporterForTesting(ErrorReporter reporter) noexcept { g_error_reporter = reporter; }

void CRdmViewWin::OnFrame(void* context, CDmxFrame& frame) {
  auto& self = *static_cast<CRdmViewWin*>(context);
  // With capture off the frame is dropped before it touches the log or posts a refresh. The
  // acquire pairs with the release in SetCapture.
  if (!self.m_capturing.load(std::memory_order_acquire)) return;
  self.m_log.Add(self.m_host->Now(), frame.Data().first(frame.Length()));
  self.m_refresh.Post();
}

void CRdmViewWin::SetCapture(bool on) {
  {
    LHostLock lock(*m_host);
    // Emptied only when capture starts, and before the flag goes up, so that Clear takes no frame
    // of the new capture. Stopping leaves the entries in place.
    if (on) m_log.Clear();
    m_capturing.store(on, std::memory_order_release);
  }
  m_list.Refresh();
}

bool CRdmViewWin::ExportTo(const LStr& location) {
  LFileSave save(location);
  const bool written = RdmWriteCsv(m_log, save.Stream());
  // A failed write skips Commit and joins the same error path through the value 1.
  const uint32_t committed = written ? save.Commit() : 1;
  if (committed != 0) {
    if (g_error_reporter) {
      g_error_reporter(this);
    } else {
      ShowFileSaveError(this, nullptr, location);
    }
    return false;
  }
  // Stored only after a committed export; RunExport starts from this path next time.
  if (CAppSettings* settings = CAppSettings::Instance()) settings->SetString(kExportSetting, location.View());
  return true;
}

void CRdmViewWin::RunExport() {
  // Declared before the dialog, which is given its address, so that it outlives the dialog.
  const CFileTypeList types(OpenStrings(kFormatsName));
  LSaveDialog dialog;
  dialog.SetTypesAndSelectFirst(&types);
  LStr last;
  if (CAppSettings* settings = CAppSettings::Instance()) last = settings->GetString(kExportSetting);
  if (!last.IsEmpty()) dialog.SetDefaultPath(last);
  // The dialog is asked for its name after SetDefaultPath has run; without an earlier export the
  // default name is proposed.
  dialog.SetProposedName(LStr(last.IsEmpty() ? kDefaultExportName : dialog.ProposedName().View()));
  dialog.Run();
  if (dialog.WasAccepted()) ExportTo(dialog.GetPath());
}

void CRdmViewWin::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    // A zero tag ends the loop. Every other chunk goes to the base class, so neither the log nor
    // the capture state is restored here.
    if (chunk.Tag() == 0) break;
    ReadBaseChunk(chunk);
  }
}

LMessage CRdmViewWin::Handle(const LMessage& in) {
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_refresh) {
    m_list.Refresh();
    return {};
  }
  if (in.Is(LStdCheck_Change) && in.Origin() == &m_capture_box) {
    SetCapture(m_capture_box.IsChecked());
    return {};
  }
  if (in.Is(LMenuBar_Ready)) {
    // Save As is enabled only when there is something to export; the message still goes on to the
    // base class afterwards.
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin()); bar && m_log.Count() > 0) {
      bar->EnableCommand(LStdCmd_SaveAs, m_texts.GetString(kExportTitle).View());
    }
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin()); item && item->HasCommand(LStdCmd_SaveAs)) {
      // The count is tested again at the time of the choice, and the command ends here even when
      // the log is empty.
      if (m_log.Count() > 0) RunExport();
      return {};
    }
  }
  return CModuleWin::Handle(in);
}
