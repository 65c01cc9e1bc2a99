#include "script/control_layout_text.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/text_stream.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace control_layout_text_test {

namespace {

// A control whose width comes from its own computation.
class WideControl : public LPlaceHelper {
 public:
  using LPlaceHelper::LPlaceHelper;
  void WidthText(uint32_t pane, LTextWriter& out) const override {
    out.WriteText("CalcEditW(");
    out.WriteText(std::to_string(pane));
    out.WriteText(",5)");
  }
};

std::string Placed(const LPlaceHelper& helper, uint32_t pane) {
  LInlineTextStream out;
  helper.PlaceText(pane, out);
  return std::string(out.View());
}

TEST(PlaceHelper, PlacementCentresThePaneWithItsSizeTexts) {
  const LPlaceHelper plain("Dimmer");
  EXPECT_EQ(plain.Name().View(), "Dimmer");
  EXPECT_EQ(Placed(plain, 12), "w1=wp(12);PlaceSize(12,hc-w1/2,t1,w1,hp(12));");
  // A replaced width text is used by the placement.
  const WideControl wide("Pan");
  EXPECT_EQ(Placed(wide, 3), "w1=CalcEditW(3,5);PlaceSize(3,hc-w1/2,t1,w1,hp(3));");
}

}  // namespace

}  // namespace control_layout_text_test
