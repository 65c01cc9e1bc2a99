/*
 * Shows the levels of arriving DMX frames as a list of channel cells or as a field view, and keeps
 * the field view set as a document. The driver calls FrameArrived on the worker, which applies the
 * patch, hands the frame to the feed and posts a note; Handle then takes the frame on the main
 * thread, and Redraw passes it to the pane in view. Names, patch inputs and blocks live in one set
 * record, whose changes reach SetChanged, so that the patch table and the list follow an edit
 * wherever it was made.
 */
#include "levels/lookout/lookout_win.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/modules/module_mgr.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/files/whole_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/ticks.h"
#include "foundation/text/numbers.h"
#include "levels/lookout/field_view.h"
#include "platform/windows/window_style.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/draw/font.h"
#include "ui/draw/image_file.h"
#include "ui/draw/picture.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/panes/pane_switch.h"

namespace {

constexpr char kLkoMenuBarName[] = "LOOKOUT";
constexpr char kLkoWindowName[] = "LKOUTWIN";
constexpr char kLkoOpenTypesName[] = "FLDVWFFLT";
constexpr char kLkoSaveTypesName[] = "FLDVWFFMT";
constexpr char kLkoUntitled[] = "untitled.dfv";
constexpr char kLkoUnlitMeter[] = "DTLMTROF";
constexpr char kLkoLitMeter[] = "DTLMTRON";
constexpr uint32_t kLkoMeterMargin = 1;
constexpr uint64_t kLkoMaxDocumentBytes = 16u << 20;  // far past any field view
constexpr uint32_t kLkoFieldViewTag = FourCC("ZOZO");
constexpr uint32_t kLkoSuiteTag = FourCC("SELS");
// What the cells are sized for: the widest channel number, value and patch
// input, and a name of the eleven characters a name field holds.
constexpr std::string_view kLkoWidestNumber = "999";
constexpr std::string_view kLkoWidestName = "MMMMMMMMMMM";

// "LKOUTWIN" strings.
enum : uint32_t { kTextTitle = 0, kTextCreate = 1, kTextOpen = 2, kTextSave = 3, kTextSaveAs = 4 };

// Keys of a window and of the kind's group.
constexpr char kLkoRadixKey[] = "radix";
constexpr char kLkoSizeKey[] = "fsize";
constexpr char kLkoMeterKey[] = "meter";
constexpr char kLkoNameKey[] = "name";
constexpr char kLkoFileKey[] = "fvfile";
constexpr char kLkoPictureKey[] = "bgfile";
constexpr char kLkoModeKey[] = "fvmode";
constexpr char kLkoLastRadixKey[] = "lastradix";
constexpr char kLkoLastMeterKey[] = "lastmeter";
constexpr char kLkoLastNameKey[] = "lastvwname";
constexpr char kLkoLastSizeKey[] = "lastfsize";
constexpr char kLkoLastFileKey[] = "lastfvfile";
constexpr char kLkoLastPictureKey[] = "lastbgfile";

// One pair for the whole program: each window starts its file dialogs from it, and it goes into
// the preferences with the other last settings.
struct LkoSLastFiles {
  LStr field_view;  // where the last field view was opened or saved
  LStr picture;
};

LkoSLastFiles& LkoLastFiles() {
  static LkoSLastFiles files;
  return files;
}

LWindowSpec LkoLookoutSpec(LHandler* manager) { return ModuleWindowSpec(manager, LResKey(kLkoMenuBarName)); }

LStrListResRef LkoOpenList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(name, nullptr, type);
  return list;
}

LFont LkoCellFont(platform::FontKind kind, uint32_t size, bool bold) {
  LFont font(kind);
  font.WithRelativeSize(static_cast<int32_t>(size));
  if (bold) font.WithTrait(LFont::kBold);
  return font;
}

struct LkoMeterPictures {
  LHandle<LImage> unlit;
  LHandle<LImage> lit;

  static LkoMeterPictures& Get() {
    static LkoMeterPictures pictures;
    // The pictures are shared by the cells and loaded on first use. The test looks at the unlit
    // one alone, since the two are loaded together.
    if (!pictures.unlit || !pictures.unlit->IsValid()) {
      LImage::SetChecked(pictures.unlit, new LPngImage(kLkoUnlitMeter));
      LImage::SetChecked(pictures.lit, new LPngImage(kLkoLitMeter));
    }
    return pictures;
  }
};

// The result indexes the radix command table in ReadyMenus, so a stored number outside the enum
// must not get through: 7 becomes hex, -1 becomes decimal.
LookoutRadix LkoRadixFrom(long value) {
  return static_cast<LookoutRadix>(std::clamp<long>(value, 0, static_cast<long>(LookoutRadix::kHex)));
}

// Keeps a stored size usable: 0 becomes 50 and 1000 becomes 400. Sizes between the four menu sizes
// are kept as they are.
uint32_t LkoFontSizeFrom(long value) { return static_cast<uint32_t>(std::clamp<long>(value, 50, 400)); }

// Adding and removing the listener both build their entry here, so that the window and function
// given to RemoveListener match those given to AddListener.
CMonDriver::Listeners::Entry LkoListener(CLookoutWin* window, CMonDriver::OutputFn fn) { return {window, fn}; }

}  // namespace

// ---- Cells and the list ---------------------------------------------------------------

CLookoutCell::CLookoutCell(CCellListPane* list, const char* layout)
    : CCellFrame(list),
      m_meter(this, this),
      m_channel(this, this),
      m_value(this, this),
      m_name(this, this),
      m_patch(this, this, 0, 0),
      m_separator(this),
      m_entry(this, this, 0, 0) {
  const LkoMeterPictures& pictures = LkoMeterPictures::Get();
  m_meter.SetSteps(kMeterSteps);
  m_meter.SetPictures(pictures.unlit, pictures.lit, kLkoMeterMargin);
  m_channel.SetAlignment(platform::TextAlign::kCenter);
  m_value.SetAlignment(platform::TextAlign::kRight);
  // A patch input counts from 1 on screen, while the entry's range also takes in 0, the value that
  // empties a field view cell.
  m_patch.SetRange(1, 512, 1);
  m_entry.SetRange(0, 512, 1);
  ShowPane(m_entry, false);
  SetLayout(LkoOpenList(layout, kResTypeLayout), LLayoutMode::kLive);
}

CLookoutCell::~CLookoutCell() = default;

// Gives the layout script the three flags that Prepare stored. A script that tests them can leave
// out the space of a name, patch input or meter that is not shown.
void CLookoutCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  engine.SetVar("vwnam", m_names_shown ? 1 : 0);
  engine.SetVar("vwich", m_patch_shown ? 1 : 0);
  engine.SetVar("vwmtr", m_meters_shown ? 1 : 0);
}

void CLookoutCell::Show(int32_t channel, uint8_t level, const SLookoutOptions& options, const LStr& name,
                        std::string_view patch_text) {
  // The pane is switched only on a real change, because Show runs for each redrawn cell, often
  // many times a second while levels move.
  if (m_meter.IsVisible() != options.meter) ShowPane(m_meter, options.meter);
  m_meter.SetLevel(level);
  m_channel.SetText(FormatLong(channel + 1).View());
  m_value.SetText(LookoutValueText(level, options.radix));
  m_name.SetText(options.names ? name.View() : std::string_view());
  // The text is empty for a channel that is not patched elsewhere, which leaves the field blank
  // instead of repeating the channel number.
  m_patch.SetNumText(patch_text);
}

void CLookoutCell::ShowEmpty(bool edit) {
  ShowPane(m_meter, false);
  m_channel.SetText({});
  m_value.SetText({});
  m_name.SetText({});
  m_patch.SetNumText({});
  ShowEntry(edit, 0);
  // Has to follow ShowEntry, which has just written the value 0 into the field: an empty cell in
  // edit mode shows a blank entry, not a zero.
  if (edit) m_entry.SetNumText({});
}

// The entry and the channel number take turns: exactly one of the two is visible after the call.
// The value is written only in edit mode, so outside it the hidden field keeps what it had.
void CLookoutCell::ShowEntry(bool edit, int32_t channel) {
  if (m_entry.IsVisible() != edit) ShowPane(m_entry, edit);
  if (m_channel.IsVisible() == edit) ShowPane(m_channel, !edit);
  if (edit) m_entry.SetValue(static_cast<float>(channel));
}

// Gets a cell ready to be measured: fonts first, then the widest texts it may have to hold, then
// which panes count. Show replaces the sample texts later. The flags must be set before the
// relayout is requested, because SetEngineVars hands them to the layout.
void CLookoutCell::Prepare(const SLookoutOptions& options, bool patch) {
  m_channel.SetFont(LkoCellFont(platform::FontKind::kSmallSystem, options.font_size, false));
  m_value.SetFont(LkoCellFont(platform::FontKind::kUserFixedPitch, options.font_size, true));
  m_name.SetTextStyle(LkoCellFont(platform::FontKind::kUser, options.font_size, false));
  m_patch.SetTextStyle(LkoCellFont(platform::FontKind::kUserFixedPitch, options.font_size, false));
  m_entry.SetTextStyle(LkoCellFont(platform::FontKind::kSmallSystem, options.font_size, false));
  m_channel.SetText(kLkoWidestNumber);
  m_value.SetText(kLkoWidestNumber);
  m_name.SetText(kLkoWidestName);
  m_patch.SetNumText(kLkoWidestNumber);
  ShowPane(m_meter, options.meter);
  ShowPane(m_name, options.names);
  ShowPane(m_patch, patch);
  m_names_shown = options.names;
  m_meters_shown = options.meter;
  m_patch_shown = patch;
  ChangeState(LPaneState::kRelayout);
}

std::string LookoutClipName(std::string_view name) {
  size_t end = 0;
  for (size_t chars = 0; end < name.size() && chars < CLookoutCell::kNameChars; ++chars) {
    // Counts characters, not bytes: after a lead byte it also takes the UTF-8 continuation bytes
    // (10xxxxxx), so that the cut never splits a character. A name of twelve two-byte letters
    // comes out as eleven letters, 22 bytes.
    ++end;
    while (end < name.size() && (static_cast<uint8_t>(name[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(name.substr(0, end));
}

CLookoutList::CLookoutList(LScrollFrame* scroll, const SLookoutOptions* options, CRecNotifier* set)
    : CCellListPane(scroll, scroll, LListSelTracker::kModeNone, false, false), m_options(options), m_set(set) {
  // Starts as a single column holding all channels, since the width is not known yet; FitColumns
  // rearranges it once the list has a frame.
  InsertColumns(0, 1);
  InsertRows(0, kChannels);
  PrototypeCell();
}

// Rebuilds the grid only when the number of columns changes. A list 400 wide with cells 90 wide
// gets 4 columns and (4 + 511) / 4 = 128 rows. The levels are kept by channel in m_values, not by
// cell, so they survive the rebuild.
void CLookoutList::FitColumns() {
  const SLookoutGrid grid = LookoutListGrid(Frame().Width(), CellWidth());
  if (grid.cols == Columns()) return;
  RemoveRows(0, Rows());
  RemoveColumns(0, Columns());
  InsertColumns(0, grid.cols);
  InsertRows(0, grid.rows);
}

void CLookoutList::Update(const CDmxFrame& frame) {
  FitColumns();
  const int32_t cols = std::max(Columns(), 1);
  const int32_t first = FirstRow();
  // One row more than the visible count, so that a row showing only partly at the bottom is
  // redrawn too.
  const int32_t end = first + VisibleRows() + 1;
  BatchScope batch(*this);
  for (int32_t index = 0; index < kChannels; ++index) {
    const uint32_t slot = static_cast<uint32_t>(index) + 1;
    // A channel past the end of a short frame counts as 0, so its old level does not stay on
    // screen when the frames get shorter.
    const uint8_t level = slot < frame.Length() ? frame[slot] : 0;
    uint8_t& stored = m_values[static_cast<size_t>(index)];
    if (stored == level) continue;
    // The level is stored even when its row is scrolled out of view; LoadCell reads it from here
    // when the row comes into view. Only the redraw is limited to the visible rows.
    stored = level;
    const int32_t row = index / cols;
    if (row >= first && row < end) UpdateCell({index % cols, row});
  }
}

void CLookoutList::Restyle() {
  // The cells must be prepared before FitColumns runs, because the new fonts and panes change the
  // cell width from which the columns are worked out. The contents come last, when the grid is
  // final.
  PrepareAllCells();
  ChangeState(LPaneState::kRelayout);
  FitColumns();
  UpdateAllCells();
}

void CLookoutList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  // Only the width decides the number of columns, so a change of height alone leaves the grid as
  // it is.
  if (old_frame.Width() != Frame().Width()) FitColumns();
}

// The input slot shown for a channel, counted from 1, or nothing when the patch is off or the
// channel takes its own slot. Channel index 4 with input slot 9 gives "10"; with input slot 4 it
// gives an empty text.
std::string CLookoutList::PatchText(int32_t index) const {
  const LRec* set = m_set->Root();
  if (!set || set->GetU8(kFvSetPatch) == 0) return {};
  const int32_t input = FvInputSlot(*set, index);
  if (input == index) return {};
  return std::string(FormatLong(input + 1).View());
}

LMessage CLookoutList::Handle(const LMessage& in) {
  // These messages come while panes are being torn down, so they go straight on, before the origin
  // is looked up and cast to a cell.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  CLPoint position;
  auto* cell = static_cast<CLookoutCell*>(FindCellOf(in.Origin(), &position));
  // Cells are numbered row by row: with 4 columns, column 1 of row 2 is index 9, which is channel
  // 10. The index is used only when a cell was found.
  const int32_t index = position.y * Columns() + position.x;
  if (cell && position.x >= 0 && index >= 0 && index < kChannels) {
    if (in.Is(LEditText_Change) && in.Origin() == &cell->NameField()) {
      // The name is clipped before it is stored, so the set holds at most the eleven characters a
      // cell is sized for. The list is the owner of the edit.
      FvSetName(this, m_set->Root(), index, LStr(LookoutClipName(cell->NameField().GetText())));
      return {};
    }
    if (in.Is(CNumVol_Fix) && in.Origin() == &cell->PatchField()) {
      // The field counts from 1 and the set from 0. The cell is then loaded again, which blanks
      // the field if the user typed the channel's own number.
      FvSetInputSlot(this, m_set->Root(), index, static_cast<int32_t>(cell->PatchField().GetValue()) - 1);
      UpdateCell(position);
      return {};
    }
  }
  return CCellListPane::Handle(in);
}

std::unique_ptr<CCellFrame> CLookoutList::CreateCell() { return std::make_unique<CLookoutCell>(this); }

bool CLookoutList::LoadCell(CCellFrame& frame, CLPoint position) {
  const int32_t index = position.y * Columns() + position.x;
  // The last row can reach past the channels: 3 columns make 171 rows, 513 cells, and the one with
  // index 512 is refused here. The check also keeps the index within m_values.
  if (position.x < 0 || position.x >= Columns() || index < 0 || index >= kChannels) return false;
  const LRec* set = m_set->Root();
  static_cast<CLookoutCell&>(frame).Show(index, m_values[static_cast<size_t>(index)], *m_options,
                                         set ? FvName(*set, index) : LStr(), PatchText(index));
  return true;
}

void CLookoutList::PrepareCell(CCellFrame& frame) {
  CCellListPane::PrepareCell(frame);
  const LRec* set = m_set->Root();
  // Patch fields are shown only while the set's patch switch is on, which is why turning that
  // switch calls for a Restyle and not just new contents.
  static_cast<CLookoutCell&>(frame).Prepare(*m_options, set && set->GetU8(kFvSetPatch) != 0);
}

// ---- The window -----------------------------------------------------------------------

CLookoutWin::CLookoutWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver)
    : CModuleWin(manager, window_parent, LkoLookoutSpec(manager), &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_undo(kUndoBytes),
      m_holder((RegisterFieldViewSchemas(), LRec::Create(&FieldViewSetSchema()))),
      m_names(this, {this, &ChannelNames}),
      m_doc(*this, {kLkoOpenTypesName, kLkoSaveTypesName, kLkoUntitled, &LkoLastFiles().field_view,
                    CModuleDocTitle::kFileName, kLkoMaxDocumentBytes},
            [this] { return m_holder.Modified(); }, [this](const LStr& location) { return ReadDocument(location); },
            [this](const LStr& location) { return WriteTo(location); }),
      m_feed(LTicks::Now().ms),
      m_note(this, host),
      m_status_timer(this),
      m_redraw_timer(this),
      m_options(DefaultOptions()),
      m_status(this, this),
      m_scroll(this, this, LScrollFrame::kVerticalBar, false),
      m_list(&m_scroll, &m_options, &m_holder),
      m_field(this, &m_holder, &m_options) {
  m_doc.tell = [this](std::string_view text) { ShowFileError(text); };
  m_texts = LkoOpenList(kLkoWindowName, kResTypeStrings);
  SetTitle(m_texts.GetString(kTextTitle).View());
  m_turn_strings.Open("TURNSTAT", nullptr, kResTypeStrings);
  m_status_text = m_turn_strings.GetString(0);
  m_status.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_status.SetText(m_status_text.View());
  m_scroll.SetContent(&m_list);
  // A new window shows the list; the field view stays hidden until SetFieldViewMode swaps the two.
  m_field.ChangeState(LPaneState::kHide);
  m_holder.AddListener(this, &SetChanged);
  SetLayout(LkoOpenList(kLkoWindowName, kResTypeLayout), LLayoutMode::kLive);
  PlaceWindow(kDefaultPlace);
  Relayout();
  // Comes after the window has been placed and laid out, because the columns are fitted to the
  // list's width.
  m_list.Restyle();
  // Done near the end of the constructor: from here on frames may arrive on the worker, and
  // FrameArrived uses the patch, the feed and the note. The driver may be null, in which case the
  // window shows no live levels.
  if (m_driver) m_driver->AddListener(LkoListener(this, &FrameArrived));
  m_status_timer.Start(kStatusPeriodMs);
}

CLookoutWin::~CLookoutWin() {
  // The order matters: first the source of frames is cut off, then a note already posted is
  // cancelled. The other way round, a frame arriving in between could post a new note to a window
  // that is going away.
  if (m_driver) m_driver->RemoveListener(LkoListener(this, &FrameArrived));
  m_note.Cancel();
  m_holder.RemoveListener(this, &SetChanged);
}

bool CLookoutWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  // The driver is made first, because the window registers with it in its constructor. The
  // window's destructor uses the driver again, so the driver has to outlive the window.
  auto driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CLookoutWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

CLRect& CLookoutWin::SavedPlace() noexcept {
  static CLRect place;
  return place;
}

// The options a new window starts with. They are shared by all windows of this kind, changed by
// ApplyOptions and kept between runs by SaveLastSettings.
SLookoutOptions& CLookoutWin::DefaultOptions() noexcept {
  static SLookoutOptions options;
  return options;
}

LStr& CLookoutWin::BaseLocation() {
  static LStr base = ApplicationBaseLocation();
  return base;
}

void CLookoutWin::SaveLastSettings(LPrefNode& group) {
  CModuleWin::WriteLastPlace(group, SavedPlace());
  const SLookoutOptions& options = DefaultOptions();
  group.PutInt(kLkoLastRadixKey, static_cast<long>(options.radix));
  group.PutInt(kLkoLastMeterKey, options.meter ? 1 : 0);
  group.PutInt(kLkoLastNameKey, options.names ? 1 : 0);
  group.PutInt(kLkoLastSizeKey, options.font_size);
  // An empty location is not written, so a run in which no file was used leaves the stored one
  // untouched.
  if (!LkoLastFiles().field_view.IsEmpty()) group.PutFileSpec(kLkoLastFileKey, LkoLastFiles().field_view);
  if (!LkoLastFiles().picture.IsEmpty()) group.PutFileSpec(kLkoLastPictureKey, LkoLastFiles().picture);
}

// The present values serve as defaults, so a missing key changes nothing. The numbers pass through
// the same clamps as those of a saved window.
void CLookoutWin::LoadLastSettings(LPrefNode& group) {
  CModuleWin::ReadLastPlace(group, SavedPlace());
  SLookoutOptions& options = DefaultOptions();
  options.radix = LkoRadixFrom(group.GetInt(kLkoLastRadixKey, static_cast<long>(options.radix)));
  options.meter = group.GetInt(kLkoLastMeterKey, options.meter ? 1 : 0) != 0;
  options.names = group.GetInt(kLkoLastNameKey, options.names ? 1 : 0) != 0;
  options.font_size = LkoFontSizeFrom(group.GetInt(kLkoLastSizeKey, options.font_size));
  group.GetFileSpec(kLkoLastFileKey, LkoLastFiles().field_view);
  group.GetFileSpec(kLkoLastPictureKey, LkoLastFiles().picture);
}

void CLookoutWin::FrameArrived(void* context, CDmxFrame& frame) {
  auto* window = static_cast<CLookoutWin*>(context);
  // Runs on the worker. With the patch active the feed gets the rearranged frame, which is always
  // full length, so the slot count of the arriving frame is passed beside it for the status line.
  // The note is posted only when the feed asks for it by returning true.
  const bool noted = window->m_patch.Apply(frame, window->m_shown)
                         ? window->m_feed.Arrive(window->m_shown, frame.SlotCount())
                         : window->m_feed.Arrive(frame);
  if (noted) window->m_note.Post();
}

void CLookoutWin::SetChanged(void* context, LRecChange& change) {
  auto* window = static_cast<CLookoutWin*>(context);
  // Either the patch switch, the input table or the set as a whole, which is reported without a
  // field.
  const bool patch_changed = change.record == window->Set() &&
                             (change.field == kFvSetPatch || change.field == kFvSetInputs || change.field == kRecNoField);
  window->RebuildPatch();
  // The switch, or a change of the whole set, can show or hide the patch fields and so alter the
  // cell size, which needs a Restyle. A new input or any other change only alters what the cells
  // hold.
  if (patch_changed && change.field != kFvSetInputs) {
    window->m_list.Restyle();
  } else {
    window->m_list.UpdateAllCells();
  }
}

bool CLookoutWin::ChannelNames(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color) {
  auto* window = static_cast<CLookoutWin*>(context);
  LRec* const set = window->Set();
  if (!set) return false;
  if (mode == kSelInfoGet) {
    if (color) return false;  // the Lookout keeps no channel colours
    // Looks for the first named channel from `index` on and returns its number in `index`: with
    // names on 5 and 9, a start at 0 gives 5 and a start at 6 gives 9. False means that no further
    // channel has a name.
    for (uint32_t k = index; k < static_cast<uint32_t>(kFieldViewChannels); ++k) {
      LStr found = FvName(*set, static_cast<int32_t>(k));
      if (found.IsEmpty()) continue;
      index = k;
      name = found;
      return true;
    }
    return false;
  }
  // A colour is accepted without being stored, so that reading names which carry colours is not
  // stopped by it.
  if (color) return true;
  // An empty name clears the names of all channels at once, whatever `index` says; a name with
  // text sets that one channel. Both can be undone under the window.
  if (name.IsEmpty()) {
    LRecRef(set).SetArrayUndo(window, kFvSetNames, nullptr, 0);
  } else {
    FvSetName(window, set, static_cast<int32_t>(index), LStr(LookoutClipName(name.View())));
  }
  return true;
}

// Without a set the table stays zero and the patch inactive, so FrameArrived passes frames on
// unchanged.
void CLookoutWin::RebuildPatch() {
  std::array<int32_t, kFieldViewChannels> table{};
  const bool active = Set() && FvBuildPatch(*Set(), table);
  m_patch.Set(table, active);
}

void CLookoutWin::Redraw() {
  // Only the pane in view is brought up to date; the hidden one costs nothing while frames stream
  // in.
  if (m_field_view) {
    m_field.Update(m_drawn);
  } else {
    m_list.Update(m_drawn);
  }
  // Limits the rate of drawing: when the timer expires, Handle draws again only if the feed has
  // something newer. Otherwise the timer is not started again and the next note sets the cycle
  // going.
  m_redraw_timer.Start(kRedrawPeriodMs);
}

void CLookoutWin::StatusTick() {
  m_status_timer.Start(kStatusPeriodMs);
  if (m_feed.ClearIfIdle()) {
    // Only the start code remains, so every channel lies past the end of the frame and the list
    // shows 0 for it. Without this the last levels would stay on screen after the source has
    // stopped.
    m_drawn.SetLength(1);
    Redraw();
  }
  const SMonitorReport report = m_feed.Report(LTicks::Now().ms, false);
  if (report.any) {
    // The format string takes the smallest slot count, the largest slot count and the rate, in
    // that order. With nothing to report, the idle text is shown instead.
    FormatText(m_status_text, m_turn_strings.GetString(1).CStr(),
               {FormatULong(report.min_slots).View(), FormatULong(report.max_slots).View(),
                FormatULong(report.rate).View()});
  } else {
    m_status_text = m_turn_strings.GetString(0);
  }
  m_status.SetText(m_status_text.View());
}

void CLookoutWin::ApplyOptions(const SLookoutOptions& options) {
  m_options = options;
  // The choice also becomes the default for windows opened later and for the next run. ReadKeys
  // and ReadChunk set m_options directly, so loading a saved window leaves the default alone.
  DefaultOptions() = options;
  m_list.Restyle();
  m_field.RefreshAll();
  Relayout();
}

void CLookoutWin::SetFieldViewMode(bool on) {
  m_field_view = on;
  ShowPane(m_scroll, !on);
  ShowPane(m_field, on);
  if (on) {
    // The field view got no frames while hidden, so its blocks are refreshed and given the current
    // frame at once, without waiting for the next one.
    m_field.RefreshAll();
    m_field.Update(m_drawn);
  } else {
    m_list.UpdateAllCells();
  }
}

void CLookoutWin::SetEditMode(bool on) {
  // Kept here as well as in the frame, because the menus are readied and the create command is
  // allowed by this flag.
  m_edit_mode = on;
  m_field.SetEditMode(on);
}

// ---- The document ---------------------------------------------------------------------

CModuleDocRead CLookoutWin::ReadDocument(const LStr& location) {
  std::vector<uint8_t> bytes;
  // The file is parsed into a scratch record first. If it can't be read, is too large or is no
  // field view document, the open document and its undo steps stay as they were.
  CRecNotifier scratch(LRec::Create(&FieldViewSetSchema()));
  if (!scratch.Root() || !ReadWholeFile(location, kLkoMaxDocumentBytes, bytes) ||
      !ReadFieldViewDocument(bytes, scratch.Root())) {
    return CModuleDocRead::kNotRead;
  }
  // The undo steps belong to the old document and must not be applied to the new one. The file is
  // then parsed a second time into the live set, whose listeners refresh the panes.
  m_undo.Buffer().Clear();
  ReadFieldViewDocument(bytes, Set());
  // Comes last, because filling the set counts as a change and a freshly opened document should
  // not ask to be saved.
  m_holder.SetModified(false);
  return CModuleDocRead::kDocument;
}

bool CLookoutWin::WriteTo(const LStr& location) {
  LFileSave save(location);
  WriteDocument(save.Stream());
  // Only a successful commit clears the modified mark; after a failure the document still counts
  // as unsaved and the user is asked again on closing.
  if (save.Commit() != 0) return false;
  m_holder.SetModified(false);
  return true;
}

bool CLookoutWin::OpenDocument(const LStr& location) { return m_doc.Read(location) != CModuleDocRead::kNotRead; }

bool CLookoutWin::SaveDocument(const LStr& location) { return m_doc.SaveTo(location); }

bool CLookoutWin::LoadBackground(const LStr& location) {
  LImageFile file;
  if (!file.Open(location)) return false;
  LHandle<LImage> picture;
  file.MakePicture(picture, file.Size().x, file.Size().y);
  if (!picture) return false;
  // Nothing is changed before this point, so a file that can't be opened or decoded leaves the
  // former picture and its path in place.
  m_field.SetPicture(picture);
  m_bg_path = location;
  LkoLastFiles().picture = location;
  return true;
}

void CLookoutWin::BackgroundCommand() {
  LOpenDialog dialog;
  // The dialog starts at this window's own picture, or at the last one used in any window when it
  // has none.
  const LStr& start = m_bg_path.IsEmpty() ? LkoLastFiles().picture : m_bg_path;
  if (!start.IsEmpty()) dialog.SetDefaultPath(start);
  dialog.Run(0);
  if (dialog.WasAccepted() && !dialog.GetPath().IsEmpty()) LoadBackground(dialog.GetPath());
}

void CLookoutWin::ShowFileError(std::string_view text) { module_doc::ShowMessage(*this, text); }

bool CLookoutWin::AskToGoOn(uint32_t question) { return m_doc.AskToGoOn(question); }

void CLookoutWin::OpenCommand() { m_doc.Open(); }

bool CLookoutWin::SaveCommand() { return m_doc.Save(); }

bool CLookoutWin::SaveAsCommand() { return m_doc.SaveAs(); }

bool CLookoutWin::TakeFile(const LStr& location) {
  std::vector<uint8_t> bytes;
  // Tries the file on a scratch record only to find out whether it is a field view document. False
  // leaves the window untouched; otherwise m_doc takes over the location.
  CRecNotifier scratch(LRec::Create(&FieldViewSetSchema()));
  if (!scratch.Root() || !ReadWholeFile(location, kLkoMaxDocumentBytes, bytes) ||
      !ReadFieldViewDocument(bytes, scratch.Root())) {
    return false;
  }
  m_doc.TakeHandedFile(location);
  return true;
}

void CLookoutWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                                uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  m_names.SetTitlePrefix(display_name);
}

bool CLookoutWin::CanClose() { return AskToGoOn(CSaveChangesDialog::kQuestionClose); }

bool CLookoutWin::HasUnsavedDocument() const { return m_holder.Modified(); }

std::string_view CLookoutWin::DocumentExtension() const { return ".dfv"; }

void CLookoutWin::WriteDocument(LStrm& stream) { WriteFieldViewXml(stream, Set()); }

// ---- Saved state ----------------------------------------------------------------------

void CLookoutWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kLkoRadixKey, static_cast<long>(m_options.radix));
  node.PutInt(kLkoSizeKey, m_options.font_size);
  node.PutInt(kLkoMeterKey, m_options.meter ? 1 : 0);
  node.PutInt(kLkoNameKey, m_options.names ? 1 : 0);
  // An untitled document has no file to name, so the key is left out and ReadKeys then opens
  // nothing.
  if (!m_doc.IsUntitled()) node.PutString(kLkoFileKey, FileSpecToURLText(m_doc.File()).View());
  if (!m_bg_path.IsEmpty()) node.PutString(kLkoPictureKey, FileSpecToURLText(m_bg_path).View());
  node.PutInt(kLkoModeKey, m_field_view ? 1 : 0);
  CModuleWin::WriteKeys(node);
}

void CLookoutWin::ReadKeys(LPrefNode& node) {
  SLookoutOptions options = m_options;
  options.radix = LkoRadixFrom(node.GetInt(kLkoRadixKey, static_cast<long>(options.radix)));
  options.font_size = LkoFontSizeFrom(node.GetInt(kLkoSizeKey, options.font_size));
  options.meter = node.GetInt(kLkoMeterKey, options.meter ? 1 : 0) != 0;
  options.names = node.GetInt(kLkoNameKey, options.names ? 1 : 0) != 0;
  m_options = options;
  LStr location;
  if (node.GetFileSpec(kLkoFileKey, location)) OpenDocument(location);
  // A picture that can't be loaded now still leaves its path behind, so that saving the window
  // again does not lose it.
  if (node.GetFileSpec(kLkoPictureKey, location) && !LoadBackground(location)) m_bg_path = location;
  SetFieldViewMode(node.GetInt(kLkoModeKey, m_field_view ? 1 : 0) != 0);
  m_list.Restyle();
  CModuleWin::ReadKeys(node);
}

void CLookoutWin::WriteChunk(LChunkWriter& parent) {
  {
    // The fields have no keys, so their order is the format: ReadChunk reads them back in just
    // this sequence, and a new field can only go at the end. The inner scope closes the chunk
    // before the next one is begun.
    LChunkWriter state(parent, kStateTag);
    state.PutU16(static_cast<uint16_t>(m_options.radix));
    state.PutU16(static_cast<uint16_t>(m_options.font_size));
    state.PutU16(m_options.meter ? 1 : 0);
    state.PutU16(m_field_view ? 1 : 0);
    // Stored relative to the application's base location, and resolved against it on reading, so
    // that the picture is still found when both have moved together.
    state.PutText(MakeBaseRelative(m_bg_path, BaseLocation()));
    state.PutU16(m_options.names ? 1 : 0);
  }
  // Sets read with a channel-name file stay with the window (none: no
  // chunk). They go before the set record, which then has the last word on
  // the names that the suite's part carries as well.
  if (m_names.Sets().Count() > 0) {
    LChunkWriter suite(parent, kLkoSuiteTag);
    m_names.WriteChunk(suite);
  }
  LRec::WriteChunk(parent, Set());
  CModuleWin::WriteChunk(parent);
}

void CLookoutWin::ReadChunk(LChunkReader& parent) {
  // Options and mode are gathered in locals and applied once after the loop, whatever the order of
  // the chunks. A missing state chunk leaves the present values.
  SLookoutOptions options = m_options;
  bool field_view = m_field_view;
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kStateTag) {
      uint32_t value = 0;
      // Each value is taken only if the chunk still holds it, so a shorter chunk leaves the
      // remaining options as they were.
      if (chunk.GetU16(value)) options.radix = LkoRadixFrom(value);
      if (chunk.GetU16(value)) options.font_size = LkoFontSizeFrom(value);
      if (chunk.GetU16(value)) options.meter = value != 0;
      if (chunk.GetU16(value)) field_view = value != 0;
      LStr stored;
      if (chunk.GetText(stored)) {
        const LStr picture = ResolveBaseRelative(stored.View(), BaseLocation());
        if (!LoadBackground(picture)) m_bg_path = picture;
      }
      if (chunk.GetU16(value)) options.names = value != 0;
    } else if (chunk.Tag() == kLkoSuiteTag) {
      m_names.ReadChunk(chunk);
    } else if (chunk.Tag() == kLkoFieldViewTag) {
      uint32_t type = 0;
      if (!chunk.GetU32(type)) continue;
      if (type == kFieldViewSetType) {
        if (LRec::ReadChunkInto(chunk, type, m_holder)) {
          // The record comes straight from the stored chunk, so its values are brought into range
          // before the panes and the patch rely on them.
          ClampFieldViewSet(Set());
          m_holder.SetModified(false);
        }
      } else if (type == kFieldViewFileType) {
        // The legacy form, read whole from its chunk header.
        std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(chunk.Remaining(), kLkoMaxDocumentBytes)));
        if (chunk.GetBytes(bytes)) {
          std::vector<uint8_t> whole;
          // The tag, length and type were already consumed by the chunk reader, yet the document
          // parser expects them in front. The length counts the four type bytes too: 300 bytes
          // left give 304, written high byte first as 0, 0, 1, 48.
          const uint32_t length = static_cast<uint32_t>(bytes.size() + 4);
          const uint8_t header[] = {'Z', 'O', 'Z', 'O', static_cast<uint8_t>(length >> 24),
                                    static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                                    static_cast<uint8_t>(length), 'D', 'M', 'F', 'V'};
          whole.assign(std::begin(header), std::end(header));
          whole.insert(whole.end(), bytes.begin(), bytes.end());
          if (ReadFieldViewDocument(whole, Set())) m_holder.SetModified(false);
        }
      }
    } else {
      ReadBaseChunk(chunk);
    }
  }
  m_options = options;
  // The panes are switched only after the set and the picture are in place; the list and the
  // blocks are then refreshed with the new options.
  SetFieldViewMode(field_view);
  m_list.Restyle();
  m_field.RefreshAll();
}

// ---- Commands -------------------------------------------------------------------------

void CLookoutWin::ReadyMenus(LMenuBar& bar) {
  bar.EnableCommand(LStdCmd_Open, m_texts.GetString(kTextOpen).View());
  // Save is offered only while there is something to save; Save As is there at any time.
  if (m_holder.Modified()) bar.EnableCommand(LStdCmd_Save, m_texts.GetString(kTextSave).View());
  bar.EnableCommand(LStdCmd_SaveAs, m_texts.GetString(kTextSaveAs).View());
  static constexpr std::string_view kRadixCommands[] = {"CLkoCmd_LkoDec", "CLkoCmd_LkoPct", "CLkoCmd_LkoHex"};
  for (std::string_view command : kRadixCommands) bar.EnableCommand(command);
  // The table follows the order of LookoutRadix, so the option is its own index. DoMenuItem relies
  // on the same order the other way round.
  bar.CheckCommand(kRadixCommands[static_cast<size_t>(m_options.radix)]);
  bar.EnableCommand("CLkoCmd_LkoMtr");
  if (m_options.meter) bar.CheckCommand("CLkoCmd_LkoMtr");
  bar.EnableCommand("CLkoCmd_LkoName");
  if (m_options.names) bar.CheckCommand("CLkoCmd_LkoName");
  bar.EnableCommand("CLkoCmd_LkoPatch");
  if (Set() && Set()->GetU8(kFvSetPatch) != 0) bar.CheckCommand("CLkoCmd_LkoPatch");
  static constexpr std::string_view kSizeCommands[] = {"CLkoCmd_LkoSmal", "CLkoCmd_LkoMedm", "CLkoCmd_LkoLarg",
                                                       "CLkoCmd_LkoHuge"};
  for (std::string_view command : kSizeCommands) bar.EnableCommand(command);
  // A size that is not one of the four still checks the nearest range: 130 checks medium.
  bar.CheckCommand(kSizeCommands[static_cast<size_t>(LookoutSizeIndex(m_options.font_size))]);
  bar.EnableCommand("CLkoCmd_NameFile");
  bar.EnableCommand("CLkoCmd_NameLoad");
  bar.EnableCommand("CLkoCmd_NameSave");
  bar.EnableCommand("CLkoCmd_FvMode");
  if (m_field_view) {
    bar.CheckCommand("CLkoCmd_FvMode");
    bar.EnableCommand("CLkoCmd_FvEdit");
    bar.EnableCommand("CLkoCmd_FvLoadBg");
    if (m_edit_mode) bar.CheckCommand("CLkoCmd_FvEdit");
  }
  if (m_field_view && m_edit_mode) {
    bar.EnableCommand("CAppCmd_Create", m_texts.GetString(kTextCreate).View());
    bar.EnableCommand("CLkoCmd_FvChan");
  }
  if (m_field_view && m_field.SelectedBlock()) {
    for (std::string_view command : {"CLkoCmd_FvChan", "cFvInsR", "cFvRmvL", "cFvInsD", "cFvRmvU"}) {
      bar.EnableCommand(command);
    }
  }
}

// Returns true when the item was dealt with; false lets Handle pass it to the base class. Changes
// work on a copy of the options, which ApplyOptions then installs, so the panes never see a change
// they were not told of.
bool CLookoutWin::DoMenuItem(const LMenuItem& item) {
  SLookoutOptions options = m_options;
  static constexpr std::string_view kRadixCommands[] = {"CLkoCmd_LkoDec", "CLkoCmd_LkoPct", "CLkoCmd_LkoHex"};
  for (size_t n = 0; n < std::size(kRadixCommands); ++n) {
    if (!item.HasCommand(kRadixCommands[n])) continue;
    options.radix = static_cast<LookoutRadix>(n);
    ApplyOptions(options);
    return true;
  }
  static constexpr std::string_view kSizeCommands[] = {"CLkoCmd_LkoSmal", "CLkoCmd_LkoMedm", "CLkoCmd_LkoLarg",
                                                       "CLkoCmd_LkoHuge"};
  for (size_t n = 0; n < std::size(kSizeCommands); ++n) {
    if (!item.HasCommand(kSizeCommands[n])) continue;
    // The commands stand in the same order as the sizes, so the position picks the size: the
    // third, large, gives 150.
    options.font_size = kLookoutFontSizes[n];
    ApplyOptions(options);
    return true;
  }
  if (item.HasCommand("CLkoCmd_LkoMtr")) {
    options.meter = !options.meter;
    ApplyOptions(options);
    return true;
  }
  if (item.HasCommand("CLkoCmd_LkoName")) {
    options.names = !options.names;
    ApplyOptions(options);
    return true;
  }
  if (item.HasCommand("CLkoCmd_LkoPatch")) {
    // The switch belongs to the document, not to the options: it is set as an undoable edit, and
    // SetChanged then rebuilds the patch and restyles the list.
    if (Set()) LRecRef(Set()).SetU8(this, kFvSetPatch, Set()->GetU8(kFvSetPatch) != 0 ? 0 : 1);
    return true;
  }
  if (item.HasCommand("CLkoCmd_FvMode")) {
    SetFieldViewMode(!m_field_view);
    return true;
  }
  if (item.HasCommand("CLkoCmd_FvEdit")) {
    SetEditMode(!m_edit_mode);
    return true;
  }
  if (item.HasCommand("CAppCmd_Create") && m_field_view && m_edit_mode) {
    // The keys typed next name the new block.
    const LRec* block = FvAppendBlock(this, Set());
    // The pane already exists here, because the frame adds one while the record is being inserted.
    // If no block was appended, nothing is activated.
    if (CFvBlock* pane = block ? m_field.BlockOf(block) : nullptr) {
      pane->NameField().Activate();
      pane->NameField().SelectAll();
    }
    return true;
  }
  static constexpr std::pair<std::string_view, FvShift> kCellCommands[] = {{"cFvInsR", FvShift::kInsertRight},
                                                                          {"cFvRmvL", FvShift::kRemoveLeft},
                                                                          {"cFvInsD", FvShift::kInsertDown},
                                                                          {"cFvRmvU", FvShift::kRemoveUp}};
  for (const auto& [command, shift] : kCellCommands) {
    // Returns false when the list is shown or no block has a selection, so the command goes on to
    // the base class.
    if (item.HasCommand(command)) return m_field_view && m_field.ShiftSelectedCells(shift);
  }
  if (item.HasCommand("CLkoCmd_FvLoadBg") && m_field_view) return BackgroundCommand(), true;
  if (item.HasCommand("CLkoCmd_NameLoad")) return m_names.OpenFile(false), true;
  if (item.HasCommand("CLkoCmd_NameSave")) return m_names.SaveFile(), true;
  if (item.HasCommand(LStdCmd_Open)) return OpenCommand(), true;
  if (item.HasCommand(LStdCmd_Save)) return SaveCommand(), true;
  if (item.HasCommand(LStdCmd_SaveAs)) return SaveAsCommand(), true;
  // Nothing is done for this command beyond reporting it as handled, which keeps it from the base
  // class.
  return item.HasCommand("CLkoCmd_NameFile");
}

LMessage CLookoutWin::Handle(const LMessage& in) {
  // Undo has first call on each message; what it takes does not reach the window's own handling.
  if (m_undo.Handle(in)) return {};
  // The end of the path begun in FrameArrived: the shared frame is copied out of the feed on the
  // main thread, and drawing uses that copy.
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_note) {
    m_feed.TakeShared(m_drawn);
    Redraw();
    return {};
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_redraw_timer) {
    // Draws only if a newer frame came since the last drawing; Redraw starts the timer again, so a
    // quiet feed ends the cycle.
    if (m_feed.Follow(m_drawn)) Redraw();
    return {};
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_status_timer) {
    StatusTick();
    return {};
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    // The base class is called as well, so that it can ready its own commands in the same menu
    // bar.
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      if (DoMenuItem(*item)) return {};
    }
  }
  return CModuleWin::Handle(in);
}

void RegisterLookout() {
  // The window's constructor registers the schemas too, before it creates its set, so this call
  // has to bear repeating.
  RegisterFieldViewSchemas();
  RegisterModuleKind(CLookoutWin::kKind, &CLookoutWin::Make);
  RegisterModuleGroup("lookout", &CLookoutWin::SaveLastSettings, &CLookoutWin::LoadLastSettings);
}
