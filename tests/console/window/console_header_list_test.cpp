// The channel list's side header: which titles show for the console's view,
// and that each stands at the height of the part it names.
#include "console/window/console_header_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/state/console_state.h"
#include "tests/support/console_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/window_support.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_header_list_test {

namespace {

class ConsoleHeader : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    window = std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetBounds({100, 100, 900, 700});
    list = std::make_unique<CPlomConsoleList>(window.get(), &context);
    header = std::make_unique<CConsoleHeaderList>(window.get(), &context);
    list->SetFrame({100, 0, 800, 600});
    header->SetFrame({0, 0, 100, 600});
  }
  void TearDown() override {
    header.reset();
    list.reset();
    window.reset();
    WindowTest::TearDown();
  }
  void Set(uint8_t field, uint8_t value) { LRecRef(engine.state.Root()).SetU8(nullptr, field, value); }
  // The items shown, as a string of 15 marks.
  std::string Shown() const {
    std::string marks;
    for (uint32_t i = 0; i < SConsoleColumnEdges::kItems; ++i) marks += header->ItemShown(i) ? 'x' : '.';
    return marks;
  }

  engine_test::ManualHost host;
  console_test::ConsoleEngine engine{&host};
  CConsoleContext context = engine.Context(&host);
  window_support::WindowOwner owner;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CPlomConsoleList> list;
  std::unique_ptr<CConsoleHeaderList> header;
};

TEST_F(ConsoleHeader, TitlesShowForThePartsTheViewShows) {
  struct Case {
    uint8_t scenes, times, single, values, percent, names, modes;
    const char* shown;  // items 0..14
  };
  const Case cases[] = {
      {0, 0, 0, 1, 0, 0, 0, "x..x.x........."},
      {0, 0, 0, 0, 1, 1, 5, "xxx.xx........."},
      {1, 0, 0, 1, 1, 0, 0, "x..xxxxxx......"},
      {1, 0, 1, 1, 1, 0, 0, "x..xxx........."},  // single view: one fader
      {1, 1, 0, 0, 0, 0, 0, "x....x..xxxxx.."},
      {1, 2, 0, 0, 0, 0, 0, "x....x..x....xx"},
      {0, 2, 0, 0, 0, 0, 0, "x....x........."},  // times only with the scene display
  };
  for (const Case& c : cases) {
    Set(kCslSceneDisplay, c.scenes);
    Set(kCslSeparateFade, c.times);
    Set(kCslSingleView, c.single);
    Set(kCslShowValues, c.values);
    Set(kCslShowPercent, c.percent);
    Set(kCslShowNames, c.names);
    Set(kCslAllModes, c.modes);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(ConsoleHeader, EachTitleStandsBesideItsPart) {
  Set(kCslSceneDisplay, 1);
  Set(kCslShowPercent, 1);
  Set(kCslShowNames, 1);
  list->OnLayoutChange();
  const SConsoleColumnEdges edges = list->ColumnEdges();
  header->SetPositions(edges);
  EXPECT_EQ(header->CellHeight(), list->CellHeight());
  auto* cell = static_cast<CConsoleHeaderCell*>(header->PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  auto* channel = static_cast<CConsoleCell*>(list->PrepareCellAt({0, 0}));
  ASSERT_NE(channel, nullptr);
  const auto centre = [](const CLRect& r) { return (r.top + r.bottom) / 2; };
  EXPECT_NEAR(centre(cell->Item(0).Frame()), centre(channel->Number().Frame()), 1);
  EXPECT_NEAR(centre(cell->Item(2).Frame()), centre(channel->Name().Frame()), 1);
  CConsoleFaderFrame& second = channel->Fader(1);
  EXPECT_NEAR(centre(cell->Item(7).Frame()), second.Frame().top + centre(second.Percent().Frame()), 1);
  EXPECT_TRUE(cell->Item(7).IsVisible());
  EXPECT_FALSE(cell->Item(9).IsVisible());
  // The value of the first fader stands above its percent, which stands above
  // the second fader's value.
  EXPECT_LT(cell->Item(3).Frame().top, cell->Item(4).Frame().top);
  EXPECT_LT(cell->Item(4).Frame().top, cell->Item(6).Frame().top);
}

}  // namespace

}  // namespace console_header_list_test
