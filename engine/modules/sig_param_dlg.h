// The timing dialog of a flow's DMX interface: break, mark after break and
// mark between slots, each sent to the interface as soon as it is committed,
// and the values the dialog opened with sent again on Cancel.
// Values travel in the device's stored form (0 to 255 each); the fields show
// break as 92 to 347 µs and mark after break as 12 to 267 µs (stored = shown
// - minimum), mark between slots as 0 to 255. A typed value outside its
// range is clamped.
// Every "CNumVol_Fix" reads the three fields, cancels the request pending on
// both holders and sends the values through the active holder; a refusal
// (status 2) shows string 6 in a message box, no device (status 1) shows
// nothing. OK answers the values shown; Cancel sends the opening values
// again (showing no message), waits at most 500 ms for that reply and
// answers false. Destruction cancels the pending request.
// Texts: the 'CST#' list "SIGPARAMDLG": 0 the title, 1 OK, 2 Cancel, 3 to 5
// the field labels, 6 the refusal message. Layout: lines 0 to 2 of the 'LAYO'
// resource "SIGPARAMDLG"; panes 1 OK, 2 Cancel, 3 to 5 the labels, 6 to 8 the
// fields.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "engine/dmx/dmx_ifc_input.h"
#include "engine/dmx/dmx_io.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kSigParamDlgName[] = "SIGPARAMDLG";

class CSigParamDlg : public LModalDialog {
 public:
  static constexpr uint32_t kBreakMinUs = 92;
  static constexpr uint32_t kMabMinUs = 12;
  static constexpr uint32_t kMbsMin = 0;
  static constexpr uint32_t kStoredMax = 255;
  static constexpr uint32_t kRestoreWaitMs = 500;  // how long Cancel waits for the old timing to be taken

  enum Field : uint32_t { kBreakField = 0, kMabField, kMbsField };

  // A dialog window inside `parent`'s window when given, working on the
  // flow's holders (which must outlive it).
  CSigParamDlg(LHandler* owner, LPane* parent, const SDmxIfcHolders& holders);
  ~CSigParamDlg() override;

  // Shows `timing` and runs until OK or Cancel; true (and `timing` set to
  // what the fields show) on OK.
  bool Run(CDmxTiming& timing);
  // What Run does before the modal loop: shows the values.
  void SetTiming(const CDmxTiming& timing);
  // The values the fields show, in the stored form.
  CDmxTiming ShownTiming();

  CNumVol& FieldPane(Field field) noexcept { return m_fields[field]; }
  LStdButton& OkButton() noexcept { return m_ok; }
  LStdButton& CancelButtonPane() noexcept { return m_cancel; }

  LMessage Handle(const LMessage& in) override;

 private:
  static void Configured(void* context, CDmxTimingReq& request, uint32_t status);
  void Send(const CDmxTiming& timing, bool quiet);
  void CancelPending();
  // Sends the opening values and waits for their reply (at most
  // kRestoreWaitMs).
  void Restore();

  SDmxIfcHolders m_holders;
  CDmxTimingReq m_request;
  bool m_pending = false;
  bool m_quiet = false;  // a refusal shows no message
  CDmxTiming m_opening;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  std::array<LTextPane, 3> m_labels;
  std::array<CNumVol, 3> m_fields;
};
