// The Serial controller module's window (kind 12, key name "Serial"): the
// scene list of its document (ser_scene_list.h) under four column labels,
// and a status line telling what the output did (string n of "SERCTLRSTAT",
// ser_engine.h; a script problem shows instead while it is the latest).
// A plain click on a row's grip runs that scene; the cue sheet runs a scene
// by name (RunOp). Menus (menu bar "SERCTLR"): a new scene, the port ("SERPORT":
// none, OSC, Script and every registry entry; the chosen one checked), the
// line end (CR, LF, CR LF; the last one chosen also starts new windows),
// escapes, the serial port registry dialog, the OSC port dialog, the user
// script folder, and Open, Save (only with changes) and Save As of the
// '.dsc' document. Opening over changes asks to save first; a file that is no
// serial controller document shows a message and changes nothing.
// Keys: "pndiv" (the name column's right edge), "oscport", "scenefile" (the
// document's file, only when it has one), then the base's "wpos".
// Chunks: 'SRCT' (u16 name column edge, u16 OSC port), the document chunk
// ('ZOZO'/'QVSC'), then the base's 'DMUI'.
// Family group "serctlr": "lastplace", "fspec" (the folder documents were
// last opened from or saved to), "usrscptf" (the user script folder),
// "lasteol", "lasthold" and "spreg" (the port registry, ser_port_reg.h).
// Texts: 'CST#' "SERCTLRWIN": 0 the title, 1-4 the column labels (name,
// command, hold, link), 5 the no-port item, 6 New Scene, 7 Open…, 8 Save,
// 9 Save As…, 10-12 a script missing, not executable, not started ("%0" the
// script's name), 13 a file that is no document ("%0" its name). Layout
// 'LAYO' "SERCTLRWIN": panes 1-4 the labels, 5 the scrolled list, 6 the
// status line.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "remote/serctlr/ser_engine.h"
#include "remote/serctlr/ser_scene_doc.h"
#include "remote/serctlr/ser_scene_list.h"
#include "ui/buttons/spacer_pane.h"
#include "ui/dividers/pane_divider.h"
#include "ui/frames/scroll_frame.h"
#include "ui/panes/text_pane.h"
#include "ui/undo/undo_queue.h"

class COSCSender_UDP;
class LMenuBar;
class LMenuItem;
class LModalDialog;

class CSerCtlrWin : public CModuleWin, public CModulePlace<CSerCtlrWin> {
 public:
  static constexpr uint32_t kKind = 12;
  // Resource names: its texts and layout, its status texts.
  static constexpr char kWindowName[] = "SERCTLRWIN";
  static constexpr char kStatusName[] = "SERCTLRSTAT";
  // Where the first window opens: right of the Flow chart, below the first Monitor.
  static constexpr CLRect kDefaultPlace{480, 260, 480 + 560, 260 + 300};
  static constexpr uint32_t kTagState = 0x53524354;  // 'SRCT'
  static constexpr int32_t kDefaultNameRight = 150;
  static constexpr uint32_t kUndoLimit = 65536;  // bytes of undo steps kept

  CSerCtlrWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, COSCSender_UDP* osc_sender);
  ~CSerCtlrWin() override;

  // The factory's maker of kind 12: a pass-through driver, then the window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The family group "serctlr".
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);
  // The application-wide values of every serial controller window.
  static LStr& RememberedFolder() noexcept;
  static uint32_t& LastEol() noexcept;

  CSerScnDoc& Doc() noexcept { return m_doc; }
  CSerEngine& Engine() noexcept { return m_engine; }
  CPlomSerCtlrScnList& List() noexcept { return m_list; }
  // The document's file (empty: untitled).
  const LStr& DocFile() const noexcept { return m_steps.File(); }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }
  CPaneDivider& Divider() noexcept { return m_divider; }
  int32_t NameRight() const noexcept { return m_name_right; }
  const LStr& StatusText() const noexcept { return m_status_text; }

  // The document file flows. Read: true and the document replaced, else a
  // message and nothing changed. Write: through a safe save; true on success.
  bool ReadFile(const LStr& location);
  bool WriteFile(const LStr& location);
  // The menu commands Open, Save and Save As.
  void OpenCommand();
  bool SaveCommand();
  bool SaveAsCommand();
  // A new scene after the selected row (at the end without one), selected.
  void NewScene();
  void SetNameRight(int32_t right);

  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;
  void RunOp(std::string_view operation) override;
  bool CanClose() override;
  bool HasUnsavedDocument() const override;
  std::string_view DocumentExtension() const override;
  void WriteDocument(LStrm& stream) override;
  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;

  LMessage Handle(const LMessage& in) override;

 protected:
  void AfterEngine(LLayoutScript& engine) override;
  // What the window shows modally (tests answer instead): a message, the
  // file-error message, and the serial port and OSC port dialogs (answering
  // the dialog's result).
  virtual void ShowMessage(std::string_view text);
  // A file message naming the file and the reason (a failed save).
  virtual void ShowFileError(std::string_view text);
  virtual uint32_t RunDialog(LModalDialog& dialog);

 private:
  static void OnDocChange(void* context, uint32_t kind, uint32_t index);
  void ReadyMenus(LMenuBar& bar);
  void RebuildPortMenu(LMenuBar& bar);
  bool MenuCommand(const LMenuItem& item);
  void ShowStatus();
  // The labels over the cells' controls and the divider over the list.
  void PlaceLabels();
  void PortDialog();
  void OscPortDialog();
  void ChooseScriptFolder();
  // What the controller's document steps are made of, and their reader.
  static SModuleDocKind DocKind();
  CModuleDocRead ReadDocument(const LStr& location);

  LAsyncHost* const m_host;
  COSCSender_UDP* const m_osc_sender;
  CUNDOQ m_undo{kUndoLimit};
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStrListResRef m_status_texts;
  CModuleDocSteps m_steps;
  CSerScnDoc m_doc;
  CSerEngine m_engine;
  std::array<LTextPane, 4> m_labels;
  LScrollFrame m_scroll;
  CPlomSerCtlrScnList m_list;
  // Over the list: its band is the name column's right edge.
  CPaneDivider m_divider;
  CSpacerPane m_name_space;
  CSpacerPane m_rest_space;
  LTextPane m_status;
  LStr m_status_text;
  int32_t m_name_right = kDefaultNameRight;
};
