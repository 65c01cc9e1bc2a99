// The signal information panel: a small floating window that shows, once a
// second, what the DMX interface of one flow is doing: the timing the device
// reports back and the slot counts, rate, period and slot spacing of the
// frames that arrive through the flow's interface holder.
// Rows (labels: strings 1 to 9 of the 'CST#' list "SIGINFODLG", string 0 the
// title): 1 the flow's address text; 2 break, 3 mark after break and 4 the
// third timing value less 8 (not below 0), as the device reads them back;
// 5 and 6 the shortest and longest slot count of the frames since the last
// update; 7 frames per second; 8 the frame period in ms; 9 the estimated
// spacing between slots in µs.
// Each second a timing query goes to the holder; a reply with status 0
// updates the rows from the frames counted meanwhile: with n frames over e
// ms the period is p = (e x 1000 + n/2) / n µs, the rate (10^6 + p/2) / p
// (no rate when p is 0, so no input, however fast or garbled, divides by
// zero), the period row (p + 500) / 1000. With overhead o = t + break + mark
// after break + 44 and c = shortest + longest + 1, the spacing is
// k - 44 (0 below that) for k = (c/4 + p - o) / (c/2) when p > o, else 0.
// The two warning pictures ("WARNING") show while o + shortest x 44 +
// margin < p (margin: nine tenths of the gap limit the flow chart gives).
// No frame in a second clears rows 5 to 9 and hides the warnings; another
// status changes nothing in the rows. Whatever the reply, the next query is
// a second later.
// Under the rows a note (string 10, "No interface") says why they are blank:
// it shows from ShowFlow on (so always without a holder) and again after a
// reply with status 1 (no device), until a reply with status 0.
// The panel first opens below its owner's window (the Flow chart) when that
// fits on the main screen, else at a fixed place near the top left.
// Threads: the frame listener runs on the worker under the engine lock and
// touches only the counts and time stamps; the panel reads and resets them
// on the main thread under the same lock. Everything else: main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/dmx/dmx_io.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "ui/frames/frame.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/text_pane.h"

inline constexpr char kSigInfoDlgName[] = "SIGINFODLG";
inline constexpr char kWarningPictureName[] = "WARNING";

class CSigInfoDlg : public LFrame {
 public:
  static constexpr uint32_t kRowCount = 9;
  static constexpr uint32_t kUpdateMs = 1000;
  // Gap limits in µs: what an interface's firmware tolerates between frames.
  static constexpr uint32_t kGapLimit = 52428;
  static constexpr uint32_t kGapLimitLong = 65535;  // firmware release 0x0210 and later
  static constexpr uint32_t kSlotUs = 44;           // one slot on the wire: 11 bits of 4 µs
  static constexpr uint32_t kMbsOffset = 8;         // the read-back third value counts from 8

  enum Row : uint32_t {
    kAddressRow = 0,
    kBreakRow,
    kMabRow,
    kMbsRow,
    kShortestRow,
    kLongestRow,
    kRateRow,
    kPeriodRow,
    kSpacingRow,
  };

  // A floating panel whose "LFrame_Close" goes to `owner` (the Flow chart).
  explicit CSigInfoDlg(LHandler* owner);
  // Stops listening to the holder and cancels its query.
  ~CSigInfoDlg() override;

  // Shows a flow: its holder (null for none), its address text and its gap
  // limit. Listening to the previous holder stops; rows 2 to 9 are cleared.
  void ShowFlow(CDmxIoH* holder, std::string_view name, uint32_t gap_limit);
  CDmxIoH* Holder() const noexcept { return m_holder; }

  const std::string& RowText(Row row) const noexcept { return m_values[row]->Text(); }
  bool WarningShown() const noexcept { return m_warnings[0].IsVisible(); }
  bool NoInterfaceShown() const noexcept { return m_note.IsVisible(); }
  const std::string& NoteText() const noexcept { return m_note.Text(); }

  LMessage Handle(const LMessage& in) override;

 private:
  static void FrameHeard(void* context, uint8_t start_code, uint32_t slot_count);
  static void TimingRead(void* context, CDmxTimingReq& request, uint32_t status);
  void StopListening();
  void SendQuery();
  void Update(const CDmxTiming& timing);
  void ClearRows(Row from);
  void ShowWarnings(bool shown);
  void ShowNoInterface(bool shown);
  void PlacePanes(LHandler* owner);

  LStrListResRef m_texts;
  LTimer m_timer;
  CDmxIoH* m_holder = nullptr;
  CDmxTimingReq m_query;
  bool m_query_pending = false;
  uint32_t m_margin_us = 0;
  // Guarded by the engine lock (the frame listener writes them on the worker).
  uint32_t m_previous_ms = 0;  // the latest frame's time at the last update
  uint32_t m_last_ms = 0;      // the latest frame's time
  uint32_t m_frames = 0;       // frames since the last update
  uint32_t m_shortest = 0;
  uint32_t m_longest = 0;
  std::array<std::unique_ptr<LTextPane>, kRowCount> m_labels;
  std::array<std::unique_ptr<LTextPane>, kRowCount> m_values;
  std::array<LPicturePane, 2> m_warnings;
  LTextPane m_note;
};
