// Edit-text panes over the headless text field: key routing between the
// field and the parents, insertion filters, password masking, the editing
// phases and the latent edit text's slow click.
#include "ui/text/edit_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/timer.h"
#include "platform/system/clipboard.h"
#include "platform/system/clock.h"
#include "platform/input/cursor.h"
#include "platform/headless/native_text_field_headless.h"
#include "tests/support/pane_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace edit_text_test {

namespace {

using pane_support::TestFrame;
using platform::headless::HeadlessTextField;

// Stands for the dialog: keeps the ids that reach it and takes
// "LEditText_Down" when asked to.
class Dialog final : public LHandler {
 public:
  // The id is stored before the decision, so an offer that is taken still shows up in the counts.
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    if (in.Is(LEditText_Down) && takes_keys) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  int Count(const std::string& id) const {
    int count = 0;
    for (const std::string& seen : ids) count += seen == id ? 1 : 0;
    return count;
  }

  bool takes_keys = false;
  std::vector<std::string> ids;
};

// Only digits; a comma becomes a point.
class NumberField final : public LEditText {
 public:
  using LEditText::LEditText;

 protected:
  // Works on single bytes, so each byte of a multi-byte UTF-8 character is refused as well.
  bool IsCharAllowed(uint8_t byte) override { return (byte >= '0' && byte <= '9') || byte == '.'; }
  // The comma must be replaced before the base filter runs, because a comma is not an allowed
  // character and would be dropped there.
  bool FilterInsertion(std::string& text) override {
    for (char& byte : text) {
      if (byte == ',') byte = '.';
    }
    return LEditText::FilterInsertion(text);
  }
};

// The text is copied into the first field before it is moved into the second; the other way round
// the first would get a moved-from string.
platform::KeyEvent Key(std::string characters, uint32_t modifiers = 0) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = std::move(characters);
  event.modifiers = modifiers;
  return event;
}

// Arrow keys are written as UTF-8 text: the bytes EF 9C 82 carry the bits 0xF, 0x1C and 0x02, and
// 0xF000 + 0x700 + 2 gives the code point.
const std::string kLeft = "\xEF\x9C\x82";  // U+F702
const std::string kUp = "\xEF\x9C\x80";    // U+F700

// Sets up a shown, active pane in a key window. Extra constructor arguments go to the pane after
// its owner and parent, so one fixture serves plain, number, password and latent edit texts. The
// pane is the last member because it needs the frame, and the frame needs the dialog.
template <typename Pane = LEditText>
class EditTextFixture {
 public:
  template <typename... Args>
  explicit EditTextFixture(Args... args) : pane(&frame, &frame, args...) {
    frame.ChangeState(LPaneState::kFocus);
    pane.SetFrame({10, 10, 110, 30});
    // Each state goes to the frame before the pane, from the outside in. Being shown is a
    // condition for editing, and the key window is a condition for an enabled field.
    for (LPaneState state : {LPaneState::kShown, LPaneState::kActivate, LPaneState::kKeyWindow}) {
      frame.ChangeState(state);
      pane.ChangeState(state);
    }
  }

  // Gives the field made most recently by the headless backend, so it must be called while this
  // pane is the last to have started editing. The reference belongs to that editing session; tests
  // that end editing call this again for a new one.
  HeadlessTextField& Focus() {
    pane.RequestFocus();
    EXPECT_TRUE(pane.IsEditing());
    return *platform::headless::SystemHeadlessTextFields().Newest();
  }

  LKeyState keys;
  LMouseState mouse;
  Dialog dialog;
  TestFrame frame{&dialog, {0, 0, 200, 100}};
  Pane pane;
};

// In each row `field_sees` and `offered` are opposites: a key goes either to the field or to the
// parents.
struct KeyCase {
  const char* what;
  uint32_t mode;
  std::string characters;
  uint32_t modifiers;
  bool all_selected;
  bool field_sees;  // the pass-through flag is false at the end
  bool offered;     // "LEditText_Down" went to the parents
};

// Mode 0 is one line, 1 several lines and 2 wrapped lines. With everything selected, an unshifted
// arrow is offered to the parents, while Shift keeps it in the field. Tab and Return stay in the
// field in mode 1, but mode 2 offers Tab to the parents. Escape is offered even in mode 1.
TEST(EditText, KeysGoToTheFieldOrAreOfferedToTheParentsFirst) {
  const KeyCase cases[] = {
      {"left arrow, all selected", 0, kLeft, 0, true, false, true},
      {"left arrow, caret inside", 0, kLeft, 0, false, true, false},
      {"shift left arrow, all selected", 0, kLeft, platform::kEventShift, true, true, false},
      {"up arrow, one line", 0, kUp, 0, false, false, true},
      {"up arrow, several lines, caret inside", 1, kUp, 0, false, true, false},
      {"up arrow, several lines, all selected", 2, kUp, 0, true, false, true},
      {"tab, one line", 0, "\t", 0, false, false, true},
      {"tab, several lines", 1, "\t", 0, false, true, false},
      {"tab, wrapped lines", 2, "\t", 0, false, false, true},
      {"return, one line", 0, "\r", 0, false, false, true},
      {"return, several lines", 1, "\r", 0, false, true, false},
      {"backspace, all selected", 0, "\x08", 0, true, true, false},
      {"delete, one line", 0, "\x7F", 0, false, true, false},
      {"escape", 1, "\x1B", 0, false, false, true},
  };
  for (const KeyCase& key : cases) {
    SCOPED_TRACE(key.what);
    // A new fixture for each row keeps the offer count and the pass-through flag from carrying
    // over.
    EditTextFixture<> fixture(key.mode, 0u);
    fixture.pane.SetText("abc");
    HeadlessTextField& field = fixture.Focus();
    if (key.all_selected) {
      field.SelectAll();
    } else {
      // A selection is a start and a length, so this is a caret after the "a" of "abc", away from
      // both ends of the text.
      field.SetSelection({1, 0});
    }
    ASSERT_TRUE(fixture.keys.DeliverKeyDown(Key(key.characters, key.modifiers), &fixture.pane));
    EXPECT_EQ(!fixture.keys.PassThrough(), key.field_sees);
    EXPECT_EQ(fixture.dialog.Count(LEditText_Down), key.offered ? 1 : 0);
  }
}

TEST(EditText, ReturnInOneLineReachesTheDialogAndNotTheField) {
  EditTextFixture<> fixture;
  HeadlessTextField& field = fixture.Focus();
  fixture.dialog.takes_keys = true;
  // PressKey answers whether the field got the key. A key is first offered as LEditText_Down and,
  // if nobody takes it, can go on as LKeyboard_Down.
  EXPECT_FALSE(field.PressKey(Key("\r")));
  EXPECT_EQ(fixture.dialog.Count(LEditText_Down), 1);
  EXPECT_EQ(fixture.dialog.Count(LKeyboard_Down), 0) << "the dialog took the key on the offer";

  fixture.dialog.takes_keys = false;
  EXPECT_FALSE(field.PressKey(Key("\x1B")));
  // Counts add up over the whole test, so this one message is due to Escape alone.
  EXPECT_EQ(fixture.dialog.Count(LKeyboard_Down), 1) << "Escape not taken on the offer goes on to the parents";
}

TEST(EditText, BackspaceTypedInTheFieldEditsIt) {
  EditTextFixture<> fixture;
  fixture.pane.SetText("abc");
  HeadlessTextField& field = fixture.Focus();
  EXPECT_TRUE(field.PressKey(Key("\x08")));
  // Losing the "c" shows that the caret starts at the end of the text. The single change message
  // comes from the key; SetText must not send one.
  EXPECT_EQ(fixture.pane.GetText(), "ab");
  EXPECT_EQ(fixture.dialog.Count(LEditText_Change), 1);
}

// Pasting "ab1" leaves "1", and the typed comma arrives as a point, giving "1.". Those two
// insertions are the two change messages; an insertion filtered down to nothing reports false and
// sends none.
TEST(EditText, InsertionsKeepOnlyAllowedCharacters) {
  EditTextFixture<NumberField> fixture;
  HeadlessTextField& field = fixture.Focus();
  platform::SystemClipboard().SetContent({.entries = {}, .text = "ab1"});
  EXPECT_TRUE(field.Paste());
  EXPECT_EQ(fixture.pane.GetText(), "1");
  platform::SystemClipboard().SetContent({.entries = {}, .text = "ab"});
  EXPECT_FALSE(field.Paste()) << "nothing left to insert";
  EXPECT_FALSE(field.Type("a"));
  EXPECT_TRUE(field.Type(","));
  EXPECT_EQ(fixture.pane.GetText(), "1.");
  EXPECT_FALSE(field.Type("\xC3\xA4")) << "a character with a byte refused is dropped whole";
  EXPECT_EQ(fixture.dialog.Count(LEditText_Change), 2);
}

TEST(EditText, PasswordShowsOneStarPerCharacter) {
  // The pane has no owner, parent or field here, so the masking must work from the stored text
  // alone.
  CPasswordEdit pane(nullptr, nullptr, false);
  pane.SetText("p\xC3\xA4\xE2\x82\xAC!");  // p, a-umlaut, euro sign, !: 7 bytes, 4 characters
  EXPECT_EQ(pane.DisplayText(), "****");
}

TEST(EditText, LettersAndDigitsPasswordDropsOtherCharacters) {
  EditTextFixture<CPasswordEdit> fixture(true);
  HeadlessTextField& field = fixture.Focus();
  EXPECT_TRUE(field.Spec().secure);
  EXPECT_EQ(field.Spec().input, platform::TextInputKind::kLatin);
  // The hyphen and the space are dropped, but typing still reports success because "a1b" is left
  // to insert.
  EXPECT_TRUE(field.Type("a-1 b"));
  EXPECT_EQ(fixture.pane.GetText(), "a1b");
}

TEST(EditText, UnfocusTakesTheTextBackAndSaysSoOnce) {
  EditTextFixture<> fixture;
  HeadlessTextField& field = fixture.Focus();
  field.Type("cue 12");
  fixture.pane.ChangeState(LPaneState::kUnfocus);
  EXPECT_FALSE(fixture.pane.IsEditing());
  EXPECT_EQ(fixture.pane.GetText(), "cue 12");
  // Repeating the unfocus and then leaving the screen must not send a second unfocused message, as
  // editing has already ended.
  fixture.pane.ChangeState(LPaneState::kUnfocus);
  fixture.pane.ChangeState(LPaneState::kNotShown);
  EXPECT_EQ(fixture.dialog.Count(LEditText_Unfocused), 1);
}

// Hiding ends the editing and keeps the typed text, but the pane does not lose its focus, so the
// parents are not told that it did.
TEST(EditText, LeavingTheScreenEndsEditingWithoutUnfocused) {
  EditTextFixture<> fixture;
  fixture.Focus().Type("x");
  fixture.pane.ChangeState(LPaneState::kNotShown);
  EXPECT_FALSE(fixture.pane.IsEditing());
  EXPECT_EQ(fixture.pane.GetText(), "x");
  EXPECT_EQ(fixture.dialog.Count(LEditText_Unfocused), 0);
}

// Editing needs both the focus and a shown pane, and starts when the second of the two arrives.
// Since hiding leaves the focus in place, showing the pane again is enough to resume.
TEST(EditText, FocusTakenBeforeTheWindowShowsStartsEditingWhenItShows) {
  EditTextFixture<> fixture;
  fixture.pane.ChangeState(LPaneState::kNotShown);
  fixture.pane.RequestFocus();
  EXPECT_FALSE(fixture.pane.IsEditing());
  fixture.pane.ChangeState(LPaneState::kShown);
  EXPECT_TRUE(fixture.pane.IsEditing());
  fixture.pane.ChangeState(LPaneState::kNotShown);
  EXPECT_FALSE(fixture.pane.IsEditing());
  fixture.pane.ChangeState(LPaneState::kShown);
  EXPECT_TRUE(fixture.pane.IsEditing()) << "shown again, still focused";
}

TEST(EditText, DisplayOnlyAndLockedPanesMakeNoEditableField) {
  EditTextFixture<> fixture;
  fixture.pane.SetDisplayOnly(true);
  fixture.pane.RequestFocus();
  EXPECT_FALSE(fixture.pane.IsEditing());
  // Drops the focus asked for while the pane was display-only, so that the next request starts
  // afresh.
  fixture.pane.ChangeState(LPaneState::kUnfocus);
  fixture.pane.SetDisplayOnly(false);

  fixture.Focus();
  fixture.pane.SetLocked(true);
  EXPECT_FALSE(fixture.pane.IsEditing()) << "locking removes the focus";
  // A locked pane can still be focused, unlike a display-only one, but its new field is read-only.
  HeadlessTextField& locked = fixture.Focus();
  // The clipboard is filled so that the refusal to paste can only come from the read-only field
  // and not from an empty clipboard.
  platform::SystemClipboard().SetContent({.entries = {}, .text = "12"});
  EXPECT_TRUE(locked.IsReadOnly());
  EXPECT_FALSE(fixture.pane.Editor()->CanPerform(platform::TextFieldCommand::kPaste))
      << "a read-only field never enables Paste";
  EXPECT_FALSE(locked.Paste());
}

TEST(EditText, EditCommandsFollowSelectionAndClipboard) {
  EditTextFixture<> fixture;
  fixture.pane.SetText("dimmer");
  HeadlessTextField& field = fixture.Focus();
  LTextEditor& editor = *fixture.pane.Editor();
  // The clipboard is shared by the tests of the process, so content left by an earlier one must go
  // before Paste can be expected off.
  platform::SystemClipboard().SetContent({});
  field.SetSelection({6, 0});
  EXPECT_FALSE(editor.CanPerform(platform::TextFieldCommand::kCopy));
  EXPECT_FALSE(editor.CanPerform(platform::TextFieldCommand::kPaste));
  field.SetSelection({0, 3});
  EXPECT_TRUE(editor.CanPerform(platform::TextFieldCommand::kCut));
  // Cutting the first three characters leaves "mer" and fills the clipboard, which is what turns
  // Paste on below.
  editor.Perform(platform::TextFieldCommand::kCut);
  EXPECT_EQ(fixture.pane.GetText(), "mer");
  EXPECT_TRUE(editor.CanPerform(platform::TextFieldCommand::kPaste));
}

// A main menu bar with an Edit menu of Cut, Copy, Paste and Delete.
class EditMenu {
 public:
  // The raw item pointers stay usable after the menu moves into the bar, because only the
  // ownership moves and not the menu object.
  EditMenu() {
    auto edit = std::make_unique<LMenu>(&bar, "Edit");
    for (const char* command : {LStdCmd_Cut, LStdCmd_Copy, LStdCmd_Paste, LStdCmd_Delete}) {
      items.push_back(edit->AddItem(std::make_unique<LMenuItem>(edit.get(), command, command)));
    }
    bar.AddMenu(std::move(edit));
  }
  // Cut, Copy, Paste, Delete after a ready pass towards `target`.
  std::vector<bool> Enabled(LHandler& target) {
    // Enabled states are worked out for a given target, so they are read only after a new ready
    // pass.
    RunMenuReadyPass(&target);
    std::vector<bool> enabled;
    for (LMenuItem* item : items) enabled.push_back(item->IsEnabled());
    return enabled;
  }
  // Sends the selection straight to the target with no look here at whether the item is enabled.
  void Choose(size_t index, LHandler& target) { LMessage(LMenuItem_Selected, items[index], &target).Send(); }

  LHandler root;
  LMenuBar bar{&root};
  std::vector<LMenuItem*> items;
};

TEST(EditText, EditMenuFollowsTheFieldAndRunsItsCommands) {
  EditMenu menu;
  EditTextFixture<> fixture;
  fixture.pane.SetText("Red");
  HeadlessTextField& field = fixture.Focus();
  platform::SystemClipboard().SetContent({});
  // A caret with no selection and an empty clipboard turns all four commands off. Selecting
  // everything enables Cut, Copy and Delete; after the cut the text is empty and only Paste is
  // left, which brings "Red" back.
  field.SetSelection({3, 0});
  EXPECT_EQ(menu.Enabled(fixture.pane), (std::vector<bool>{false, false, false, false}));
  field.SelectAll();
  EXPECT_EQ(menu.Enabled(fixture.pane), (std::vector<bool>{true, true, false, true}));
  menu.Choose(0, fixture.pane);
  EXPECT_EQ(fixture.pane.GetText(), "");
  EXPECT_EQ(menu.Enabled(fixture.pane), (std::vector<bool>{false, false, true, false}));
  menu.Choose(2, fixture.pane);
  EXPECT_EQ(fixture.pane.GetText(), "Red");

  // Locking ends the editing, so a new field must be fetched. The clipboard still holds "Red", yet
  // only Copy is enabled.
  fixture.pane.SetLocked(true);
  fixture.Focus().SelectAll();
  EXPECT_EQ(menu.Enabled(fixture.pane), (std::vector<bool>{false, true, false, false}))
      << "a read-only field never enables Paste";
}

TEST(EditText, FieldLiesOverTheTextRectangleInWindowCoordinates) {
  EditTextFixture<> fixture;
  HeadlessTextField& field = fixture.Focus();
  // Frame (10, 10, 110, 30) inset by 2 and 2; the test frame starts at 0, 0.
  EXPECT_EQ(fixture.pane.TextRect(), (CLRect{12, 12, 108, 28}));
  EXPECT_EQ(field.FieldRect(), (platform::Rect{12, 12, 108, 28}));
  EXPECT_TRUE(field.IsVisible());
  EXPECT_TRUE(field.IsEnabled());
  EXPECT_GE(field.FocusCount(), 1);
  // Losing the key window disables the field but does not end the editing, so the reference is
  // still good.
  fixture.pane.ChangeState(LPaneState::kNotKeyWindow);
  EXPECT_FALSE(field.IsEnabled()) << "enabled only while focused in the key window";
}

TEST(EditText, ClickInTheTextStartsEditingAtThePoint) {
  EditTextFixture<> fixture;
  fixture.pane.SetText("abcdef");
  // The text starts at x = 12 and a character is 7 pixels wide, so x = 26 falls at the boundary
  // after two characters and the caret lands at 2.
  fixture.mouse.Update(nullptr, {12 + 7 * 2, 15}, 0);
  LMessage(LMouse_Click, &fixture.mouse, &fixture.pane).Send();
  ASSERT_TRUE(fixture.pane.IsEditing());
  EXPECT_EQ(platform::headless::SystemHeadlessTextFields().Newest()->Selection(), (platform::TextSelection{2, 0}));
}

TEST(EditText, MarginsAndPreferredSizesFollowTheOptions) {
  struct Case {
    uint32_t options;
    int32_t h;
    int32_t v;
  };
  // The margins start at 2 and each option bit takes off 1: 0x1 horizontally, 0x2 vertically and
  // 0x8 both ways. The bits add up, so 0x9 gives 2 - 1 - 1 = 0 across and 1 down.
  for (const Case& c : {Case{0, 2, 2}, Case{0x1, 1, 2}, Case{0x2, 2, 1}, Case{0x8, 1, 1}, Case{0x9, 0, 1}, Case{0xA, 1, 0}}) {
    LEditText pane(nullptr, nullptr, 0, c.options);
    EXPECT_EQ(pane.HorizontalMargin(), c.h) << c.options;
    EXPECT_EQ(pane.VerticalMargin(), c.v) << c.options;
    EXPECT_EQ(pane.PrefHeight(-1), c.v);
    EXPECT_EQ(pane.PrefWidth(-2), 2 * c.h + 2);
  }
  LEditText pane(nullptr, nullptr);
  pane.SetText("abc");
  // Fixed metrics: 7 pixels a character, 14-pixel lines.
  EXPECT_EQ(pane.PrefWidth(0), 21 + 4 + 3);
  EXPECT_EQ(pane.PrefHeight(0), 14 + 4);
  // The letter width is a bare character, without the margins that the natural sizes include.
  EXPECT_EQ(pane.PrefWidth(-13), 7);
}

TEST(EditText, PointerOverTheTextIsTheIBeamExceptOverAnIdleLatentText) {
  EditTextFixture<> fixture;
  platform::SetCursorShape(platform::CursorShape::kArrow);
  fixture.mouse.Update(nullptr, {20, 15}, 0);
  LMessage(LMouse_Cursor, &fixture.mouse, &fixture.pane).Send();
  EXPECT_EQ(platform::CurrentCursorShape(), platform::CursorShape::kIBeam);

  EditTextFixture<CLatentEditText> latent{0u};
  // The cursor shape is global, so it is reset here; otherwise the I-beam from the first half
  // would still be set.
  platform::SetCursorShape(platform::CursorShape::kArrow);
  LMessage(LMouse_Cursor, &latent.mouse, &latent.pane).Send();
  EXPECT_EQ(platform::CurrentCursorShape(), platform::CursorShape::kArrow);
}

TEST(EditText, WheelScrollsAnIdleTextOfSeveralLinesWithinItsExtent) {
  EditTextFixture<> fixture(1u, 0u);  // 16 pixels of text: a line and a bit
  fixture.pane.SetText("1\n2\n3\n4");  // 56 pixels high
  // The text can scroll by 56 - 16 = 40 pixels. The first turn of 30 reaches 30 and the second
  // would reach 60, so it is held at 40. The idle position is then read through the editor, which
  // has to take it over when editing starts.
  fixture.mouse.SetEvent({20, 15}, 0, -30, 0);
  LMessage(LMouse_Wheel, &fixture.mouse, &fixture.pane).Send();
  fixture.mouse.SetEvent({20, 15}, 0, -30, 0);
  LMessage(LMouse_Wheel, &fixture.mouse, &fixture.pane).Send();
  fixture.Focus();
  EXPECT_EQ(fixture.pane.Editor()->GetScroll(), (CLPoint{0, 56 - 16})) << "held at the end of the text";
  fixture.mouse.SetEvent({20, 15}, 0, 100, 0);
  LMessage(LMouse_Wheel, &fixture.mouse, &fixture.pane).Send();
  EXPECT_EQ(fixture.pane.Editor()->GetScroll(), (CLPoint{0, 0}));
  EXPECT_EQ(fixture.dialog.Count(LMouse_Wheel), 0);
  // The mouse still holds the upward turn of 100, but the text is already at its top, so this time
  // the message goes on.
  LMessage(LMouse_Wheel, &fixture.mouse, &fixture.pane).Send();
  EXPECT_EQ(fixture.dialog.Count(LMouse_Wheel), 1) << "nothing left to scroll: the parents get the wheel";
}

TEST(EditText, ScrollBarsFollowTheTextAndScrollIt) {
  EditTextFixture<> fixture(1u, LEditText::kScrollBars);
  fixture.pane.SetFrame({10, 10, 110, 70});
  LScrollBar* vertical = fixture.pane.VerticalBar();
  LScrollBar* horizontal = fixture.pane.HorizontalBar();
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(horizontal, nullptr);
  // Bar thickness is asked of the bars themselves, so the expected rectangles don't depend on a
  // fixed size.
  const int32_t across = vertical->PrefWidth(0);
  const int32_t down = horizontal->PrefHeight(0);
  // Both bars lie one pixel inside the pane's frame, and each stops where the other begins, which
  // leaves the corner free. The text rectangle gives up the same thickness on its right and
  // bottom.
  EXPECT_EQ(vertical->Frame(), (CLRect{109 - across, 11, 109, 69 - down}));
  EXPECT_EQ(horizontal->Frame(), (CLRect{11, 69 - down, 109 - across, 69}));
  const CLRect text = fixture.pane.TextRect();
  EXPECT_EQ(text, (CLRect{12, 12, 108 - across, 68 - down}));

  std::string lines;
  for (int i = 0; i < 10; ++i) lines += "line\n";
  fixture.pane.SetText(lines + "last");  // 11 lines of 14 pixels
  // The largest value is the text height, 11 * 14 = 154, less the visible height, so the last line
  // stops at the bottom edge. A page is one line less than the view, which keeps a line in sight
  // when paging.
  EXPECT_EQ(vertical->Maximum(), 11 * 14 - static_cast<int32_t>(text.Height()));
  EXPECT_EQ(vertical->Page(), static_cast<int32_t>(text.Height()) - 14);

  LMessage(LScrollBar_Dw, vertical, &fixture.pane).Send();
  EXPECT_EQ(vertical->GetValue(), 14) << "a line of text a step";
  HeadlessTextField& field = fixture.Focus();
  EXPECT_EQ(field.Scroll().y, 14) << "the editor starts where the idle text was";
  // Scrolling works both ways: the bar's step moved the text to 14, and the field's own 28 must
  // bring the bar to 42.
  field.ScrollBy(0, 28);
  EXPECT_EQ(vertical->GetValue(), 42) << "the bar follows the field";
  // x is one pixel right of the bar's left edge at 109 - across, so the bar and not the edit text
  // must answer.
  EXPECT_EQ(fixture.pane.HitTest({108 - across + 2, 20}), vertical);
}

// The scroll bar option has no effect in one-line mode 0, and in wrapped mode 2 it gives the
// vertical bar only.
TEST(EditText, OnlyTextsOfSeveralLinesHaveScrollBars) {
  EXPECT_EQ(LEditText(nullptr, nullptr, 0, LEditText::kScrollBars).VerticalBar(), nullptr);
  LEditText wrapped(nullptr, nullptr, 2, LEditText::kScrollBars);
  EXPECT_NE(wrapped.VerticalBar(), nullptr);
  EXPECT_EQ(wrapped.HorizontalBar(), nullptr) << "wrapped text scrolls only vertically";
}

class LatentEditTextTest : public ::testing::Test {
 protected:
  LatentEditTextTest() { fixture.pane.SetText("Scene 1"); }

  // The clock is set first because the recorded click is stamped with the current ticks. The click
  // must be recorded before the message is sent, so that the pane finds its number and time in the
  // mouse state.
  void Click(uint64_t at_ms) {
    clock.Set(at_ms);
    fixture.mouse.Update(std::make_unique<platform::NativeEvent>(), {20, 15}, 0);
    fixture.mouse.RecordClick(++click_number, LTicks::Now(), {20, 15});
    LMessage(LMouse_Click, &fixture.mouse, &fixture.pane).Send();
  }
  // The run begins after the clock is set, and due timers are then sent one at a time until none
  // is left.
  void RunTimers(uint64_t at_ms) {
    clock.Set(at_ms);
    const LTimerRun run = LTimerRun::Begin();
    for (LMessage due = LTimer::NextDue(run, nullptr, nullptr, true); !due.IsEmpty();
         due = LTimer::NextDue(run, nullptr, nullptr, true)) {
      due.Send();
    }
  }

  // The manual clock is declared before the fixture, so it is in place while the pane is built and
  // destroyed, and no test has to wait in real time.
  platform::ManualClock clock{10000};
  EditTextFixture<CLatentEditText> fixture{0u};
  uint64_t click_number = 0;
};

TEST_F(LatentEditTextTest, SlowSingleClickStartsEditing) {
  Click(10000);
  EXPECT_FALSE(fixture.pane.IsEditing());
  EXPECT_EQ(fixture.dialog.Count(LMouse_Click), 1) << "the click goes on to the parents";
  // The delay is 500 ms from the click at 10000: at 10499 nothing may happen, and at 10500 editing
  // starts.
  RunTimers(10499);
  EXPECT_FALSE(fixture.pane.IsEditing());
  RunTimers(10500);
  EXPECT_TRUE(fixture.pane.IsEditing());
}

TEST_F(LatentEditTextTest, DoubleClickNeverStartsEditing) {
  Click(10000);
  // The second click comes 200 ms after the first, inside the 500 ms delay, and must cancel the
  // pending start; even at 20000 no timer may begin editing.
  Click(10200);
  RunTimers(20000);
  EXPECT_FALSE(fixture.pane.IsEditing());
  EXPECT_EQ(fixture.dialog.Count(CLatentEditText_Click), 1);
}

TEST_F(LatentEditTextTest, MouseMovedAfterTheClickStartsNoEditing) {
  Click(10000);
  fixture.mouse.Update(std::make_unique<platform::NativeEvent>(), {40, 15}, 0);
  // 10600 is past the delay, so the timer is already due and only the mouse's newer event keeps
  // the editing from starting.
  RunTimers(10600);
  EXPECT_FALSE(fixture.pane.IsEditing()) << "the click is no longer the mouse's last event";
}

}  // namespace

}  // namespace edit_text_test
