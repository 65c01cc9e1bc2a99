// The numeric edit field on its own, with an owner that lets every message
// pass: a Tab reports the pending entry once and then goes on once, as any
// key the field does not keep.
#include "ui/numeric/num_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/native_text_field_headless.h"
#include "tests/support/pane_support.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace num_edit_test {

using pane_support::TestFrame;
using platform::headless::HeadlessTextField;

// Records the ids that reach it and consumes none.
class Owner final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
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

namespace {

platform::KeyEvent Key(std::string characters) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = std::move(characters);
  return event;
}

}  // namespace

class NumEditTest : public ::testing::Test {
 protected:
  NumEditTest() {
    frame.ChangeState(LPaneState::kFocus);
    field.SetFrame({10, 10, 110, 30});
    for (LPaneState state : {LPaneState::kShown, LPaneState::kActivate, LPaneState::kKeyWindow}) {
      frame.ChangeState(state);
      field.ChangeState(state);
    }
  }

  LKeyState keys;
  Owner owner;
  TestFrame frame{&owner, {0, 0, 200, 100}};
  LNumEdit field{&frame, &frame, LNumEdit::kDecimals, 0};
};

TEST_F(NumEditTest, TabReportsThePendingEntryOnceAndGoesOnOnce) {
  field.RequestFocus();
  ASSERT_TRUE(field.IsEditing());
  HeadlessTextField& text = *platform::headless::SystemHeadlessTextFields().Newest();
  text.Type("2,5");
  EXPECT_EQ(field.GetText(), "2.5");
  text.PressKey(Key("\t"));
  EXPECT_EQ(owner.Count(LNumEdit_Enter), 1);
  EXPECT_EQ(owner.Count(LEditText_Down), 1) << "the Tab itself, not a second one";
  EXPECT_FALSE(field.IsPending());
  EXPECT_FLOAT_EQ(field.GetValue(), 2.5f);
}

}  // namespace num_edit_test
