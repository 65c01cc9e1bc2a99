// The Console window's files: its preference keys and last settings, its
// chunks in module-list documents, the scene file (Open with the merge box,
// Save, Save As in any of the save types, closing with unsaved scenes) and
// the HTML print-out.
// The scenes are the console's document, run through the module document
// steps: Save writes the .dms to the scene file; Save As writes the form the
// user picks and makes a .dms written there the scene file; an exchange text
// leaves the scene file as it was. Every write goes through LFileSave, so a
// failed one names the file and leaves the old one. An open that reads
// nothing names the file and the reason and changes nothing.
// Main thread only.
#include <algorithm>
#include <string>
#include <string_view>

#include "console/dialogs/scene_extra_dlg.h"
#include "console/exchange/scene_export.h"
#include "console/persist/console_chunks.h"
#include "console/persist/console_prefs.h"
#include "console/persist/print_page.h"
#include "console/persist/scene_file.h"
#include "console/persist/scene_panels.h"
#include "console/window/console_win.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/text/numbers.h"
#include "platform/windows/window_style.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

// The suite's keys live in a sub-node of the window's node. WriteKeys and ReadKeys must use the
// same name, or a saved suite is not found again.
constexpr std::string_view kSelSuitNode = "selsuit";
constexpr char kUntitled[] = "untitled.dms";

// Items of CSLWIN.
constexpr uint32_t kOpenTitle = 6;
constexpr uint32_t kSaveTitle = 7;
constexpr uint32_t kSaveAsTitle = 8;
constexpr uint32_t kPrintTitle = 9;
constexpr uint32_t kMergeStep = 22;

// Borrowed, not owned. While it is null, LastUsed falls back to a static of its own.
SLastUsedValues* g_last_used = nullptr;

}  // namespace

// Gives a usable reference in either case, so callers need no null check. Values put into the
// fallback are not carried over when SetLastUsedTimes later names another object.
SLastUsedValues& CConsoleWin::LastUsed() noexcept {
  static SLastUsedValues own;
  return g_last_used ? *g_last_used : own;
}

// Keeps the pointer, not a copy: the object must live as long as it is set here. Passing null goes
// back to the fallback in LastUsed.
void CConsoleWin::SetLastUsedTimes(SLastUsedValues* last) noexcept { g_last_used = last; }

void CConsoleWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CConsoleWin>::SaveLastSettings(group);
  SaveConsoleLastSettings(group, ConsoleLastSettings());
}

void CConsoleWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CConsoleWin>::LoadLastSettings(group);
  LoadConsoleLastSettings(group, ConsoleLastSettings());
}

// Takes a snapshot of the live panes for the preferences, the chunks and the print-out. A field
// added here also has to be put back by ApplySettings or ApplyFlags, or it is saved but not
// restored.
SCslControls CConsoleWin::Controls() const {
  SCslControls c;
  // The floor of 0 comes before the cast: a slider at -1 would otherwise turn into 4294967295.
  c.master_slider = static_cast<uint32_t>(std::max(m_master_slider.GetIntValue(), 0));
  c.bypass = m_bypass.IsChecked();
  const SSceneViewFlags& flags = m_scene_frame.Flags();
  c.simple = flags.single_fade;
  c.link = flags.wait_and_link;
  c.number_mode = flags.numbers;
  c.auto_load = m_cross_frame.AutoLoadCheck().IsChecked();
  c.scene_time = m_cross_frame.SceneTimeCheck().IsChecked();
  c.auto_fade = m_cross_frame.AutoFadeCheck().IsChecked();
  c.auto_step = m_cross_frame.AutoStepCheck().IsChecked();
  c.xfade_slider = static_cast<uint32_t>(std::max(m_cross_frame.SliderA().GetIntValue(), 0));
  c.sub_xfade_slider = static_cast<uint32_t>(std::max(m_cross_frame.SliderB().GetIntValue(), 0));
  const SConsoleFadeTimes times = FadeTimes();
  c.up_delay = times.up_delay;
  c.up_fade = times.up_fade;
  c.down_delay = times.down_delay;
  c.down_fade = times.down_fade;
  c.wait = times.wait;
  c.scene_mix = m_output.SceneMix();
  c.relative_edit = m_list.Relative();
  c.master_type = static_cast<uint32_t>(m_master_type);
  c.dual_crossfader = m_cross_frame.IsDualCrossfader();
  const SCslInputSlots slots = m_output.InputSlots();
  c.master_slot = slots.master;
  c.main_xfade_slot = slots.main_xfade;
  c.sub_xfade_slot = slots.sub_xfade;
  c.scene_mix_slot = slots.scene_mix;
  c.automatic_slot = slots.auto_trigger;
  c.automatic_toggle = m_output.AutoToggle();
  c.command_input_shown = m_command_input_shown;
  c.scene_file = m_doc.File();
  return c;
}

// The first half of putting settings back, run before the scenes are read. Scene mix, the view
// flags, the command input and relative editing are left to ApplyFlags, which runs once the scenes
// are in place.
void CConsoleWin::ApplySettings(const SCslControls& c) {
  m_bypass.SetChecked(c.bypass);
  if (m_driver) m_driver->SetHold(c.bypass);
  m_master_slider.SetValue(static_cast<int32_t>(c.master_slider));
  // A stored type above kCslMasterTypeMax is cut down to it before the cast to the enum.
  SetMasterType(static_cast<MasterType>(std::min(c.master_type, kCslMasterTypeMax)));
  m_cross_frame.SetDualCrossfader(c.dual_crossfader);
  SCslInputSlots slots;
  slots.master = static_cast<uint16_t>(c.master_slot);
  slots.main_xfade = static_cast<uint16_t>(c.main_xfade_slot);
  slots.sub_xfade = static_cast<uint16_t>(c.sub_xfade_slot);
  slots.auto_trigger = static_cast<uint16_t>(c.automatic_slot);
  slots.scene_mix = static_cast<uint16_t>(c.scene_mix_slot);
  m_output.SetInputSlots(slots);
  m_output.SetAutoToggle(c.automatic_toggle);
  m_cross_frame.AutoStepCheck().SetChecked(c.auto_step);
  m_cross_frame.AutoLoadCheck().SetChecked(c.auto_load);
  m_cross_frame.SceneTimeCheck().SetChecked(c.scene_time);
  m_cross_frame.AutoFadeCheck().SetChecked(c.auto_fade);
  // Has to follow the auto load check above, since that one decides whether the scene time and
  // auto fade checks are enabled.
  m_cross_frame.SyncChecks();
  m_cross_frame.SetTime(CrossFrame::kUpDelay, c.up_delay);
  m_cross_frame.SetTime(CrossFrame::kUpFade, c.up_fade);
  m_cross_frame.SetTime(CrossFrame::kDownDelay, c.down_delay);
  m_cross_frame.SetTime(CrossFrame::kDownFade, c.down_fade);
  m_cross_frame.SetTime(CrossFrame::kWait, c.wait);
  // The crossfader positions follow the sliders (B only with the dual
  // crossfader).
  const auto a = static_cast<int32_t>(c.xfade_slider);
  // With the dual crossfader off, position B copies A while slider B still gets its own stored
  // value. For xfade_slider 200 and sub_xfade_slider 50, the sliders go to 200 and 50 but both
  // positions become 200.
  const auto b = static_cast<int32_t>(c.dual_crossfader ? c.sub_xfade_slider : c.xfade_slider);
  m_cross_frame.SetSliders(a, static_cast<int32_t>(c.sub_xfade_slider));
  SetPositions(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
  ShowSceneFrames();
  SyncExtraCheck();
  // ReadKeys asks m_doc for this file right after ApplySettings returns, to know which scenes to
  // open.
  SetSceneFile(c.scene_file);
}

// The second half of putting settings back. ReadKeys calls it after opening the scene file and
// ReadChunk from AfterChunks, so the flags are laid over the scenes just read and not the other
// way round.
void CConsoleWin::ApplyFlags(const SCslControls& c) {
  m_output.SetSceneMix(c.scene_mix);
  // The scene frame gets 0 when scene mix is off, whatever the slot. When it is on, slot 0 is
  // raised to 1 so that it can't be taken for off, and slot 5 stays 5.
  m_scene_frame.SetMixSlot(c.scene_mix ? std::max<uint16_t>(static_cast<uint16_t>(c.scene_mix_slot), 1) : 0);
  m_scene_frame.SetNumbersShown(c.number_mode);
  m_scene_frame.SetSingleFade(c.simple);
  m_scene_frame.SetWaitAndLink(c.link);
  SetCommandInputShown(c.command_input_shown);
  SetRelativeEdit(c.relative_edit);
  ApplyFadeTimes();
  if (m_scene_frame.IsVisible()) PlaceCrossFrame();
  Relayout();
}

void CConsoleWin::WriteKeys(LPrefNode& node) {
  WriteConsoleKeys(node, m_context, Controls());
  CModuleWin::WriteKeys(node);
  LPrefNode suite(node, kSelSuitNode);
  if (suite.IsOpen()) m_suite.WriteKeys(suite);
}

// The order matters: settings first, because they name the scene file, then the scenes, then the
// flags, and the suite last.
void CConsoleWin::ReadKeys(LPrefNode& node) {
  SCslControls controls = Controls();
  ReadConsoleKeys(node, m_context, controls);
  ApplySettings(controls);
  // The scenes come from the scene file, never from the preferences.
  if (!m_doc.File().IsEmpty()) OpenSceneFile(m_doc.File());
  ApplyFlags(controls);
  CModuleWin::ReadKeys(node);
  // Opened with kFindOnly: when there is no such node, m_suite is left as it is.
  LPrefNode suite(node, kSelSuitNode, LPrefOpen::kFindOnly);
  if (suite.IsOpen()) m_suite.ReadKeys(suite);
  // Comes last, so that nothing restored above counts as an unsaved edit when the window closes.
  m_scenes.SetModified(false);
}

void CConsoleWin::WriteChunk(LChunkWriter& parent) {
  WriteConsoleChunks(parent, m_context, Controls(), &m_suite);
  CModuleWin::WriteChunk(parent);
}

void CConsoleWin::ReadChunk(LChunkReader& parent) {
  // Passes the reader's stages on to the window. It refers to the same controls object that the
  // reader fills, so each stage applies what has been read up to then. Both live on the stack of
  // this call.
  class Host final : public CConsoleChunkHost {
   public:
    Host(CConsoleWin& window, SCslControls& controls) : m_window(window), m_controls(controls) {}
    void AfterSettings() override { m_window.ApplySettings(m_controls); }
    void OtherChunk(LChunkReader& chunk) override { m_window.ReadBaseChunk(chunk); }
    void AfterChunks() override { m_window.ApplyFlags(m_controls); }

   private:
    CConsoleWin& m_window;
    SCslControls& m_controls;
  };
  SCslControls controls = Controls();
  Host host(*this, controls);
  // Inside a document that holds the module setup (a cue sheet), a scene file
  // that moved along with it is looked for beside it.
  const auto* manager = dynamic_cast<const CModuleMgr*>(Parent());
  // A parent that is not a module manager gives an empty location, so there is no document to look
  // beside.
  ReadConsoleChunks(parent, m_context, controls, &m_suite, host, manager ? manager->ReadingDocument() : LStr());
  // The scenes were replaced: steps recorded on the old ones must not replay.
  m_undo.Buffer().Clear();
  // The old index pointed into the scenes that were just replaced.
  LRecRef(m_state.Root()).SetI32(nullptr, kCslSelectedScene, -1);
  m_scenes.SetModified(false);
}

bool CConsoleWin::CanClose() { return m_doc.AskToGoOn(CSaveChangesDialog::kQuestionClose); }

// The modified flag alone decides this, which is why the reading and saving paths clear it with
// care.
bool CConsoleWin::HasUnsavedDocument() const { return m_scenes.Modified(); }

std::string_view CConsoleWin::DocumentExtension() const { return ".dms"; }

void CConsoleWin::WriteDocument(LStrm& stream) {
  WriteSceneDocument(stream, m_scenes, m_state.Root() ? m_state.Root()->GetU8(kCslSeparateFade) : 0, &m_suite.Sets());
}

// The folder goes in by address, so m_doc works on the console's last settings themselves and
// SaveLastSettings finds the folder there.
SModuleDocKind CConsoleWin::DocKind() {
  return {kSceneOpenTypes, kSceneSaveTypes, kUntitled, &ConsoleLastSettings().folder,
          CModuleDocTitle::kWithoutExtension};
}

// Both choosers return an empty location when the user cancels and also when they have already
// done the work themselves, as with a merge or an export. Only a location that is left for m_doc
// to read or write comes back.
void CConsoleWin::SetUpDocSteps() {
  m_doc.choose_to_open = [this](const LStr& start) { return ChooseToOpen(start); };
  m_doc.choose_to_save = [this](const LStr& start) { return ChooseToSave(start); };
}

void CConsoleWin::SetSceneFile(const LStr& location) { m_doc.SetFile(location); }

LStr CConsoleWin::DocumentTitle() const { return LStr(m_doc.Title()); }

// Reads a file in place of the current scenes. An unread file returns early with the selection
// untouched. A native one leaves the scenes unmodified, and a converted one settles the document's
// file here.
CModuleDocRead CConsoleWin::ReadScenes(const LStr& location) {
  SSceneFileContext context;
  context.handler = this;
  context.last = &LastUsed();
  context.sets = &m_suite.Sets();
  // The leading :: picks the free function over the member of the same name. Clearing the undo
  // steps is handed over as a callback, because they belong to the old scenes and must survive
  // when those stay.
  const int result = ::OpenSceneFile(location, m_scenes, context, [this] { m_undo.Buffer().Clear(); });
  if (result == kSceneFileUnread) return CModuleDocRead::kNotRead;
  LRecRef(m_state.Root()).SetI32(nullptr, kCslSelectedScene, -1);
  if (result == kSceneFileNative) {
    m_scenes.SetModified(false);
    return CModuleDocRead::kDocument;
  }
  // Converted from an exchange text: the next save asks for a name.
  m_doc.SetFile(LStr());
  // The folder comes from the text's own location, since the document's file has just been
  // emptied. The modified flag is not cleared here, unlike in the native case.
  m_doc.RememberFolderOf(location);
  return CModuleDocRead::kFileSettled;
}

bool CConsoleWin::WriteScenes(const LStr& location) {
  const uint8_t separate = m_state.Root() ? m_state.Root()->GetU8(kCslSeparateFade) : 0;
  // Any result but 0 is a failure. The modified flag then stays set, so closing still asks about
  // the unsaved scenes.
  if (SaveSceneFile(location, m_scenes, separate, &m_suite.Sets()) != 0) return false;
  m_scenes.SetModified(false);
  return true;
}

bool CConsoleWin::OpenSceneFile(const LStr& location) { return m_doc.ReadOrTell(location); }

// Brings the scenes of a file into the current ones. The document's file does not change and,
// unlike in ReadScenes, the undo steps are not cleared here.
bool CConsoleWin::MergeSceneFile(const LStr& location) {
  SSceneFileContext context;
  context.handler = this;
  context.last = &LastUsed();
  // Called back with which side has scenes the other lacks. Returning false gives the merge up.
  const auto ask = [this](bool console_extra, bool file_extra, SSceneMergeChoice& choice) {
    CSceneExtraDlg dialog(this, this);
    dialog.ShowBoxes(console_extra, file_extra);
    if (dialog.DoModal() != LModalDialog::kResultDefault) return false;
    // A box counts only if its own side has extra scenes. With console_extra false and file_extra
    // true, keep_missing is false even if its box is checked, and add_missing follows the other
    // box.
    choice.keep_missing = console_extra && dialog.KeepBox().IsChecked();
    choice.add_missing = file_extra && dialog.AddBox().IsChecked();
    return true;
  };
  const SceneMerge merged =
      ::MergeSceneFile(location, m_scenes, this, context, ask, m_texts.GetString(kMergeStep).View());
  // Only an unreadable file is reported. The other results that are not kMerged return false
  // without a message.
  if (merged == SceneMerge::kUnreadable) m_doc.TellOpenFailed(location);
  if (merged != SceneMerge::kMerged) return false;
  m_doc.RememberFolderOf(location);
  return true;
}

LStr CConsoleWin::ChooseToOpen(const LStr& start) {
  bool merge = false;
  LStr chosen;
  if (!RunSceneOpenPanel(start, merge, chosen)) return LStr();
  if (!merge) return chosen;
  // Merged into the scenes: the document keeps its own file.
  MergeSceneFile(chosen);
  return LStr();
}

// Runs the save panel, which writes exchange texts itself. Only kDocument hands a location back,
// for m_doc to write the native form.
LStr CConsoleWin::ChooseToSave(const LStr& start) {
  const LRec* root = m_state.Root();
  SSceneExportContext exchange;
  exchange.handler = this;
  exchange.parent = this;
  exchange.settings = CAppSettings::Instance();
  const SSceneViewFlags& flags = m_scene_frame.Flags();
  exchange.modes.simple = flags.single_fade;
  exchange.modes.link = flags.wait_and_link;
  // Only a stored 1 counts as on; another value, or a state without a root, gives false.
  exchange.modes.use_wait = root && root->GetU8(kCslUseWait) == 1;
  exchange.modes.separate_fade = root ? root->GetU8(kCslSeparateFade) : 0;
  LStr chosen;
  // For an untitled document start is a folder and gets the default name added; otherwise it is
  // passed on as it stands.
  switch (RunSceneSavePanel(m_doc.IsUntitled() ? JoinPath(start, kUntitled) : start, m_scenes, chosen, nullptr,
                            exchange)) {
    case SceneSaveAs::kDocument:
      return chosen;
    case SceneSaveAs::kFailed:
      // Told here, because the empty location returned below looks the same as a cancel to the
      // caller.
      m_doc.TellWriteFailed(chosen);
      break;
    case SceneSaveAs::kCancelled:
    case SceneSaveAs::kExported:
      break;
  }
  return LStr();
}

bool CConsoleWin::SaveDocument() { return m_doc.Save(); }

bool CConsoleWin::SaveDocumentAs() { return m_doc.SaveAs(); }

void CConsoleWin::Print() {
  const LStr title = DocumentTitle();
  const SConsolePrintView view =
      ConsolePrintView(m_context, Controls(), title.View(), static_cast<uint32_t>(m_list.FocusedValueKind()));
  // An empty result means that no page was written, and this is where the user hears of it.
  if (PrintConsolePage(m_scenes, view).IsEmpty()) ShowFileErrorDialog(this, this);
}

void CConsoleWin::ReadyFileMenus(LMenuBar& bar) {
  bar.EnableCommand(LStdCmd_Open, m_texts.GetString(kOpenTitle).View());
  // Save is offered only while there are changes; the other three commands do not depend on them.
  if (m_scenes.Modified()) bar.EnableCommand(LStdCmd_Save, m_texts.GetString(kSaveTitle).View());
  bar.EnableCommand(LStdCmd_SaveAs, m_texts.GetString(kSaveAsTitle).View());
  bar.EnableCommand(LStdCmd_Print, m_texts.GetString(kPrintTitle).View());
}

// True means the command was taken, not that it worked: a cancelled or failed save still returns
// true through the comma. False leaves the item to the caller.
bool CConsoleWin::DoFileCommand(const LMenuItem& item) {
  // The scene file belongs to the scene display.
  if (!m_state.Root() || m_state.Root()->GetU8(kCslSceneDisplay) == 0) return false;
  if (item.HasCommand(LStdCmd_Open)) return m_doc.Open(), true;
  if (item.HasCommand(LStdCmd_Save)) return SaveDocument(), true;
  if (item.HasCommand(LStdCmd_SaveAs)) return SaveDocumentAs(), true;
  if (item.HasCommand(LStdCmd_Print)) return Print(), true;
  return false;
}
