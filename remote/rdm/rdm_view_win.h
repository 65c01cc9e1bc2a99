// The RDM view (kind 17): a passive capture window on a monitor driver. While
// its capture box is checked it logs every frame that reaches the module,
// whatever its start code (rdm_log.h), and shows the log as a list, one row
// per entry: the time since the first entry, the start code, then per kind
// the byte count (an unknown start code), the number of frames (DMX levels),
// or the decoded RDM message (rdm_decode.h), its failed checks in red. The
// input passes on unchanged. Turning capture on empties the log. Save As
// exports the log as CSV (RdmWriteCsv) through a temporary file that
// replaces the target only when everything was written; a failure names the
// file in the file-error message and leaves no file; a success remembers the path under
// the application setting "RdmViewExportSpec". Neither log nor capture is
// saved; keys and chunks are the base's.
// The list scrolls one row per Up or Down key, within the log. The window
// is never narrower than the fields of a full RDM message (its parameter
// data aside), so none is cut.
// Texts: 'CST#' "RDMVWWIN": 0 the title, 1 the capture box, 2 the export
// command's title; "RDMVWCELL": 0 time, 1 start code; "RDMVWUNKF": 0 bytes;
// "RDMVWDMRF": 0 frames; "RDMVWRDMF": 0-13 the RDM fields' labels, whose
// groups "RDMVWRDMMSGF" (the header) and "RDMVWRDMMDBF" (the data block)
// name the row's two lines; "RDMVWFFMT": the export's file type. Layout
// 'LAYO' "RDMVWWIN": pane 1 the capture box, 2 the list's scroll frame.
// Threads: the frame listener runs on the worker under the engine lock and
// reaches the main thread through one coalescing LAsyncEvent; everything
// else on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "foundation/threads/async_event.h"
#include "remote/rdm/rdm_log.h"
#include "ui/controls/std_check.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"

class LMenuBar;
class LStrm;

// Writes the header and one line per entry; false when the stream failed.
bool RdmWriteCsv(const CRdmPacketLog& log, LStrm& out);

class CRdmViewList final : public CCellListPane {
 public:
  explicit CRdmViewList(LScrollFrame* scroll, const CRdmPacketLog& log);
  // Rows up to the log's count, every row reloaded.
  void Refresh();
  uint32_t BaseTime() const noexcept { return m_base_time; }

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t&, int32_t&) override { return 1; }  // as wide as the list
  void FrameChanged(const CLRect& old_frame) override;
  // Down scrolls one row down, no further than the last full page; Up one
  // row up; other keys go to the cell list.
  LMessage Handle(const LMessage& in) override;

 private:
  void FitWidth();
  const CRdmPacketLog& m_log;
  uint32_t m_base_time = 0;
};

class CRdmViewWin : public CModuleWin {
 public:
  static constexpr uint32_t kKind = 17;
  // Resource name of its texts and layout.
  static constexpr char kWindowName[] = "RDMVWWIN";
  static constexpr int32_t kWindowStyle = 6;  // titled, closable, miniaturizable, resizable
  static constexpr CLRect kDefaultPlace{60, 420, 60 + 1180, 420 + 360};  // below the Flow chart

  CRdmViewWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver);
  ~CRdmViewWin() override;

  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);

  // Writes the log to `location`; on failure shows the file-error message
  // naming it (or the test's reporter) and answers false.
  bool ExportTo(const LStr& location);
  using ErrorReporter = void (*)(LHandler* owner);
  static void SetErrorReporterForTesting(ErrorReporter reporter) noexcept;

  LStdCheck& CaptureBox() noexcept { return m_capture_box; }
  CRdmViewList& List() noexcept { return m_list; }
  const CRdmPacketLog& Log() const noexcept { return m_log; }
  bool IsCapturing() const noexcept { return m_capturing.load(std::memory_order_acquire); }

  void ReadChunk(LChunkReader& parent) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void OnFrame(void* context, CDmxFrame& frame);
  void SetCapture(bool on);
  void RunExport();

  LAsyncHost* const m_host;
  CMonDriver* const m_driver;
  CRdmPacketLog m_log;
  LAsyncEvent m_refresh;
  std::atomic<bool> m_capturing{false};
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdCheck m_capture_box;
  LScrollFrame m_scroll;
  CRdmViewList m_list;
};
