// The Monitor module's window: shows the DMX levels that pass through its
// place in a flow (the Monitor driver, engine/drivers/pass_drivers.h).
//
// Frames reach the window through the driver's listener on the worker; the
// feed (levels/monitor/monitor_feed.h) folds them into the hold and keeps
// the latest for the main thread, which is noted at most once until it has
// caught up and then follows on a 33 ms redraw timer. A 1000 ms status timer
// writes the status line from the feed's report ("TURNSTAT" string 1 with
// the smallest and largest slot counts and the frame rate; string 0 when no
// frame came) and, with no hold, lets the bars fall to zero once no frame
// arrived for a whole period. The hold commands choose no hold, hold maximum
// or hold minimum; "LStdCmd_Delete" empties the hold.
// A proposed window size snaps to the group grid that suits its aspect
// (levels/monitor/monitor_grid.h).
// Main thread only, except the listener (worker, work lock held).
#pragma once

#include <array>
#include <memory>

#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "levels/monitor/mon_bars_pane.h"
#include "levels/monitor/monitor_feed.h"
#include "ui/panes/text_pane.h"

class CMonitorWin : public CModuleWin {
 public:
  static constexpr uint32_t kStatusPeriodMs = 1000;
  static constexpr uint32_t kRedrawPeriodMs = 33;
  static constexpr int32_t kStatusHeight = 20;
  // Where a new Monitor window opens while the kind has no saved place: the
  // grid of 4 x 2 groups and the status line.
  static constexpr CLRect kDefaultPlace{60, 80, 60 + 4 * CMonBarsPane::kCellWidth,
                                        80 + 2 * CMonBarsPane::kCellHeight + kStatusHeight};

  CMonitorWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver);
  ~CMonitorWin() override;

  // The factory's maker of kind 1: a Monitor driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The place every Monitor window last had (the kind's "lastplace").
  static CLRect& SavedPlace() noexcept;

  CMonDriver* Driver() const noexcept { return m_driver; }
  MonitorHold Hold() const noexcept { return m_feed.Hold(); }
  const LStr& StatusText() const noexcept { return m_status_text; }
  CMonBarsPane& Bars() noexcept { return m_bars; }
  const CDmxFrame& DrawnFrame() const noexcept { return m_drawn; }

  LMessage Handle(const LMessage& in) override;

 protected:
  void FrameChanged(const CLRect& old_frame) override;

 private:
  static void FrameArrived(void* context, CDmxFrame& frame);
  void Redraw();
  void StatusTick();
  void SetHold(MonitorHold hold);
  void Arrange();

  LAsyncHost* const m_host;
  CMonDriver* const m_driver;  // owned by the module manager's entry
  CMonitorFeed m_feed;
  CDmxFrame m_drawn;
  LAsyncEvent m_note;
  LTimer m_status_timer;
  LTimer m_redraw_timer;
  LStrListResRef m_turn_strings;
  LStr m_status_text;
  CMonBarsPane m_bars;
  std::array<std::unique_ptr<LTextPane>, CMonBarsPane::kGroups> m_labels;
  LTextPane m_status_label;
  LTextPane m_status;
};
