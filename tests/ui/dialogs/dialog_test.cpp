/*
 * Checks how a modal dialog turns keys, the close box and button presses into a result: 1 for the
 * default button, 2 for the cancel button and 0 while there is none. Keys arrive through
 * LKeyState, the close box through the headless window, and presses as messages whose origin must
 * be one of the dialog's two buttons. A result stays until it is set again, so tests reset it to 0
 * between presses. The later tests run modal steps, which go to the root handler as messages, and
 * check where the dialog's window first appears.
 */
#include "ui/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/root_handler.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/window_support.h"
#include "ui/controls/std_button.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace dialog_test {

namespace {

using window_support::Headless;

// The fixture's buttons are plain panes, so the tests send this press message on their behalf.
constexpr char kSelected[] = "LStdCtl_Selected";

// A button stand-in: a pane that is shown and active with its window.
class Button : public LPane {
 public:
  explicit Button(LFrame& dialog) : LPane(&dialog, &dialog) { SetFrame({10, 10, 80, 30}); }
};

// Keeps what reaches the dialog's owner.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    got.emplace_back(in.Id());
    return LMessage::Empty();
  }
  std::vector<std::string> got;
};

// A dialog window with an OK (default) and a Cancel button, on screen.
struct DialogParts {
  // Members are built in the order they are declared, so both buttons exist by the time this body
  // hands their addresses to the dialog. They are destroyed before the dialog, which is their
  // parent.
  explicit DialogParts(LHandler* owner) : dialog(owner, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0))) {
    dialog.SetDefaultButton(&ok);
    dialog.SetCancelButton(&cancel);
    dialog.SelectWindow();
  }
  LModalDialog dialog;
  Button ok{dialog};
  Button cancel{dialog};
};

class DialogTest : public window_support::WindowTest {
 protected:
  void SetUp() override { owner.got.clear(); }  // what building the dialog told it
  void TearDown() override {
    // The references dialog, ok and cancel dangle from here on, so nothing may use them after
    // this.
    parts.reset();
    window_support::WindowTest::TearDown();
  }

  void Key(const char* characters) {
    platform::KeyEvent event;
    event.characters = characters;
    event.characters_ignoring_modifiers = characters;
    keys.DeliverKeyDown(std::move(event), &dialog);
  }
  void Close() { Headless(dialog).Report(platform::WindowEvent::kClose); }

  LKeyState keys;
  Owner owner;
  std::unique_ptr<DialogParts> parts = std::make_unique<DialogParts>(&owner);
  // These references are bound from parts and must stay declared after it.
  LModalDialog& dialog = parts->dialog;
  Button& ok = parts->ok;
  Button& cancel = parts->cancel;
};

TEST_F(DialogTest, ReturnEnterAndEscapePressTheirButtonsOnlyWhileTheyAreActive) {
  struct Case {
    const char* key;
    uint32_t result;
  };
  // Return and Enter (\x03) both press the default button and give 1; Escape presses the cancel
  // button and gives 2.
  for (const Case& c : {Case{"\r", 1}, Case{"\x03", 1}, Case{"\x1b", 2}}) {
    SCOPED_TRACE(int(c.key[0]));
    // Without the reset, the 1 left by Return would let the Enter case pass even if that key did
    // nothing.
    dialog.SetResult(0);
    Key(c.key);
    EXPECT_EQ(dialog.Result(), c.result);
  }
  ok.ChangeState(LPaneState::kDisable);
  dialog.SetResult(0);
  Key("\r");
  EXPECT_EQ(dialog.Result(), 0u) << "a disabled default button";
  dialog.SetCancelButton(nullptr);
  Key("\x1b");
  EXPECT_EQ(dialog.Result(), 0u) << "no cancel button";
  // Covers all five key presses, including the two that pressed no button: the dialog keeps those
  // to itself and does not hand them to its owner.
  EXPECT_TRUE(owner.got.empty()) << "the keys went nowhere else";
}

TEST_F(DialogTest, TheCloseBoxPressesTheCancelElseTheDefaultButton) {
  Close();
  EXPECT_EQ(dialog.Result(), 2u);

  dialog.SetResult(0);
  // The button is still set as the cancel button, only disabled. The close box must not fall back
  // to the default button in that case, so the result stays 0 and not 1.
  cancel.ChangeState(LPaneState::kDisable);
  Close();
  EXPECT_EQ(dialog.Result(), 0u) << "a disabled cancel button: nothing happens";

  dialog.SetCancelButton(nullptr);
  Close();
  EXPECT_EQ(dialog.Result(), 1u) << "without a cancel button, the default one";

  dialog.SetResult(0);
  dialog.SetDefaultButton(nullptr);
  Close();
  EXPECT_EQ(dialog.Result(), 0u);
  // One entry for four uses of the close box, so the first three never reached the owner.
  EXPECT_EQ(owner.got, (std::vector<std::string>{LFrame_Close})) << "without either, the frame's own close";
}

TEST_F(DialogTest, OnlyTheDefaultPushButtonHasTheDefaultLook) {
  LStdButton first(&dialog);
  LStdButton second(&dialog);
  dialog.SetDefaultButton(&first);
  EXPECT_TRUE(first.IsDefault());
  dialog.SetDefaultButton(&second);
  EXPECT_FALSE(first.IsDefault());
  EXPECT_TRUE(second.IsDefault());
  dialog.SetDefaultButton(nullptr);
  EXPECT_FALSE(second.IsDefault());
}

TEST_F(DialogTest, APressOfAnotherPaneIsNotTheDialogs) {
  LPane other(&dialog, &dialog);
  // Same message and same target as a real press; only the origin differs, and that is what the
  // dialog has to go by.
  LMessage(kSelected, &other, &dialog).Send();
  EXPECT_EQ(dialog.Result(), 0u);
  LMessage(kSelected, &ok, &dialog).Send();
  EXPECT_EQ(dialog.Result(), 1u);
}

TEST_F(DialogTest, OnlyHelpIsServedWhileTheDialogRuns) {
  // The owner would serve Undo and take every chosen item.
  struct Document : Owner {
    LMessage Handle(const LMessage& in) override {
      // Would enable Undo if the ready message ever got this far, so an Undo that stays disabled
      // shows that the dialog stopped it.
      if (in.Is(LMenuBar_Ready)) static_cast<LMenuBar*>(in.Origin())->EnableCommand(LStdCmd_Undo);
      return Owner::Handle(in);
    }
  } document;
  DialogParts modal(&document);
  LHandler app_root;
  LMenuBar bar(&app_root);
  auto edit = std::make_unique<LMenu>(&bar, "Edit");
  LMenuItem* undo = edit->AddItem(std::make_unique<LMenuItem>(edit.get(), "Undo", LStdCmd_Undo));
  LMenuItem* help = edit->AddItem(std::make_unique<LMenuItem>(edit.get(), "Help", LStdCmd_Help));
  // The bar takes over the menu, but the items stay where they are, so undo and help remain valid
  // for as long as the bar lives.
  bar.AddMenu(std::move(edit));

  RunMenuReadyPass(&modal.dialog);
  EXPECT_FALSE(undo->IsEnabled());
  EXPECT_TRUE(help->IsEnabled());

  // Forgets what the set-up and the ready pass sent, leaving only the chosen items to be counted.
  document.got.clear();
  LMessage(LMenuItem_Selected, undo, &modal.dialog).Send();
  EXPECT_TRUE(document.got.empty()) << "another item goes back to the menu";
  LMessage(LMenuItem_Selected, help, &modal.dialog).Send();
  EXPECT_EQ(document.got, (std::vector<std::string>{LMenuItem_Selected}));
}

// A root that answers each modal step the way a user would after `steps`
// steps: by pressing Return.
class StepRoot : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LHandler_Mode)) {
      auto* dialog = static_cast<LModalDialog*>(in.Origin());
      visible.push_back(dialog->Window()->IsVisible());
      // Compares for equality after counting up, so the press is sent in step press_after and in
      // no later one. Sending it to the dialog itself sets the result to 1.
      if (++steps == press_after) LMessage(LDialog_Default, dialog, dialog).Send();
      return LMessage::Empty();
    }
    return LMessage::Empty();
  }
  int steps = 0;
  int press_after = 3;
  std::vector<bool> visible;
};

TEST_F(DialogTest, DoModalRunsStepsUntilOneSetsAResult) {
  StepRoot root;
  DialogParts modal_parts(&root);
  LModalDialog& modal = modal_parts.dialog;
  // Building the parts has already put the window on screen. It is hidden again so that the steps
  // have to show it themselves.
  modal.HideWindow();
  EXPECT_EQ(modal.RunOnce(5), 0u);
  // RunOnce was step 1 and ended without a result. DoModal then runs steps 2 and 3, and the press
  // in step 3 ends it with 1.
  EXPECT_EQ(modal.DoModal(), 1u);
  EXPECT_EQ(root.steps, 3);
  EXPECT_EQ(root.visible, (std::vector<bool>{true, true, true})) << "the window is on screen for every step";
}

TEST_F(DialogTest, TheRootRunsAModalStepOfTheMainLoopForTheDialog) {
  platform::ManualClock clock(1000);
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop(&root, events);
  DialogParts modal_parts(&root);
  LModalDialog& modal = modal_parts.dialog;
  LHandler* top_during_step = nullptr;
  // Looks at the top handler from inside the loop's turn, the only time the dialog is expected to
  // be there; after the step it must be gone again.
  events.SetTurnCallback([&] { top_during_step = loop.TopHandler(); });
  EXPECT_EQ(modal.RunOnce(0), 0u);
  // The callback refers to locals of this test, so it is removed once the step is done.
  events.SetTurnCallback({});
  EXPECT_EQ(top_during_step, &modal);
  EXPECT_EQ(loop.TopHandler(), nullptr);
}

TEST_F(DialogTest, AModalDialogFirstShowsCentredAcrossTheWindowItCameFrom) {
  struct Case {
    CLRect opener;  // the key window's content
    CLRect placed;  // the 200 x 100 dialog's content when it first shows
  };
  const Case cases[] = {
      {{500, 300, 900, 700}, {600, 400, 800, 500}},  // centred, a third of the way down
      {{700, 200, 800, 250}, {650, 200, 850, 300}},  // a smaller window: the dialog overhangs it evenly
  };
  const auto content = [](LFrame& frame) { return frame.WindowContentRect(); };
  for (const Case& c : cases) {
    LFrame opener(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(0)));
    opener.SetBounds(c.opener);
    // Makes this the key window, which is the one the dialog takes its place from.
    opener.SelectWindow();
    LModalDialog modal(&owner, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
    modal.SetBounds({40, 40, 240, 140});  // where a layout puts every dialog
    // The first step shows the window and so places it. The owner answers with an empty message
    // and sets no result, so the call returns after one step.
    modal.RunOnce(0);
    EXPECT_EQ(content(modal), c.placed) << c.opener.left;
    // Shown again, it stays where it was (the user may have moved it).
    modal.HideWindow();
    // Moves the opener well away. A dialog placed afresh would now start at 100 across, so an
    // unchanged place shows that only the first showing centres it.
    opener.SetBounds({100, 100, 300, 300});
    modal.RunOnce(0);
    EXPECT_EQ(content(modal), c.placed) << c.opener.left;
  }
  // Over a window reaching past the screen's corner it stays wholly on the
  // screen, at its size.
  LFrame opener(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(0)));
  // Centring alone would put the dialog at 1900 to 2100 across and 1000 to 1100 down, past the
  // edges at 1920 and 1080 that are checked below. It has to be moved back without being made
  // smaller.
  opener.SetBounds({1800, 900, 2200, 1300});
  opener.SelectWindow();
  LModalDialog modal(&owner, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
  modal.SetBounds({40, 40, 240, 140});
  modal.RunOnce(0);
  const CLRect placed = content(modal);
  EXPECT_EQ(placed.Width(), 200);
  EXPECT_EQ(placed.Height(), 100);
  EXPECT_LE(placed.right, 1920);
  EXPECT_LE(placed.bottom, 1080);
  // Rules out a dialog that simply stayed at the 40 its layout gave it.
  EXPECT_GT(placed.left, 1000) << "still towards its opener";
}

}  // namespace

}  // namespace dialog_test
