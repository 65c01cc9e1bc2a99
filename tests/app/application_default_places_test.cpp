// Where module windows open the first time (no place saved for their kind):
// each such window lies wholly beside the Flow chart's first place, title
// bar and borders included, so that a new user sees both.
#include <gtest/gtest.h>

#include <string_view>

#include "console/window/console_win.h"
#include "engine/modules/flow_chart_win.h"
#include "remote/rdm/rdm_view_win.h"
#include "remote/serctlr/ser_ctlr_win.h"
#include "ui/geometry/rect.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_default_places_test {

namespace {

// What a window manager adds around a window's content: a title bar above,
// thin borders elsewhere (generous for the common desktops).
constexpr int32_t kTitleBar = 32;
constexpr int32_t kBorder = 6;

CLRect WithDecoration(const CLRect& content) {
  return {content.left - kBorder, content.top - kTitleBar, content.right + kBorder, content.bottom + kBorder};
}

bool Overlap(const CLRect& a, const CLRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(DefaultPlaces, LargeModuleWindowsOpenBesideTheFlowChart) {
  const CLRect chart = WithDecoration(CFlowChartWin::kDefaultPlace);
  struct Case {
    std::string_view window;
    CLRect place;
  };
  const Case cases[] = {
      {"Console", CConsoleWin::kDefaultPlace},
      {"Serial Controller", CSerCtlrWin::kDefaultPlace},
      {"RDM View", CRdmViewWin::kDefaultPlace},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Overlap(chart, WithDecoration(c.place))) << c.window;
    EXPECT_GE(c.place.top, kTitleBar) << c.window << ": its title bar stays on the screen";
  }
}

}  // namespace

}  // namespace application_default_places_test
