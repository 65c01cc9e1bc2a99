// The level field's two resolutions and their percentages, and the level
// editor frame laid out from the application's resources: the 16-bit
// channel limit, the take buttons and the order of the range, the match
// box's panes and reference text, what reaches the owner, and the
// remembered fades and tolerance.
#include "sequencing/recorder_win/rec_level_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/prefs/pref_node.h"
#include "tests/support/control_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_level_editor_test {

namespace {

// Comparing each std::string with the C string compares their text, so an id is found even when
// the recorded copy lives at another address.
bool Saw(const std::vector<std::string>& seen, const char* id) {
  return std::find(seen.begin(), seen.end(), id) != seen.end();
}

// Each test gets an editor of its own inside the frame, but the remembered fades and tolerance are
// shared by the whole program. They are therefore cleared on both sides of a test, so that no test
// sees what another one left.
class LevelEditor : public ::testing::Test, protected control_support::ControlFrame {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // This must come before the editor is built, because a new editor takes its fades and
    // tolerance from these values.
    RecLevelEditorPrefs() = {};
    // The callback reads the fixture's position when it is called, so a test sets `position` first
    // and then presses a take button.
    editor = std::make_unique<CPlomRecLvEdF>(&frame, [this] { return position; });
    editor->SetFrame({0, 0, editor->PrefWidth(0), editor->PrefHeight(0)});
    // What construction and layout have sent is dropped here, so that later checks see what the
    // test itself caused.
    dialog.Take();
  }
  void TearDown() override {
    editor.reset();
    RecLevelEditorPrefs() = {};
  }
  // A typed and finished entry in a numeric field.
  void Enter(CNumVol& field, float value) {
    // Setting the value is only half of an entry: the message to the field's parent is what makes
    // the owner react. For a percentage that parent is the level field, for the channel it is the
    // editor.
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, field.Parent()).Send();
  }

  int64_t position = 0;
  std::unique_ptr<CPlomRecLvEdF> editor;
};

TEST(LevelField, PercentagesFollowTheResolutionsRules) {
  // The rows agree with rounding value * 100 / 255 to the nearest whole percent: 2 gives 0.78 and
  // so 1, while 254 gives 99.6 and so 100.
  const struct {
    uint32_t value;
    uint32_t percent;
  } k8[] = {{0, 0}, {1, 0}, {2, 1}, {128, 50}, {253, 99}, {254, 100}, {255, 100}};
  for (const auto& c : k8) EXPECT_EQ(CPlomLevEdit::PercentOf8(c.value), c.percent) << c.value;
  // The way back rounds too, so a round trip can shift a level: 253 shows as 99%, and 99% is
  // 252.45, which becomes 252.
  const struct {
    uint32_t percent;
    uint32_t value;
  } k8back[] = {{0, 0}, {1, 3}, {50, 128}, {99, 252}, {100, 255}};
  for (const auto& c : k8back) EXPECT_EQ(CPlomLevEdit::ValueOf8(c.percent), c.value) << c.percent;
  // Halves go up, as 50% is 32767.5 and becomes 32768. Percentages outside 0 to 100 are held to
  // the ends of the range.
  const struct {
    double percent;
    uint32_t value;
  } k16[] = {{0, 0}, {0.01, 7}, {50, 32768}, {99.99, 65528}, {100, 65535}, {120, 65535}, {-5, 0}};
  for (const auto& c : k16) EXPECT_EQ(CPlomLevEdit::ValueOf16(c.percent), c.value) << c.percent;
  EXPECT_DOUBLE_EQ(CPlomLevEdit::PercentOf16(65535), 100.0);
}

TEST_F(LevelEditor, AFieldConvertsThroughItsPercentageAndTellsTheOwner) {
  CPlomLevEdit& level = editor->NewLevel();
  level.SetLevel(128);
  EXPECT_FLOAT_EQ(static_cast<float>(level.Percent()), 50.0f);
  level.SetResolution(true);
  // The rounded 50% is what carries over, giving 32768; widening the byte directly, 128 * 257,
  // would give 32896.
  EXPECT_EQ(level.Value(), 32768u) << "the percentage carries over to 16 bits";
  EXPECT_FLOAT_EQ(level.ValueField().Max(), 65535.0f);
  level.SetResolution(false);
  EXPECT_EQ(level.Value(), 128u);
  // A percentage typed into the field sets the value and says so.
  dialog.Take();
  Enter(level.PercentField(), 100);
  EXPECT_EQ(level.Value(), 255u);
  EXPECT_TRUE(Saw(dialog.Take(), CPlomRecLvEdF_OrgLev)) << "a new level is previewed";
  // The other direction: 51 of 255 is exactly 20%.
  Enter(level.ValueField(), 51);
  EXPECT_FLOAT_EQ(static_cast<float>(level.Percent()), 20.0f);
}

TEST_F(LevelEditor, SixteenBitLevelsNeverReachPastTheLastChannel) {
  Enter(editor->ChannelField(), 512);
  EXPECT_EQ(editor->Channel(), 512u);
  EXPECT_FALSE(editor->Edit().fine);
  // Switching to 16 bits must itself pull the channel down from 512, without a new entry by the
  // user.
  editor->SetSixteen(true);
  EXPECT_EQ(editor->Channel(), 511u) << "channel 512 has no next channel for the fine byte";
  EXPECT_FLOAT_EQ(editor->ChannelField().Max(), 511.0f);
  // An entry past the lowered limit has to be held at 511 as well, where the pair is channels 511
  // and 512.
  Enter(editor->ChannelField(), 512);
  const SRecLevelEdit edit = editor->Edit();
  EXPECT_TRUE(edit.fine);
  EXPECT_EQ(edit.channel, 511u);
  editor->SetSixteen(false);
  Enter(editor->ChannelField(), 512);
  EXPECT_EQ(editor->Edit().channel, 512u) << "8-bit levels reach channel 512 again";
}

TEST_F(LevelEditor, TakeButtonsKeepTheRangeInOrderAndTheEditFollowsTheFields) {
  position = 4000;
  LMessage(LStdCtl_Selected, &editor->TakeEnd(), editor.get()).Send();
  position = 6000;
  LMessage(LStdCtl_Selected, &editor->TakeStart(), editor.get()).Send();
  EXPECT_EQ(editor->Start().GetTime(1000), 6000);
  EXPECT_EQ(editor->End().GetTime(1000), 6000) << "the end follows a start taken past it";
  // Moving the start back leaves the end where it was pushed, so the range expected below is 2000
  // to 6000.
  position = 2000;
  LMessage(LStdCtl_Selected, &editor->TakeStart(), editor.get()).Send();
  // The fade fields hold seconds and the edit holds milliseconds, so 0.5 becomes 500.
  Enter(editor->FadeIn(), 0.5f);
  Enter(editor->FadeOut(), 1.2f);
  Enter(editor->ChannelField(), 5);
  // Zero is a real level to set and must reach the edit as such.
  editor->NewLevel().SetLevel(0);
  const SRecLevelEdit edit = editor->Edit();
  EXPECT_EQ(edit.start_ms, 2000);
  EXPECT_EQ(edit.end_ms, 6000);
  EXPECT_EQ(edit.fade_in_ms, 500u);
  EXPECT_EQ(edit.fade_out_ms, 1200u);
  EXPECT_EQ(edit.channel, 5u);
  EXPECT_EQ(edit.level, 0u);
  EXPECT_FALSE(edit.match);
  dialog.Take();
  LMessage(LStdCtl_Selected, &editor->ApplyButton(), editor.get()).Send();
  EXPECT_TRUE(Saw(dialog.Take(), CPlomRecLvEdF_Apply));
}

TEST_F(LevelEditor, TheMatchBoxShowsTheReferenceLevelAndItsTolerance) {
  std::vector<LPane*> match_panes = {&editor->ReferencePane(), &editor->Tolerance()};
  for (LPane* pane : match_panes) EXPECT_FALSE(pane->IsVisible());
  // The levels are given while the match box is still hidden, and must be there once it is shown.
  // 0x12 is 18, and 18 of 255 is 7.06%, shown as 7%.
  editor->ShowLevels(0x12, 0x34);
  editor->SetMatch(true);
  for (LPane* pane : match_panes) EXPECT_TRUE(pane->IsVisible());
  EXPECT_EQ(editor->ReferenceText(), "18 (7%)");
  editor->SetSixteen(true);
  // The first level is the high byte: 18 * 256 + 52 = 4660, which is 7.11% of 65535.
  EXPECT_EQ(editor->ReferenceLevel(), 0x1234u) << "two channels, coarse then fine";
  EXPECT_EQ(editor->ReferenceText(), "4660 (7.11%)");
  editor->Tolerance().SetLevel(640);
  const SRecLevelEdit edit = editor->Edit();
  EXPECT_TRUE(edit.match);
  EXPECT_EQ(edit.reference, 0x1234u);
  EXPECT_EQ(edit.tolerance, 640u);
  editor->SetMatch(false);
  for (LPane* pane : match_panes) EXPECT_FALSE(pane->IsVisible());
}

TEST_F(LevelEditor, FadesAndToleranceAreRememberedInTheFamilyGroup) {
  Enter(editor->FadeIn(), 0.5f);
  Enter(editor->FadeOut(), 2.0f);
  // The tolerance is entered and remembered as a percentage, which does not depend on the
  // resolution.
  Enter(editor->Tolerance().PercentField(), 10);
  std::vector<uint8_t> bytes;
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode group(store, "rec");
    SaveRecLevelEditorPrefs(group);
  }
  // With the values in memory cleared, whatever the checks below find must have come from the
  // stored bytes.
  RecLevelEditorPrefs() = {};
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode group(store, "rec");
    LPrefNode lved(group, "lved", LPrefOpen::kFindOnly);
    ASSERT_TRUE(lved.IsOpen());
    EXPECT_DOUBLE_EQ(lved.GetNum("crossin", -1), 0.5);
    lved.PutNum("crossout", 42);  // out of the field's range: not taken
    LoadRecLevelEditorPrefs(group);
  }
  EXPECT_DOUBLE_EQ(RecLevelEditorPrefs().cross_in, 0.5);
  // The refused 42 leaves the cleared value of 0 in place; it is neither cut down to the field's
  // limit nor replaced by the 2.0 saved earlier.
  EXPECT_DOUBLE_EQ(RecLevelEditorPrefs().cross_out, 0.0);
  EXPECT_DOUBLE_EQ(RecLevelEditorPrefs().tolerance_percent, 10.0);
  // A new editor starts from them.
  CPlomRecLvEdF next(&frame, [] { return int64_t{0}; });
  EXPECT_EQ(next.Edit().fade_in_ms, 500u);
  EXPECT_FLOAT_EQ(static_cast<float>(next.Tolerance().Percent()), 10.0f);
}

TEST_F(LevelEditor, ALevelFieldWidensForSixteenBitsAndKeepsItsPartsInside) {
  editor->SetMatch(true);
  // Going back to 8 bits in between shows that the fields narrow again and can widen a second
  // time.
  for (const bool sixteen : {true, false, true}) {
    SCOPED_TRACE(sixteen ? "16 bits" : "8 bits");
    editor->SetSixteen(sixteen);
    for (CPlomLevEdit* field : {&editor->Tolerance(), &editor->NewLevel()}) {
      EXPECT_EQ(field->Frame().Width(), field->PrefWidth(0));
      // The closing label is picked by its index among the children and the cast is unchecked, so
      // a change in the order of the field's parts must be followed here.
      const auto* close = static_cast<LPane*>(field->Children().At(3));
      // The label may begin exactly at the percentage's right edge: with that edge at 80, a left
      // of 80 passes and 79 fails.
      EXPECT_GT(close->Frame().left, field->PercentField().Frame().right - 1);
      EXPECT_LE(close->Frame().right, field->Frame().Width()) << "the closing label stays in the field";
    }
  }
  // The loop ended on 16 bits, so these are the wide widths.
  EXPECT_GT(editor->NewLevel().PercentField().Frame().Width(), editor->NewLevel().ValueField().Frame().Width())
      << "16-bit percentages have two decimals";
}

TEST_F(LevelEditor, ItsControlsLieInsideItWithoutOverlapping) {
  // Showing the match box first brings its panes into the layout being checked; the frame then
  // takes its preferred size again.
  editor->SetMatch(true);
  editor->SetFrame({0, 0, editor->PrefWidth(0), editor->PrefHeight(0)});
  editor->Relayout();
  layout_support::ExpectChildrenInsideApart(*editor, true);
}

}  // namespace

}  // namespace rec_level_editor_test
