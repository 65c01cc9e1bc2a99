// The Patch bay module's window (kind 4, key name "Patch"): at once the module
// and the editor of one patch set (patch_set.h). It re-routes the channels of
// the frames passing through it by handing a copy of the pairs to its driver
// after every change, shows the patch in one of three views (patch_view.h:
// cables, pair list, parallel lists; exactly one is visible), runs the patch
// commands of its menu and of a command line ("1-4 / 11"), offers a channel
// test that drives the highlighted channel to full, and saves and opens patch
// documents (".dmp", patch_doc.h) and plain-text pairs.
// Panes (layout "PBAYWIN", which receives "cols" and computes "tlst" and
// "lext" for the view frames): the file drop pane behind the others (files
// dropped where no other pane takes them, as a URL list), the bypass box (a ticked box passes frames
// unpatched), the span caption and text (the lowest and highest channel the
// pairs use), the command-line field (shown while "cmdin"), the side header
// whose two captions stand beside the visible view's input and output rows,
// and the three view frames.
// The layout's "tlst" (where a view's lists start below its top) and "lext"
// (the room left of them, the side header's width and spacing) go to every
// view; after each layout the side captions move to the baselines of the
// visible view's input and output texts (hidden where a view has none).
// Texts ('CST#' "PBAYWIN"): 0 the title, 1 the bypass box, 2 the span
// caption, 3 "not a patch file", 4 the command-line field's caption, 5-8 the
// menu titles of New Pair, Open, Save and Save As, 9 and 10 the side
// captions of the input and output rows.
// Documents: Open and a dropped file ask to save a modified patch first
// (Cancel keeps everything); a patch document replaces the patch and becomes
// the document file; otherwise a text whose lines begin with two numbers is
// imported as pairs and the document stays untitled (Save asks for a name);
// a file that is neither changes nothing and says "not a patch file". Saves
// go through a safe save, so a failed save leaves the old file as it was.
// A ".dmp" offered from the command line (TakeFile) opens as Open opens it;
// other files are declined untouched.
// Other modules hand pairs over through CPatchPairTarget: PutPairs makes the
// document untitled and assigns the pairs as one undo step.
// Keys: "fspec" (when the document has a file), "bypass", "divide",
// "vwmode", "vwname", then the base's. Chunks: 'PATC' (u16 bypass, u16
// divide, u16 view mode, u16 names shown, the document location as text; a
// value missing at the chunk's end skips the rest), the document as a
// nested 'ZOZO'/'DMXP', then the base's 'DMUI'; an older module state's
// 'PATP' is read as pairs. Family group "pat": "lastplace", "fspec" (the last
// folder), "cktest" (the channel test), "cmdin" (the command line shown in
// new windows); the test options are the application settings 6-9.
// Main thread only; the driver's setters take the engine lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/drivers/patch_driver.h"
#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "engine/modules/patch_conv_req.h"
#include "engine/selsets/sel_set_suite.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "sequencing/patchbay/patch_set.h"
#include "sequencing/patchbay/patch_view.h"
#include "ui/controls/std_check.h"
#include "ui/dnd/drop_target.h"
#include "ui/headers/side_header_frame.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"
#include "ui/undo/undo_queue.h"

class CAppSettings;
struct LRecChange;
class LChunkReader;
class LLayoutScript;
class LChunkWriter;
class LMenuBar;
class LMenuItem;
class LPrefNode;

// The family group "pat": values every Patch bay window shares.
struct SPatchBayLastSettings {
  LStr folder;            // "fspec": the folder the open and save panels start in
  bool test = false;      // "cktest": the channel test is on
  bool show_cmd = false;  // "cmdin": new windows show the command line
};

class CPatchBayWin : public CModuleWin, public CModulePlace<CPatchBayWin>, public CPatchPairTarget {
 public:
  static constexpr uint32_t kKind = kModuleKindPatch;
  static constexpr char kTextsName[] = "PBAYWIN";
  static constexpr char kMenuBarName[] = "PBAYWIN";
  static constexpr char kExtension[] = ".dmp";
  static constexpr uint32_t kUndoBytes = 65536;
  static constexpr uint32_t kTagState = 0x50415443;  // 'PATC'
  // Texts.
  static constexpr uint32_t kTextTitle = 0;
  static constexpr uint32_t kTextBypass = 1;
  static constexpr uint32_t kTextSpan = 2;
  static constexpr uint32_t kTextNotPatchFile = 3;
  static constexpr uint32_t kTextCommandLine = 4;
  static constexpr uint32_t kTextCreate = 5;
  static constexpr uint32_t kTextOpen = 6;
  static constexpr uint32_t kTextSave = 7;
  static constexpr uint32_t kTextSaveAs = 8;
  static constexpr uint32_t kTextInputs = 9;
  static constexpr uint32_t kTextOutputs = 10;
  // The side header's items.
  static constexpr int32_t kCaptionInputs = 0;
  static constexpr int32_t kCaptionOutputs = 1;
  // Where a new Patch bay opens while the kind has no saved place.
  static constexpr CLRect kDefaultPlace{360, 140, 360 + 640, 140 + 360};

  CPatchBayWin(LHandler* manager, LPane* window_parent, CPBayDriver* driver);
  ~CPatchBayWin() override;

  // The factory's maker of kind 4.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  static SPatchBayLastSettings& LastSettings() noexcept;
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);

  // ---- The module ----
  // The base's naming; the names' selection-set window is titled after the module.
  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;
  bool TakeFile(const LStr& location) override;
  bool CanClose() override;
  bool HasUnsavedDocument() const override;
  std::string_view DocumentExtension() const override;
  void WriteDocument(LStrm& stream) override;
  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;
  LMessage Handle(const LMessage& in) override;

  // ---- Pairs handed over by other modules ----
  void PutPairs(const std::vector<SPatchPair>& pairs) override;
  std::vector<SPatchPair> GetPairs() const override;

  // ---- Documents ----
  // Open: asks to save a modified patch (Cancel: nothing happens), then the
  // open panel, then OpenFile.
  void OpenCommand();
  // Reads `location` as a patch document, else as pair text (see the header
  // comment); false, with "not a patch file" shown, when it is neither (or
  // cannot be read). The caller has asked about unsaved changes.
  bool OpenFile(const LStr& location);
  // Asks about a modified patch: true when the caller may go on (saved or
  // discarded), false when the user cancelled or the save failed.
  bool AskToGoOn(uint32_t question);
  // A dropped file (the first of the drag's local files): asks about unsaved
  // changes, then OpenFile.
  bool OpenDropped(const LStr& location);
  // Save: the document file, or Save As when untitled or the write failed.
  // Save As: the panel. Both true when a file was written.
  bool SaveCommand();
  bool SaveAsCommand();
  // Writes the document to `location` through a safe save; success clears
  // the modified flag. False leaves the old file as it was.
  bool SaveTo(const LStr& location);
  // The document file (empty: untitled); the title follows its name.
  void SetDocFile(const LStr& location);
  const LStr& DocFile() const noexcept { return m_doc.File(); }

  // ---- Commands ----
  // Runs the command-line text (patch_command_line.h); true when it
  // changed the patch.
  bool RunCommandLine(std::string_view text);
  // Appends (c, c) for the lowest channel c that no pair uses.
  void CreatePair();
  void SetShowNames(bool show);
  bool ShowNames() const noexcept { return m_show_names; }
  void SetViewMode(uint32_t mode);
  uint32_t ViewMode() const noexcept { return m_view_mode; }
  void SetShowCommandLine(bool show);
  bool ShowsCommandLine() const noexcept { return m_show_cmd; }
  void SetBypass(bool bypass);
  bool Bypass() const noexcept { return m_bypass.IsChecked(); }
  // The channel names from or to a selection-set file (through the panels).
  void LoadNames();
  bool SaveNames();
  // The channel test follows the highlight, the "cktest" flag and the
  // application's test options.
  void UpdateTest();
  // The channel the test drives now (0 none).
  uint16_t TestChannel() const noexcept { return m_test_channel; }
  // Whether the bytes begin with a patch document (top chunk 'ZOZO', type 'DMXP').
  static bool IsPatchDocument(std::span<const uint8_t> bytes);

  // ---- What the window is made of ----
  CPatchSet& Set() noexcept { return m_set; }
  CPBayDriver* Driver() const noexcept { return m_driver; }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }
  CPatchViewFrame& View(PatchViewMode mode) noexcept { return *m_views[static_cast<uint32_t>(mode)]; }
  CPatchViewFrame& VisibleView() noexcept { return *m_views[m_view_mode]; }
  LStdCheck& BypassBox() noexcept { return m_bypass; }
  LTextPane& SpanText() noexcept { return m_span; }
  CAsciiEditText& CommandField() noexcept { return m_command; }
  CSideHeaderFrame& SideCaptions() noexcept { return *m_sides; }
  // The layout's values handed to the views ("tlst", "lext").
  int32_t ListTop() const noexcept { return m_tlst; }
  int32_t ListLeft() const noexcept { return m_lext; }
  // The span text for the current pairs: "lowest - highest", or " - ".
  static std::string SpanOf(const CPatchPairList& pairs);

 protected:
  // The user-facing messages; tests answer them.
  virtual void ShowMessage(std::string_view text);
  // A file message naming the file and the reason (a failed save).
  virtual void ShowFileError(std::string_view text);

 private:
  static void OnSetChange(void* context, uint32_t kind, uint32_t index);
  // The reader of the document steps (OpenFile).
  CModuleDocRead ReadDocument(const LStr& location);
  // The selection-set suite's view of the channel names (no colours).
  static bool ChannelInfo(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color);
  static void OnSettingsChange(void* context, LRecChange& change);
  void SendPairs();
  void UpdateSpan();
  void SetEngineVars(LLayoutScript& engine) override;
  void AfterEngine(LLayoutScript& engine) override;
  // The side captions at the visible view's baselines.
  void PlaceCaptions();
  void ReadyMenus(LMenuBar& bar);
  bool DoMenuItem(const LMenuItem& item);
  LStr Text(uint32_t index) const { return m_texts.GetString(index); }

  CPBayDriver* const m_driver;  // owned by the module manager's entry
  CUNDOQ m_undo;
  LStrListResRef m_texts;
  CPatchSet m_set;
  // Used only to load and save the channel names as selection-set files.
  CPlomSelSetSuit m_names;
  CModuleDocSteps m_doc;
  // Behind every other pane, over the whole window: takes dropped files.
  LDropPane m_drop;
  LStdCheck m_bypass;
  LTextPane m_span_caption;
  LTextPane m_span;
  LTextPane m_command_caption;
  CAsciiEditText m_command;
  std::array<std::unique_ptr<CPatchViewFrame>, kPatchViewModes> m_views;
  // Made after the views, so it lies over their left margins.
  std::unique_ptr<CSideHeaderFrame> m_sides;
  int32_t m_tlst = 0;
  int32_t m_lext = 0;
  uint32_t m_view_mode = 0;
  bool m_show_names = false;
  bool m_show_cmd = false;
  uint16_t m_test_channel = 0;
};

// Registers kind 4 with the module factory and the family group "pat".
void RegisterPatchBay();
