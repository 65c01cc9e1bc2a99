#include "ui/numeric/ctl_separator_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "foundation/text/text_stream.h"
#include "tests/support/layout_support.h"
#include "tests/support/num_field_support.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ctl_separator_item_test {

namespace {

TEST(CtlSeparatorItem, LaysOutALineAcrossThePanelAtTheCurrentTop) {
  LNodeTree description;
  num_field_support::ParseDescription("type: separator; name: Gap; channel: 3; channels: 2;", description);
  const CCtlSeparatorItem item(description);
  EXPECT_EQ(item.Name().View(), "Gap");
  EXPECT_EQ(item.Channel(), 3);
  EXPECT_EQ(item.ChannelCount(), 2);
  LInlineTextStream out;
  item.PlaceText(4, out);
  EXPECT_EQ(out.View(), "PlaceSize(4,2,t1,hc+hc-2,hp(4));");

  // The line run in a panel 200 wide whose centre is 100 and top 30
  // (PlaceSize comes from the packed STDLAYOUT).
  layout_support::UseAppResources();
  LFrame panel(nullptr, nullptr);
  const std::unique_ptr<LPane> line = item.CreatePane(&panel);
  ASSERT_NE(dynamic_cast<CSeparatorPane*>(line.get()), nullptr);
  LInlineTextStream placed;
  item.PlaceText(1, placed);
  const std::string place_line = "hc = 100; t1 = 30; " + std::string(placed.View());
  const std::string_view layout[] = {"sep = 1;", "pp(0, 0, 0, 200, 100);", place_line};
  panel.SetLayout(layout, LLayoutMode::kPasses);
  panel.SetBounds({0, 0, 200, 100});
  panel.Relayout();
  EXPECT_EQ(line->Frame(), (CLRect{2, 30, 200, 30 + CSeparatorPane::kThickness}));
}

}  // namespace

}  // namespace ctl_separator_item_test
