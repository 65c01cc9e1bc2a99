/*
 * Runs a window of named channel sets on behalf of the module that owns it. Menu commands, list
 * clicks and the window's close arrive in Handle; edits of sets go through m_sets, while a channel
 * selection made here is kept in m_selection and announced to the owner by message. The owner
 * hands its own selection in through SetSelection. The sets travel by three routes, set files,
 * preference keys and document chunks, and each route reaches the channel names and colours
 * through the owner's callback m_info. m_wanted records whether the window should be open, apart
 * from whether it is showing now.
 */
#include "engine/selsets/sel_set_suite.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/selsets/sel_run_bytes.h"
#include "foundation/files/file_save.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/res_chain.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/naming_dialog.h"
#include "ui/dnd/rec_list_edit.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

// Chunk with the window rectangle as four 16-bit values, written next to the set list in the
// owner's chunk.
constexpr uint32_t kTagUi = FourCC("DMUI");

// The suite's own texts ("SELSUIT").
constexpr uint32_t kWindowTitle = 0;
constexpr uint32_t kTitleJoin = 1;     // between the owner's title and the window's
constexpr uint32_t kNamingTitle = 2;
constexpr uint32_t kNamingPrompt = 3;
constexpr uint32_t kNotASetFile = 4;
constexpr uint32_t kDamagedSetFile = 5;

constexpr std::string_view kSetsKey = "sels";
constexpr std::string_view kFileKey = "selfile";
constexpr std::string_view kPosKey = "wpos";
constexpr std::string_view kWantedKey = "wvis";
constexpr std::string_view kNamesKey = "chnames";
constexpr std::string_view kColorsKey = "chcolors";
// Belongs to the module group's node (SaveGroup, LoadGroup); the other keys are written per suite
// by WriteKeys.
constexpr std::string_view kFolderKey = "fspec";

// Copies just the first `length` bytes, which must not be more than the buffer holds.
std::vector<uint8_t> StreamBytes(const LGrowBuffer<uint8_t>& buffer, uint64_t length) {
  return {buffer.Data(), buffer.Data() + length};
}

}  // namespace

void RegisterSelSetSuite() {
  RegisterModuleGroup(kSelSuiteGroup, &CPlomSelSetSuit::SaveGroup, &CPlomSelSetSuit::LoadGroup);
}

// One location shared by all suites: each m_file gets a pointer to it, and the module group saves
// and restores it.
LStr& CPlomSelSetSuit::DefaultLocation() {
  static LStr location;
  return location;
}

void CPlomSelSetSuit::SaveGroup(LPrefNode& group) { group.PutFileSpec(kFolderKey, DefaultLocation()); }

// Without a stored folder the current location stays as it is.
void CPlomSelSetSuit::LoadGroup(LPrefNode& group) {
  LStr location;
  if (group.GetFileSpec(kFolderKey, location)) DefaultLocation() = location;
}

// With a `sets` record the list is a view on the owner's record; with null it makes a root record
// of its own. Either way this suite is the undo parent. The window is built on m_sets, so the list
// has to be initialised before it.
CPlomSelSetSuit::CPlomSelSetSuit(LHandler* owner, const SSelChanInfo& info, LRec* sets)
    : LHandler(owner),
      m_sets(sets ? CSelSetList(this, sets) : CSelSetList(this)),
      m_window(this, m_sets),
      m_file(CSelSetFile::kDefaultName, &DefaultLocation()),
      m_info(info) {
  m_texts.Open(LResKey(kSelSuiteStringsName), nullptr, kResTypeStrings);
  m_window.SetTitle(m_texts.GetString(kWindowTitle).View());
  m_repeat.step = 1;
  m_repeat.first = 0;
  m_repeat.last = 0;
}

CPlomSelSetSuit::~CPlomSelSetSuit() = default;

// An empty prefix gives the window's own title alone, without the joining text.
void CPlomSelSetSuit::SetTitlePrefix(std::string_view prefix) {
  std::string title(prefix);
  if (!title.empty()) title += m_texts.GetString(kTitleJoin).View();
  title += m_texts.GetString(kWindowTitle).View();
  m_window.SetTitle(title);
}

// ---- Selection --------------------------------------------------------------

CLRegion CPlomSelSetSuit::SelectedSetsUnion() const {
  // Channels that several selected sets share count once, and with no row selected the region
  // stays empty.
  CLRegion channels;
  auto& list = const_cast<CPlomSelSetSuit*>(this)->List();
  for (const uint32_t row : RecListSelectionIndices(list.Selection(), LListPane::kRows)) {
    channels.Union(m_sets.GetChannels(static_cast<int32_t>(row)));
  }
  return channels;
}

void CPlomSelSetSuit::SetSelection(const CLRegion& selection) {
  m_selection = selection;
  // Rows stay highlighted only while their sets together give exactly the current selection. After
  // a list click the two are equal, so an owner that answers by handing the same selection back
  // does not lose the highlight.
  if (!List().Selection().IsNull() && !(m_selection == SelectedSetsUnion())) List().ClearSelection();
}

void CPlomSelSetSuit::SendToOwner(LEventId id) { LMessage(id, this, Owner()).Send(); }

void CPlomSelSetSuit::ListClicked() {
  m_selection = SelectedSetsUnion();
  SendToOwner(CPlomSelSetSuit_Select);
}

// Offers channels first..last in a dialog whose numbers are `base` higher than the channel
// indexes. The dialog opens again after each Add or Remove, and any other result ends the loop. An
// empty range does nothing.
void CPlomSelSetSuit::RunRepeat(int32_t first, int32_t last, int32_t base) {
  if (first > last) return;
  m_repeat.Start(first, last, base, m_repeat.step, m_repeat.first, m_repeat.last);
  CSelRepeatDlg dialog(this, nullptr);
  dialog.SetValues(m_repeat);
  for (;;) {
    const uint32_t result = dialog.DoModal();
    if (result != CSelRepeatDlg::kResultAdd && result != CSelRepeatDlg::kResultRemove) break;
    const SSelRepeat& values = dialog.Values();
    CLRegion stepped;
    // With base 1, first 1, last 10 and step 4, x runs 0, 4, 8, so channels 0, 4 and 8 are
    // stepped. The step must be at least 1 for the loop to end.
    for (int32_t x = values.first - base; x <= values.last - base; x += values.step) {
      stepped.Union(SelChannelRange(x, x + 1));
    }
    // Starts from m_selection on every round, so successive Adds and Removes build on each other.
    CLRegion selection = m_selection;
    if (result == CSelRepeatDlg::kResultAdd) {
      selection.Union(stepped);
    } else {
      selection.Subtract(stepped);
    }
    SetSelection(selection);
    SendToOwner(CPlomSelSetSuit_Select);
  }
  // Kept however the dialog was closed, so the next run starts from these values.
  m_repeat = dialog.Values();
}

// ---- Window -----------------------------------------------------------------

void CPlomSelSetSuit::ShowWindow() {
  m_wanted = true;
  m_window.DefaultFrame();
  m_window.SelectWindow();
}

// Brings the window back after HideUnlessOwnerFront, which leaves m_wanted alone; a window the
// user closed stays hidden.
void CPlomSelSetSuit::ShowIfVisible() {
  if (!m_wanted) return;
  m_window.DefaultFrame();
  m_window.ShowWindow();
}

void CPlomSelSetSuit::HideUnlessOwnerFront() {
  const LWindow* const front = LWindow::FindByKind(LWindowSpec::kModule);
  // Climbs from the front module window's frame through its parents. Meeting the owner there keeps
  // the window; with no front module window the loop does not run and the window is hidden.
  for (const LHandler* handler = front ? front->GetFrame() : nullptr; handler; handler = handler->Parent()) {
    if (handler == Owner()) return;
  }
  m_window.HideWindow();
}

// ---- Commands ---------------------------------------------------------------

void CPlomSelSetSuit::Ready(LMenuBar& bar) {
  bar.EnableCommand(CSelCmd_Add);
  if (!m_wanted) bar.EnableCommand(CSelCmd_Show);
  bar.EnableCommand(CSelCmd_Rept);
  bar.EnableCommand(CSelCmd_Load);
  bar.EnableCommand(CSelCmd_Save);
  // Delete needs the focus in the list as well as a selected row.
  if (List().HasFlags(LPane::kFocused) && !List().Selection().IsNull()) bar.EnableCommand(CSelCmd_Del);
  bar.EnableCommand(CSelCmd_DelA);
}

bool CPlomSelSetSuit::RunCommand(const LMenuItem& item) {
  if (item.HasCommand(CSelCmd_Add)) {
    AddSet();
  } else if (item.HasCommand(CSelCmd_Show)) {
    ShowWindow();
  } else if (item.HasCommand(CSelCmd_Rept)) {
    // The dialog is not run here: the owner gets the request first, and Handle runs it over the
    // full channel range if the message reaches this suite.
    SendToOwner(CPlomSelSetSuit_Repeat);
  } else if (item.HasCommand(CSelCmd_Load)) {
    OpenFile(true);
  } else if (item.HasCommand(CSelCmd_Save)) {
    SaveFile();
  } else if (item.HasCommand(CSelCmd_Del)) {
    DeleteSelected();
  } else if (item.HasCommand(CSelCmd_DelA)) {
    m_sets.RemoveAll();
  } else {
    return false;
  }
  return true;
}

void CPlomSelSetSuit::AddSet() {
  m_window.DefaultFrame();
  std::string name;
  {
    auto* const over = dynamic_cast<LPane*>(Owner());
    CNamingDialog dialog(this, over);
    dialog.SetTitle(m_texts.GetString(kNamingTitle).View());
    dialog.SetPrompt(m_texts.GetString(kNamingPrompt).View());
    dialog.SetName({});
    if (dialog.DoModal() != LModalDialog::kResultDefault) return;
    name = dialog.GetName();
  }
  const std::vector<uint32_t> rows = RecListSelectionIndices(List().Selection(), LListPane::kRows);
  // New sets go below the last selected row, or at the end when none is selected: with rows 1 and
  // 3 selected the index is 4. This relies on the rows being in ascending order.
  const int32_t at = rows.empty() ? m_sets.Count() : static_cast<int32_t>(rows.back()) + 1;
  // Holds the insertion, the name and the channels together as one undo step. It is opened after
  // the naming dialog, so a cancelled dialog leaves no group behind.
  CUndoStrmGroup group(this, {});
  const int32_t index = m_sets.InsertNew(at);
  if (index < 0) return;
  m_sets.SetName(index, name);
  m_sets.SetChannels(index, m_selection);
  List().SelectCell({0, index});
  List().ScrollIntoView({0, index});
}

void CPlomSelSetSuit::DeleteSelected() {
  const std::vector<uint32_t> rows = RecListSelectionIndices(List().Selection(), LListPane::kRows);
  CUndoStrmGroup group(this, {});
  // Goes from the last row to the first, because removing a set moves the later ones up: for rows
  // 1 and 3, removing 1 first would turn 3 into 2.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_sets.Remove(static_cast<int32_t>(*it));
}

// ---- Files ------------------------------------------------------------------

void CPlomSelSetSuit::OpenFile(bool show) {
  LStrListResRef strings;
  strings.Open(LResKey(kSelFileTypesName), nullptr, kResTypeStrings);
  const CFileTypeList types(strings);
  LOpenDialog dialog;
  if (m_panel) dialog.SetPanel(m_panel);
  dialog.SetTypes(&types);
  dialog.SetDefaultPath(m_file.GetOpenSpec());
  dialog.Run();
  if (dialog.WasAccepted() && !dialog.GetPath().IsEmpty()) ReadSetFile(dialog.GetPath(), show);
}

// Replaces the current sets with those of the file. Returns true for a damaged set file too, since
// whatever could be read is then in the list; false means the sets are unchanged.
bool CPlomSelSetSuit::ReadSetFile(const LStr& location, bool show) {
  bool read = false;
  bool whole = false;
  {
    LBufForkStrm stream(location, 0);
    if (stream.Error() != 0) {
      ShowFileOpenError(this, dynamic_cast<LPane*>(Owner()), location);
      // Leaves before m_file is touched, so a file that cannot be opened is not remembered.
      return false;
    }
    read = CSelSetFile::Read(stream, m_sets, m_info, &whole);
  }
  // Remembered also when it was no set file, so the next panel opens there.
  m_file.SetSpec(location);
  if (show) ShowWindow();
  if (!read || !whole) {
    CSimpleMessageDialog dialog(this, dynamic_cast<LPane*>(Owner()), LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
    // `read` picks the text: true here means a set file with a chunk reaching past its parent,
    // false means no set file at all.
    dialog.Run(m_texts.GetString(read ? kDamagedSetFile : kNotASetFile).View(), 0, false);
  }
  return read;
}

bool CPlomSelSetSuit::SaveFile() {
  LStrListResRef strings;
  strings.Open(LResKey(kSelFileFormatsName), nullptr, kResTypeStrings);
  const CFileTypeList types(strings);
  LSaveDialog dialog;
  if (m_panel) dialog.SetPanel(m_panel);
  dialog.SetTypesAndSelectFirst(&types);
  dialog.SetDefaultPath(m_file.GetSaveSpec());
  dialog.Run();
  // A cancelled dialog answers false just as a failed save does.
  if (!dialog.WasAccepted() || dialog.GetPath().IsEmpty()) return false;
  return WriteSetFile(dialog.GetPath());
}

bool CPlomSelSetSuit::WriteSetFile(const LStr& location) {
  LFileSave save(location);
  CSelSetFile::Write(save.Stream(), m_sets, m_info);
  // The result of the write is known only at Commit, so m_file takes the new location after it has
  // succeeded.
  if (save.Commit() != 0) {
    ShowFileSaveError(this, dynamic_cast<LPane*>(Owner()), location);
    return false;
  }
  m_file.SetSpec(location);
  return true;
}

// ---- Preferences and documents ----------------------------------------------

std::array<int32_t, 4> CPlomSelSetSuit::WindowRectValues() const {
  const CLRect rect = m_window.WindowContentRect();
  // Left, top, right, bottom: WindowRectFromValues, the preference key and the chunk all depend on
  // this order.
  return {rect.left, rect.top, rect.right, rect.bottom};
}

void CPlomSelSetSuit::WindowRectFromValues(std::span<const int32_t> values) {
  if (values.size() < 4) return;
  const CLRect rect{values[0], values[1], values[2], values[3]};
  // An empty rectangle is ignored, so the window keeps its bounds.
  if (!rect.IsEmpty()) m_window.SetBounds(rect);
}

void CPlomSelSetSuit::WriteKeys(LPrefNode& node) {
  {
    LGrowBuffer<uint8_t> buffer;
    uint64_t length = 0;
    {
      LMemStrm stream(buffer);
      // Written without the callback, because names and colours get keys of their own below.
      CSelSetFile::Write(stream, m_sets, SSelChanInfo{});
      // A failed write counts as length 0, and then no blob is put.
      length = stream.Error() == 0 ? stream.Length() : 0;
    }
    if (length > 0) node.PutBlob(kSetsKey, StreamBytes(buffer, length));
  }
  node.PutFileSpec(kFileKey, m_file.Location());
  node.PutRect(kPosKey, WindowRectValues());
  node.PutInt(kWantedKey, m_wanted ? 1 : 0);
  if (!m_info) return;
  std::vector<uint8_t> names;
  std::vector<uint8_t> colors;
  LStr name;
  uint8_t color = 0;
  // Next moves `from` to the channel it found, and ++from steps past it. An entry is the index,
  // high byte first, then the text and a NUL: channel 258 named "Pan" gives 1, 2, 'P', 'a', 'n',
  // 0.
  for (uint32_t from = 0; m_info.Next(from, name, nullptr); ++from) {
    names.push_back(static_cast<uint8_t>(from >> 8));
    names.push_back(static_cast<uint8_t>(from));
    // Cut at the first NUL, since ReadKeys would take the rest of the text for the next entry.
    const std::string_view text = name.View().substr(0, name.View().find('\0'));
    names.insert(names.end(), text.begin(), text.end());
    names.push_back(0);
  }
  for (uint32_t from = 0; m_info.Next(from, name, &color); ++from) {
    colors.push_back(static_cast<uint8_t>(from >> 8));
    colors.push_back(static_cast<uint8_t>(from));
    colors.push_back(color);
  }
  node.PutBlob(kNamesKey, names);
  node.PutBlob(kColorsKey, colors);
}

void CPlomSelSetSuit::ReadKeys(LPrefNode& node) {
  LGrowBuffer<uint8_t> block;
  if (node.GetHandle(kSetsKey, block) && block.Capacity() > 0) {
    LMemStrm stream(std::span<const uint8_t>(block.Data(), block.Capacity()));
    // Without the callback, reading the sets leaves the owner's names and colours alone.
    CSelSetFile::Read(stream, m_sets, SSelChanInfo{});
  }
  LStr location;
  if (node.GetFileSpec(kFileKey, location)) m_file.SetSpec(location);
  std::array<int32_t, 4> rect{};
  if (node.GetRect(kPosKey, rect)) WindowRectFromValues(rect);
  const long wanted = node.GetInt(kWantedKey, -1);
  // -1 stands for a missing key and keeps m_wanted. The window itself is not shown or hidden here.
  if (wanted != -1) m_wanted = wanted != 0;
  if (!m_info) return;
  // Done even when the keys below are missing, so no earlier names or colours survive the load.
  m_info.ClearAll();
  if (node.GetHandle(kNamesKey, block)) {
    const std::span<const uint8_t> bytes(block.Data(), block.Capacity());
    size_t at = 0;
    while (at + 2 <= bytes.size()) {
      const uint32_t index = (uint32_t{bytes[at]} << 8) | bytes[at + 1];
      const size_t text = at + 2;
      size_t end = text;
      while (end < bytes.size() && bytes[end] != 0) ++end;
      if (end == bytes.size()) break;  // cut off: no NUL
      m_info.SetName(index, LStr(std::string_view(reinterpret_cast<const char*>(bytes.data() + text), end - text)));
      // Continues after the NUL: for the six bytes 1, 2, 'P', 'a', 'n', 0 the index is 258, `end`
      // is 5 and `at` becomes 6.
      at = end + 1;
    }
  }
  if (node.GetHandle(kColorsKey, block)) {
    const std::span<const uint8_t> bytes(block.Data(), block.Capacity());
    // Three bytes per entry; one or two left over at the end are ignored.
    for (size_t at = 0; at + 3 <= bytes.size(); at += 3) {
      m_info.SetColor((uint32_t{bytes[at]} << 8) | bytes[at + 1], bytes[at + 2]);
    }
  }
}

void CPlomSelSetSuit::WriteChunk(LChunkWriter& parent) {
  {
    // The inner scope ends this chunk before the window's chunk is opened in the same parent.
    LChunkWriter sets(parent, kSelChunkTag);
    sets.PutU32(kSelListType);
    m_sets.WriteChunks(sets, m_info);
  }
  LChunkWriter ui(parent, kTagUi);
  // Negative coordinates survive the cast because ReadChunk reads signed values: -8 is stored as
  // 65528 and comes back as -8.
  for (const int32_t value : WindowRectValues()) ui.PutU16(static_cast<uint16_t>(value));
}

// Takes the chunks in any order and skips unknown tags; tag 0 ends the loop.
void CPlomSelSetSuit::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kSelChunkTag) {
      uint32_t kind = 0;
      // A single set has the same tag, so the first word decides; only a list is read here.
      if (chunk.GetU32(kind) && kind == kSelListType) m_sets.ReadChunks(chunk, m_info);
    } else if (chunk.Tag() == kTagUi) {
      std::array<int32_t, 4> values{};
      size_t count = 0;
      while (count < values.size() && chunk.GetI16(values[count])) ++count;
      // A chunk with fewer than four values leaves the window where it is.
      if (count == values.size()) WindowRectFromValues(values);
    }
  }
}

// ---- Messages ---------------------------------------------------------------

LMessage CPlomSelSetSuit::Handle(const LMessage& in) {
  // Messages may be addressed to this suite or just pass through it, and the return value at the
  // end differs for the two.
  const bool to_me = in.Receiver() == this;
  bool dealt = false;
  if (in.Is(LMenuBar_Ready)) {
    // `dealt` stays false, so the message travels on and other handlers can enable their commands
    // too.
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) Ready(*bar);
  } else if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) dealt = RunCommand(*item);
  } else if (in.Is(LListPane_Clicked) && in.Origin() == &List()) {
    ListClicked();
    dealt = true;
  } else if (in.Is(LFrame_Close) && in.Origin() == &m_window) {
    m_window.HideWindow();
    // Unlike HideUnlessOwnerFront, closing clears m_wanted, which also enables the Show command
    // again.
    m_wanted = false;
    dealt = true;
  } else if (in.Is(CPlomSelSetSuit_Repeat) && in.Origin() == this) {
    // Base 1 makes the dialog count from 1, so its 1 is channel 0.
    RunRepeat(0, kSelMaxChannel, 1);
    dealt = true;
  }
  if (to_me) return dealt ? LMessage::Empty() : LHandler::Handle(in);
  // A passing message that was dealt with is replaced by a Handled message to the owner; otherwise
  // it goes on unchanged.
  return dealt ? LMessage(CPlomSelSetSuit_Handled, this, Owner()) : in;
}
