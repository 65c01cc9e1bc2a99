// The Attenuator module's window (kind 6): the owner of an attenuator's curve
// set (att_curves.h) and its undo queue, the master slider (0..256) and the
// bypass check. It keeps the attenuator driver in step with the gains,
// registers the curve step as the driver's hook, reads and writes ".dma"
// documents (type 'DMXA') and imports curves from CSV text (curve_csv.h).
// Below the master row: the curve list (one row per curve, owning the
// curve editor) on the left and the fader list (one column per channel:
// gain slider and curve number) beside it, each in its scroll frame, over
// the window's curve set. They listen to the set themselves and file their
// undo steps through the window's queue; Cut, Copy, Paste and Delete reach
// the list that has the focus. The selected curve is the curve list's.
// The window grows only sideways: its height is the layout's for "cols"
// 8, as is its least width ("tmstrsl": the fader list's first visible
// column). A click on the window itself clears the fader selection.
// Selection sets: the suite follows the fader selection, and a set chosen
// in its window selects those channels ("CAttCmd_SelSet" is the title of
// the suite's menu). The curve editor's place: 'CVED' (left, top, right,
// bottom, 16 bits each) in the state, "wp" in the group "crvedit" of the
// keys, and the family group "crvedit" ("lastplace") for new editors.
// Gains reach the driver through the set's code-5 notices (master: -1).
// Documents: Open asks to save a modified document first; a file that is no
// attenuator document changes nothing. Saves go through a safe save, so a
// failed save leaves the old file as it was (and the document modified).
// A ".dma" offered from the command line (TakeFile) opens as Open opens it.
// Keys: "fader" (512 integers), "master", "bypass", "attenfile" (when the
// document has a file), group "crvedit" ("wp"), the base's "wpos", group
// "selsuit" (the suite's keys). State chunks: 'ATTN' and 'FDRS' (flag =
// bypass), 'ZOZO'/'DMXA' with the set's body without 'SELS', 'CVED', the
// base's 'DMUI', then the suite's 'SELS'. Documents carry the suite's sets. Family group "atteuator": "lastplace", "fspec"
// (document folder), "impcrv" (CSV folder).
// Texts ('CST#' "FDRWIN"): 0 title, 1 bypass title, 2 master caption, 3-6
// the menu titles of New Curve, Open, Save, Save As, 7 the import report
// ("^0" points imported), 8 the report of an import that stopped early.
// Main thread, except the curve hook (worker, engine lock held).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "engine/selsets/sel_set_suite.h"
#include "foundation/text/lstr.h"
#include "levels/attenuator/att_curve_list.h"
#include "levels/attenuator/att_curves.h"
#include "levels/attenuator/att_fader_list.h"
#include "levels/attenuator/curve_csv.h"
#include "ui/controls/slider.h"
#include "ui/controls/std_check.h"
#include "ui/frames/scroll_frame.h"
#include "ui/panes/text_pane.h"
#include "ui/undo/undo_queue.h"

class LLayoutScript;
class LMenuBar;
class LMenuItem;
class LPrefNode;

// The family group "atteuator": what every Attenuator window shares.
struct SAttenuatorLastSettings {
  LStr folder;         // "fspec": where the document panels start
  LStr import_folder;  // "impcrv": where the CSV panel starts
};

class CAttenuatorWin : public CModuleWin, public CModulePlace<CAttenuatorWin> {
 public:
  static constexpr uint32_t kKind = 6;
  static constexpr char kTextsName[] = "FDRWIN";
  static constexpr char kMenuBarName[] = "ATTENUATOR";
  static constexpr char kExtension[] = ".dma";
  static constexpr uint32_t kUndoBytes = 0x100000;
  static constexpr CLRect kDefaultPlace{400, 160, 400 + 560, 160 + 300};
  // Texts.
  static constexpr uint32_t kTextTitle = 0;
  static constexpr uint32_t kTextBypass = 1;
  static constexpr uint32_t kTextMaster = 2;
  static constexpr uint32_t kTextCreate = 3;
  static constexpr uint32_t kTextOpen = 4;
  static constexpr uint32_t kTextSave = 5;
  static constexpr uint32_t kTextSaveAs = 6;
  static constexpr uint32_t kTextImported = 7;
  static constexpr uint32_t kTextImportStopped = 8;
  // The layout's columns of a new window, and of the least window.
  static constexpr int32_t kNewColumns = 12;
  static constexpr int32_t kLeastColumns = 8;

  CAttenuatorWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CAttDriver* driver);
  ~CAttenuatorWin() override;

  // The factory's maker of kind 6: an attenuator driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  static SAttenuatorLastSettings& LastSettings() noexcept;
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);

  // ---- The module ----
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

  // The driver's hook body: the curve step over the window's set.
  static void CurveHook(void* context, CDmxFrame& frame);

  // ---- Curves ----
  // A new identity curve after the selected one (at the end without one),
  // which becomes the selected one; its index.
  int32_t NewCurve();
  // The curve the import and New Curve work on (-1 none).
  int32_t SelectedCurve() const { return m_curves.SelectedRow(); }
  void SelectCurve(int32_t row);
  // Imports `text` onto the selected curve as one undo step; nothing
  // without a selected curve.
  SCurveImport ImportCurveText(std::string_view text);
  // The panel, then ImportCurveText of the chosen file, then the report.
  void ImportCommand();
  // Every channel gain to unity as one undo step.
  void AllMax();

  // ---- Documents ----
  // Reads an attenuator document; false, changing nothing, when the file is
  // none (or cannot be read). The caller has asked about unsaved changes.
  bool OpenFile(const LStr& location);
  void OpenCommand();
  // Asks about a modified document: true when the caller may go on.
  bool AskToGoOn(uint32_t question);
  bool SaveCommand();
  bool SaveAsCommand();
  // Through a safe save; success clears the modified flag.
  bool SaveTo(const LStr& location);
  void SetDocFile(const LStr& location);
  const LStr& DocFile() const noexcept { return m_doc.File(); }

  // ---- What the window is made of ----
  CAttCurveSet& Curves() noexcept { return m_set; }
  CAttDriver* Driver() const noexcept { return m_driver; }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }
  CSlider& MasterSlider() noexcept { return m_master; }
  LStdCheck& BypassBox() noexcept { return m_bypass; }
  CAttFaderList& FaderList() noexcept { return m_faders; }
  CAttCurveList& CurveList() noexcept { return m_curves; }
  LScrollFrame& FaderScroll() noexcept { return m_fader_scroll; }
  LScrollFrame& CurveScroll() noexcept { return m_curve_scroll; }
  CPlomSelSetSuit& SelectionSets() noexcept { return m_suite; }
  // The window's size for `columns` fader columns (layout lines 0 and 1).
  CLPoint LayoutSize(int32_t columns);
  void StateChanged(LPaneState state) override;
  using CModuleWin::StateChanged;
  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;
  void SetBypass(bool bypass);
  bool Bypass() const noexcept { return m_bypass.IsChecked(); }

 protected:
  // The user-facing messages; tests answer them.
  virtual void ShowMessage(std::string_view text);
  // A file message naming the file and the reason (a failed open, save or
  // import).
  virtual void ShowFileError(std::string_view text);

 private:
  static void OnSetChange(void* context, uint32_t code, int32_t index);
  // The reader of the document steps: an attenuator document replaces the
  // curves and gains; anything else changes nothing.
  CModuleDocRead ReadDocument(const LStr& location);
  // "cols" (the columns a new window shows) and "tmstrsl" for the layout.
  void SetEngineVars(LLayoutScript& engine) override;
  // The selection sets a document carries (none while there are none).
  const CSelSetList* DocumentSets();
  void ReadyMenus(LMenuBar& bar);
  bool DoMenuItem(const LMenuItem& item);
  LStr Text(uint32_t index) const { return m_texts.GetString(index); }

  CAttDriver* const m_driver;  // owned by the module manager's entry
  CUNDOQ m_undo;
  LStrListResRef m_texts;
  CAttCurveSet m_set;
  CPlomSelSetSuit m_suite;
  LTextPane m_master_caption;
  CSlider m_master;
  LStdCheck m_bypass;
  LScrollFrame m_fader_scroll;
  CAttFaderList m_faders;
  LScrollFrame m_curve_scroll;
  CAttCurveList m_curves;
  CModuleDocSteps m_doc;
  int32_t m_columns = kNewColumns;  // "cols" of the next layout run
};

// Registers kind 6 with the module factory and the family group "atteuator".
void RegisterAttenuator();
