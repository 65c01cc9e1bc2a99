#include "levels/monitor/monitor_win.h"

#include <memory>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "platform/window_style.h"

namespace {

LWindowSpec MonitorSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowMiniaturizable | kWindowResizable,
                                  kWindowLevelNormal));
}

}  // namespace

CMonitorWin::CMonitorWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver)
    : CModuleWin(manager, window_parent, MonitorSpec(), &SavedPlace()), m_host(host), m_driver(driver) {
  PlaceWindow(kDefaultPlace);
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
