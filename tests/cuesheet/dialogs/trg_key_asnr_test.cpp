// The trigger-key assigner: key texts read into a kind and an input and
// written back, the inputs each kind shows, the pop-up and the button as the
// user works them, and the one-letter field.
#include "cuesheet/dialogs/trg_key_asnr.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/native_text_field_headless.h"
#include "tests/support/control_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace trg_key_asnr_test {

namespace {

using control_support::Headless;

class TrgKeyAsnr : public ::testing::Test, protected control_support::ControlFrame {
 protected:
  TrgKeyAsnr() { layout_support::UseAppResources(); }
  CTrgKeyAsnr asnr{&frame};
};

// Which inputs show, as the kind asks: number, letter, note.
struct SInputs {
  bool number;
  bool letter;
  bool note;
  friend bool operator==(const SInputs&, const SInputs&) = default;
};

SInputs Shown(CTrgKeyAsnr& asnr) {
  return {asnr.NumberField().IsVisible(), asnr.LetterField().IsVisible(), asnr.NoteField().IsVisible()};
}

TEST_F(TrgKeyAsnr, KeyTextsReadIntoAKindAndWriteBack) {
  struct Case {
    const char* text;
    LTriggerKind kind;
    const char* written;
  };
  const Case cases[] = {
      {"7", LTriggerKind::kNumber, "7"},
      {"0", LTriggerKind::kNumber, "0"},
      {"q", LTriggerKind::kLetter, "Q"},
      {"F", LTriggerKind::kLetter, "F"},  // a lone F is the letter key
      {"F12", LTriggerKind::kFunction, "F12"},
      {"F1", LTriggerKind::kFunction, "F1"},
      {"F16", LTriggerKind::kFunction, "F16"},
      {"D5", LTriggerKind::kNumbered, "D5"},
      {"D512", LTriggerKind::kNumbered, "D512"},
      {"EXT", LTriggerKind::kExternal, "EXT"},
      {"C#4", LTriggerKind::kNote, "C#4"},
      {"C 4", LTriggerKind::kNote, "C 4"},
      {"C4", LTriggerKind::kNote, "C 4"},
      {"C -1", LTriggerKind::kNote, "C -1"},
      {"G 9", LTriggerKind::kNote, "G 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    asnr.SetKeyText(c.text);
    EXPECT_EQ(asnr.Kind(), c.kind);
    EXPECT_EQ(asnr.KindPopup().GetSelection(), static_cast<int32_t>(c.kind));
    EXPECT_EQ(asnr.KeyText().View(), c.written);
  }
}

// Texts the trigger-key helpers do not read as they stand: what the
// assigner makes of them, after the key shown before.
TEST_F(TrgKeyAsnr, TextsOutsideTheHelpersKeepOrClampOrBecomeNotes) {
  struct Case {
    const char* before;
    const char* text;
    LTriggerKind kind;
    const char* written;
  };
  const Case cases[] = {
      {"F12", "", LTriggerKind::kFunction, "F12"},   // empty: the kind and input stay
      {"Q", "?", LTriggerKind::kLetter, "Q"},        // one other character: the same
      {"EXT", "", LTriggerKind::kExternal, "EXT"},
      {"", "D0", LTriggerKind::kNumbered, "D1"},     // clamped into 1..512 when shown
      {"", "D600", LTriggerKind::kNumbered, "D512"},
      {"", "F0", LTriggerKind::kFunction, "F1"},
      {"", "F17", LTriggerKind::kFunction, "F16"},
      {"", "ext", LTriggerKind::kNote, "E 4"},       // not EXT: the note field reads E
      {"", "nonsense", LTriggerKind::kNote, "E 4"},
      {"", "F1x", LTriggerKind::kNote, "F 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " then " + c.text);
    asnr.SetKeyText(c.before);
    asnr.SetKeyText(c.text);
    EXPECT_EQ(asnr.Kind(), c.kind);
    EXPECT_EQ(asnr.KeyText().View(), c.written);
  }
}

TEST_F(TrgKeyAsnr, EachKindShowsItsInputWithItsRange) {
  struct Case {
    LTriggerKind kind;
    SInputs inputs;
    float min;  // the number field's range, where it shows
    float max;
  };
  const Case cases[] = {
      {LTriggerKind::kNone, {false, false, false}, 0, 0},
      {LTriggerKind::kNumber, {true, false, false}, 0, 9},
      {LTriggerKind::kLetter, {false, true, false}, 0, 0},
      {LTriggerKind::kFunction, {true, false, false}, 1, 16},
      {LTriggerKind::kNote, {false, false, true}, 0, 0},
      {LTriggerKind::kNumbered, {true, false, false}, 1, 512},
      {LTriggerKind::kExternal, {false, false, false}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    asnr.ChooseKind(c.kind);
    EXPECT_EQ(Shown(asnr), c.inputs);
    if (c.inputs.number) {
      EXPECT_EQ(asnr.NumberField().Min(), c.min);
      EXPECT_EQ(asnr.NumberField().Max(), c.max);
    }
  }
}

TEST_F(TrgKeyAsnr, TheUsersKindChoiceClampsTheNumberAndTheButtonAssigns) {
  asnr.SetKeyText("D300");
  ASSERT_TRUE(Headless(asnr.KindPopup()).Choose(static_cast<int32_t>(LTriggerKind::kNumber)));
  EXPECT_EQ(asnr.Kind(), LTriggerKind::kNumber);
  EXPECT_EQ(asnr.KeyText().View(), "9") << "300 clamped into the digit keys";
  ASSERT_TRUE(Headless(asnr.KindPopup()).Choose(static_cast<int32_t>(LTriggerKind::kFunction)));
  EXPECT_EQ(asnr.KeyText().View(), "F9");
  ASSERT_TRUE(Headless(asnr.KindPopup()).Choose(static_cast<int32_t>(LTriggerKind::kNone)));
  EXPECT_EQ(asnr.KeyText().View(), "");

  dialog.Take();
  ASSERT_TRUE(Headless(asnr.AssignButton()).Click());
  const auto messages = dialog.Take();
  EXPECT_NE(std::find(messages.begin(), messages.end(), std::string(CTrgKeyAsnr_Assign)), messages.end());
}

TEST(KeyLetterEdit, KeepsTheLastLetterTypedInUpperCase) {
  control_support::Dialog dialog;
  pane_support::TestFrame frame{&dialog, {0, 0, 200, 100}};
  CKeyLetterEdit letter(&frame, &frame);
  frame.ChangeState(LPaneState::kFocus);
  letter.SetFrame({10, 10, 60, 30});
  for (LPaneState state : {LPaneState::kShown, LPaneState::kActivate, LPaneState::kKeyWindow}) {
    frame.ChangeState(state);
    letter.ChangeState(state);
  }
  letter.SetText("A");
  letter.RequestFocus();
  ASSERT_TRUE(letter.IsEditing());
  platform::headless::HeadlessTextField& field = *platform::headless::SystemHeadlessTextFields().Newest();
  EXPECT_TRUE(field.Type("q"));
  EXPECT_EQ(letter.GetText(), "Q");
  EXPECT_FALSE(field.Type("7")) << "a digit is refused";
  EXPECT_TRUE(field.Type("x-z"));
  EXPECT_EQ(letter.GetText(), "Z");
}

}  // namespace

}  // namespace trg_key_asnr_test
