// The shared layout definitions as the application ships them: layouts
// written with them give the same rectangles in both evaluators, measured
// with the headless fixed metrics (7 px a character, 14 px a line).
#include "ui/layout/std_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/layout_support.h"
#include "ui/layout/layout_calc.h"
#include "ui/layout/layout_script.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace std_layout_test {

namespace {

using layout_support::MakeFrame;
using layout_support::SizedPane;
using layout_support::TextPane;
using layout_support::UseAppResources;

// The message box's lines, as the dialog runs them.
constexpr std::string_view kMessageBox[] = {
    "okbtn = 1; cancelbtn = 2; msgtx = 3; icnpn = 4;",
    "tw = max(CalcTextBoxW(msgtx), CalcTextW(msgtx, 20), nowrap*wp(msgtx));"
    "cw = CalcStdIconR(icnpn) + max(tw, CalcTwoButtonW(okbtn, cancelbtn)) + kStdSpc;"
    "ch = kStdSpc + hp(msgtx, tw) + kGrpSpc + hp(okbtn) + kStdSpc;pp(0, 40, 40, 40 + cw, 40 + ch);",
    "PlaceTwoButton(okbtn, cancelbtn);PlaceStdIcon(icnpn);"
    "PlaceTextBoxLTR(msgtx, GetStdIconR(icnpn), kStdSpc, w(0) -  kStdSpc);",
};

// OK and Cancel (title width + 24), a 58-character message, a 32 x 32 icon.
struct MessageBox {
  std::unique_ptr<pane_support::TestFrame> frame = MakeFrame();
  SizedPane ok{*frame, 38, 20};
  SizedPane cancel{*frame, 66, 20};
  TextPane message{*frame, "The show file could not be saved because the disk is full."};
  SizedPane icon{*frame, 32, 32};
};

struct Placed {
  CLRect self, ok, cancel, message, icon;
};

Placed RunWithCalc(MessageBox& box, int32_t nowrap) {
  LLayoutCalc calc(box.frame->children);
  calc.RunLine(kMessageBox[0]);
  calc.SetVar("nowrap", nowrap);
  calc.RunLine(kMessageBox[1]);
  const CLRect self = calc.SelfRect();
  calc.RunLine(kMessageBox[2]);
  return {self, box.ok.Frame(), box.cancel.Frame(), box.message.Frame(), box.icon.Frame()};
}

Placed RunWithScript(MessageBox& box, int32_t nowrap) {
  LLayoutScript script(box.frame->children);
  EXPECT_EQ(script.Compile(kMessageBox), 0u);
  script.SetVar("nowrap", nowrap);
  EXPECT_TRUE(script.RunPref());
  const CLRect self = script.SelfRect();
  EXPECT_TRUE(script.RunLayout());
  return {self, box.ok.Frame(), box.cancel.Frame(), box.message.Frame(), box.icon.Frame()};
}

void ExpectPlaced(const Placed& got, const Placed& want) {
  EXPECT_EQ(got.self, want.self);
  EXPECT_EQ(got.ok, want.ok);
  EXPECT_EQ(got.cancel, want.cancel);
  EXPECT_EQ(got.message, want.message);
  EXPECT_EQ(got.icon, want.icon);
}

TEST(StdLayout, TheMessageBoxGetsTheSameRectanglesInBothEvaluators) {
  UseAppResources();
  struct Case {
    int32_t nowrap;
    Placed want;
  };
  // Margins 20, 12 between text and buttons, 8 between the buttons, buttons
  // at least 68 wide, text wrapped at 50 characters and at least 20 wide.
  const Case cases[] = {
      // Wrapped: 350 px (two lines, 28 px); the icon column takes 20 + 32 + 20.
      {0,
       {{40, 40, 40 + 72 + 350 + 20, 40 + 20 + 28 + 12 + 20 + 20},
        {354, 60, 422, 80},
        {278, 60, 346, 80},
        {72, 20, 422, 48},
        {20, 20, 52, 52}}},
      // Unwrapped: one line of 58 characters, 406 px.
      {1,
       {{40, 40, 40 + 72 + 406 + 20, 40 + 20 + 14 + 12 + 20 + 20},
        {410, 46, 478, 66},
        {334, 46, 402, 66},
        {72, 20, 478, 34},
        {20, 20, 52, 52}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "nowrap " << c.nowrap);
    {
      SCOPED_TRACE("direct");
      MessageBox box;
      ExpectPlaced(RunWithCalc(box, c.nowrap), c.want);
    }
    {
      SCOPED_TRACE("compiled");
      MessageBox box;
      ExpectPlaced(RunWithScript(box, c.nowrap), c.want);
    }
  }
}

TEST(StdLayout, AGeneratedColumnIsCentredAlikeInBothEvaluators) {
  UseAppResources();
  // Two items as a generated layout writes them.
  const std::string_view lines[] = {
      "hspc=kItemHSpc-2;vspc=kItemVSpc-1;",
      "cw=spc+max(wp(1),wp(2),0) + hspc;ch=vspc+hp(1)+vspc+hp(2)+vspc+0;pp(0,0,0,cw,ch);",
      "hc = w(0) / 2; t1 = vspc;"
      "w1=wp(1);PlaceSize(1,hc-w1/2,t1,w1,hp(1));t1=b(1)+vspc;"
      "w1=wp(2);PlaceSize(2,hc-w1/2,t1,w1,hp(2));t1=b(2)+vspc;",
  };
  // hspc 6, vspc 7, spc 8: 8 + 80 + 6 wide, 7 + 20 + 7 + 30 + 7 high, centred on 47.
  const CLRect want_self{0, 0, 94, 71};
  const CLRect want_first{22, 7, 72, 27};
  const CLRect want_second{7, 34, 87, 64};
  {
    auto frame = MakeFrame();
    SizedPane first(*frame, 50, 20);
    SizedPane second(*frame, 80, 30);
    LLayoutCalc calc(frame->children);
    for (const std::string_view line : lines) calc.RunLine(line);
    EXPECT_EQ(calc.SelfRect(), want_self);
    EXPECT_EQ(first.Frame(), want_first);
    EXPECT_EQ(second.Frame(), want_second);
  }
  {
    auto frame = MakeFrame();
    SizedPane first(*frame, 50, 20);
    SizedPane second(*frame, 80, 30);
    LLayoutScript script(frame->children);
    ASSERT_EQ(script.Compile(lines), 0u);
    ASSERT_TRUE(script.RunPref());
    EXPECT_EQ(script.SelfRect(), want_self);
    ASSERT_TRUE(script.RunLayout());
    EXPECT_EQ(first.Frame(), want_first);
    EXPECT_EQ(second.Frame(), want_second);
  }
}

// Each helper, called the same way in both evaluators, with the Cancel button
// shown and hidden: the two lines of STDLAYOUT must not drift apart.
TEST(StdLayout, EveryHelperAnswersAndPlacesAlikeInBothEvaluators) {
  UseAppResources();
  const char* const calls[] = {
      "CalcTextW(3, 20)",       "CalcTextBoxW(3)",          "CalcEditW(3, 5)",
      "CalcTwoButtonW(1, 2)",   "CalcStdIconR(4)",          "GetStdIconR(4)",
      "PlaceSize(1, 5, 6, 70, 20); 0", "PlaceStdIcon(4); GetStdIconR(4)",
      "PlaceTextBoxLTR(3, 72, 20, 300); 0", "PlaceTwoButton(1, 2); 0",
  };
  for (const bool cancel_shown : {true, false}) {
    for (const char* call : calls) {
      SCOPED_TRACE(testing::Message() << call << (cancel_shown ? "" : " without Cancel"));
      std::vector<CLRect> frames[2];
      int32_t values[2] = {};
      for (int engine = 0; engine < 2; ++engine) {
        MessageBox box;
        if (!cancel_shown) box.cancel.ChangeState(LPaneState::kHide);
        const CLRect area{0, 0, 400, 200};
        if (engine == 0) {
          LLayoutCalc calc(box.frame->children);
          calc.SetSelfRect(area);
          values[0] = calc.RunLine(call);
        } else {
          LLayoutScript script(box.frame->children);
          const std::string_view lines[] = {"", "", call};
          ASSERT_EQ(script.Compile(lines), 0u);
          script.SetSelfRect(area);
          values[1] = script.CallFunction("LAYO");
        }
        frames[engine] = {box.ok.Frame(), box.cancel.Frame(), box.message.Frame(), box.icon.Frame()};
      }
      EXPECT_EQ(values[0], values[1]);
      EXPECT_EQ(frames[0], frames[1]);
    }
  }
}

TEST(StdLayout, BothLinesGiveTheSameConstants) {
  UseAppResources();
  auto frame = MakeFrame();
  LLayoutCalc calc(frame->children);
  LLayoutScript script(frame->children);
  ASSERT_EQ(script.Compile(std::span<const std::string_view>()), 0u);
  for (const char* name : {"kItemHSpc", "kItemVSpc", "kStdSpc", "kGrpSpc", "spc", "nowrap"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(calc.GetVar(name), script.GetVar(name));
  }
  EXPECT_GT(calc.GetVar("kStdSpc"), 0);
}

}  // namespace

}  // namespace std_layout_test
