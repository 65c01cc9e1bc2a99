/*
 * Reads one effect definition from text and checks what comes out of it: the script words, the
 * parameters with their defaults, the layout scripts, and the panes that edit the parameters. The
 * text goes through ParseDefinitionText into a tree, and the CEqEffectDesc built from that tree
 * answers everything else. Values then go both ways through the panes: ShowValue puts one into a
 * pane, and TakeValue gets one back out of a pane's message.
 */
#include "equipment/definitions/eq_effect_desc.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/param_selector_item.h"
#include "foundation/text/brace_text.h"
#include "platform/headless/native_menu_headless.h"
#include "ui/numeric/num_vol.h"
#include "ui/numeric/num_vol_place_helper.h"
#include "ui/panes/pane.h"
#include "ui/text/text_slot.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_effect_desc_test {

namespace {

// The third block has a type the reader does not know, so Mode, fourth in the text, becomes
// parameter 2 and its pane the third. The tests below index by this shortened list.
constexpr std::string_view kSweep = R"(
effect: { calc: "OUT[0] = IN[0] + ARG[0];"; controls: PAN TILT };
controls: {
  name: Speed; arg: 0; ini: 150; scale: 100; min: 0; max: 999; step: "0.01"; prec: 2
}, {
  name: Size; arg: 1; ini: 40
}, {
  name: Glow; type: unknown; arg: 9; ini: 7
}, {
  name: Mode; type: selector; arg: 2; ini: 2;
  items: { text: Off; value: 0 }, { text: Slow; value: 2 }, { text: Fast; value: 3 }
};
)";

TEST(EqEffectDesc, ReadsScriptWordsAndParametersWithTheirDefaults) {
  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(kSweep, tree));
  const CEqEffectDesc desc(tree);
  EXPECT_EQ(desc.Calc().View(), "OUT[0] = IN[0] + ARG[0];");
  EXPECT_EQ(desc.Controls().View(), "PAN TILT");
  ASSERT_EQ(desc.ParamCount(), 3u) << "the parameter of an unknown type is skipped";
  EXPECT_FLOAT_EQ(desc.DefaultValue(0), 1.5f) << "ini 150 over scale 100";
  EXPECT_FLOAT_EQ(desc.DefaultValue(1), 40.0f) << "no scale divides by 1";
  EXPECT_FLOAT_EQ(desc.DefaultValue(2), 2.0f);
  EXPECT_FLOAT_EQ(desc.DefaultValue(3), 0.0f) << "out of range";
  EXPECT_EQ(desc.ParamName(2).View(), "Mode");
  EXPECT_EQ(desc.Param(2)->Arg(), 2);
  EXPECT_EQ(desc.ParamName(7).View(), "");

  // Param answers a base pointer, so the cast is what shows which kind a block became: no type
  // gives the numeric helper, "selector" the item list.
  const auto* size = dynamic_cast<const CNumVolPlaceHelper*>(desc.Param(1));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->Max(), 0.0f) << "no \"max\" gives 0";
  const auto* mode = dynamic_cast<const CParamSelectorItem*>(desc.Param(2));
  ASSERT_NE(mode, nullptr);
  ASSERT_EQ(mode->Items().size(), 3u);
  // 3.7 is cut to 3, which is the value of Fast at index 2. Rounding would give 4, which no item
  // has.
  EXPECT_EQ(mode->FindItem(3.7), 2) << "a value is matched as an integer";
  EXPECT_EQ(mode->FindItem(1), -1);
}

// Pane 0 is the enclosing one, so parameter i sits in pane i + 1 and the scripts start at pane 1.
TEST(EqEffectDesc, LaysOutParametersFromPaneOne) {
  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(kSweep, tree));
  const CEqEffectDesc desc(tree);
  EXPECT_EQ(desc.VariablesScript().View(), "hspc=kItemHSpc-2;vspc=kItemVSpc-1;");
  // Numeric parameters are measured with CalcEditW, the selector by its own width w(3). The
  // closing 0 in max() and in the sum keeps both expressions complete when there are no
  // parameters.
  EXPECT_EQ(desc.SizeScript().View(),
            "cw=spc+max(CalcEditW(1,6),CalcEditW(2,3),w(3),0) + hspc;"
            "ch=vspc+hp(1)+vspc+hp(2)+vspc+hp(3)+vspc+0;pp(0,0,0,cw,ch);");
  // t1 carries the top edge from one pane to the next: each pane is placed at t1, then t1 moves to
  // that pane's bottom plus the spacing. The statements must therefore stay in pane order. hc-w1/2
  // centres each pane.
  EXPECT_EQ(desc.PlaceScript().View(),
            "hc = w(0) / 2; t1 = vspc;"
            "w1=CalcEditW(1,6);PlaceSize(1,hc-w1/2,t1,w1,hp(1));t1=b(1)+vspc;"
            "w1=CalcEditW(2,3);PlaceSize(2,hc-w1/2,t1,w1,hp(2));t1=b(2)+vspc;"
            "w1=w(3);PlaceSize(3,hc-w1/2,t1,w1,hp(3));t1=b(3)+vspc;");
}

TEST(EqEffectDesc, TextWithoutEffectOrParametersIsEmpty) {
  // Each of these parses without error, so an absent effect is an empty description and not a
  // failure.
  for (const char* text : {"", "effect: ;", "effect: {}; controls: ;", "name: x;"}) {
    SCOPED_TRACE(text);
    LNodeTree tree;
    ASSERT_TRUE(ParseDefinitionText(text, tree));
    const CEqEffectDesc desc(tree);
    EXPECT_TRUE(desc.Calc().IsEmpty());
    EXPECT_TRUE(desc.Controls().IsEmpty());
    EXPECT_EQ(desc.ParamCount(), 0u);
    EXPECT_EQ(desc.SizeScript().View(), "cw=spc+max(0) + hspc;ch=vspc+0;pp(0,0,0,cw,ch);");
  }
}

TEST(EqEffectDesc, ParameterPanesShowAndTakeValues) {
  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(kSweep, tree));
  const CEqEffectDesc desc(tree);
  // Declared before the panes, so that they are destroyed while their parent still exists.
  LPane frame(nullptr, nullptr);
  const std::vector<std::unique_ptr<LPane>> panes = desc.CreatePanes(&frame);
  ASSERT_EQ(panes.size(), 3u);
  auto* speed = dynamic_cast<CNumVol*>(panes[0].get());
  auto* mode = dynamic_cast<CTextSlot*>(panes[2].get());
  ASSERT_NE(speed, nullptr);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(speed->GetText(), "150.00") << "the default, times the scale";
  EXPECT_EQ(mode->Text(), "Slow") << "the default's label";

  // The pane works in scaled units: 0.25 times scale 100 shows as 25.00, and on the way back 320
  // divided by 100 is taken as 3.2.
  desc.ShowValue(0, speed, 0.25);
  EXPECT_EQ(speed->GetText(), "25.00");
  speed->SetValue(320.0f);
  double value = 0;
  ASSERT_TRUE(desc.TakeValue(0, LMessage(CNumVol_Fix, speed, &frame), value));
  EXPECT_DOUBLE_EQ(value, 3.2);
  EXPECT_FALSE(desc.TakeValue(0, LMessage(CNumVol_Move, speed, &frame), value));
  EXPECT_FALSE(desc.TakeValue(9, LMessage(CNumVol_Fix, speed, &frame), value));

  desc.ShowValue(2, mode, 3.0);
  EXPECT_EQ(mode->Text(), "Fast");
  desc.ShowValue(2, mode, 1.0);
  EXPECT_EQ(mode->Text(), "") << "no item has the value";
  // Puts Fast back, because after 1.0 no item matches and the pop-up would have nothing to tick.
  desc.ShowValue(2, mode, 3.0);

  // A click pops up the labels, the shown one ticked; the pick is answered.
  using platform::headless::HeadlessMenu;
  using platform::headless::SystemHeadlessNativeMenus;
  // No choice has been prepared, so the pop-up closes without a pick, yet it is still recorded and
  // can be inspected through LastPopup.
  EXPECT_FALSE(desc.TakeValue(2, LMessage(CTextSlot_Click, mode, &frame), value)) << "dismissed";
  auto* menu = static_cast<HeadlessMenu*>(SystemHeadlessNativeMenus().LastPopup());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Items().size(), 3u);
  EXPECT_TRUE(menu->Items()[2].checked);
  EXPECT_FALSE(menu->Items()[0].checked);
  // The choice has to be set before the message is handed over: TakeValue opens the pop-up, reads
  // the answer and retitles the slot within the one call.
  SystemHeadlessNativeMenus().SetNextPopupChoice(platform::ChosenMenuItem{menu, 0});
  ASSERT_TRUE(desc.TakeValue(2, LMessage(CTextSlot_Click, mode, &frame), value));
  EXPECT_DOUBLE_EQ(value, 0.0);
  EXPECT_EQ(mode->Text(), "Off");
  // The headless menus are shared by the whole process, so the recorded pop-up is cleared for the
  // tests that follow.
  SystemHeadlessNativeMenus().Reset();
}

}  // namespace

}  // namespace eq_effect_desc_test
