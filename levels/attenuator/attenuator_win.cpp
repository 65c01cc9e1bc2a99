/*
 * Ties the attenuator's curve set to its window, its DMX driver and its storage. Edits go to
 * m_set; its notices come back through OnSetChange, which passes gains and master on to the
 * driver, while the driver calls CurveHook to run a frame through the curves. The same state is
 * stored in three forms: a document file, preference keys and chunks, each with its own pair of
 * read and write methods. The readers finish by clearing the modified flag, so restoring does not
 * count as an edit. Handle gives undo and the selection suite their turn before the window's own
 * controls.
 */
#include "levels/attenuator/attenuator_win.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/files/whole_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/res/res_chain.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/text/numbers.h"
#include "levels/attenuator/att_curve_editor.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/files/file_dialog.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr char kAttOpenTypes[] = "ATTENFFLT";
constexpr char kAttSaveTypes[] = "ATTENFFMT";
constexpr char kAttUntitled[] = "untitled.dma";

constexpr char kCmdCreate[] = "CAppCmd_Create";
constexpr char kCmdImport[] = "cImpCrv";
constexpr char kCmdSelSet[] = "CAttCmd_SelSet";
constexpr char kCmdAllMax[] = "CAttCmd_AllMax";

constexpr std::string_view kKeyFader = "fader";
constexpr std::string_view kKeyMaster = "master";
constexpr std::string_view kKeyBypass = "bypass";
constexpr std::string_view kKeyFile = "attenfile";
constexpr std::string_view kKeyFolder = "fspec";
constexpr std::string_view kKeyImportFolder = "impcrv";
constexpr std::string_view kKeyEditorGroup = "crvedit";
constexpr std::string_view kKeyEditorPlace = "wp";
constexpr std::string_view kKeyLastPlace = "lastplace";
constexpr std::string_view kKeySuiteGroup = "selsuit";
constexpr uint32_t kAttEditorChunk = FourCC("CVED");
constexpr uint32_t kAttSuiteChunk = FourCC("SELS");

constexpr uint32_t kAttWinZozo = FourCC("ZOZO");
// Far past any attenuator document (512 channels and a few hundred curve
// points are a few kilobytes) or curve text.
constexpr uint64_t kAttMaxFileBytes = 16u << 20;

uint32_t BigEndianAt(std::span<const uint8_t> bytes, size_t at) {
  // Reads four bytes from `at` without a length test; the caller must have made sure of them.
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Whether the bytes begin with an attenuator document ('ZOZO', type 'DMXA').
bool IsAttenuatorDocument(std::span<const uint8_t> bytes) {
  // The 12 bytes cover both tags that are compared, at 0 and 8. The four between them are not
  // looked at.
  return bytes.size() >= 12 && BigEndianAt(bytes, 0) == kAttWinZozo && BigEndianAt(bytes, 8) == kAttDocType;
}

bool HasDmaExtension(const LStr& location) {
  std::string name = GetPathFileName(location);
  // Refuses names of four characters or fewer, so a bare ".dma" with no name before it does not
  // pass.
  if (name.size() <= 4) return false;
  // The characters go through unsigned char because tolower is undefined for negative values,
  // which non-ASCII bytes can be in a plain char.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.ends_with(CAttenuatorWin::kExtension);
}

// `text` with "^0" replaced by `value`.
std::string WithNumber(std::string_view text, uint32_t value) {
  std::string out(text);
  const size_t at = out.find("^0");
  // Only the first "^0" is replaced, and a text without one comes back unchanged: "^0 points" with
  // 12 gives "12 points".
  if (at != std::string::npos) out.replace(at, 2, FormatULong(value).View());
  return out;
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------

CAttenuatorWin::CAttenuatorWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CAttDriver* driver)
    : CModuleWin(manager, window_parent, ModuleWindowSpec(manager, LResKey(CAttenuatorWin::kMenuBarName)),
                 &SavedPlace()),
      m_driver(driver),
      m_undo(kUndoBytes),
      m_set(this, host),
      m_suite(this, {}),
      m_master_caption(this, this),
      m_master(this),
      m_bypass(this),
      m_fader_scroll(this, this, LScrollFrame::kHorizontalBar, true),
      m_faders(&m_fader_scroll, &m_fader_scroll, m_set),
      m_curve_scroll(this, this, LScrollFrame::kVerticalBar, true),
      m_curves(&m_curve_scroll, &m_curve_scroll, m_set),
      m_doc(*this, {kAttOpenTypes, kAttSaveTypes, kAttUntitled, &LastSettings().folder, CModuleDocTitle::kFileName,
                    kAttMaxFileBytes}, [this] { return m_set.IsModified(); },
            [this](const LStr& location) { return ReadDocument(location); },
            [this](const LStr& location) { return SaveTo(location); }) {
  m_doc.tell = [this](std::string_view text) { ShowFileError(text); };
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  SetTitle(Text(kTextTitle).View());
  m_bypass.SetTitle(Text(kTextBypass).View());
  m_master_caption.SetText(Text(kTextMaster).View());
  // The range runs to 256, and the slider starts at the top, at unity.
  m_master.SetRange(0, CChanGainTable::kUnity);
  m_master.SetValue(CChanGainTable::kUnity);
  m_fader_scroll.SetContent(&m_faders);
  m_curve_scroll.SetContent(&m_curves);
  LStrListResRef layout;
  layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  PlaceWindow(kDefaultPlace);
  SetLayout(layout, LLayoutMode::kLive);
  Relayout();
  m_set.AddListener(this, &OnSetChange);
  // A window can exist without a driver, so each use tests the pointer. Notices tell only of later
  // changes, so the driver is given the current table once, before the hook goes in.
  if (m_driver) {
    m_driver->SetGainTable(m_set.Gains());
    m_driver->SetCallback(this, &CurveHook);
  }
}

CAttenuatorWin::~CAttenuatorWin() {
  m_set.RemoveListener(this, &OnSetChange);
  // The hook reads the set: it goes before the set does.
  if (m_driver) m_driver->SetCallback(nullptr, nullptr);
}

bool CAttenuatorWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  // The window keeps a bare pointer to the driver, so the driver is made first and must outlive
  // the window, whose destructor still calls it. Both end up owned by `parts`.
  auto driver = std::make_unique<CAttDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CAttenuatorWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

SAttenuatorLastSettings& CAttenuatorWin::LastSettings() noexcept {
  // One copy for the whole process, shared by all attenuator windows.
  static SAttenuatorLastSettings settings;
  return settings;
}

void CAttenuatorWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CAttenuatorWin>::SaveLastSettings(group);
  const SAttenuatorLastSettings& last = LastSettings();
  // Empty folders are not written, nor is the editor's place until there is one to remember.
  if (!last.folder.IsEmpty()) group.PutString(kKeyFolder, last.folder.View());
  if (!last.import_folder.IsEmpty()) group.PutString(kKeyImportFolder, last.import_folder.View());
  const CLRect& editor = CAttCurveEditWin::RememberedPlace();
  if (!editor.IsEmpty()) {
    LPrefNode node(group, kKeyEditorGroup);
    if (node.IsOpen()) node.PutRect(kKeyLastPlace, {editor.left, editor.top, editor.right, editor.bottom});
  }
}

void CAttenuatorWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CAttenuatorWin>::LoadLastSettings(group);
  SAttenuatorLastSettings& last = LastSettings();
  LStr folder;
  // A key that is missing leaves the present value alone. The editor's group is opened with
  // kFindOnly, so that reading does not create it.
  if (group.GetString(kKeyFolder, folder)) last.folder = folder;
  if (group.GetString(kKeyImportFolder, folder)) last.import_folder = folder;
  LPrefNode node(group, kKeyEditorGroup, LPrefOpen::kFindOnly);
  std::array<int32_t, 4> place{};
  if (node.IsOpen() && node.GetRect(kKeyLastPlace, place)) {
    CAttCurveEditWin::RememberedPlace() = CLRect{place[0], place[1], place[2], place[3]};
  }
}

void RegisterAttenuator() {
  RegisterModuleKind(CAttenuatorWin::kKind, &CAttenuatorWin::Make);
  RegisterModuleGroup("atteuator", &CAttenuatorWin::SaveLastSettings, &CAttenuatorWin::LoadLastSettings);
}

// ---- The driver ----------------------------------------------------------------------

void CAttenuatorWin::CurveHook(void* context, CDmxFrame& frame) {
  auto& self = *static_cast<CAttenuatorWin*>(context);
  // Only the first Length() bytes are handed over, not the whole buffer of the frame.
  self.m_set.ApplyCurves(frame.Data().first(frame.Length()));
}

void CAttenuatorWin::OnSetChange(void* context, uint32_t code, int32_t index) {
  auto& self = *static_cast<CAttenuatorWin*>(context);
  // Curve changes need no forwarding: CurveHook uses the set itself for each frame it is given.
  if (code != CAttCurveSet::kGainChanged) return;
  const CChanGainTable& gains = self.m_set.Gains();
  if (index == CAttCurveSet::kMasterIndex) {
    if (self.m_driver) self.m_driver->SetMaster(gains.master);
    // Moves the slider too, so it follows a master value that did not come from the slider.
    self.m_master.SetValue(gains.master);
  } else if (index >= 0 && static_cast<uint32_t>(index) < kAttChannels) {
    if (self.m_driver) self.m_driver->SetGain(static_cast<uint32_t>(index), gains.gain[index]);
  }
}

void CAttenuatorWin::SetBypass(bool bypass) {
  // Sets the check box and the driver together, for callers other than the user. A click on the
  // box arrives in Handle, which tells only the driver.
  m_bypass.SetChecked(bypass);
  if (m_driver) m_driver->SetBypass(bypass);
}

// ---- Curves ---------------------------------------------------------------------------

void CAttenuatorWin::SelectCurve(int32_t row) {
  // Any row outside the list, -1 included, clears the selection. The readers rely on this for a
  // set without curves.
  if (row >= 0 && static_cast<uint32_t>(row) < m_set.CurveCount()) {
    m_curves.SelectCell({0, row});
    m_curves.ScrollIntoView({0, row});
  } else {
    m_curves.ClearSelection();
  }
}

int32_t CAttenuatorWin::NewCurve() {
  const int32_t selected = SelectedCurve();
  // The new curve goes right after the selected one, at the end when none is selected: with row 2
  // selected it becomes row 3.
  const uint32_t at = selected >= 0 ? static_cast<uint32_t>(selected) + 1 : m_set.CurveCount();
  const int32_t index = m_set.InsertCurve(this, at, std::make_unique<CAttCurve>());
  // A negative index means nothing was inserted, so there is no cell to edit.
  if (index >= 0) m_curves.SelectAndEditCell({0, index});
  return index;
}

SCurveImport CAttenuatorWin::ImportCurveText(std::string_view text) {
  const int32_t selected = SelectedCurve();
  CAttCurve* target = selected >= 0 ? m_set.GetCurve(static_cast<uint32_t>(selected)) : nullptr;
  if (!target) return {};
  // The text is read into a separate curve, and the selected one then takes over its points in a
  // single call. With no curve selected an empty result is returned and the set stays as it is.
  CAttCurve read;
  const SCurveImport result = ImportCurveCsv(text, read);
  m_set.SetCurvePoints(this, static_cast<uint32_t>(selected), read);
  return result;
}

void CAttenuatorWin::ImportCommand() {
  // Tested before the dialog opens, because the points need a curve to go into.
  if (SelectedCurve() < 0) return;
  LOpenDialog dialog;
  const LStr& start = LastSettings().import_folder;
  if (!start.IsEmpty()) dialog.SetDefaultPath(start);
  dialog.Run(0);
  if (!dialog.WasAccepted() || dialog.GetPath().IsEmpty()) return;
  const LStr location = dialog.GetPath();
  LStr folder;
  // Remembered as soon as a file is chosen, even if reading it fails below.
  if (NormalizeRelativePath(location, folder)) LastSettings().import_folder = folder;
  std::string text;
  if (!ReadWholeText(location, kAttMaxFileBytes, text)) {
    ShowFileError(FileOpenErrorText(location, kAttMaxFileBytes));
    return;
  }
  const SCurveImport result = ImportCurveText(text);
  // The message reports the number of points in both cases; only the wording differs when the
  // import ended before the end of the text.
  ShowMessage(WithNumber(Text(result.stopped_early ? kTextImportStopped : kTextImported).View(), result.points));
}

void CAttenuatorWin::AllMax() { m_faders.AllMax(); }

// ---- Documents ------------------------------------------------------------------------

bool CAttenuatorWin::AskToGoOn(uint32_t question) { return m_doc.AskToGoOn(question); }

CModuleDocRead CAttenuatorWin::ReadDocument(const LStr& location) {
  std::vector<uint8_t> bytes;
  // The size limit and the two tags are tested before the set is touched.
  if (!ReadWholeFile(location, kAttMaxFileBytes, bytes) || !IsAttenuatorDocument(bytes)) {
    return CModuleDocRead::kNotRead;
  }
  LMemStrm stream(bytes);
  if (!m_set.ReadFile(stream, &m_suite.Sets())) return CModuleDocRead::kNotRead;
  // The recorded steps describe the previous document and can't be applied to this one. Cleared
  // only after a successful read, so a failure up to here keeps the undo history and the modified
  // flag.
  m_undo.Buffer().Clear();
  m_set.SetModified(false);
  SelectCurve(m_set.CurveCount() > 0 ? 0 : -1);
  return CModuleDocRead::kDocument;
}

bool CAttenuatorWin::OpenFile(const LStr& location) { return m_doc.Read(location) != CModuleDocRead::kNotRead; }

void CAttenuatorWin::OpenCommand() { m_doc.Open(); }

bool CAttenuatorWin::SaveTo(const LStr& location) {
  LFileSave save(location);
  m_set.WriteFile(save.Stream(), DocumentSets());
  // The document counts as saved only once Commit has returned 0; on failure the modified flag
  // stays, and with it the question about unsaved changes.
  if (save.Commit() != 0) return false;
  m_set.SetModified(false);
  return true;
}

bool CAttenuatorWin::SaveCommand() { return m_doc.Save(); }

bool CAttenuatorWin::SaveAsCommand() { return m_doc.SaveAs(); }

void CAttenuatorWin::SetDocFile(const LStr& location) { m_doc.SetFile(location); }

void CAttenuatorWin::ShowMessage(std::string_view text) { module_doc::ShowMessage(*this, text); }

void CAttenuatorWin::ShowFileError(std::string_view text) { ShowMessage(text); }

// ---- The module -----------------------------------------------------------------------

bool CAttenuatorWin::TakeFile(const LStr& location) {
  if (!HasDmaExtension(location)) return false;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(location, kAttMaxFileBytes, bytes) || !IsAttenuatorDocument(bytes)) return false;
  m_doc.TakeHandedFile(location);
  return true;
}

bool CAttenuatorWin::CanClose() { return AskToGoOn(CSaveChangesDialog::kQuestionClose); }

bool CAttenuatorWin::HasUnsavedDocument() const { return m_set.IsModified(); }

std::string_view CAttenuatorWin::DocumentExtension() const { return kExtension; }

void CAttenuatorWin::WriteDocument(LStrm& stream) { m_set.WriteFile(stream, DocumentSets()); }

const CSelSetList* CAttenuatorWin::DocumentSets() {
  // Without sets a document has no 'SELS' chunk (it is optional).
  return m_suite.Sets().Count() > 0 ? &m_suite.Sets() : nullptr;
}

void CAttenuatorWin::WriteKeys(LPrefNode& node) {
  // The 16-bit gains are widened first, since the preference array holds long values.
  std::array<long, kAttChannels> gains{};
  std::copy(m_set.Gains().gain.begin(), m_set.Gains().gain.end(), gains.begin());
  node.PutIntArray(kKeyFader, gains);
  node.PutInt(kKeyMaster, m_set.Gains().master);
  node.PutInt(kKeyBypass, Bypass() ? 1 : 0);
  // An untitled document has no file to return to, so no key is written for it.
  if (!m_doc.IsUntitled()) node.PutFileSpec(kKeyFile, m_doc.File());
  {
    const CLRect place = m_curves.EditorPlace();
    LPrefNode editor(node, kKeyEditorGroup);
    if (editor.IsOpen()) editor.PutRect(kKeyEditorPlace, {place.left, place.top, place.right, place.bottom});
  }
  CModuleWin::WriteKeys(node);
  LPrefNode suite(node, kKeySuiteGroup);
  if (suite.IsOpen()) m_suite.WriteKeys(suite);
}

void CAttenuatorWin::ReadKeys(LPrefNode& node) {
  const long master = node.GetInt(kKeyMaster, m_set.Gains().master);
  // Clamped before the cast, which would otherwise wrap: -5 becomes 0 and 70000 becomes 65535.
  m_set.SetMaster(nullptr, static_cast<uint16_t>(std::clamp<long>(master, 0, UINT16_MAX)));
  SetBypass(node.GetInt(kKeyBypass, Bypass() ? 1 : 0) != 0);
  {
    LPrefNode editor(node, kKeyEditorGroup, LPrefOpen::kFindOnly);
    std::array<int32_t, 4> place{};
    if (editor.IsOpen() && editor.GetRect(kKeyEditorPlace, place)) {
      m_curves.SetEditorPlace(CLRect{place[0], place[1], place[2], place[3]});
    }
  }
  LStr location;
  // Comes before the stored gains, which then replace those the document brought in. A file that
  // can't be opened does not stop the rest of the keys from being read.
  if (node.GetFileSpec(kKeyFile, location)) OpenFile(location);
  std::array<long, kAttChannels> gains{};
  const int32_t count = node.GetIntArray(kKeyFader, gains.data(), kAttChannels);
  // Runs over the number of values found, so channels missing from a short array keep the gain
  // they have.
  for (int32_t channel = 0; channel < count && channel < static_cast<int32_t>(kAttChannels); ++channel) {
    // Stored gains above unity are kept (the driver forms its product in 64 bits).
    m_set.SetChannelGain(nullptr, static_cast<uint32_t>(channel),
                         static_cast<uint16_t>(std::clamp<long>(gains[channel], 0, UINT16_MAX)));
  }
  CModuleWin::ReadKeys(node);
  LPrefNode suite(node, kKeySuiteGroup, LPrefOpen::kFindOnly);
  if (suite.IsOpen()) m_suite.ReadKeys(suite);
  // Last, because the calls above change the set and restoring must not look like an edit.
  m_set.SetModified(false);
}

void CAttenuatorWin::WriteChunk(LChunkWriter& parent) {
  // A copy, so that the bypass state can travel in `flag` without changing the set.
  CChanGainTable gains = m_set.Gains();
  gains.flag = Bypass() ? 1 : 0;
  WriteGainChunks(parent, gains);
  {
    LChunkWriter body(parent, kAttWinZozo);
    body.PutU32(kAttDocType);
    // Null for the selection sets: they go into the suite's own chunk further down, not into the
    // document.
    m_set.WriteChunks(body, nullptr);
  }
  {
    const CLRect place = m_curves.EditorPlace();
    LChunkWriter editor(parent, kAttEditorChunk);
    for (const int32_t value : {place.left, place.top, place.right, place.bottom}) {
      // Keeps the low 16 bits. A left edge of -8 is written as 0xFFF8, and ReadChunk gets -8 back.
      editor.PutU16(static_cast<uint16_t>(value));
    }
  }
  CModuleWin::WriteChunk(parent);
  LChunkWriter suite(parent, kAttSuiteChunk);
  m_suite.WriteChunk(suite);
}

void CAttenuatorWin::ReadChunk(LChunkReader& parent) {
  // Gathered over the loop and applied once after it, so the order of the chunks doesn't matter.
  // With no gain chunk the defaults of CChanGainTable are applied.
  CChanGainTable gains;
  for (;;) {
    LChunkReader chunk(parent);
    // A zero tag marks the end of the parent's chunks.
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kAttWinZozo) {
      uint32_t type = 0;
      // A chunk with the right tag but another type is passed over.
      if (chunk.GetU32(type) && type == kAttDocType) m_set.ReadChunks(chunk, nullptr);
      continue;
    }
    if (chunk.Tag() == kAttSuiteChunk) {
      m_suite.ReadChunk(chunk);
      continue;
    }
    if (chunk.Tag() == kAttEditorChunk) {
      // Stored 16-bit: read back sign-extended.
      std::array<int32_t, 4> place{};
      bool whole = true;
      // Stops reading at the first value that fails, and a place with fewer than four values is
      // ignored, not half applied.
      for (int32_t& value : place) whole = whole && chunk.GetI16(value);
      if (whole) m_curves.SetEditorPlace(CLRect{place[0], place[1], place[2], place[3]});
      continue;
    }
    if (ReadGainChunk(chunk, gains)) continue;
    // Whatever is not the attenuator's own is offered to the base class.
    ReadBaseChunk(chunk);
  }
  SetBypass(gains.flag != 0);
  m_set.ApplyGainTable(nullptr, gains);
  SelectCurve(m_set.CurveCount() > 0 ? 0 : -1);
  m_set.SetModified(false);
}

void CAttenuatorWin::SetEngineVars(LLayoutScript& engine) {
  CModuleWin::SetEngineVars(engine);
  // The layout script reads these names, so they must match the ones it uses.
  engine.SetVar("cols", m_columns);
  engine.SetVar("tmstrsl", m_faders.FirstVisibleColumn());
  engine.SetVar("cellw", m_faders.CellWidth());
  engine.SetVar("cellh", m_faders.CellHeight());
}

// Asks the layout how big the window would be with `columns` columns, by running it with a trial
// value. Without a live engine, or when the run fails, the size is (0, 0).
CLPoint CAttenuatorWin::LayoutSize(int32_t columns) {
  LLayoutScript* engine = LiveEngine();
  if (!engine) return {};
  m_columns = columns;
  SetEngineVars(*engine);
  const bool ran = engine->RunPref();
  // Put back before the result is tested, so a failed run does not leave the trial count in the
  // engine either.
  m_columns = kNewColumns;
  SetEngineVars(*engine);
  if (!ran) return {};
  return {static_cast<int32_t>(engine->SelfRect().Width()), static_cast<int32_t>(engine->SelfRect().Height())};
}

void CAttenuatorWin::StateChanged(LPaneState state) {
  CModuleWin::StateChanged(state);
  if (state == LPaneState::kActivate) m_suite.ShowIfVisible();
  if (state == LPaneState::kDeactivate) m_suite.HideUnlessOwnerFront();
}

void CAttenuatorWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                                   uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  m_suite.SetTitlePrefix(display_name);
}

// ---- Messages -------------------------------------------------------------------------

void CAttenuatorWin::ReadyMenus(LMenuBar& bar) {
  bar.EnableCommand(LStdCmd_Open, Text(kTextOpen).View());
  bar.EnableCommand(LStdCmd_Save, Text(kTextSave).View(), !m_set.IsModified());
  bar.EnableCommand(LStdCmd_SaveAs, Text(kTextSaveAs).View());
  // The last argument is true when there is nothing to act on: here no selected curve, and for
  // Save no change.
  bar.EnableCommand(kCmdImport, {}, SelectedCurve() < 0);
  bar.EnableCommand(kCmdCreate, Text(kTextCreate).View());
  bar.EnableCommand(kCmdSelSet);
  bar.EnableCommand(kCmdAllMax);
}

bool CAttenuatorWin::DoMenuItem(const LMenuItem& item) {
  // The comma drops the command's own result. An item counts as handled even when the user cancels
  // the dialog or the save fails.
  if (item.HasCommand(LStdCmd_Open)) return OpenCommand(), true;
  if (item.HasCommand(LStdCmd_Save)) return SaveCommand(), true;
  if (item.HasCommand(LStdCmd_SaveAs)) return SaveAsCommand(), true;
  if (item.HasCommand(kCmdImport)) return ImportCommand(), true;
  if (item.HasCommand(kCmdCreate)) return NewCurve(), true;
  if (item.HasCommand(kCmdAllMax)) return AllMax(), true;
  return false;
}

LMessage CAttenuatorWin::Handle(const LMessage& in) {
  // The suite's own last word comes while it is being destroyed.
  if (in.Is(LHandler_Destructing)) return CModuleWin::Handle(in);
  if (m_undo.Handle(in)) return LMessage::Empty();
  LHandler* const origin = in.Origin();
  if (in.Is(CPlomSelSetSuit_Select) && origin == &m_suite) {
    // The selection is mirrored both ways: a set chosen in the suite selects faders here, and a
    // change in the fader list is passed to the suite below.
    m_faders.SetSelection(m_suite.GetSelection());
    m_faders.ScrollSelectionIntoView();
    return LMessage::Empty();
  }
  if (const LMessage answer = m_suite.Handle(in); answer.Is(CPlomSelSetSuit_Handled)) return LMessage::Empty();
  if (in.Is(LListPane_SelChange) && origin == &m_faders) {
    m_suite.SetSelection(m_faders.SelectedChannels());
    return LMessage::Empty();
  }
  // A click on the window itself (no pane under it) ends the fader selection.
  if (in.Is(LMouse_Click) && in.Receiver() == this && origin == LMouseState::Instance()) {
    // No return here, so the base class still gets the click.
    m_faders.ClearSelection();
  }
  if (in.Is(LWindowPlacer_Grow)) {
    // The base class answers first, and its limits are then narrowed. If the trial layout gives no
    // size, they stay as the base class left them.
    LMessage reply = CModuleWin::Handle(in);
    if (auto* placer = dynamic_cast<LWindowPlacer*>(origin)) {
      // Sideways only: the least width and the one height are the layout's
      // for the least columns; the widest stays the placer's.
      const CLPoint least = LayoutSize(kLeastColumns);
      if (least.x > 0 && least.y > 0) placer->SetSizeRequest(least.x, least.y, placer->MaxWidth(), least.y);
    }
    return reply;
  }
  if (in.Is(CSlider_Change) && origin == &m_master) {
    // The driver is not called here; the set's notice reaches it through OnSetChange.
    m_set.SetMaster(this, static_cast<uint16_t>(std::clamp<int32_t>(m_master.GetIntValue(), 0, CChanGainTable::kUnity)));
    return LMessage::Empty();
  }
  if (in.Is(LStdCheck_Change) && origin == &m_bypass) {
    // Not an edit of the document: no undo step, the modified flag stays.
    if (m_driver) m_driver->SetBypass(m_bypass.IsChecked());
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(origin)) ReadyMenus(*bar);
    // The base class gets the message as well, after the window's own commands are enabled.
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(origin)) {
      // An item that is not one of the window's commands falls through to the base class.
      if (DoMenuItem(*item)) return LMessage::Empty();
    }
  }
  return CModuleWin::Handle(in);
}
