/*
 * Runs the Patch bay window around one m_set of channel pairs and names, which all its views show.
 * Changes to the pairs go into m_set, and its listener OnSetChange then passes them to the driver
 * and the span text, so the commands need not do so themselves. Documents go through m_doc, which
 * calls back into ReadDocument and SaveTo. Handle receives the messages and gives menu items to
 * DoMenuItem; what neither takes goes on to CModuleWin. LastSettings() is one record shared by the
 * windows of this kind.
 */
#include "sequencing/patchbay/patch_bay_win.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/files/whole_file.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/read_faults.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "platform/system/beep.h"
#include "sequencing/patchbay/patch_command_line.h"
#include "sequencing/patchbay/patch_doc.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/draw/font.h"
#include "ui/dnd/drop.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"

namespace {

constexpr char kPatchOpenTypes[] = "PBAYFFLT";
constexpr char kPatchSaveTypes[] = "PBAYFFMT";
constexpr char kPatchUntitled[] = "untitled.dmp";

constexpr char kCmdCkTest[] = "CPBayCmd_CkTest";
constexpr char kCmdStraight[] = "CPBayCmd_Strght";
constexpr char kCmdDisconnect[] = "CPBayCmd_Discon";
constexpr char kCmdNeedless[] = "CPBayCmd_Needless";
constexpr char kCmdReverse[] = "cPBayRevDir";
constexpr char kCmdCable[] = "CPBayCmd_Cable";
constexpr char kCmdParallel[] = "CPBayCmd_Paral";
constexpr char kCmdPairList[] = "CPBayCmd_Alter";
constexpr char kCmdCreate[] = "CAppCmd_Create";
constexpr char kCmdSortIn[] = "CPBayCmd_SortIn";
constexpr char kCmdSortOut[] = "CPBayCmd_SortOut";
constexpr char kCmdCommandLine[] = "CPBayCmd_VwCmdIn";
constexpr char kCmdNames[] = "CPBayCmd_Name";
constexpr char kCmdShowNames[] = "CPBayCmd_OName";
constexpr char kCmdNameLoad[] = "CPBayCmd_NameLoad";
constexpr char kCmdNameSave[] = "CPBayCmd_NameSave";
constexpr char kCmdTestOptions[] = "cPBayTestOptions";
// Each command with the settings field it flips. OnSettingsChange reacts to the range kSetPtfc to
// kSetPtbk, so a field added here must lie inside that range to take effect at once.
constexpr std::array<std::pair<const char*, uint8_t>, 4> kTestOptions{{
    {"cPBayTestFocus", kSetPtfc},
    {"cPBayTestHover", kSetPthv},
    {"cPBayTestSolo", kSetPtsl},
    {"cPBayTestBlink", kSetPtbk},
}};

// Serves in two places: in the family group it holds the last folder, in a window's keys the
// document's location.
constexpr std::string_view kKeyFile = "fspec";
constexpr std::string_view kKeyBypass = "bypass";
constexpr std::string_view kKeyDivide = "divide";
constexpr std::string_view kKeyViewMode = "vwmode";
constexpr std::string_view kKeyShowNames = "vwname";
constexpr std::string_view kKeyTest = "cktest";
constexpr std::string_view kKeyCommandLine = "cmdin";

constexpr uint32_t kPatchWinZozo = 0x5A4F5A4F;  // 'ZOZO'
constexpr uint8_t kPatchReturnKey = 13;
constexpr uint8_t kPatchEnterKey = 3;
constexpr uint8_t kPatchLineFeed = 10;
// Far past any patch document or pair text (a full patch with every name is
// well under 64 KB).
constexpr uint64_t kPatchMaxFileBytes = 16u << 20;
constexpr int32_t kPatchNewColumns = 12;

// The caller must make sure that at + 3 lies inside `bytes`; nothing is checked here. The bytes 5A
// 4F 5A 4F give 0x5A4F5A4F.
uint32_t PatchBigEndianAt(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

bool HasDmpExtension(const LStr& location) {
  std::string name = GetPathFileName(location);
  // Four characters or fewer leave no room for a name in front of the extension.
  if (name.size() <= 4) return false;
  // Case is ignored. The lambda takes an unsigned char because std::tolower is undefined for
  // negative values, which a plain char above 127 may be.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.ends_with(CPatchBayWin::kExtension);
}

// Without settings or a root record every option reads as off.
bool PatchTestOption(uint8_t field) {
  const CAppSettings* settings = CAppSettings::Instance();
  const LRec* root = settings ? settings->Root() : nullptr;
  return root && root->GetU8(field) != 0;
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------

CPatchBayWin::CPatchBayWin(LHandler* manager, LPane* window_parent, CPBayDriver* driver)
    : CModuleWin(manager, window_parent, ModuleWindowSpec(manager, LResKey(CPatchBayWin::kMenuBarName)), &SavedPlace()),
      m_driver(driver),
      m_undo(kUndoBytes),
      m_names(this, {this, &ChannelInfo}),
      m_doc(*this,
            {kPatchOpenTypes, kPatchSaveTypes, kPatchUntitled, &LastSettings().folder,
             CModuleDocTitle::kWithoutExtension},
            [this] { return m_set.IsModified(); }, [this](const LStr& location) { return ReadDocument(location); },
            [this](const LStr& location) { return SaveTo(location); }),
      m_drop(this, this, 1),
      m_bypass(this),
      m_span_caption(this, this),
      m_span(this, this),
      m_command_caption(this, this),
      m_command(this, this) {
  m_doc.tell = [this](std::string_view text) { ShowFileError(text); };
  m_doc.open_failed = [](const LStr&) {};  // the reader says why it refuses a file
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  SetTitle(Text(kTextTitle).View());
  m_bypass.SetTitle(Text(kTextBypass).View());
  m_span_caption.SetText(Text(kTextSpan).View());
  m_command_caption.SetText(Text(kTextCommandLine).View());
  // All views are made now and share m_set; only the one for m_view_mode stays visible. Later
  // switches change visibility alone, so each view keeps its own state while hidden.
  for (uint32_t mode = 0; mode < kPatchViewModes; ++mode) {
    m_views[mode] = MakePatchView(static_cast<PatchViewMode>(mode), this, m_set, this);
    if (mode != m_view_mode) m_views[mode]->ChangeState(LPaneState::kHide);
  }
  m_sides = std::make_unique<CSideHeaderFrame>(this, kHeaderAlignLeft, false, 0);
  // PlaceCaptions addresses these items by kCaptionInputs and kCaptionOutputs, so they must be
  // added in the same order, inputs first.
  for (const uint32_t text : {kTextInputs, kTextOutputs}) {
    m_sides->AddItem(Text(text).View(), LFont(platform::FontKind::kSmallSystem));
  }
  // Hidden directly and not through SetShowCommandLine, which would lay the window out before its
  // layout is set.
  m_show_cmd = LastSettings().show_cmd;
  if (!m_show_cmd) {
    m_command_caption.ChangeState(LPaneState::kHide);
    m_command.ChangeState(LPaneState::kHide);
  }
  UpdateSpan();
  LStrListResRef layout;
  layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  PlaceWindow(kDefaultPlace);
  SetLayout(layout, LLayoutMode::kLive);
  Relayout();
  m_set.AddListener(this, &OnSetChange);
  if (CAppSettings* settings = CAppSettings::Instance()) settings->AddListener(this, &OnSettingsChange);
  // The listener hears only later changes, so the driver is given the starting pairs here.
  SendPairs();
}

// Both listeners hold a raw `this` and must go before the window does. The settings are looked up
// again because they may no longer exist.
CPatchBayWin::~CPatchBayWin() {
  if (CAppSettings* settings = CAppSettings::Instance()) settings->RemoveListener(this, &OnSettingsChange);
  m_set.RemoveListener(this, &OnSetChange);
  // The views listen to the set: they go before it.
  m_sides.reset();
  for (auto& view : m_views) view.reset();
}

bool CPatchBayWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  // The driver is made first because the window takes a plain pointer to it. Ownership of both
  // passes to `parts`.
  auto driver = std::make_unique<CPBayDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CPatchBayWin>(&args.manager, args.window_parent, driver.get());
  parts.driver = std::move(driver);
  return true;
}

SPatchBayLastSettings& CPatchBayWin::LastSettings() noexcept {
  // One record for all Patch bay windows. It lives until the program ends, which m_doc needs, as
  // it keeps a pointer to the folder in it.
  static SPatchBayLastSettings settings;
  return settings;
}

void CPatchBayWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CPatchBayWin>::SaveLastSettings(group);
  const SPatchBayLastSettings& last = LastSettings();
  if (!last.folder.IsEmpty()) group.PutString(kKeyFile, last.folder.View());
  group.PutInt(kKeyTest, last.test ? 1 : 0);
  group.PutInt(kKeyCommandLine, last.show_cmd ? 1 : 0);
}

void CPatchBayWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CPatchBayWin>::LoadLastSettings(group);
  // Present values serve as defaults, so a key missing from the group changes nothing.
  SPatchBayLastSettings& last = LastSettings();
  LStr folder;
  if (group.GetString(kKeyFile, folder)) last.folder = folder;
  last.test = group.GetInt(kKeyTest, last.test ? 1 : 0) != 0;
  last.show_cmd = group.GetInt(kKeyCommandLine, last.show_cmd ? 1 : 0) != 0;
}

void RegisterPatchBay() {
  RegisterModuleKind(CPatchBayWin::kKind, &CPatchBayWin::Make);
  RegisterModuleGroup("pat", &CPatchBayWin::SaveLastSettings, &CPatchBayWin::LoadLastSettings);
}

// ---- Keeping the driver and the texts current --------------------------------------------

void CPatchBayWin::OnSetChange(void* context, uint32_t kind, uint32_t /*index*/) {
  auto& self = *static_cast<CPatchBayWin*>(context);
  // Relies on the numbering of the kinds: everything up to kPairChanged counts as a change to the
  // pairs. A new kind must be numbered on the proper side of it.
  if (kind <= CPatchSet::kPairChanged) {
    self.UpdateSpan();
    self.SendPairs();
  } else if (kind == CPatchSet::kHighlightChanged) {
    self.UpdateTest();
  }
}

void CPatchBayWin::OnSettingsChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CPatchBayWin*>(context);
  const CAppSettings* settings = CAppSettings::Instance();
  // A field number means something only within its own record, so changes to records other than
  // the root are dropped before the range test.
  if (!settings || change.record != settings->Root()) return;
  if (change.field >= kSetPtfc && change.field <= kSetPtbk) self.UpdateTest();
}

void CPatchBayWin::SendPairs() {
  if (m_driver) m_driver->SetPatches(m_set.Pairs().Span());
}

std::string CPatchBayWin::SpanOf(const CPatchPairList& pairs) {
  // Starts with low above every channel and high at 0, so the first pair sets both. An output of 0
  // is left out: the pairs {5, 0} and {3, 20} give "3 - 20". With no pairs high stays 0 and only
  // the dash is shown.
  uint32_t low = CPatchSet::kChannels + 1;
  uint32_t high = 0;
  for (const SPatchPair& pair : pairs) {
    low = std::min<uint32_t>(low, pair.input);
    high = std::max<uint32_t>(high, pair.input);
    if (pair.output != 0) {
      low = std::min<uint32_t>(low, pair.output);
      high = std::max<uint32_t>(high, pair.output);
    }
  }
  if (high == 0) return " - ";
  return std::string(FormatULong(low).View()) + " - " + std::string(FormatULong(high).View());
}

void CPatchBayWin::UpdateSpan() { m_span.SetText(SpanOf(m_set.Pairs())); }

// Works out which channel the test lights and tells the driver. A clicked highlight always counts
// while the test is on; focus and hover count only with their options set. Otherwise the channel
// is 0, and that is sent too, so an earlier highlight does not linger in the driver.
void CPatchBayWin::UpdateTest() {
  uint16_t channel = 0;
  if (LastSettings().test) {
    if (m_set.IsClickHighlight() || (m_set.IsFocusHighlight() && PatchTestOption(kSetPtfc)) ||
        (m_set.IsHoverHighlight() && PatchTestOption(kSetPthv))) {
      channel = m_set.HighlightChannel();
    }
  }
  // Kept before the driver is looked at, so the value is right in a window without one.
  m_test_channel = channel;
  if (!m_driver) return;
  m_driver->SetSolo(PatchTestOption(kSetPtsl));
  m_driver->SetBlink(PatchTestOption(kSetPtbk));
  m_driver->SetHighlight(m_set.HighlightSide() == CPatchSet::kInputSide, channel);
}

// ---- Channel names as selection sets ------------------------------------------------------

bool CPatchBayWin::ChannelInfo(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color) {
  CPatchSet& set = static_cast<CPatchBayWin*>(context)->m_set;
  if (color) return false;  // channels have no colours here
  // Finds the next named channel at or after `index` and moves `index` to it. With names at 4 and
  // 9, a start at 0 answers 4, a start at 5 answers 9, and a start at 10 answers false.
  if (mode == kSelInfoGet) {
    for (uint32_t channel = index; channel < CPatchSet::kChannels; ++channel) {
      if (set.ChannelName(channel).IsEmpty()) continue;
      index = channel;
      name = set.ChannelName(channel);
      return true;
    }
    return false;
  }
  // An empty name clears the names of all channels, whatever `index` says. A single name cannot be
  // cleared this way.
  if (name.IsEmpty()) {
    for (uint32_t channel = 0; channel < CPatchSet::kChannels; ++channel) set.SetName(nullptr, channel, {}, false);
  } else {
    set.SetName(nullptr, index, name.View(), false);
  }
  return true;
}

void CPatchBayWin::LoadNames() { m_names.OpenFile(false); }

bool CPatchBayWin::SaveNames() { return m_names.SaveFile(); }

// ---- Pairs handed over ------------------------------------------------------------------

void CPatchBayWin::PutPairs(const std::vector<SPatchPair>& pairs) {
  CPatchPairList list;
  // Capped because a larger size would wrap in the cast. This only reserves room; the loop still
  // adds every pair.
  list.Reserve(static_cast<uint32_t>(std::min<size_t>(pairs.size(), UINT32_MAX)));
  for (const SPatchPair& pair : pairs) list.AddPair(pair);
  // Pairs handed over belong to no file, so the window lets go of its document before taking them.
  // They then arrive in a single Assign.
  SetDocFile(LStr());
  m_set.Assign(this, list);
}

std::vector<SPatchPair> CPatchBayWin::GetPairs() const {
  // The caller gets a copy, which does not follow later edits.
  const std::span<const SPatchPair> pairs = m_set.Pairs().Span();
  return {pairs.begin(), pairs.end()};
}

// ---- Documents --------------------------------------------------------------------------

bool CPatchBayWin::IsPatchDocument(std::span<const uint8_t> bytes) {
  // The size test comes first because the reads below it need 12 bytes. Bytes 0 to 3 must hold the
  // tag and bytes 8 to 11 the type; bytes 4 to 7 are not looked at.
  return bytes.size() >= 12 && PatchBigEndianAt(bytes, 0) == kPatchWinZozo && PatchBigEndianAt(bytes, 8) == kPatchDocType;
}

bool CPatchBayWin::AskToGoOn(uint32_t question) { return m_doc.AskToGoOn(question); }

// Tries a patch document first and pair text second. kDocument reports a patch document;
// kFileSettled reports imported text, for which this method has already dealt with the document
// name and the folder; kNotRead comes after a message has been shown.
CModuleDocRead CPatchBayWin::ReadDocument(const LStr& location) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(location, kPatchMaxFileBytes, bytes)) {
    // Missing, unreadable or past the size a patch may be: said with the
    // file's name and why; the patch and its file stay.
    ShowMessage(FileOpenErrorText(location, kPatchMaxFileBytes));
    return CModuleDocRead::kNotRead;
  }
  if (IsPatchDocument(bytes)) {
    LMemStrm stream(bytes);
    // When this read fails, control falls through to the attempt at pair text and does not return
    // here.
    if (ReadPatchDoc(m_set, stream)) {
      m_undo.Buffer().Clear();
      m_set.SetModified(false);
      return CModuleDocRead::kDocument;
    }
  }
  CPatchPairList pairs;
  ReadPatchTextPairs(bytes, pairs);
  if (pairs.IsEmpty()) {
    // Neither a document nor pair text: the patch and its file stay. A
    // document head cut short is said as damaged, where it is.
    LReadFaults faults;
    {
      // The head is read again only so that `faults` can note any damage; the type itself is
      // thrown away.
      LMemStrm head(bytes);
      LChunkReader top(head);
      uint32_t type = 0;
      if (top.Tag() == kPatchWinZozo) (void)top.GetU32(type);
    }
    if (faults.HasDamage()) {
      ShowMessage(FileOpenErrorText(location, kPatchMaxFileBytes, faults.Refusal()));
    } else {
      ShowMessage(Text(kTextNotPatchFile).View());
    }
    return CModuleDocRead::kNotRead;
  }
  // Imported pairs: the text file never becomes the document file, so that
  // Save asks for a name instead of writing a document over the text.
  m_undo.Buffer().Clear();
  m_set.Assign(nullptr, pairs);
  SetDocFile(LStr());
  // Set after the Assign, although the pairs were only just loaded: they are in no document yet,
  // so closing the window has to ask about them.
  m_set.SetModified(true);
  LStr folder;
  // The folder is remembered here because the import sets no document file.
  if (NormalizeRelativePath(location, folder)) LastSettings().folder = folder;
  return CModuleDocRead::kFileSettled;
}

// Replaces the patch without asking. OpenDropped is the variant that asks about unsaved changes
// first.
bool CPatchBayWin::OpenFile(const LStr& location) { return m_doc.Read(location) != CModuleDocRead::kNotRead; }

bool CPatchBayWin::OpenDropped(const LStr& location) {
  if (!AskToGoOn(CSaveChangesDialog::kQuestionSave)) return false;
  return OpenFile(location);
}

void CPatchBayWin::OpenCommand() { m_doc.Open(); }

bool CPatchBayWin::SaveTo(const LStr& location) {
  LFileSave save(location);
  WritePatchDoc(m_set, save.Stream());
  const uint32_t error = save.Commit();
  // On failure the set stays marked as modified. The document's name is not changed here in either
  // case.
  if (error != 0) return false;
  m_set.SetModified(false);
  return true;
}

bool CPatchBayWin::SaveCommand() { return m_doc.Save(); }

bool CPatchBayWin::SaveAsCommand() { return m_doc.SaveAs(); }

void CPatchBayWin::SetDocFile(const LStr& location) { m_doc.SetFile(location); }

void CPatchBayWin::ShowMessage(std::string_view text) { module_doc::ShowMessage(*this, text); }

void CPatchBayWin::ShowFileError(std::string_view text) { ShowMessage(text); }

// ---- The module -------------------------------------------------------------------------

void CPatchBayWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                                 uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  m_names.SetTitlePrefix(display_name);
}

bool CPatchBayWin::TakeFile(const LStr& location) {
  if (!HasDmpExtension(location)) return false;
  // The head alone tells a document: a large one is refused by the read,
  // with a message, not left to no module at all.
  std::array<uint8_t, 12> head{};
  {
    LForkStrm file(location, 0, 0);
    // A file shorter than 12 bytes is refused as well, because Read then answers less than
    // head.size(). The block ends this stream before m_doc is given the location.
    if (!file.IsOpen() || file.Read(head) != head.size() || !IsPatchDocument(head)) return false;
  }
  m_doc.TakeHandedFile(location);
  return true;
}

bool CPatchBayWin::CanClose() { return AskToGoOn(CSaveChangesDialog::kQuestionClose); }

bool CPatchBayWin::HasUnsavedDocument() const { return m_set.IsModified(); }

std::string_view CPatchBayWin::DocumentExtension() const { return kExtension; }

void CPatchBayWin::WriteDocument(LStrm& stream) { WritePatchDoc(m_set, stream); }

void CPatchBayWin::WriteKeys(LPrefNode& node) {
  // An untitled patch writes no file entry. The location is stored as URL text and read back
  // through GetFileSpec.
  if (!m_doc.IsUntitled()) node.PutString(kKeyFile, FileSpecToURLText(m_doc.File()).View());
  node.PutInt(kKeyBypass, Bypass() ? 1 : 0);
  node.PutInt(kKeyDivide, View(PatchViewMode::kCables).Divide() ? 1 : 0);
  node.PutInt(kKeyViewMode, m_view_mode);
  node.PutInt(kKeyShowNames, m_show_names ? 1 : 0);
  CModuleWin::WriteKeys(node);
}

void CPatchBayWin::ReadKeys(LPrefNode& node) {
  m_bypass.SetChecked(node.GetInt(kKeyBypass, Bypass() ? 1 : 0) != 0);
  View(PatchViewMode::kCables).SetDivide(node.GetInt(kKeyDivide, View(PatchViewMode::kCables).Divide() ? 1 : 0) != 0);
  m_set.SetModified(false);
  CModuleWin::ReadKeys(node);
  // The restored bypass goes to the driver as well as to the check box.
  if (m_driver) m_driver->SetHold(Bypass());
  LStr location;
  // The result is ignored on purpose of the flow: view mode and names below are applied even when
  // the file cannot be read.
  if (node.GetFileSpec(kKeyFile, location)) OpenFile(location);
  // Clamped as a signed number before the cast, so a stored -1 gives 0 and a stored 7 gives 2.
  SetViewMode(static_cast<uint32_t>(std::clamp<long>(node.GetInt(kKeyViewMode, m_view_mode), 0, 2)));
  SetShowNames(node.GetInt(kKeyShowNames, m_show_names ? 1 : 0) != 0);
}

void CPatchBayWin::WriteChunk(LChunkWriter& parent) {
  {
    LChunkWriter state(parent, kTagState);
    // ReadChunk takes these values by position and stops at the first one missing, so their order
    // is fixed and a new one goes at the end.
    state.PutU16(Bypass() ? 1 : 0);
    state.PutU16(View(PatchViewMode::kCables).Divide() ? 1 : 0);
    state.PutU16(static_cast<uint16_t>(m_view_mode));
    state.PutU16(m_show_names ? 1 : 0);
    state.PutText(FileSpecToURLText(m_doc.File()).View());
  }
  {
    LChunkWriter zozo(parent, kPatchWinZozo);
    // The pairs are stored in the state itself, so restoring does not depend on the document's
    // file.
    WritePatchDocBody(m_set, zozo);
  }
  CModuleWin::WriteChunk(parent);
}

void CPatchBayWin::ReadChunk(LChunkReader& parent) {
  uint32_t view_mode = 0;
  bool show_names = false;
  for (;;) {
    LChunkReader chunk(parent);
    // Tag 0 marks the end of the chunks.
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kTagState) {
      // A value missing at the chunk's end leaves the rest as it was.
      uint32_t value = 0;
      if (!chunk.GetU16(value)) continue;
      m_bypass.SetChecked(value != 0);
      if (!chunk.GetU16(value)) continue;
      View(PatchViewMode::kCables).SetDivide(value != 0);
      if (!chunk.GetU16(value)) continue;
      view_mode = value;
      if (!chunk.GetU16(value)) continue;
      show_names = value != 0;
      LStr location;
      if (!chunk.GetText(location)) continue;
      // Only names the document. The file is not read; the patch comes from its own chunk in the
      // same state.
      SetDocFile(location);
      continue;
    }
    if (chunk.Tag() == kPatchWinZozo) {
      uint32_t type = 0;
      // The type word is consumed here, and ReadPatchDocBody carries on behind it. A chunk of
      // another type is passed over.
      if (!chunk.GetU32(type) || type != kPatchDocType) continue;
      ReadPatchDocBody(m_set, chunk);
      m_set.SetModified(false);
      continue;
    }
    if (chunk.Tag() == kPatchTagPairs) {
      // An older module state kept the pairs alone.
      CPatchPairList pairs;
      ReadPatchPairs(chunk, pairs);
      m_set.Clear();
      m_set.Assign(nullptr, pairs);
      m_set.SetModified(false);
      continue;
    }
    ReadBaseChunk(chunk);
  }
  if (m_driver) m_driver->SetHold(Bypass());
  // View mode and names are collected in the loop and applied once after it, whatever order the
  // chunks came in.
  SetViewMode(view_mode);
  SetShowNames(show_names);
}

// ---- Commands ---------------------------------------------------------------------------

bool CPatchBayWin::RunCommandLine(std::string_view text) {
  const SPatchCommandLine line = ParsePatchCommandLine(text);
  if (!line.inputs_named && !line.outputs_named) {
    // A line of words or signs names no channel: said aloud, not ignored.
    // An empty line does nothing.
    if (text.find_first_not_of(" \t") != std::string_view::npos) platform::Beep();
    return false;
  }
  CPatchViewFrame& cables = View(PatchViewMode::kCables);
  // The cables view shows what the line named. The other side is emptied first, so only one side
  // ends up selected; a line naming both selects its inputs.
  if (line.inputs_named) {
    cables.SelectChannels(false, {});
    cables.SelectChannels(true, line.inputs);
  } else if (line.outputs_named) {
    cables.SelectChannels(true, {});
    cables.SelectChannels(false, line.outputs);
  }
  // The new pairs are built apart from m_set, so a line that cannot be applied leaves the patch
  // alone, though the selection above has already changed.
  CPatchPairList result;
  if (!ApplyPatchCommandLine(line, m_set.Pairs(), result)) return false;
  m_set.Assign(this, result);
  return true;
}

void CPatchBayWin::CreatePair() {
  // Indexed by channel number from 1, hence the extra place; an output of 0 marks entry 0, which
  // the search never visits. With the pairs {1, 1} and {2, 3} the new pair is {4, 4}. When every
  // channel is taken the search stops at the last one and uses it again.
  std::array<bool, CPatchSet::kChannels + 1> used{};
  for (const SPatchPair& pair : m_set.Pairs()) {
    // Guards the array: a channel above kChannels would write past its end.
    if (pair.input <= CPatchSet::kChannels) used[pair.input] = true;
    if (pair.output <= CPatchSet::kChannels) used[pair.output] = true;
  }
  uint16_t channel = 1;
  while (channel < CPatchSet::kChannels && used[channel]) ++channel;
  m_set.InsertPair(this, m_set.PairCount(), {channel, channel});
}

void CPatchBayWin::SetShowNames(bool show) {
  m_show_names = show;
  // Hidden views are told too, so SetViewMode need not pass the setting on.
  for (auto& view : m_views) view->SetShowNames(show);
  // The cells measured again: the visible view's texts may have moved.
  PlaceCaptions();
}

void CPatchBayWin::SetViewMode(uint32_t mode) {
  // A mode out of range becomes 0. Asking for the mode already shown returns before anything is
  // laid out again.
  if (mode >= kPatchViewModes) mode = 0;
  if (mode == m_view_mode) return;
  m_views[m_view_mode]->ChangeState(LPaneState::kHide);
  m_view_mode = mode;
  m_views[m_view_mode]->ChangeState(LPaneState::kShow);
  Relayout();
}

void CPatchBayWin::SetShowCommandLine(bool show) {
  if (show == m_show_cmd) return;
  m_show_cmd = show;
  const LPaneState state = show ? LPaneState::kShow : LPaneState::kHide;
  m_command_caption.ChangeState(state);
  m_command.ChangeState(state);
  Relayout();
  // Focus is asked for after the field is shown and laid out, and the old line is selected so that
  // typing replaces it.
  if (show) {
    m_command.RequestFocus();
    m_command.SelectAll();
  }
}

void CPatchBayWin::SetBypass(bool bypass) {
  m_bypass.SetChecked(bypass);
  if (m_driver) m_driver->SetHold(bypass);
}

void CPatchBayWin::SetEngineVars(LLayoutScript& engine) {
  CModuleWin::SetEngineVars(engine);
  engine.SetVar("cols", kPatchNewColumns);
  // The layout script learns here whether the command line shows, which is why SetShowCommandLine
  // has to call Relayout.
  engine.SetVar("viscmd", m_show_cmd ? 1 : 0);
}

void CPatchBayWin::AfterEngine(LLayoutScript& engine) {
  CModuleWin::AfterEngine(engine);
  m_tlst = engine.GetVar("tlst");
  m_lext = engine.GetVar("lext");
  // Every view gets the place the script worked out, hidden ones included. The captions come after
  // this because they take their baselines from the visible view.
  for (auto& view : m_views) view->SetListPlace(m_tlst, m_lext);
  PlaceCaptions();
}

void CPatchBayWin::PlaceCaptions() {
  // There is nothing to place while the side header does not exist.
  if (!m_sides) return;
  const CPatchViewFrame& view = VisibleView();
  const int32_t baselines[] = {view.InputBaseline(), view.OutputBaseline()};
  for (const int32_t item : {kCaptionInputs, kCaptionOutputs}) {
    // The two caption constants index `baselines`, so they must be 0 and 1. A negative baseline
    // hides the caption. With the view's top at 40, a baseline of 15 and the header's top at 10,
    // the caption lands at 40 + 15 - 10 = 45.
    const int32_t baseline = baselines[item];
    m_sides->ShowItem(item, baseline >= 0);
    // The view's frame coordinates, moved into the side header's.
    if (baseline >= 0) m_sides->PlaceItemAtBaseline(item, view.Frame().top + baseline - m_sides->Frame().top);
  }
}

void CPatchBayWin::ReadyMenus(LMenuBar& bar) {
  bar.EnableCommand(kCmdCkTest);
  if (LastSettings().test) bar.CheckCommand(kCmdCkTest);
  bar.EnableCommand(LStdCmd_Open, Text(kTextOpen).View());
  bar.EnableCommand(LStdCmd_Save, Text(kTextSave).View(), !m_set.IsModified());
  bar.EnableCommand(LStdCmd_SaveAs, Text(kTextSaveAs).View());
  for (const char* command : {kCmdStraight, kCmdDisconnect, kCmdNeedless, kCmdReverse, kCmdNames, kCmdTestOptions}) {
    bar.EnableCommand(command);
  }
  bar.EnableCommand(kCmdCable);
  bar.EnableCommand(kCmdPairList);
  bar.EnableCommand(kCmdParallel);
  if (m_view_mode == static_cast<uint32_t>(PatchViewMode::kCables)) bar.CheckCommand(kCmdCable);
  if (m_view_mode == static_cast<uint32_t>(PatchViewMode::kPairList)) bar.CheckCommand(kCmdPairList);
  if (m_view_mode == static_cast<uint32_t>(PatchViewMode::kParallel)) bar.CheckCommand(kCmdParallel);
  // True outside the cables view. Creating a pair and both sorts depend on it, passed negated like
  // the modified mark for Save above.
  const bool lists = m_view_mode != static_cast<uint32_t>(PatchViewMode::kCables);
  bar.EnableCommand(kCmdCreate, Text(kTextCreate).View(), !lists);
  bar.EnableCommand(kCmdSortIn, {}, !lists);
  bar.EnableCommand(kCmdSortOut, {}, !lists);
  bar.EnableCommand(kCmdCommandLine);
  if (m_show_cmd) bar.CheckCommand(kCmdCommandLine);
  bar.EnableCommand(kCmdShowNames);
  bar.EnableCommand(kCmdNameLoad);
  bar.EnableCommand(kCmdNameSave);
  if (m_show_names) bar.CheckCommand(kCmdShowNames);
  for (const auto& [command, field] : kTestOptions) {
    bar.EnableCommand(command);
    if (PatchTestOption(field)) bar.CheckCommand(command);
  }
}

bool CPatchBayWin::DoMenuItem(const LMenuItem& item) {
  if (item.HasCommand(kCmdCkTest)) {
    LastSettings().test = !LastSettings().test;
    // Called at once, so a highlight already standing reaches the driver or is taken from it
    // without waiting for the next highlight change.
    UpdateTest();
    return true;
  }
  if (item.HasCommand(LStdCmd_Open)) return OpenCommand(), true;
  if (item.HasCommand(LStdCmd_Save)) return SaveCommand(), true;
  if (item.HasCommand(LStdCmd_SaveAs)) return SaveAsCommand(), true;
  if (item.HasCommand(kCmdStraight)) {
    m_set.MakeStraight(this);
    m_set.SetModified(false);
    return true;
  }
  if (item.HasCommand(kCmdDisconnect)) {
    m_set.DisconnectAll(this);
    m_set.SetModified(false);
    return true;
  }
  if (item.HasCommand(kCmdNeedless)) return m_set.RemoveNeedless(this), true;
  if (item.HasCommand(kCmdReverse)) return m_set.ReverseDirection(this), true;
  if (item.HasCommand(kCmdCable)) return SetViewMode(static_cast<uint32_t>(PatchViewMode::kCables)), true;
  if (item.HasCommand(kCmdPairList)) return SetViewMode(static_cast<uint32_t>(PatchViewMode::kPairList)), true;
  if (item.HasCommand(kCmdParallel)) return SetViewMode(static_cast<uint32_t>(PatchViewMode::kParallel)), true;
  if (item.HasCommand(kCmdCreate)) return CreatePair(), true;
  if (item.HasCommand(kCmdSortIn)) return m_set.SortByInput(this), true;
  if (item.HasCommand(kCmdSortOut)) {
    // The parallel view gets the first chance to sort its outputs itself. The set is sorted only
    // when that view declines or another one is showing.
    if (m_view_mode != static_cast<uint32_t>(PatchViewMode::kParallel) || !VisibleView().SortOutputs()) {
      m_set.SortByOutput(this);
    }
    return true;
  }
  if (item.HasCommand(kCmdCommandLine)) {
    SetShowCommandLine(!m_show_cmd);
    // Remembered here and not in SetShowCommandLine, so only the user's own choice becomes the
    // default for new windows.
    LastSettings().show_cmd = m_show_cmd;
    return true;
  }
  if (item.HasCommand(kCmdShowNames)) return SetShowNames(!m_show_names), true;
  if (item.HasCommand(kCmdNameLoad)) return LoadNames(), true;
  if (item.HasCommand(kCmdNameSave)) return SaveNames(), true;
  for (const auto& [command, field] : kTestOptions) {
    if (!item.HasCommand(command)) continue;
    if (CAppSettings* settings = CAppSettings::Instance(); settings && settings->Root()) {
      // Only the record is changed here. The change comes back through OnSettingsChange, which
      // calls UpdateTest. Without settings nothing changes, yet the item counts as handled.
      LRecRef(settings->Root()).SetU8(nullptr, field, PatchTestOption(field) ? 0 : 1);
    }
    return true;
  }
  return false;
}

LMessage CPatchBayWin::Handle(const LMessage& in) {
  // The undo handler sees every message first; what it takes goes no further.
  if (m_undo.Handle(in)) return LMessage::Empty();
  LHandler* const origin = in.Origin();
  if (in.Is(LEditText_Down) && origin == &m_command) {
    const LKeyState* keys = LKeyState::Instance();
    const uint8_t key = keys ? keys->Character() : 0;
    // Return, Enter and line feed run the line. Other keys fall through to the base class.
    if (key == kPatchReturnKey || key == kPatchEnterKey || key == kPatchLineFeed) {
      RunCommandLine(m_command.GetText());
      // The line stays in the field but selected, so the next one typed replaces it.
      m_command.SelectAll();
      return LMessage::Empty();
    }
  }
  if (in.Is(LDropPane_Enter) && origin == &m_drop) {
    if (LFileDropReader(m_drop.Drag()).HasFiles()) m_drop.SetDropEffect(kDropCopy);
    return LMessage::Empty();
  }
  if (in.Is(LDropPane_Drop) && origin == &m_drop) {
    std::string path;
    // Only the first file of a drop is opened, and OpenDropped asks about unsaved changes before
    // it.
    if (LFileDropReader(m_drop.Drag()).GetFileResolved(0, path)) OpenDropped(LocationFromPath(path));
    return LMessage::Empty();
  }
  if (in.Is(LStdCheck_Change) && origin == &m_bypass) {
    if (m_driver) m_driver->SetHold(m_bypass.IsChecked());
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(origin)) ReadyMenus(*bar);
    // Passed on even after the bar was filled, so the base class can ready its own commands.
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(origin)) {
      // An item DoMenuItem does not know falls through to the base class.
      if (DoMenuItem(*item)) return LMessage::Empty();
    }
  }
  return CModuleWin::Handle(in);
}
