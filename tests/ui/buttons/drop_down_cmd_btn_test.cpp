// The drop-down command button: its menu pops up at its bottom-left corner,
// the chosen item comes back as the button's reply, and it draws and sizes
// itself as the theme's pop-up button with a label.
#include "ui/buttons/drop_down_cmd_btn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/headless/native_menu_headless.h"
#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace drop_down_cmd_btn_test {

namespace {

using pane_support::TestFrame;
using platform::headless::DrawCall;
using platform::headless::SystemHeadlessNativeMenus;

// Records the id and the origin of what reaches it in two parallel lists, where the same index
// means the same message, and answers with the empty message. Tests that clear one list should
// clear the other if they compare both.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    origins.push_back(in.Origin());
    return LMessage::Empty();
  }
  std::vector<std::string> ids;
  std::vector<LHandler*> origins;
};

// Sets up a shown button, a frame that records invalidations and a two-item menu that is not yet
// attached, so a test can click both without and with a menu.
class DropDownTest : public testing::Test {
 protected:
  DropDownTest() {
    // The menu takes ownership of the items; first and second are plain pointers for the tests and
    // must not be deleted.
    first = menu.AddItem(std::make_unique<LMenuItem>(&menu, "Go", "CCueCmd_Go"));
    second = menu.AddItem(std::make_unique<LMenuItem>(&menu, "Stop", "CCueCmd_Stop"));
    button.SetFrame({20, 30, 100, 50});
    button.ChangeState(LPaneState::kShown);
  }
  // The headless menus are reached through a global function, so the recorded pop-up and a
  // prepared choice would otherwise carry over into the next test.
  ~DropDownTest() override { SystemHeadlessNativeMenus().Reset(); }
  void Click() {
    // The point lies inside the frame {20, 30, 100, 50}. No release follows: the press alone opens
    // the menu.
    mouse.Update(nullptr, {30, 40}, 0);
    LMessage(LMouse_Click, &mouse, &button).Send();
  }
  // Returns a copy of the first call of a fresh drawing pass, which is the button itself; the
  // label comes after it. Drawing nothing would break the call to front.
  DrawCall Look() {
    platform::headless::RecordingDrawContext surface;
    LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 200}));
    button.Draw(context);
    return surface.Calls().front();
  }

  LMouseState mouse;
  Owner owner;
  TestFrame frame{nullptr, {0, 0, 200, 200}};
  CDropDownCmdBtn button{&owner, &frame};
  LMenu menu{nullptr, "Cues"};
  LMenuItem* first = nullptr;
  LMenuItem* second = nullptr;
};

TEST_F(DropDownTest, TheMenuPopsUpBelowTheButtonAndTheChosenItemIsTheReply) {
  Click();
  EXPECT_EQ(SystemHeadlessNativeMenus().LastPopup(), nullptr) << "no menu, no pop-up";

  button.SetMenu(&menu);
  // Attaching the menu also gives the button the menu's title.
  EXPECT_EQ(button.Title(), "Cues");
  owner.ids.clear();
  owner.origins.clear();
  frame.invalidations.clear();
  second->SetEnabled(true);
  // The choice has to be prepared before the click, since the pop-up opens and returns within it.
  // Position 1 counts from zero and so names the second item.
  SystemHeadlessNativeMenus().SetNextPopupChoice(platform::ChosenMenuItem{menu.Native(), 1});
  Click();
  EXPECT_EQ(SystemHeadlessNativeMenus().LastPopup(), menu.Native());
  // The point is the frame's left edge, 20, and its bottom edge, 50.
  EXPECT_EQ(SystemHeadlessNativeMenus().LastPopupPoint(), (platform::Point{20, 50})) << "bottom-left corner";
  ASSERT_FALSE(owner.ids.empty());
  // The order matters: the update request comes before the menu opens, and the chosen item's
  // message comes last, with the item and not the button as its origin.
  EXPECT_EQ(owner.ids.front(), LPane_UpdateNow) << "the pressed look shows at once";
  EXPECT_EQ(owner.ids.back(), LMenuItem_Selected);
  EXPECT_EQ(owner.origins.back(), second);
  EXPECT_FALSE(button.IsPressed());
  EXPECT_EQ(frame.invalidations.size(), 2u) << "pressed, then released";

  owner.ids.clear();
  // The prepared choice served one pop-up, so this second one ends without an item and must send
  // no selection.
  Click();  // dismissed
  EXPECT_TRUE(owner.ids.empty() || owner.ids.back() != LMenuItem_Selected);
}

TEST_F(DropDownTest, DrawsThePopupButtonInItsStateWithTheLabelClearOfTheArrow) {
  button.SetTitle("Cues");
  button.ChangeState(LPaneState::kActivate);
  DrawCall look = Look();
  EXPECT_EQ(look.kind, DrawCall::Kind::kPopupButton);
  EXPECT_EQ(look.rect, (platform::Rect{20, 30, 100, 50}));
  // Activating gives drawing state 1 and deactivating gives 0.
  EXPECT_EQ(look.state, 1u);
  button.ChangeState(LPaneState::kDeactivate);
  EXPECT_EQ(Look().state, 0u);

  // Look returns just the first call, so checking the label needs a recorder of its own.
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 200}));
  button.Draw(context);
  ASSERT_EQ(surface.Calls().size(), 2u);
  EXPECT_EQ(surface.Calls()[1].text, "Cues");
  // The label's rectangle ends kArrowRoom pixels before the frame's right edge, 100, which keeps
  // the text off the arrow.
  EXPECT_EQ(surface.Calls()[1].rect.right, 100 - CDropDownCmdBtn::kArrowRoom);
}

// The negative arguments are layout hints and answer with small offsets, while 0 asks for the
// height itself: the 14-pixel line plus 6 makes 20.
TEST_F(DropDownTest, SizesFollowTheLabelAndTheLayoutHints) {
  button.SetTitle("Cue");  // headless text: 7 px a character, 14 px lines
  EXPECT_EQ(button.PrefWidth(-11), 8);
  EXPECT_EQ(button.PrefWidth(-13), 7);
  EXPECT_EQ(button.PrefHeight(-10), button.PrefHeight(-12));
  EXPECT_EQ(button.PrefHeight(-10), 3) << "the baseline offset, as a text pane gives it: 14 - 11";
  EXPECT_EQ(button.PrefHeight(0), 20) << "a 14-pixel label";
}

}  // namespace

}  // namespace drop_down_cmd_btn_test
