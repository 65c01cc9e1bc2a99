// Text slots: a click asks for the focus only when the slot can change, the
// focused slot's clipboard commands follow its flags, a bordered slot keeps
// its text off the box's edges, draws its border as a bevel on its frame's
// edge and redraws the border's band when its state changes.
#include "ui/text/text_slot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/headless/recording_draw_context.h"
#include "ui/draw/draw_context.h"
#include "platform/system/clipboard.h"
#include "tests/support/pane_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_slot_test {

namespace {

using platform::TextFieldCommand;
using pane_support::TestFrame;

// Stands at the top of the slot's handler chain and notes the id of each message that reaches it,
// so tests can check what the slot reported upwards.
class Owner final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    // The id is noted before the base class runs, so a message counts whatever LHandler then does
    // with it.
    ids.emplace_back(in.Id());
    return LHandler::Handle(in);
  }
  int Count(const std::string& id) const {
    int count = 0;
    for (const std::string& seen : ids) count += seen == id ? 1 : 0;
    return count;
  }
  std::vector<std::string> ids;
};

// Member order matters: the frame takes the owner's address and the slot takes the frame's, so
// each must be declared after the one it points to, and is destroyed before it.
struct SlotFixture {
  // The frame is given the focus state but the slot is not, so a test starts with an unfocused
  // slot and focuses it by Click or RequestFocus.
  explicit SlotFixture(uint32_t flags) : slot(&frame, &frame, flags) {
    frame.ChangeState(LPaneState::kFocus);
    slot.SetFrame({0, 0, 80, 18});
    slot.SetText("Art-Net 1");
  }
  // Sends the click straight to the slot as a message. No hit test takes place, so the slot's
  // position and the mouse state's default coordinates play no part in reaching it.
  void Click() { LMessage(LMouse_Click, &mouse, &slot).Send(); }

  LMouseState mouse;
  Owner owner;
  // A named rectangle, not a temporary: GCC 12 at -O2 takes the temporary of
  // a default member initializer for gone while the constructor it is passed
  // to still runs (a false -Wdangling-pointer).
  static constexpr CLRect kFrameRect{0, 0, 200, 100};
  TestFrame frame{&owner, kFrameRect};
  CTextSlot slot;
};

TEST(TextSlot, ClickFocusesOnlyASlotThatCanChange) {
  SlotFixture label(0);
  label.Click();
  // Even a slot with no flags reports the click to its owner; only the focus is withheld.
  EXPECT_EQ(label.owner.Count(CTextSlot_Click), 1);
  EXPECT_FALSE(label.slot.HasFlags(LPane::kFocused));

  SlotFixture clearable(CTextSlot::kClearable);
  clearable.Click();
  EXPECT_TRUE(clearable.slot.HasFlags(LPane::kFocused));
}

// Copy needs only the focus, so it holds for all three rows. Cut and paste need kEditable, while
// delete is also open to a slot that is merely kClearable.
TEST(TextSlot, CommandsFollowTheFlagsAndTheClipboard) {
  struct Case {
    uint32_t flags;
    bool cut;
    bool paste;
    bool remove;
  };
  // With text on the clipboard, a refused paste below must come from the flags and not from an
  // empty clipboard.
  platform::SystemClipboard().SetContent({.entries = {}, .text = "sACN 2"});
  for (const Case& c : {Case{0, false, false, false}, Case{CTextSlot::kEditable, true, true, true},
                        Case{CTextSlot::kClearable, false, false, true}}) {
    SCOPED_TRACE(c.flags);
    SlotFixture fixture(c.flags);
    EXPECT_FALSE(fixture.slot.CanPerform(TextFieldCommand::kCopy)) << "not while unfocused";
    fixture.slot.RequestFocus();
    EXPECT_TRUE(fixture.slot.CanPerform(TextFieldCommand::kCopy));
    EXPECT_EQ(fixture.slot.CanPerform(TextFieldCommand::kCut), c.cut);
    EXPECT_EQ(fixture.slot.CanPerform(TextFieldCommand::kPaste), c.paste);
    EXPECT_EQ(fixture.slot.CanPerform(TextFieldCommand::kDelete), c.remove);
  }
}

TEST(TextSlot, FocusedSlotServesTheEditMenu) {
  LHandler root;
  LMenuBar bar{&root};
  auto edit = std::make_unique<LMenu>(&bar, "Edit");
  // The raw pointers to the items stay good after the menu is moved into the bar, because the move
  // hands over the menu's pointer and leaves the menu where it is.
  LMenuItem* copy = edit->AddItem(std::make_unique<LMenuItem>(edit.get(), "Copy", LStdCmd_Copy));
  LMenuItem* cut = edit->AddItem(std::make_unique<LMenuItem>(edit.get(), "Cut", LStdCmd_Cut));
  bar.AddMenu(std::move(edit));
  SlotFixture fixture(0);
  RunMenuReadyPass(&fixture.slot);
  EXPECT_FALSE(copy->IsEnabled()) << "not while unfocused";
  fixture.slot.RequestFocus();
  // The items keep the state of the last pass, so the pass must run again after the focus changes.
  RunMenuReadyPass(&fixture.slot);
  EXPECT_TRUE(copy->IsEnabled());
  EXPECT_FALSE(cut->IsEnabled()) << "a label that is not editable";
  // The system clipboard is shared between tests. Emptying it first means the text found
  // afterwards was put there by this Copy.
  platform::SystemClipboard().SetContent({});
  LMessage(LMenuItem_Selected, copy, &fixture.slot).Send();
  EXPECT_EQ(platform::SystemClipboard().Text(), "Art-Net 1");
}

// The text goes from "Art-Net 1" to empty by the cut, back by the paste, and to empty again by the
// backspace. That makes three change messages; the refused copy in between adds none.
TEST(TextSlot, CutPasteAndBackspaceChangeTheTextAndSaySo) {
  SlotFixture fixture(CTextSlot::kEditable);
  fixture.slot.RequestFocus();
  EXPECT_TRUE(fixture.slot.Perform(TextFieldCommand::kCut));
  EXPECT_EQ(fixture.slot.Text(), "");
  EXPECT_EQ(platform::SystemClipboard().Text(), "Art-Net 1");
  EXPECT_FALSE(fixture.slot.Perform(TextFieldCommand::kCopy)) << "nothing left to copy";
  EXPECT_TRUE(fixture.slot.Perform(TextFieldCommand::kPaste));
  EXPECT_EQ(fixture.slot.Text(), "Art-Net 1");

  LKeyState keys;
  platform::KeyEvent backspace;
  // Backspace reaches the slot as the character 0x08 in a keyboard message, not as a command. It
  // clears the whole text here, not just the last character.
  backspace.characters = "\x08";
  keys.Update(std::move(backspace));
  LMessage(LKeyboard_Char, &keys, &fixture.slot).Send();
  EXPECT_EQ(fixture.slot.Text(), "");
  EXPECT_EQ(fixture.owner.Count(CTextSlot_Changed), 3);
}

// The text rectangle a slot draws its text in (headless lines are 14 pixels).
platform::Rect DrawnTextRect(CTextSlot& slot) {
  // Draws the slot onto a recording surface and takes the rectangle of the first text call. If
  // there is none, the failure is noted and an empty rectangle returned, so the caller's
  // comparison still runs.
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 100}));
  slot.Draw(context);
  for (const platform::headless::DrawCall& call : surface.Calls()) {
    if (call.kind == platform::headless::DrawCall::Kind::kText) return call.rect;
  }
  ADD_FAILURE() << "no text drawn";
  return {};
}

// A border insets the text by 4 pixels left and right and centres the 14-pixel line. A height of
// 18 leaves (18 - 14) / 2 = 2 above it, giving 2 to 16; a height of 30 leaves 8, so a top of 20
// gives 28 to 42. At a height of 10 the margin would be negative, so the line starts at the
// frame's top and runs past its bottom. Without a border the text gets the whole frame.
TEST(TextSlot, ABorderedSlotDrawsItsLineInsideTheBoxAndCentred) {
  const struct {
    const char* name;
    uint32_t flags;
    CLRect frame;
    platform::Rect text;
  } kCases[] = {
      {"bordered", CTextSlot::kClearable, {0, 0, 80, 18}, {4, 2, 76, 16}},
      {"bordered, taller", CTextSlot::kClearable, {10, 20, 90, 50}, {14, 28, 86, 42}},
      {"bordered, too low for the line", 0, {0, 0, 80, 10}, {4, 0, 76, 14}},
      {"no border", CTextSlot::kNoBorder, {0, 0, 80, 18}, {0, 0, 80, 18}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SlotFixture fixture(c.flags);
    fixture.slot.SetFrame(c.frame);
    EXPECT_EQ(DrawnTextRect(fixture.slot), c.text);
  }
}

// The four strips share out the corners so that no edge pixel is painted twice: the top stops at
// 89 and leaves the top right corner to the right strip, the left starts at 21 below the top
// strip, and the bottom runs the full width. The fills are checked by index, so their order counts
// too.
TEST(TextSlot, TheBorderIsABevelOnTheFramesEdgeInTheSlotsColours) {
  using platform::Color;
  using platform::SystemColor;
  const struct {
    const char* name;
    uint32_t flags;
    // Only kClearable changes this colour, with or without kEditable; the bottom and right sides
    // have the same colour in each row.
    SystemColor light;  // the top and left sides
  } kCases[] = {
      {"plain", 0, SystemColor::kSelectedTextBackground},                   // standard colour 3
      {"editable", CTextSlot::kEditable, SystemColor::kSelectedTextBackground},
      {"clearable", CTextSlot::kClearable, SystemColor::kWindowBackground},  // standard colour 2
      {"editable and clearable", CTextSlot::kEditable | CTextSlot::kClearable, SystemColor::kWindowBackground},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SlotFixture fixture(c.flags);
    fixture.slot.SetFrame({10, 20, 90, 38});
    platform::headless::RecordingDrawContext surface;
    LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 100}));
    fixture.slot.Draw(context);
    for (const platform::headless::DrawCall& call : surface.Calls()) {
      EXPECT_NE(call.kind, platform::headless::DrawCall::Kind::kListBoxFrame) << "no platform frame";
    }
    const auto fills = surface.Fills();
    // Four border strips and the face are indexed below, so the test must stop here if fewer were
    // recorded.
    ASSERT_GE(fills.size(), 5u);
    EXPECT_EQ(fills[0].rect, (platform::Rect{10, 20, 89, 21})) << "top";
    EXPECT_EQ(fills[1].rect, (platform::Rect{10, 21, 11, 37})) << "left";
    EXPECT_EQ(fills[2].rect, (platform::Rect{10, 37, 90, 38})) << "bottom";
    EXPECT_EQ(fills[3].rect, (platform::Rect{89, 20, 90, 37})) << "right";
    EXPECT_EQ(fills[0].color, Color::System(c.light));
    EXPECT_EQ(fills[1].color, Color::System(c.light));
    EXPECT_EQ(fills[2].color, Color::System(SystemColor::kFocusIndicator));  // standard colour 4
    EXPECT_EQ(fills[3].color, Color::System(SystemColor::kFocusIndicator));
    EXPECT_EQ(fills[4].rect, (platform::Rect{11, 21, 89, 37})) << "the face inside the border";
  }
  // Flag 0x4: no border, the face fills the frame.
  SlotFixture plain(CTextSlot::kNoBorder | CTextSlot::kClearable);
  plain.slot.SetFrame({10, 20, 90, 38});
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 100}));
  plain.slot.Draw(context);
  const auto fills = surface.Fills();
  ASSERT_FALSE(fills.empty());
  // The very first fill is already the face at full frame size, so no strip was drawn before it,
  // although kClearable is set.
  EXPECT_EQ(fills[0].rect, (platform::Rect{10, 20, 90, 38}));
  for (const platform::headless::DrawCall& call : surface.Calls()) {
    EXPECT_NE(call.kind, platform::headless::DrawCall::Kind::kListBoxFrame);
  }
}

// A parent that keeps the regions its children ask it to redraw.
class InvalRecordingFrame final : public TestFrame {
 public:
  using TestFrame::TestFrame;
  void InvalRect(const CLRegion& redraw, const CLRegion& erase) override {
    // The regions add up over calls, so the band may arrive in several pieces.
    redrawn.Union(redraw);
    erased.Union(erase);
    TestFrame::InvalRect(redraw, erase);
  }
  CLRegion redrawn;
  CLRegion erased;
};

TEST(TextSlot, AnEditableOrClearableSlotRedrawsItsBorderBandWhenItsStateChanges) {
  const CLRect frame{10, 20, 90, 38};
  // The face is the frame less one pixel, {11, 21, 89, 37}. Four pixels around it give {7, 17, 93,
  // 41}, so the band covers the border itself and three pixels of the parent outside the frame.
  CLRegion band = CLRegion::Create({7, 17, 93, 41});  // four pixels around the face
  band.Subtract(CLRegion::Create({11, 21, 89, 37}));
  const struct {
    const char* name;
    uint32_t flags;
    bool band;
  } kCases[] = {
      {"plain", 0, false},
      {"editable", CTextSlot::kEditable, true},
      {"clearable", CTextSlot::kClearable, true},
  };
  for (const auto& c : kCases) {
    // Each state gets a new parent and slot, so no result depends on the state tried before it.
    for (const LPaneState state : {LPaneState::kFocus, LPaneState::kUnfocus, LPaneState::kActivate,
                                   LPaneState::kDeactivate, LPaneState::kEnable, LPaneState::kDisable}) {
      SCOPED_TRACE(testing::Message() << c.name << ", state " << static_cast<uint32_t>(state));
      Owner owner;
      InvalRecordingFrame parent(&owner, CLRect{0, 0, 200, 100});
      CTextSlot slot(&parent, &parent, c.flags);
      slot.SetFrame(frame);
      parent.ChangeState(LPaneState::kShown);
      slot.ChangeState(LPaneState::kShown);
      // Setting the frame and showing the panes may already have asked for redraws; these are
      // dropped so that only the state change is measured.
      parent.redrawn = CLRegion();
      parent.erased = CLRegion();
      slot.StateChanged(state);
      CLRegion outside = parent.redrawn;
      outside.Subtract(CLRegion::Create(frame));
      if (c.band) {
        CLRegion missing = band;
        // What is left of the band after taking away the redrawn part must be empty. Redrawing
        // more than the band is allowed.
        missing.Subtract(parent.redrawn);
        EXPECT_TRUE(missing.IsNull()) << "the whole band is redrawn";
        missing = band;
        missing.Subtract(parent.erased);
        EXPECT_TRUE(missing.IsNull()) << "and erased";
      } else {
        // A plain slot may still redraw itself, so only the part beyond its frame is checked.
        EXPECT_TRUE(outside.IsNull()) << "nothing outside the slot";
      }
    }
  }
}

}  // namespace

}  // namespace text_slot_test
