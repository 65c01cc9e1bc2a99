// The selection-set suite: what a channel module embeds to give the user
// selection sets. It keeps the sets (sel_set_list.h), a floating window
// listing them (sel_set_win.h), the current channel selection (a region of
// channel indexes 0..511), the set file last loaded or saved, the values of
// the last step selection, and the owner's channel-information callback.
// The suite does not know the owner's channels: it tells the owner, with
// "CPlomSelSetSuit_Select", that the user changed the selection (a click on
// sets, Add or Remove in the step dialog), and the owner tells it of its own
// selection changes with SetSelection; a selection that differs from the
// union of the sets selected in the list clears the list's selection.
// Commands (each enabled on "LMenuBar_Ready"; menu "SELSETS"):
//   CSelCmd_Add   always: names a new set (CNAMINGDIALOG) holding the
//                 current selection, inserted after the last selected row
//                 (appended when none is), selected and scrolled to
//   CSelCmd_Show  while the window is not wanted: shows it
//   CSelCmd_Rept  always: "CPlomSelSetSuit_Repeat" to the owner, who runs
//                 RunRepeat over its channels or passes the message back
//                 (then channels 0..511)
//   CSelCmd_Load  always: a set file from the open panel (SELFFLT), then the
//                 window shows
//   CSelCmd_Save  always: the sets to a file from the save panel (SELFFMT)
//   CSelCmd_Del   while the list has the focus and a selection: removes the
//                 selected sets, the last first
//   CSelCmd_DelA  always: removes every set
// Owners pass their messages to Handle before their own command handling;
// an answer of "CPlomSelSetSuit_Handled" means the suite dealt with it,
// anything else that the owner goes on.
// Files: the .sel file (CSelSetFile) is written through LFileSave, so a
// failed save leaves the old file and names it in the file-error message
// (as a file that cannot be opened is named, with the reason); a file
// that is no set file (or holds no list of sets) changes nothing and says
// so, but is remembered as the current file; a cut or damaged one gives
// the sets it holds up to the damage and says that it was damaged. The folder of the last set file of any suite is one application-wide
// location, kept as "fspec" in the family group "selsuit" under "common".
// Preference keys, in a node the owner opens: "sels" (a set file without
// names and colours), "selfile" (the current file, when it has a name),
// "wpos" (the window's content rectangle), "wvis" (1 when the window is
// wanted), and with a callback "chnames" (u16 big-endian index, name, NUL;
// per named channel) and "chcolors" (u16 big-endian index, colour byte).
// Indexes past 511 are dropped on reading, as are cut-off entries.
// Document part, inside the owner's chunk: 'ZOZO' { u32 'SELS', list
// chunks with names and colours } and 'DMUI' (left, top, right, bottom of
// the window's content rectangle, 16-bit big-endian each, read back
// sign-extended); read in any order, other chunks skipped.
// The window hides when the owner's window goes to the back
// (HideUnlessOwnerFront) and shows again when it comes to the front, if the
// user wants it (ShowIfVisible). Its title is the owner's module title
// followed by "Selection sets" when the owner gives one (SetTitlePrefix).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/selsets/sel_repeat_dlg.h"
#include "engine/selsets/sel_set_list.h"
#include "engine/selsets/sel_set_win.h"
#include "foundation/files/file_doc.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/message.h"
#include "ui/menus/menu.h"
#include "ui/geometry/region.h"

class LChunkReader;
class LChunkWriter;
class LPrefNode;
class LMenuBar;
class LMenuItem;
class LOpenDialog;
class LSaveDialog;
namespace platform {
class FilePanel;
}

QV_EVENT(CPlomSelSetSuit_Select);
QV_EVENT(CPlomSelSetSuit_Repeat);
QV_EVENT(CPlomSelSetSuit_Handled);

QV_COMMAND(CSelCmd_Add);
QV_COMMAND(CSelCmd_Show);
QV_COMMAND(CSelCmd_Rept);
QV_COMMAND(CSelCmd_Load);
QV_COMMAND(CSelCmd_Save);
QV_COMMAND(CSelCmd_Del);
QV_COMMAND(CSelCmd_DelA);

inline constexpr char kSelSuiteStringsName[] = "SELSUIT";  // the suite's own texts
inline constexpr char kSelFileTypesName[] = "SELFFLT";
inline constexpr char kSelFileFormatsName[] = "SELFFMT";
inline constexpr char kSelSetMenuName[] = "SELSETS";
inline constexpr std::string_view kSelSuiteGroup = "selsuit";
inline constexpr std::string_view kSelSuiteNode = "selsuit";

// Registers the "selsuit" family group's pair ("fspec"); the application
// calls it once at start-up.
void RegisterSelSetSuite();

class CPlomSelSetSuit : public LHandler {
 public:
  // `owner` receives the suite's messages; `info` is the owner's channel
  // callback (none: no names and colours); `sets`, when given, is a 'SELS'
  // record of the owner's document that holds the sets.
  CPlomSelSetSuit(LHandler* owner, const SSelChanInfo& info, LRec* sets = nullptr);
  ~CPlomSelSetSuit() override;

  LHandler* Owner() const noexcept { return Parent(); }
  CSelSetList& Sets() noexcept { return m_sets; }
  CSelSetWin& Window() noexcept { return m_window; }
  CSelSetListPane& List() noexcept { return m_window.List(); }
  const LDocFile& File() const noexcept { return m_file; }
  bool IsWanted() const noexcept { return m_wanted; }
  const SSelRepeat& RepeatValues() const noexcept { return m_repeat; }

  // The application-wide folder memory of set files ("fspec").
  static LStr& DefaultLocation();
  static void SaveGroup(LPrefNode& group);
  static void LoadGroup(LPrefNode& group);

  // The window's title: `prefix` (the owner's composed module title)
  // followed by the suite's name for it.
  void SetTitlePrefix(std::string_view prefix);

  const CLRegion& GetSelection() const noexcept { return m_selection; }
  void SetSelection(const CLRegion& selection);
  // Step selection over the owner's channels first..last shown with `base`.
  void RunRepeat(int32_t first, int32_t last, int32_t base);
  void ShowIfVisible();
  void HideUnlessOwnerFront();
  // Reads a chosen set file; with `show` the window comes to the front.
  void OpenFile(bool show);
  // Writes the sets to a chosen file; true when saved.
  bool SaveFile();
  // The two without a panel; each true when the file was read or written.
  bool ReadSetFile(const LStr& location, bool show);
  bool WriteSetFile(const LStr& location);

  void WriteKeys(LPrefNode& node);
  void ReadKeys(LPrefNode& node);
  void WriteChunk(LChunkWriter& parent);
  // Reads the chunks that follow inside `parent`.
  void ReadChunk(LChunkReader& parent);

  // The panels the file commands run (tests give their own).
  void SetFilePanel(platform::FilePanel* panel) noexcept { m_panel = panel; }

  LMessage Handle(const LMessage& in) override;

 private:
  // Adds the command states to the bar.
  void Ready(LMenuBar& bar);
  bool RunCommand(const LMenuItem& item);
  void AddSet();
  void ShowWindow();
  void DeleteSelected();
  void ListClicked();
  // The union of the channels of the sets selected in the list.
  CLRegion SelectedSetsUnion() const;
  void SendToOwner(LEventId id);
  void WindowRectFromValues(std::span<const int32_t> values);
  std::array<int32_t, 4> WindowRectValues() const;

  CSelSetList m_sets;
  CSelSetWin m_window;
  CLRegion m_selection;
  LDocFile m_file;
  SSelRepeat m_repeat;
  bool m_wanted = false;
  SSelChanInfo m_info;
  LStrListResRef m_texts;
  platform::FilePanel* m_panel = nullptr;
};
