/*
 * Ties a serial scene document to its list, its output engine and its files, menus and saved
 * state. User actions arrive in Handle: a select message from the list queues a row in the engine,
 * menu items go through MenuCommand, and divider moves end in SetNameRight. Changes come back
 * through the document's listener and the engine's messages into ShowStatus. Restoring saved state
 * closes the output, loads the document and opens the output again, because the engine queues row
 * numbers and takes its port from the document.
 */
#include "remote/serctlr/ser_ctlr_win.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "remote/osc/osc_sender.h"
#include "remote/osc/osc_server_dlg.h"
#include "remote/serctlr/ser_port_dlg.h"
#include "remote/serctlr/ser_port_reg.h"
#include "ui/dialogs/dialog.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/draw/font.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kName[] = "SERCTLR";
constexpr char kOpenTypes[] = "SERCTLRFFLT";
constexpr char kSaveTypes[] = "SERCTLRFFMT";
constexpr char kOscPortDlgName[] = "OSCPORTDLG";
constexpr char kPortMenuName[] = "SERPORT";
constexpr char kDefaultDocName[] = "untitled.dsc";

constexpr uint32_t kCtlrFirstLabel = 1;
constexpr uint32_t kNoPortTitle = 5;
// Lower limit of the name column's edge, used both by the clamp in SetNameRight and as the size of
// the divider's first spacer.
constexpr int32_t kMinNameRight = CPlomSerCtlrScnList::kGripWidth + 20;
constexpr int32_t kMinRestWidth = 160;  // room for the command, hold and link
constexpr uint32_t kNewSceneTitle = 6;
constexpr uint32_t kCtlrOpenTitle = 7;
constexpr uint32_t kSaveTitle = 8;
constexpr uint32_t kCtlrSaveAsTitle = 9;
constexpr uint32_t kScriptMissingText = 10;  // then not executable, not started
constexpr uint32_t kNotADocumentText = 13;

constexpr char kCmdNewScene[] = "CAppCmd_Create";
constexpr char kCmdNoPort[] = "CSerCmd_NoPort";
constexpr char kCmdPort[] = "CSerCmd_Port";
constexpr char kCmdPortMenu[] = "CSerCmd_PortMenu";
constexpr char kCmdEolParent[] = "CSerCmd_NL";
// Indexed by the document's line end value, so the order must follow the values 0 to kSerEolCrLf.
// The longest name takes 15 of the 16 bytes with its terminator.
constexpr char kCmdEol[3][16] = {"CSerCmd_NLCR", "CSerCmd_NLLF", "CSerCmd_NLCRLF"};
constexpr char kCmdEscapes[] = "cSer_EscSeq";
constexpr char kCmdPortSet[] = "CSerCmd_PortSet";
constexpr char kCmdOscSet[] = "CSerCmd_OscSet";
constexpr char kCmdScriptFolder[] = "CSerCmd_UsrScFo";

constexpr std::string_view kDividerKey = "pndiv";
constexpr std::string_view kOscPortKey = "oscport";
constexpr std::string_view kSceneFileKey = "scenefile";
constexpr std::string_view kFolderKey = "fspec";
constexpr std::string_view kScriptFolderKey = "usrscptf";
constexpr std::string_view kLastEolKey = "lasteol";
constexpr std::string_view kLastHoldKey = "lasthold";


// `text` with its "%0" replaced by `name`.
std::string WithName(std::string_view text, std::string_view name) {
  // Replaces the first "%0" alone, and a text without one comes back unchanged. "%0 is missing"
  // with the name "go.sh" gives "go.sh is missing".
  std::string out(text);
  const size_t at = out.find("%0");
  if (at != std::string::npos) out.replace(at, 2, name);
  return out;
}

}  // namespace

// Function-local, so it exists from the first call on. The reference is writable: LoadLastSettings
// fills it, and DocKind hands its address to the document steps.
LStr& CSerCtlrWin::RememberedFolder() noexcept {
  static LStr folder;
  return folder;
}

uint32_t& CSerCtlrWin::LastEol() noexcept {
  static uint32_t eol = kSerEolCr;
  return eol;
}

// The steps are built before m_doc, which is declared after them. That works because their
// functions capture just `this` and look at the document when called. The engine and the list take
// m_doc by reference, so it must stay declared ahead of both.
CSerCtlrWin::CSerCtlrWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, COSCSender_UDP* osc_sender)
    : CModuleWin(manager, window_parent, ModuleWindowSpec(manager, LResKey(kName)), &SavedPlace()),
      m_host(host),
      m_osc_sender(osc_sender),
      m_steps(*this, DocKind(), [this] { return m_doc.IsDirty(); },
              [this](const LStr& location) { return ReadDocument(location); },
              [this](const LStr& location) { return WriteFile(location); }),
      m_engine(this, host, m_doc, osc_sender),
      m_labels{{{this, this}, {this, this}, {this, this}, {this, this}}},
      m_scroll(this, this, LScrollFrame::kVerticalBar, false),
      m_list(&m_scroll, &m_scroll, m_doc),
      m_divider(this),
      m_name_space(&m_divider, &m_divider),
      m_rest_space(&m_divider, &m_divider),
      m_status(this, this) {
  m_steps.tell = [this](std::string_view text) { ShowFileError(text); };
  m_steps.open_failed = [](const LStr&) {};  // the reader names the file it refuses
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  m_status_texts.Open(LResKey(kStatusName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  for (uint32_t k = 0; k < m_labels.size(); ++k) {
    m_labels[k].SetFont(LFont(platform::FontKind::kSmallSystem));
    m_labels[k].SetText(m_texts.GetString(kCtlrFirstLabel + k).View());
  }
  m_status.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_scroll.SetContent(&m_list);
  m_name_space.SetPrefSize(kMinNameRight, 0);
  m_rest_space.SetPrefSize(kMinRestWidth, 0);
  m_doc.SetEol(LastEol());
  // Cleared after the line end is set, so a new untitled window starts without unsaved changes.
  m_doc.SetDirty(false);
  // Joined after the first settings above, so these don't reach ShowStatus while the window is
  // still being set up.
  m_doc.AddListener(this, &OnDocChange);
  m_list.SetNameRight(m_name_right);
  PlaceWindow(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kLive);
  Reflow();
  ShowStatus();
}

// The output is closed here while the list and the status pane still exist. The engine's own
// destructor closes again after those members are gone, but by then the status is closed and no
// row runs, so SetStatus and SetRunning have nothing to tell this window.
CSerCtlrWin::~CSerCtlrWin() {
  m_doc.RemoveListener(this, &OnDocChange);
  m_engine.CloseOutput();
}

bool CSerCtlrWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  parts.driver = std::make_unique<CSerCtlDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CSerCtlrWin>(&args.manager, args.window_parent, args.host, OscSender());
  return true;
}

void CSerCtlrWin::SaveLastSettings(LPrefNode& group) {
  CModuleWin::WriteLastPlace(group, SavedPlace());
  group.PutString(kFolderKey, RememberedFolder().View());
  group.PutString(kScriptFolderKey, CSerEngine::UserScriptFolder().View());
  group.PutInt(kLastEolKey, static_cast<long>(LastEol()));
  group.PutNum(kLastHoldKey, CSerScnDoc::LastHold());
  CSerPortReg::Shared().Save(group);
}

void CSerCtlrWin::LoadLastSettings(LPrefNode& group) {
  CModuleWin::ReadLastPlace(group, SavedPlace());
  group.GetString(kFolderKey, RememberedFolder());
  group.GetString(kScriptFolderKey, CSerEngine::UserScriptFolder());
  // The value later picks an entry of kCmdEol, so a stored number outside the table is pulled to
  // its nearest end: -1 becomes 0.
  LastEol() = static_cast<uint32_t>(std::clamp<long>(group.GetInt(kLastEolKey, LastEol()), 0, kSerEolCrLf));
  const double hold = group.GetNum(kLastHoldKey, CSerScnDoc::LastHold());
  // A hold outside 0 to 3 seconds' worth of range is dropped to 0 rather than clamped: 5.0 gives
  // 0, not 3. A NaN fails both comparisons and gives 0 too.
  CSerScnDoc::LastHold() = hold >= 0.0 && hold <= 3.0 ? static_cast<float>(hold) : 0.0f;
  CSerPortReg::Shared().Load(group);
}

void CSerCtlrWin::OnDocChange(void* context, uint32_t, uint32_t) {
  // The dirty mark shows in the Save item at the next menu pass; the status
  // may have changed with the port.
  static_cast<CSerCtlrWin*>(context)->ShowStatus();
}

// A script problem takes the place of the status text until the engine clears it when an output is
// opened. The list's running row is refreshed on the same path, since the engine sends one message
// for both.
void CSerCtlrWin::ShowStatus() {
  const CPlomSerScript::Problem note = m_engine.ScriptProblem();
  if (note != CPlomSerScript::Problem::kNone) {
    // Problem values count from 1 after kNone, so value 1 picks text 10 and value 3 picks text 12.
    // The texts must stay in the order of the enum.
    const uint32_t index = kScriptMissingText + static_cast<uint32_t>(note) - 1;
    m_status_text = LStr(WithName(m_texts.GetString(index).View(), m_engine.ScriptProblemName()));
  } else {
    m_status_text = m_status_texts.GetString(m_engine.GetStatus());
  }
  m_status.SetText(m_status_text.View());
  m_list.SetRunning(m_engine.RunningRow());
}

void CSerCtlrWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                                uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  m_list.SetTarget(name, suffix);
}

// The scene is already queued, and may have started, when its row gets selected. An unknown name
// leaves the selection as it is.
void CSerCtlrWin::RunOp(std::string_view operation) {
  const int32_t row = m_engine.RunByName(operation);
  if (row >= 0) m_list.SelectCell({0, row});
}

void CSerCtlrWin::NewScene() {
  const int32_t made = m_list.NewScene();
  // A negative row means the list made no scene, so there is nothing to select.
  if (made < 0) return;
  // The keys typed next name it.
  m_list.SelectAndEditCell({0, made});
}

// Divider drags, saved keys and the state chunk all pass through here, so one clamp covers them. A
// saved 0 becomes kMinNameRight, and the upper limit keeps the value within the u16 that
// WriteChunk stores.
void CSerCtlrWin::SetNameRight(int32_t right) {
  m_name_right = std::clamp(right, kMinNameRight, 0x7fff);
  m_list.SetNameRight(m_name_right);
  PlaceLabels();
}

void CSerCtlrWin::AfterEngine(LLayoutScript& engine) {
  CModuleWin::AfterEngine(engine);
  // Has to follow the base's work, because the layout gives the labels frames that PlaceLabels
  // then shifts sideways.
  PlaceLabels();
}

void CSerCtlrWin::PlaceLabels() {
  // Each label over the left edge of its control in the cells.
  auto* cell = static_cast<CSerCtlrCell*>(m_list.PrototypeCell());
  // Without a prototype cell there are no controls to measure, so labels and divider stay where
  // they are.
  if (!cell) return;
  // Same order as the label texts 1 to 4; a change in one needs the same change in the other.
  const LPane* controls[] = {&cell->Name(), &cell->Command(), &cell->Hold(), &cell->Link()};
  const int32_t list_left = m_scroll.Frame().left;
  for (size_t k = 0; k < m_labels.size(); ++k) {
    CLRect frame = m_labels[k].Frame();
    const int32_t width = frame.right - frame.left;
    // Control frames count from the cell's left edge, so the list's left is added: a control at 30
    // in a list at 12 puts its label at 42. The label keeps its width and its vertical place.
    frame.left = list_left + controls[k]->Frame().left;
    frame.right = frame.left + width;
    m_labels[k].SetFrame(frame);
  }
  CLRect list = m_scroll.Frame();
  // The divider takes the width of the list itself, not of the scroll frame around it. A frame
  // from 12 to 512 with a list 484 wide gives a right edge of 496.
  list.right = list.left + (m_list.Frame().right - m_list.Frame().left);
  if (m_divider.Frame() != list) m_divider.SetFrame(list);
  // A drag within the limits already agrees with m_name_right and isn't written back to the
  // divider. A drag past a limit differs after the clamp, and the divider is moved back to the
  // allowed edge.
  if (m_divider.GetSplitPos(0) != m_name_right) m_divider.SetSplitPos(0, m_name_right);
}

uint32_t CSerCtlrWin::RunDialog(LModalDialog& dialog) { return dialog.DoModal(); }

void CSerCtlrWin::ShowMessage(std::string_view text) {
  CSimpleMessageDialog dialog(this, this, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
  dialog.Run(text, 0, false);
}

void CSerCtlrWin::ShowFileError(std::string_view text) { ShowMessage(text); }

SModuleDocKind CSerCtlrWin::DocKind() { return {kOpenTypes, kSaveTypes, kDefaultDocName, &RememberedFolder()}; }

bool CSerCtlrWin::ReadFile(const LStr& location) { return m_steps.Read(location) != CModuleDocRead::kNotRead; }

// Reads into a separate document, so a file that fails halfway leaves the window's scenes, dirty
// mark and undo steps untouched.
CModuleDocRead CSerCtlrWin::ReadDocument(const LStr& location) {
  CSerScnDoc read;
  // The separate document starts from the window's line end, port and escapes. ReadKeys differs
  // here: it reads into a plain new document.
  read.SetEol(m_doc.Eol());
  read.SetPort(m_doc.Port().View());
  read.SetEscapes(m_doc.Escapes());
  bool ok = false;
  {
    // The inner block ends the stream before the modal message can show or the document is
    // replaced.
    LBufForkStrm stream(location, LStrm::kReadOnly);
    ok = stream.Error() == 0 && read.ReadDocFile(stream);
  }
  if (!ok) {
    ShowMessage(WithName(m_texts.GetString(kNotADocumentText).View(), GetPathFileName(location)));
    return CModuleDocRead::kNotRead;
  }
  m_doc.ReplaceWith(read);
  m_doc.SetDirty(false);
  // The kept undo steps were made on the replaced scenes and would not fit the new ones.
  m_undo.Buffer().Clear();
  return CModuleDocRead::kDocument;
}

bool CSerCtlrWin::WriteFile(const LStr& location) {
  LFileSave save(location);
  m_doc.WriteDocFile(save.Stream());
  // The dirty mark goes only after a successful commit, so a failed save still counts as unsaved
  // and closing asks again.
  if (save.Commit() != 0) return false;
  m_doc.SetDirty(false);
  return true;
}

void CSerCtlrWin::OpenCommand() { m_steps.Open(); }

bool CSerCtlrWin::SaveCommand() { return m_steps.Save(); }

bool CSerCtlrWin::SaveAsCommand() { return m_steps.SaveAs(); }

bool CSerCtlrWin::CanClose() { return m_steps.AskToGoOn(CSaveChangesDialog::kQuestionClose); }

bool CSerCtlrWin::HasUnsavedDocument() const { return m_doc.IsDirty(); }

std::string_view CSerCtlrWin::DocumentExtension() const { return ".dsc"; }

// Writes what WriteFile writes, but into the caller's stream, and leaves the dirty mark and the
// document's file alone.
void CSerCtlrWin::WriteDocument(LStrm& stream) { m_doc.WriteDocFile(stream); }

void CSerCtlrWin::PortDialog() {
  CSerPortDlg dialog(this, this);
  if (RunDialog(dialog) != LModalDialog::kResultDefault) return;
  // The registry is shared, so every engine lets go of its port before the entries change. Each
  // then looks its entry up by name again, which brings in a new device or speed. Scenes still
  // queued in any window are dropped by the close.
  CloseAllSerOutputs();
  CSerPortReg::Shared().CopyFrom(dialog.Registry());
  OpenAllSerOutputs();
}

void CSerCtlrWin::OscPortDialog() {
  COscServerDlg dialog(this, this, kOscPortDlgName);
  dialog.SetPort(m_engine.OscPort());
  if (RunDialog(dialog) != LModalDialog::kResultDefault) return;
  // The output isn't reopened for this, since RunQueue passes the engine's OSC port along with
  // each scene it sends. The sender may be null.
  m_engine.SetOscPort(dialog.Port());
  if (m_osc_sender) m_osc_sender->Open();
}

void CSerCtlrWin::ChooseScriptFolder() {
  LFolderDialog dialog;
  const LStr& stored = CSerEngine::UserScriptFolder();
  // The fallback to the documents folder matches the one RunQueue uses when no folder is stored.
  // Cancelling, or an empty path, keeps the stored folder.
  dialog.SetDefaultPath(stored.IsEmpty() ? StdFolder(LStdFolder::kDocuments) : stored);
  dialog.Run();
  if (dialog.WasAccepted() && !dialog.GetPath().IsEmpty()) CSerEngine::UserScriptFolder() = dialog.GetPath();
}

void CSerCtlrWin::RebuildPortMenu(LMenuBar& bar) {
  LMenu* menu = nullptr;
  bar.ForEachItem([&](LMenuItem& item) {
    // Found by the submenu's resource name, so its visible title can change freely.
    if (item.Submenu() && item.Submenu()->Name().View() == kPortMenuName) menu = item.Submenu();
  });
  if (!menu) return;
  menu->RemoveAll();
  menu->AddItem(std::make_unique<LMenuItem>(menu, m_texts.GetString(kNoPortTitle).View(), kCmdNoPort));
  // An item's title is the very port name MenuCommand stores in the document. The titles for OSC
  // and Script must therefore stay equal to the names OpenOutput compares with, and must not be
  // translated.
  menu->AddItem(std::make_unique<LMenuItem>(menu, kSerPortOsc, kCmdPort));
  menu->AddItem(std::make_unique<LMenuItem>(menu, kSerPortScript, kCmdPort));
  const CSerPortReg& reg = CSerPortReg::Shared();
  for (uint32_t i = 0; i < reg.Count(); ++i) {
    // An entry without a name is left out, because choosing it would store an empty port, which
    // means no port.
    if (!reg.At(i)->name.IsEmpty()) menu->AddItem(std::make_unique<LMenuItem>(menu, reg.At(i)->name.View(), kCmdPort));
  }
}

void CSerCtlrWin::ReadyMenus(LMenuBar& bar) {
  // Comes first, since the items it creates are the ones enabled and checked below.
  RebuildPortMenu(bar);
  bar.EnableCommand(kCmdNewScene, m_texts.GetString(kNewSceneTitle).View());
  bar.EnableCommand(kCmdNoPort, m_texts.GetString(kNoPortTitle).View());
  bar.EnableCommand(kCmdPortMenu);
  bar.EnableCommand(kCmdPort);
  if (m_doc.Port().IsEmpty()) {
    bar.CheckCommand(kCmdNoPort);
  } else {
    // The port items share one command, so the title decides which of them gets the mark.
    bar.CheckCommand(kCmdPort, m_doc.Port().View());
  }
  bar.EnableCommand(kCmdEolParent);
  for (const char* command : kCmdEol) bar.EnableCommand(command);
  // The test keeps a line end beyond the table from being used as an index.
  if (m_doc.Eol() <= kSerEolCrLf) bar.CheckCommand(kCmdEol[m_doc.Eol()]);
  bar.EnableCommand(kCmdEscapes);
  if (m_doc.Escapes()) bar.CheckCommand(kCmdEscapes);
  bar.EnableCommand(kCmdPortSet);
  bar.EnableCommand(kCmdOscSet);
  bar.EnableCommand(kCmdScriptFolder);
  bar.EnableCommand(LStdCmd_Open, m_texts.GetString(kCtlrOpenTitle).View());
  bar.EnableCommand(LStdCmd_Save, m_texts.GetString(kSaveTitle).View(), !m_doc.IsDirty());
  bar.EnableCommand(LStdCmd_SaveAs, m_texts.GetString(kCtlrSaveAsTitle).View());
  m_list.ReadyMenus(bar);
}

// Answers whether the item was one of this window's. The comma returns run the command and then
// answer true, even if the user cancelled its dialog.
bool CSerCtlrWin::MenuCommand(const LMenuItem& item) {
  if (item.HasCommand(kCmdNewScene)) return NewScene(), true;
  if (item.HasCommand(kCmdNoPort)) {
    m_doc.SetPort("");
    // Closes explicitly, so the output is shut even if setting an already empty port reports no
    // change.
    m_engine.CloseOutput();
    return true;
  }
  // Nothing is opened here: the engine listens to the document and closes and reopens its output
  // on a port change.
  if (item.HasCommand(kCmdPort)) return m_doc.SetPort(item.Title().View()), true;
  for (uint32_t eol = 0; eol <= kSerEolCrLf; ++eol) {
    if (!item.HasCommand(kCmdEol[eol])) continue;
    LastEol() = eol;
    m_doc.SetEol(eol);
    return true;
  }
  if (item.HasCommand(kCmdEscapes)) return m_doc.SetEscapes(!m_doc.Escapes()), true;
  if (item.HasCommand(kCmdPortSet)) return PortDialog(), true;
  if (item.HasCommand(kCmdOscSet)) return OscPortDialog(), true;
  if (item.HasCommand(kCmdScriptFolder)) return ChooseScriptFolder(), true;
  if (item.HasCommand(LStdCmd_Open)) return OpenCommand(), true;
  if (item.HasCommand(LStdCmd_Save)) return SaveCommand(), true;
  if (item.HasCommand(LStdCmd_SaveAs)) return SaveAsCommand(), true;
  if (item.HasCommand(LStdCmd_Copy) || item.HasCommand(LStdCmd_Cut) || item.HasCommand(LStdCmd_Paste) ||
      item.HasCommand(LStdCmd_Delete)) {
    // The edit commands are passed on with the list as target. An empty reply means the list took
    // the command; otherwise the caller goes on to the base.
    return m_list.Handle(LMessage(LMenuItem_Selected, const_cast<LMenuItem*>(&item), &m_list)).IsEmpty();
  }
  return false;
}

// The keys tell where the document is, not what is in it, so unsaved scenes are kept only by
// WriteChunk.
void CSerCtlrWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kDividerKey, m_name_right);
  node.PutInt(kOscPortKey, static_cast<long>(m_engine.OscPort()));
  if (!m_steps.File().IsEmpty()) node.PutFileSpec(kSceneFileKey, m_steps.File());
  CModuleWin::WriteKeys(node);
}

void CSerCtlrWin::ReadKeys(LPrefNode& node) {
  // Stops the running scene and empties the queue before the rows it refers to are replaced.
  m_engine.CloseOutput();
  const long divider = node.GetInt(kDividerKey, m_name_right);
  const long osc_port = node.GetInt(kOscPortKey, m_engine.OscPort());
  // Brought into the range of a port number: 70000 becomes 65535 and a negative number 0.
  m_engine.SetOscPort(static_cast<uint32_t>(std::clamp<long>(osc_port, 0, 65535)));
  LStr location;
  if (node.GetFileSpec(kSceneFileKey, location) && !location.IsEmpty()) {
    CSerScnDoc read;
    LBufForkStrm stream(location, LStrm::kReadOnly);
    // A file that is gone or unreadable is passed over without a message, and the current document
    // and file stay.
    if (stream.Error() == 0 && read.ReadDocFile(stream)) {
      m_doc.ReplaceWith(read);
      m_doc.SetDirty(false);
      m_undo.Buffer().Clear();
      m_steps.SetFile(location);
    }
  }
  CModuleWin::ReadKeys(node);
  SetNameRight(static_cast<int32_t>(std::clamp<long>(divider, 0, 0x7fff)));
  // Opened last, when both the document's port name and the OSC port are in place. ShowStatus
  // follows because the engine sends no message when its status ends up the same.
  m_engine.OpenOutput();
  ShowStatus();
}

void CSerCtlrWin::WriteChunk(LChunkWriter& parent) {
  {
    // Each inner block ends its chunk before the next one starts in the same parent.
    LChunkWriter state(parent, kTagState);
    state.PutU16(static_cast<uint16_t>(m_name_right));
    state.PutU16(static_cast<uint16_t>(m_engine.OscPort()));
  }
  {
    LChunkWriter doc(parent, kSerZozo);
    doc.PutU32(kSerDocType);
    m_doc.WriteDocBody(doc);
  }
  CModuleWin::WriteChunk(parent);
}

void CSerCtlrWin::ReadChunk(LChunkReader& parent) {
  m_engine.CloseOutput();
  for (;;) {
    LChunkReader chunk(parent);
    // Tag 0 marks the end of the parent's chunks. Tags not known here go to the base, so the order
    // in which chunks were written doesn't matter.
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kTagState) {
      uint32_t value = 0;
      if (!chunk.GetU16(value)) continue;
      SetNameRight(static_cast<int32_t>(value));
      // A state chunk that ends after the first number still sets the column edge and keeps the
      // current OSC port.
      if (chunk.GetU16(value)) m_engine.SetOscPort(value);
      continue;
    }
    if (chunk.Tag() == kSerZozo) {
      uint32_t type = 0;
      if (chunk.GetU32(type) && type == kSerDocType) {
        m_doc.ReadDocBody(chunk);
        m_doc.SetDirty(false);
        m_undo.Buffer().Clear();
      }
      continue;
    }
    ReadBaseChunk(chunk);
  }
  PlaceLabels();
  m_engine.OpenOutput();
  ShowStatus();
}

LMessage CSerCtlrWin::Handle(const LMessage& in) {
  // The undo queue sees each message first, so what it takes never reaches the menu code or the
  // base.
  if (m_undo.Handle(in)) return LMessage::Empty();
  if (in.Is(CSerEngine_Changed) && in.Origin() == &m_engine) {
    ShowStatus();
    return LMessage::Empty();
  }
  if (in.Is(CPaneDivider_Change) && in.Origin() == &m_divider) {
    SetNameRight(m_divider.GetSplitPos(0));
    return LMessage::Empty();
  }
  if (in.Is(CPlomSerCtlrScnList_Select) && in.Origin() == &m_list) {
    const int32_t row = m_list.SelectedRow();
    if (row >= 0) m_engine.Enqueue(static_cast<uint32_t>(row));
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    // The base gets the menu pass as well, so its own items are readied after this window's.
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin()); item && MenuCommand(*item)) {
      return LMessage::Empty();
    }
  }
  return CModuleWin::Handle(in);
}
