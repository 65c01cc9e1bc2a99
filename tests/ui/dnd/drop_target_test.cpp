/*
 * Drives the drop protocol with made-up platform reports and checks what the pane, the window's
 * owner and the platform get to see. A report to the window's listener becomes LDrop messages for
 * the pane under the point, and the pane tells the owner through LDropPane messages. The owner
 * chooses an effect, which comes back as the listener's answer. The listener exists only while the
 * window has a drop target, so the pane must be there before a report is made. The logs of pane
 * and owner grow through a test unless it clears them.
 */
#include "ui/dnd/drop_target.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/four_cc.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/system/clipboard.h"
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
    // Logging comes first, so messages handed on to the base are recorded too.
    ids.emplace_back(in.Id());
    // The drop protocol's own messages go back to the drag unconsumed.
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    // The cast relies on the pane being the origin of its own LDropPane messages.
    if (in.Is(LDropPane_Enter)) static_cast<LDropPane*>(in.Origin())->SetDropEffect(effect);
    // Calling an empty std::function would throw, so the hook is tested first; most tests set
    // none.
    if (hook && std::string_view(in.Id()).rfind("LDropPane_", 0) == 0) {
      hook(in.Id(), *static_cast<LDropPane*>(in.Origin()));
    }
    return LMessage::Empty();
  }
  std::vector<std::string> ids;
  int32_t effect = kDropCopy;
  // Runs on each of the pane's messages, after the effect is set.
  std::function<void(std::string_view id, LDropPane& pane)> hook;
};

// Packs the items into one clipboard entry. The spans only borrow the bytes, which suffices
// because the packed vector is built before the argument list goes away.
std::vector<uint8_t> Framed(std::initializer_list<std::vector<uint8_t>> items) {
  std::vector<std::span<const uint8_t>> spans;
  for (const auto& item : items) spans.emplace_back(item);
  return platform::FrameClipboardItems(spans);
}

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
  // The pane covers 10 to 110 across and 10 to 60 down, so the points (20, 20) and (30, 20) used
  // by the tests hit it and (200, 150) misses it.
  DropPaneTest() {
    frame.SetBounds({100, 100, 400, 300});
    frame.SelectWindow();
    pane->SetFrame({10, 10, 110, 60});
  }
  // The pane goes before the window it sits in, and the drag service is reset once both are gone.
  // Resetting an empty pointer does nothing, so a test may already have destroyed the pane. The
  // frame reference must not be used after the window's reset.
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
      // Without an underscore the prefix takes in both LDrop_ and LDropPane_ messages, while the
      // owner's handler tells the two apart.
      if (id.rfind("LDrop", 0) == 0) ids.push_back(id);
    }
    return ids;
  }
  // Looks the listener up afresh on each call; the result is null once the window has no drop
  // target.
  platform::DropListener* Listener() {
    return platform::headless::SystemHeadlessDragDrop().Listener(*frame.Window()->Native());
  }
  // A point of the window's content, as a drag event.
  platform::DropEvent At(int32_t x, int32_t y, uint32_t ops = platform::kDragOpsLocal) {
    // Tests give points relative to the window's content; the platform event needs them shifted by
    // the content's corner. The event points at the fixture's own data, which a test may replace
    // before sending it.
    const CLRect content = frame.WindowContentRect();
    return {{content.left + x, content.top + y}, ops, 0, &data};
  }

  platform::MemoryDropData data;
  // The pane's owner is the window's frame, which passes its messages on
  // to the window's owner.
  Owner owner;
  std::unique_ptr<LFrame> window =
      std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  // Must stay declared after the window it refers to and before the pane, which is built from it.
  // Members are destroyed in reverse order, so the pane would go first even without TearDown.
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
  // The rows share one target, so their order matters: each starts from what the one before left.
  // A drag is held from Enter until Leave, and a Drop does not let go of it. Sense is recognised
  // without a held drag, while Drag, Drop and Leave count only with one.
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
  // The last row leaves the drag held, so an effect set on the target must arrive at the drag
  // itself.
  target.SetEffect(kDropMove);
  EXPECT_EQ(drop.Operation(), kDropMove);
}

TEST_F(DropPaneTest, AcceptedDragRunsEnterSenseDragAndDropInOrder) {
  ASSERT_NE(Listener(), nullptr) << "a drop pane makes its window take drags";
  // This one report makes the pane hear Sense, Enter and Drag; the move below adds Sense and Drag,
  // and the release adds Drop alone.
  EXPECT_EQ(Listener()->OnDragEnter(At(20, 20)), platform::kDragOpCopy);
  EXPECT_TRUE(pane->IsHighlighted());
  EXPECT_EQ(Listener()->OnDragMove(At(30, 20)), platform::kDragOpCopy);
  EXPECT_TRUE(Listener()->OnDrop(At(30, 20)));
  EXPECT_FALSE(pane->IsHighlighted());

  const std::vector<std::string> seen{"LDrop_Sense", "LDrop_Enter", "LDrop_Drag", "LDrop_Sense", "LDrop_Drag",
                                      "LDrop_Drop"};
  EXPECT_EQ(pane->ids, seen);
  // No LDrop_Sense appears here, because a pane that takes the drag answers the sense before it
  // can climb to the owner.
  EXPECT_EQ(DropMessages(), (std::vector<std::string>{"LDrop_EnterWin", "LDropPane_Enter", "LDropPane_Drag",
                                                     "LDropPane_Drag", "LDropPane_Drop"}));
}

TEST_F(DropPaneTest, MovingOffThePaneLeavesItAndTheWindowAnswersNone) {
  Listener()->OnDragEnter(At(20, 20));
  // The point is still inside the window but off the pane, so the answer changes to none and the
  // pane is left at once.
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
  // Not even a sense reaches the owner, unlike with a disabled pane, where it climbs past.
  EXPECT_EQ(DropMessages(), std::vector<std::string>{"LDrop_EnterWin"});
  dialog.HideWindow();
  // A plain move is enough to pick the pane up again; the platform does not have to report a new
  // enter.
  EXPECT_EQ(Listener()->OnDragMove(At(20, 20)), platform::kDragOpCopy) << "the dialog is gone";
}

TEST_F(DropPaneTest, ReleaseWithoutAnEffectSendsNoDropAndRemovesTheHighlight) {
  // Has to be set before the drag arrives, since the owner reads it when the pane reports the
  // enter.
  owner.effect = kDropNone;
  Listener()->OnDragEnter(At(20, 20));
  EXPECT_FALSE(pane->IsHighlighted());
  EXPECT_FALSE(Listener()->OnDrop(At(20, 20)));
  // The pane still reports the enter and the drag, but the refused release sends the owner neither
  // a drop nor a leave.
  EXPECT_EQ(DropMessages(), (std::vector<std::string>{"LDrop_EnterWin", "LDropPane_Enter", "LDropPane_Drag"}));
}

TEST_F(DropPaneTest, HidingThePaneLeavesTheDrag) {
  Listener()->OnDragEnter(At(20, 20));
  ASSERT_TRUE(pane->IsHighlighted());
  // No platform report follows: the change of state alone has to end the pane's part in the drag.
  pane->ChangeState(LPaneState::kHide);
  EXPECT_FALSE(pane->IsHighlighted());
  EXPECT_EQ(DropMessages().back(), "LDropPane_Leave");
}

TEST_F(DropPaneTest, WindowStaysRegisteredUntilItsLastTargetGoes) {
  {
    // Two more targets come and go on the same window. The fixture's pane remains, so neither of
    // them may end the registration.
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

TEST_F(DropPaneTest, ItemsAndFilesAreReadWhileAReportRunsAndOnlyTheTypesOutlastIt) {
  platform::ClipboardContent content;
  content.entries.emplace_back("application/x-quorvane-CSOP", Framed({{1, 2}, {3}}));
  content.entries.emplace_back("application/x-quorvane-com.example.seq", Framed({{9}}));
  // The entry announces five items but has a single byte left after the count.
  content.entries.emplace_back("application/x-quorvane-CHSE", std::vector<uint8_t>{0, 0, 0, 5, 0});  // malformed
  auto dragged = std::make_unique<platform::MemoryDropData>(
      content, std::vector<std::string>{"http://example.com/a", "file:///tmp/b"});
  const LScrapFlavor csop{LStr(), FourCC("CSOP")};
  // Counts the branches of the hook that ran. Without the check at the end, a message that never
  // came would let the test pass with nothing tested.
  int checked = 0;
  owner.hook = [&](std::string_view id, LDropPane& target) {
    LDropReader reader(target.Drag());
    if (id == "LDropPane_Enter") {
      ++checked;
      EXPECT_TRUE(reader.HasFlavor(csop));
      ASSERT_TRUE(reader.GetFlavorData(csop, 1));
      EXPECT_EQ(std::vector<uint8_t>(reader.GetFlavorData(csop, 1)->begin(), reader.GetFlavorData(csop, 1)->end()),
                std::vector<uint8_t>{3});
      EXPECT_FALSE(reader.GetFlavorData(csop, 2)) << "past the items";
      // The flavor has both a name and the code CSOP. The entry under the name holds 9 and the one
      // under the code starts with 1, so the value read shows which was used.
      const LScrapFlavor named{LStr("com.example.seq"), FourCC("CSOP")};
      ASSERT_TRUE(reader.GetFlavorData(named, 0)) << "a name wins over the code";
      EXPECT_EQ((*reader.GetFlavorData(named, 0))[0], 9);
      const LScrapFlavor broken{LStr(), FourCC("CHSE")};
      // Having a flavor depends on the listed types alone, so it holds even where no item can be
      // read.
      EXPECT_TRUE(reader.HasFlavor(broken));
      EXPECT_FALSE(reader.GetFlavorData(broken, 0)) << "a count that runs past the entry";
      EXPECT_FALSE(reader.HasFlavor({LStr(), FourCC("FDST")}));
      LFileDropReader files(target.Drag());
      EXPECT_TRUE(files.HasFiles());
      std::string path;
      // The index counts all dragged addresses, not just files: 0 is a web address and fails, 1 is
      // the file, and 2 is past the end.
      EXPECT_FALSE(files.GetFile(0, path));
      ASSERT_TRUE(files.GetFile(1, path));
      EXPECT_EQ(path, "/tmp/b");
      EXPECT_FALSE(files.GetFile(2, path));
    } else if (id == "LDropPane_Leave") {
      // The platform's data went with its last report; the leave still
      // knows what the drag carries.
      ++checked;
      LDrop* const drop = LDropRegistry::Find(frame.Window());
      LDropReader leaving(drop);
      EXPECT_TRUE(leaving.HasFlavor(csop));
      EXPECT_FALSE(leaving.GetFlavorData(csop, 0));
      EXPECT_FALSE(LFileDropReader(drop).HasFiles());
    }
  };
  platform::DropEvent enter = At(20, 20);
  enter.data = dragged.get();
  Listener()->OnDragEnter(enter);
  // The data is destroyed between the two reports, so the leave can only rely on the types
  // remembered from the enter.
  dragged.reset();
  Listener()->OnDragLeave();
  EXPECT_EQ(checked, 2);
  EXPECT_FALSE(LDropRegistry::AnyDragActive());
}

// The platform may report again while a handler runs (a handler that brings
// another window forward): such a report never reaches the panes inside the
// running one; a leave is carried out once it is over.
TEST_F(DropPaneTest, AReportWhileAnotherRunsWaitsUntilItIsOver) {
  struct Case {
    const char* during;       // the pane's message during which the platform reports
    const char* report;       // "leave", "enter" or "drop"
    std::vector<std::string> pane_ids;  // what the pane heard, in order
    bool active_after;
  };
  const std::vector<std::string> enter{"LDrop_Sense", "LDrop_Enter", "LDrop_Drag"};
  // Takes the list by value, so each row extends its own copy and the shared start stays as it is.
  auto plus = [](std::vector<std::string> ids, std::initializer_list<const char*> more) {
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
  };
  // In the first row the leave arrives during Enter, yet the pane still hears Drag before Leave. A
  // nested enter adds nothing, a nested drop is refused and turns into a leave, and an enter
  // during a leave does not revive the drag.
  const Case cases[] = {
      {"LDropPane_Enter", "leave", plus(enter, {"LDrop_Leave"}), false},
      {"LDropPane_Enter", "enter", enter, true},
      {"LDropPane_Enter", "drop", plus(enter, {"LDrop_Leave"}), false},
      {"LDropPane_Leave", "enter", plus(enter, {"LDrop_Leave"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.during) + " " + c.report);
    pane->ids.clear();
    bool reported = false;
    owner.hook = [&](std::string_view id, LDropPane&) {
      // Reports only once, so the nested report cannot set off another from inside itself.
      if (id != c.during || reported) return;
      reported = true;
      const std::string_view report = c.report;
      if (report == "leave") {
        Listener()->OnDragLeave();
      } else if (report == "enter") {
        // The owner sets the effect before it runs the hook, so the nested enter can already be
        // answered with copy.
        EXPECT_EQ(Listener()->OnDragEnter(At(20, 20)), platform::kDragOpCopy);
      } else {
        EXPECT_FALSE(Listener()->OnDrop(At(20, 20)));
      }
    };
    Listener()->OnDragEnter(At(20, 20));
    // Only the last row waits for a leave; in the others the enter above has already triggered the
    // nested report.
    if (std::string_view(c.during) == "LDropPane_Leave") Listener()->OnDragLeave();
    EXPECT_TRUE(reported);
    EXPECT_EQ(pane->ids, c.pane_ids);
    EXPECT_EQ(LDropRegistry::AnyDragActive(), c.active_after);
    // The hook refers to variables of this round, so it is removed before they go and before the
    // move below sends more messages.
    owner.hook = nullptr;
    // The next move finds the drag over the pane again, entered or not.
    pane->ids.clear();
    EXPECT_EQ(Listener()->OnDragMove(At(30, 20)), platform::kDragOpCopy);
    EXPECT_TRUE(pane->IsHighlighted());
    Listener()->OnDragLeave();
  }
}

TEST_F(DropPaneTest, ADropThatTakesTheWindowsLastTargetEndsTheReportSafely) {
  owner.hook = [&](std::string_view id, LDropPane&) {
    // Destroys the pane while its own drop message is still being handled.
    if (id == "LDropPane_Drop") pane.reset();
  };
  // Kept in a variable because the drop removes the listener from the window while the call is
  // still running, and that call must still return its answer.
  platform::DropListener* const listener = Listener();
  listener->OnDragEnter(At(20, 20));
  EXPECT_TRUE(listener->OnDrop(At(20, 20)));
  EXPECT_EQ(Listener(), nullptr) << "the window takes no drags any more";
  EXPECT_EQ(LDropRegistry::Find(frame.Window()), nullptr);
  EXPECT_FALSE(LDropRegistry::AnyDragActive());
}

TEST(DropHighlight, IsTheBandBetweenTheRectangleAndItsInset) {
  struct Case {
    int32_t style;
    int32_t width;
  };
  for (const Case c : {Case{1, 2}, Case{2, 6}}) {
    const CLRegion band = LDropHighlight({0, 0, 40, 30}, c.style);
    // With style 1 the band is 2 wide: (1, 1) lies on it and (2, 2) is already inside. At the far
    // corner (39, 29) lies on it and (37, 27) does not.
    EXPECT_TRUE(band.Contains({c.width - 1, c.width - 1})) << c.style;
    EXPECT_FALSE(band.Contains({c.width, c.width})) << c.style;
    EXPECT_TRUE(band.Contains({39, 29})) << c.style;
    EXPECT_FALSE(band.Contains({40 - c.width - 1, 30 - c.width - 1})) << c.style;
  }
}

}  // namespace

}  // namespace drop_target_test
