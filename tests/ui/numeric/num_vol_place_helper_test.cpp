/*
 * Builds placement helpers from short text descriptions and checks the defaults they fall back to,
 * the width formula they write for a pane and the values they carry to and from a field. Each test
 * parses a description into a tree and constructs the helper from it. A plain helper and its field
 * differ by the scale: showing a value multiplies by it, taking one divides by it. A field with a
 * pending entry keeps its text when the helper shows a new value.
 */
#include "ui/numeric/num_vol_place_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/text/text_stream.h"
#include "tests/support/num_field_support.h"
#include "ui/numeric/num_vol.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace num_vol_place_helper_test {

namespace {

using num_field_support::ParseDescription;
using num_field_support::TextField;

std::string Placed(const LPlaceHelper& helper, uint32_t pane) {
  LInlineTextStream out;
  helper.PlaceText(pane, out);
  return std::string(out.View());
}

TEST(NumVolPlaceHelper, RangeDescriptionSetsUpTheFieldAndItsWidth) {
  LNodeTree description;
  ParseDescription("name: Fade; min: \"-10\"; max: 255; step: \"0.5\"; prec: 1; scale: 10; arg: 3; ini: 25;",
                   description);
  const CNumVolPlaceHelper helper(description);
  EXPECT_EQ(helper.Name().View(), "Fade");
  EXPECT_EQ(helper.Arg(), 3);
  // The description gives ini in the field's units, so the helper's own value is 25 / 10 = 2.5.
  EXPECT_DOUBLE_EQ(helper.InitialValue(), 2.5);
  // Six characters fit the widest text of -10..255 with one decimal: a sign, three digits, the
  // point and the decimal.
  EXPECT_EQ(Placed(helper, 7), "w1=CalcEditW(7,6);PlaceSize(7,hc-w1/2,t1,w1,hp(7));");

  TextField field;
  helper.Configure(field);
  EXPECT_EQ(field.Min(), -10);
  EXPECT_EQ(field.Max(), 255);
  EXPECT_EQ(field.Step(), 0.5f);
  EXPECT_EQ(field.Shown(), "25.0");  // the initial value x scale
  field.SetValue(30);
  EXPECT_DOUBLE_EQ(helper.TakeValue(field), 3.0);
  helper.ShowValue(field, 1.5);
  EXPECT_EQ(field.Shown(), "15.0");
  // While the user types, a value from outside is not shown.
  field.pending = true;
  helper.ShowValue(field, 9);
  EXPECT_EQ(field.Shown(), "15.0");

  const std::unique_ptr<CNumVol> pane = helper.CreatePane(nullptr, nullptr);
  EXPECT_EQ(pane->Options(), CNumVolPlaceHelper::kFieldOptions);
  EXPECT_TRUE(pane->TakesDecimals());
  EXPECT_EQ(pane->GetText(), "25.0");
}

// Zero, empty and unreadable scales must all become 1, because taking a value divides by the
// scale.
TEST(NumVolPlaceHelper, MissingOrZeroScaleActsAsOne) {
  for (const char* text : {"max: 100; ini: 40;", "max: 100; ini: 40; scale: 0;",
                           "max: 100; ini: 40; scale: ;", "max: 100; ini: 40; scale: x;"}) {
    SCOPED_TRACE(text);
    LNodeTree description;
    ParseDescription(text, description);
    const CNumVolPlaceHelper helper(description);
    EXPECT_EQ(helper.Scale(), 1);
    EXPECT_DOUBLE_EQ(helper.InitialValue(), 40);
    TextField field;
    helper.Configure(field);
    EXPECT_EQ(field.Shown(), "40");
    EXPECT_DOUBLE_EQ(helper.TakeValue(field), 40);
  }
}

TEST(NumVolPlaceHelper, AbsentOrBrokenValuesTakeTheDefaults) {
  LNodeTree description;
  ParseDescription("min: nan; step: inf; prec: \"-4\"; arg: 1e3;", description);
  const CNumVolPlaceHelper helper(description);
  // The nan and inf texts count as unreadable and give the defaults, 0 for min and 1 for step; the
  // negative precision becomes 0.
  EXPECT_EQ(helper.Min(), 0);
  EXPECT_EQ(helper.Max(), 0);
  EXPECT_EQ(helper.Step(), 1);
  EXPECT_EQ(helper.Precision(), 0u);
  EXPECT_EQ(helper.Arg(), 1);  // integers are read from the start of the text
  // The range is empty here (0..0), so the width falls to its minimum of 3.
  EXPECT_EQ(Placed(helper, 2), "w1=CalcEditW(2,3);PlaceSize(2,hc-w1/2,t1,w1,hp(2));");

  LNodeTree wide;
  ParseDescription("max: 1; prec: 400;", wide);
  EXPECT_EQ(CNumVolPlaceHelper(wide).Precision(), CNumVolPlaceHelper::kMaxPrecision);
}

TEST(NumVolPlaceHelper, ChannelBoundFieldConvertsThroughItsChannels) {
  LNodeTree one;
  ParseDescription("name: Dimmer; channel: 4;", one);
  const CChanNumVolPlaceHelper dimmer(one);
  EXPECT_EQ(Placed(dimmer, 5), "w1=CalcEditW(5,4);PlaceSize(5,hc-w1/2,t1,w1,hp(5));");

  TextField field;
  field.SetRange(0, 100, 1);
  // The channel's 255 lands on the field's maximum of 100; back again, 50 gives 50 x 255 / 100 =
  // 127.5.
  dimmer.ShowValue(field, 255);
  EXPECT_EQ(field.Shown(), "100");
  field.SetValue(50);
  EXPECT_EQ(dimmer.TakeValue(field), 128);  // 127.5 rounds to even
  field.pending = true;
  dimmer.ShowValue(field, 0);
  EXPECT_EQ(field.Shown(), "50");

  LNodeTree two;
  ParseDescription("name: Pan; channel: 1; channels: 2; lsb: 2;", two);
  const CChanNumVolPlaceHelper pan(two);
  // The second channel widens the field from 4 to 6 characters.
  EXPECT_EQ(Placed(pan, 5), "w1=CalcEditW(5,6);PlaceSize(5,hc-w1/2,t1,w1,hp(5));");

  EXPECT_FALSE(CChanNumVolPlaceHelper::FieldFont(150, true).IsNull());
  EXPECT_EQ(CChanNumVolPlaceHelper::FieldFont(150, true).PlatformFont().kind,
            platform::FontKind::kUserFixedPitch);
}

}  // namespace

}  // namespace num_vol_place_helper_test
