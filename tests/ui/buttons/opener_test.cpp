// The opener: a chosen click toggles it only when its owner lets the choice
// pass, it shows the moving picture for a while, and it rests on the picture
// of its state (the inactive one while disabled).
#include "ui/buttons/opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace opener_test {

namespace {

using pane_support::TestFrame;

// Passes everything on unless told to consume the opener's choice.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    if (consume_choice && in.Is(COpener_Selected)) return LMessage::Empty();
    if (in.Is(COpener_Selected)) return LHandler::Handle(in);
    return LMessage::Empty();
  }
  bool consume_choice = false;
  std::vector<std::string> ids;
};

class OpenerTest : public testing::Test {
 protected:
  OpenerTest() { opener.SetFrame({10, 10, 23, 23}); }
  void Click() {
    mouse.Update(nullptr, {15, 15}, 0);
    LMessage(LMouse_Click, &mouse, &opener).Send();
    LMessage(LMouse_Release, &mouse, &opener).Send();
  }
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  Owner owner;
  TestFrame frame{nullptr, {0, 0, 100, 100}};
  COpener opener{&owner, &frame};
};

TEST_F(OpenerTest, AChoiceLeftToItTogglesShowsMovingThenRests) {
  owner.ids.clear();
  Click();
  EXPECT_TRUE(opener.IsOpened());
  EXPECT_EQ(owner.ids, (std::vector<std::string>{LPane_ReqCapture, COpener_Selected, COpener_Change}));
  EXPECT_EQ(opener.Showing(), LOpenerPicture::kMoving);
  Pass(COpener::kMovingMs - 10);
  EXPECT_EQ(opener.Showing(), LOpenerPicture::kMoving);
  Pass(10);
  EXPECT_EQ(opener.Showing(), LOpenerPicture::kOpened);

  Click();
  opener.ChangeState(LPaneState::kDisable);
  Pass(COpener::kMovingMs);
  EXPECT_FALSE(opener.IsOpened());
  EXPECT_EQ(opener.Showing(), LOpenerPicture::kClosedInactive) << "disabled, it rests on the inactive picture";
  opener.ChangeState(LPaneState::kEnable);
  EXPECT_EQ(opener.Showing(), LOpenerPicture::kClosed);
}

TEST_F(OpenerTest, AnOwnerThatTakesTheChoiceKeepsItAsItWas) {
  owner.consume_choice = true;
  Click();
  EXPECT_FALSE(opener.IsOpened());
  EXPECT_EQ(opener.Showing(), LOpenerPicture::kClosed);
}

TEST_F(OpenerTest, SetStateShowsTheRestingPictureAndSendsNothing) {
  owner.ids.clear();
  opener.SetState(true);
  EXPECT_EQ(opener.Showing(), LOpenerPicture::kOpened);
  opener.ChangeState(LPaneState::kDisable);
  EXPECT_EQ(opener.Showing(), LOpenerPicture::kOpenedInactive);
  EXPECT_TRUE(owner.ids.empty());
}

}  // namespace

}  // namespace opener_test
