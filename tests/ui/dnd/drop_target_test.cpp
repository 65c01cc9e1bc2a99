#include "ui/dnd/drop_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/drag_drop_headless.h"
#include "tests/support/window_support.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace drop_target_test {

namespace {

using window_support::WindowTest;

// Logs what reaches it and lets the drop protocol's window message pass, so
// the window takes drags; sets the pane's effect on "LDropPane_Enter".
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    // The drop protocol's own messages go back to the drag unconsumed.
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    if (in.Is(LDropPane_Enter)) static_cast<LDropPane*>(in.Origin())->SetDropEffect(effect);
    return LMessage::Empty();
  }
  std::vector<std::string> ids;
  int32_t effect = kDropCopy;
};

class LoggingDropPane : public LDropPane {
 public:
  using LDropPane::LDropPane;
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    return LDropPane::Handle(in);
  }
  std::vector<std::string> ids;
};

class DropPaneTest : public WindowTest {
 protected:
  DropPaneTest() {
    frame.SetBounds({100, 100, 400, 300});
    frame.SelectWindow();
    pane->SetFrame({10, 10, 110, 60});
  }
  void TearDown() override {
    pane.reset();
    window.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    WindowTest::TearDown();
  }

  // The drop protocol's messages that reached the window's owner.
  std::vector<std::string> DropMessages() const {
    std::vector<std::string> ids;
    for (const std::string& id : owner.ids) {
      if (id.rfind("LDrop", 0) == 0) ids.push_back(id);
    }
    return ids;
  }
  platform::DropListener* Listener() {
    return platform::headless::SystemHeadlessDragDrop().Listener(*frame.Window()->Native());
  }
  // A point of the window's content, as a drag event.
  platform::DropEvent At(int32_t x, int32_t y, uint32_t ops = platform::kDragOpsLocal) {
    const CLRect content = frame.WindowContentRect();
    return {{content.left + x, content.top + y}, ops, 0, &data};
  }

  platform::MemoryDropData data;
  // The pane's owner is the window's frame, which passes its messages on
  // to the window's owner.
  Owner owner;
  std::unique_ptr<LFrame> window =
      std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame& frame = *window;
  std::unique_ptr<LoggingDropPane> pane = std::make_unique<LoggingDropPane>(&frame, &frame, 1);
};

TEST(DropTarget, DecodesTheProtocolIntoStates) {
  LDrop drop(nullptr);
  LHandler stranger;
  LDropTarget target(nullptr);
  struct Step {
    LEventId id;
    LHandler* origin;
    int32_t state;
    bool held_after;
  };
  const Step steps[] = {
      {LDrop_Leave, &drop, kDropStateNone, false},  // nothing held: no leave
      {LDrop_Drag, &drop, kDropStateNone, false},
      {LDrop_Drop, &drop, kDropStateNone, false},
      {LDrop_Sense, &drop, kDropStateSense, false},
      {LDrop_Enter, &drop, kDropStateEnter, true},
      {LDrop_Drag, &drop, kDropStateDrag, true},
      {LDrop_Enter, &stranger, kDropStateNone, true},  // not from a drag
      {LMouse_Click, &drop, kDropStateNone, true},
      {LDrop_Leave, &drop, kDropStateLeave, false},
      {LDrop_Leave, &drop, kDropStateNone, false},
      {LDrop_Enter, &drop, kDropStateEnter, true},
      {LDrop_Drop, &drop, kDropStateDrop, true},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(target.Decode(LMessage(step.id, step.origin, nullptr)), step.state) << step.id;
    EXPECT_EQ(target.Drag() != nullptr, step.held_after) << step.id;
  }
  target.SetEffect(kDropMove);
  EXPECT_EQ(drop.Operation(), kDropMove);
}

TEST_F(DropPaneTest, AcceptedDragRunsEnterSenseDragAndDropInOrder) {
  ASSERT_NE(Listener(), nullptr) << "a drop pane makes its window take drags";
  EXPECT_EQ(Listener()->OnDragEnter(At(20, 20)), platform::kDragOpCopy);
  EXPECT_TRUE(pane->IsHighlighted());
  EXPECT_EQ(Listener()->OnDragMove(At(30, 20)), platform::kDragOpCopy);
  EXPECT_TRUE(Listener()->OnDrop(At(30, 20)));
  EXPECT_FALSE(pane->IsHighlighted());

  const std::vector<std::string> seen{"LDrop_Sense", "LDrop_Enter", "LDrop_Drag", "LDrop_Sense", "LDrop_Drag",
                                      "LDrop_Drop"};
  EXPECT_EQ(pane->ids, seen);
  EXPECT_EQ(DropMessages(), (std::vector<std::string>{"LDrop_EnterWin", "LDropPane_Enter", "LDropPane_Drag",
                                                     "LDropPane_Drag", "LDropPane_Drop"}));
}

TEST_F(DropPaneTest, MovingOffThePaneLeavesItAndTheWindowAnswersNone) {
  Listener()->OnDragEnter(At(20, 20));
  EXPECT_EQ(Listener()->OnDragMove(At(200, 150)), platform::kDragOpNone);
  EXPECT_FALSE(pane->IsHighlighted());
  EXPECT_EQ(pane->ids.back(), "LDrop_Leave");
  EXPECT_FALSE(Listener()->OnDrop(At(200, 150)));
  EXPECT_EQ(pane->ids.back(), "LDrop_Leave") << "no drop for a pane the drag left";
}

TEST_F(DropPaneTest, DisabledPaneNeverAnswersASense) {
  pane->ChangeState(LPaneState::kDisable);
  EXPECT_EQ(Listener()->OnDragEnter(At(20, 20)), platform::kDragOpNone);
  EXPECT_FALSE(Listener()->OnDrop(At(20, 20)));
  // The sense climbs past the pane unanswered.
  EXPECT_EQ(DropMessages(), (std::vector<std::string>{"LDrop_EnterWin", "LDrop_Sense"}));
  EXPECT_FALSE(pane->IsHighlighted());
}

TEST_F(DropPaneTest, ModuleWindowTargetStaysSilentWhileADialogIsOpen) {
  Owner dialog_owner;
  LFrame dialog(&dialog_owner, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(11)));
  dialog.SelectWindow();
  EXPECT_EQ(Listener()->OnDragEnter(At(20, 20)), platform::kDragOpNone);
  EXPECT_EQ(DropMessages(), std::vector<std::string>{"LDrop_EnterWin"});
  dialog.HideWindow();
  EXPECT_EQ(Listener()->OnDragMove(At(20, 20)), platform::kDragOpCopy) << "the dialog is gone";
}

TEST_F(DropPaneTest, ReleaseWithoutAnEffectSendsNoDropAndRemovesTheHighlight) {
  owner.effect = kDropNone;
  Listener()->OnDragEnter(At(20, 20));
  EXPECT_FALSE(pane->IsHighlighted());
  EXPECT_FALSE(Listener()->OnDrop(At(20, 20)));
  EXPECT_EQ(DropMessages(), (std::vector<std::string>{"LDrop_EnterWin", "LDropPane_Enter", "LDropPane_Drag"}));
}

TEST_F(DropPaneTest, HidingThePaneLeavesTheDrag) {
  Listener()->OnDragEnter(At(20, 20));
  ASSERT_TRUE(pane->IsHighlighted());
  pane->ChangeState(LPaneState::kHide);
  EXPECT_FALSE(pane->IsHighlighted());
  EXPECT_EQ(DropMessages().back(), "LDropPane_Leave");
}

TEST_F(DropPaneTest, WindowStaysRegisteredUntilItsLastTargetGoes) {
  {
    Owner other_owner;
    LDropPane other(&other_owner, &frame, 1);
    LDropTarget companion(pane.get());
  }
  EXPECT_NE(Listener(), nullptr);
  EXPECT_NE(LDropRegistry::Find(frame.Window()), nullptr);
  pane.reset();
  EXPECT_EQ(Listener(), nullptr) << "the last target took the window's drops away";
  EXPECT_EQ(LDropRegistry::Find(frame.Window()), nullptr);
}

TEST(DropHighlight, IsTheBandBetweenTheRectangleAndItsInset) {
  struct Case {
    int32_t style;
    int32_t width;
  };
  for (const Case c : {Case{1, 2}, Case{2, 6}}) {
    const CLRegion band = LDropHighlight({0, 0, 40, 30}, c.style);
    EXPECT_TRUE(band.Contains({c.width - 1, c.width - 1})) << c.style;
    EXPECT_FALSE(band.Contains({c.width, c.width})) << c.style;
    EXPECT_TRUE(band.Contains({39, 29})) << c.style;
    EXPECT_FALSE(band.Contains({40 - c.width - 1, 30 - c.width - 1})) << c.style;
  }
}

}  // namespace

}  // namespace drop_target_test
