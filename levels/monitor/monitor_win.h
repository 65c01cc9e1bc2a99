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
// or hold minimum; "LStdCmd_Delete" empties the hold. "cMonitor_Value" and
// "cMonitor_Percent" switch the application-wide display options, which
// every Monitor window follows.
// Below the bars, the status line ("MONSTATF") with its opener, and the
// detail strip (levels/monitor/mon_detail.h). A click on a bar opens the
// strip at that channel and keeps the mouse: moving picks the channel under
// it; over a bar the cursor is "CNOZOOM". A click elsewhere in the window
// starts a drag of the drawn levels as a new console scene: one 'FDST' item
// with no type name, holding a scene record (record-chunk form) with the
// drawn frame's levels and the default scene times (the scene default
// settings, else the last-used times), pictured by the window's content.
// Layout "MONWIN" (kept live): the group list 1, the status line 2, the
// strip 3; the window sets "cols" and "rows" to the group grid. A proposed window
// size snaps to the grid that suits the area Lw(width) x Lh(height) leaves
// for the groups (levels/monitor/monitor_grid.h); PREF then gives the size.
// The smallest size is that of the smallest grid (one column wide, one row
// high), never the grid shown now, so a stored size of another grid comes
// back as it was.
// Saved state: preference keys "detail" (1 when the strip is open) and
// "lastdetail" (its channel, 0-based); the 'MNTR' chunk holds the same as
// two big-endian u16 before the base's 'DMUI'. A channel read past 511 is
// taken as 511.
// Main thread only, except the listener (worker, work lock held).
#pragma once

#include <array>
#include <memory>

#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "levels/monitor/mon_detail.h"
#include "levels/monitor/mon_group_list.h"
#include "levels/monitor/monitor_feed.h"
#include "ui/buttons/opener.h"
#include "ui/dnd/dragger.h"
#include "ui/draw/res_cursor.h"
#include "ui/frames/layout_frame.h"
#include "ui/panes/text_pane.h"

class CAppSettings;
class LMenuBar;
class LWindowPlacer;
struct SLastUsedValues;

class CMonitorWin : public CModuleWin, public CModulePlace<CMonitorWin> {
 public:
  static constexpr uint32_t kStatusPeriodMs = 1000;
  static constexpr uint32_t kRedrawPeriodMs = 33;
  static constexpr uint32_t kStateTag = FourCC("MNTR");
  // Where a new Monitor window opens while the kind has no saved place,
  // from the Flow chart's top left (module windows are placed within it):
  // right of the Flow chart, so neither hides the other on a screen 1024
  // wide; the layout sizes it to the grid of 4 x 2 groups and the status
  // line.
  static constexpr CLRect kDefaultPlace{420, 0, 1020, 200};
  static constexpr int32_t kMaxWindowSize = 16383;  // content, either way

  CMonitorWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver);
  ~CMonitorWin() override;

  // The factory's maker of kind 1: a Monitor driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // SavedPlace and the kind's family group pair (module_kinds.h) come from
  // CModulePlace: "lastplace".

  CMonDriver* Driver() const noexcept { return m_driver; }
  MonitorHold Hold() const noexcept { return m_feed.Hold(); }
  const LStr& StatusText() const noexcept { return m_status_text; }
  CMonGroupList& Bars() noexcept { return m_groups; }
  const CDmxFrame& DrawnFrame() const noexcept { return m_drawn; }
  CMonDetailFrame& Detail() noexcept { return m_detail; }
  CLayoutFrame& StatusFrame() noexcept { return m_status_frame; }
  bool IsDetailOpen() const noexcept { return m_opener.IsOpened(); }
  int32_t DetailChannel() const noexcept { return m_detail_channel; }
  // Opens the strip (when closed) and centres it on the channel (0..511).
  void ShowDetailChannel(int32_t channel);
  // The application's last-used times, which scenes dragged out of every
  // Monitor take where no scene default is set (null: the first-run
  // times); not owned.
  static void SetLastUsedTimes(const SLastUsedValues* last) noexcept;
  // The scene drag a click outside the bars began, until it ends.
  CDragger* Dragger() const noexcept { return m_dragger.get(); }

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;
  LMessage Handle(const LMessage& in) override;

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  static void FrameArrived(void* context, CDmxFrame& frame);
  static void SettingsChanged(void* context, LRecChange& change);
  void Redraw();
  void StatusTick();
  void SetHold(MonitorHold hold);
  // Shows or hides the strip and sizes the window to the layout.
  void SetDetailOpen(bool open);
  // The window may shrink to the smallest grid whatever grid it shows, and
  // grow to kMaxWindowSize (within the screen).
  void LimitToSmallestGrid(LWindowPlacer& placer);
  void ScrollDetail();
  // The channel under the mouse, or -1.
  int32_t ChannelUnderMouse();
  void ToggleOption(uint8_t field);
  void ReadyMenus(LMenuBar& bar);
  LMessage HandleMouse(const LMessage& in, bool& handled);
  // The drawn levels as a new scene: one 'FDST' item.
  LHandle<LScrapData> SceneDragPayload() const;
  void StartSceneDrag();

  LAsyncHost* const m_host;
  CMonDriver* const m_driver;  // owned by the module manager's entry
  CMonitorFeed m_feed;
  CDmxFrame m_drawn;
  LAsyncEvent m_note;
  LTimer m_status_timer;
  LTimer m_redraw_timer;
  LStrListResRef m_turn_strings;
  LStr m_status_text;
  CAppSettings* m_settings = nullptr;  // whose listener this window is
  LHandle<LResCursor> m_cursor;
  int32_t m_detail_channel = 0;
  bool m_picking = false;  // a click on a bar holds the mouse
  std::unique_ptr<CDragger> m_dragger;
  // The layout's panes, in its order.
  CMonGroupList m_groups;
  CLayoutFrame m_status_frame;
  COpener m_opener;
  LTextPane m_status_label;
  LTextPane m_status;
  CMonDetailFrame m_detail;
};
