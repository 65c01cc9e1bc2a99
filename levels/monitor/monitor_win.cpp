#include "levels/monitor/monitor_win.h"

#include <memory>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "foundation/runtime/ticks.h"
#include "foundation/text/numbers.h"
#include "levels/monitor/monitor_grid.h"
#include "platform/window_style.h"
#include "ui/menus/menu.h"
#include "ui/windows/window_placer.h"

namespace {

LWindowSpec MonitorSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowMiniaturizable | kWindowResizable,
                                  kWindowLevelNormal));
}

CMonDriver::Listeners::Entry Listener(CMonitorWin* window, CMonDriver::OutputFn fn) { return {window, fn}; }

}  // namespace

CMonitorWin::CMonitorWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver)
    : CModuleWin(manager, window_parent, MonitorSpec(), &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_feed(LTicks::Now().ms),
      m_note(this, host),
      m_status_timer(this),
      m_redraw_timer(this),
      m_bars(this, this),
      m_status_label(this, this),
      m_status(this, this) {
  m_turn_strings.Open("TURNSTAT", nullptr, kResTypeStrings);
  LStrListResRef status_strings;
  status_strings.Open("MONSTATF", nullptr, kResTypeStrings);
  m_status_label.SetText(status_strings.GetString(0).View());
  m_status_text = status_strings.GetString(1);
  m_status.SetText(m_status_text.View());
  for (int32_t group = 0; group < CMonBarsPane::kGroups; ++group) {
    auto label = std::make_unique<LTextPane>(this, this);
    label->SetText(FormatULong(static_cast<unsigned long>(group * CMonBarsPane::kGroupChannels + 1)).View());
    m_labels[static_cast<size_t>(group)] = std::move(label);
  }
  PlaceWindow(kDefaultPlace);
  Arrange();
  if (m_driver) m_driver->AddListener(Listener(this, &FrameArrived));
  m_status_timer.Start(kStatusPeriodMs);
}

CMonitorWin::~CMonitorWin() {
  // No frame may reach the feed once the window starts going.
  if (m_driver) m_driver->RemoveListener(Listener(this, &FrameArrived));
  m_note.Cancel();
}

CLRect& CMonitorWin::SavedPlace() noexcept {
  static CLRect place;
  return place;
}

bool CMonitorWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CMonitorWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

void CMonitorWin::FrameArrived(void* context, CDmxFrame& frame) {
  auto* window = static_cast<CMonitorWin*>(context);
  if (window->m_feed.Arrive(frame)) window->m_note.Post();
}

void CMonitorWin::Redraw() {
  m_bars.Update(m_drawn);
  m_redraw_timer.Start(kRedrawPeriodMs);
}

void CMonitorWin::StatusTick() {
  m_status_timer.Start(kStatusPeriodMs);
  const bool holding = m_feed.Hold() != MonitorHold::kNone;
  if (!holding && m_feed.ClearIfIdle()) {
    m_drawn.SetLength(1);
    Redraw();
  }
  const SMonitorReport report = m_feed.Report(LTicks::Now().ms, holding);
  if (report.any) {
    FormatText(m_status_text, m_turn_strings.GetString(1).CStr(),
               {FormatULong(report.min_slots).View(), FormatULong(report.max_slots).View(),
                FormatULong(report.rate).View()});
  } else {
    m_status_text = m_turn_strings.GetString(0);
  }
  m_status.SetText(m_status_text.View());
}

void CMonitorWin::SetHold(MonitorHold hold) { m_feed.SetHold(hold, LTicks::Now().ms); }

void CMonitorWin::Arrange() {
  const CLRect frame = Frame();
  m_bars.SetFrame(CLRect{frame.left, frame.top, frame.left + m_bars.PrefWidth(0), frame.top + m_bars.PrefHeight(0)});
  for (int32_t group = 0; group < CMonBarsPane::kGroups; ++group) {
    m_labels[static_cast<size_t>(group)]->SetFrame(m_bars.LabelRect(group));
  }
  const int32_t top = m_bars.Frame().bottom + 2;
  const int32_t label_right = frame.left + CMonBarsPane::kCellMargin + 48;
  m_status_label.SetFrame(CLRect{frame.left + CMonBarsPane::kCellMargin, top, label_right, top + 16});
  m_status.SetFrame(CLRect{label_right + 4, top, std::max(frame.right - 4, label_right + 8), top + 16});
}

void CMonitorWin::FrameChanged(const CLRect& old_frame) {
  CModuleWin::FrameChanged(old_frame);
  Arrange();
}

LMessage CMonitorWin::Handle(const LMessage& in) {
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_note) {
    m_feed.TakeShared(m_drawn);
    Redraw();
    return {};
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_redraw_timer) {
    if (m_feed.Follow(m_drawn)) Redraw();
    return {};
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_status_timer) {
    StatusTick();
    return {};
  }
  if (in.Is(LWindowPlacer_Sizing)) {
    if (auto* placer = dynamic_cast<LWindowPlacer*>(in.Origin())) {
      const SMonitorGrid grid = MonitorGridForSize(placer->Width(), placer->Height() - kStatusHeight,
                                                   CMonBarsPane::kCellWidth, CMonBarsPane::kCellHeight);
      m_bars.SetGrid(grid.cols);
      placer->LimitPrefer(m_bars.PrefWidth(0), m_bars.PrefHeight(0) + kStatusHeight);
    }
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      if (item->HasCommand("cMonitor_HoldNone")) return SetHold(MonitorHold::kNone), LMessage{};
      if (item->HasCommand("cMonitor_HoldMax")) return SetHold(MonitorHold::kMax), LMessage{};
      if (item->HasCommand("cMonitor_HoldMin")) return SetHold(MonitorHold::kMin), LMessage{};
      if (item->HasCommand("LStdCmd_Delete") && m_feed.Hold() != MonitorHold::kNone) {
        m_feed.ResetHold(LTicks::Now().ms);
        return {};
      }
    }
  }
  return CModuleWin::Handle(in);
}
