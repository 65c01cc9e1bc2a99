// The selective control with a stand-in selector: where its two panes go in
// each arrangement, and how the inner messages reach the owner.
#include "ui/numeric/selective_vol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace selective_vol_test {

namespace {

// A selector of a fixed size that reports clicks as the text slot does.
class StandInSelector final : public LPane {
 public:
  StandInSelector(LHandler* owner, LPane* parent) : LPane(owner, parent) {}
  // A hint below zero gives 0 and any other hint gives the fixed size 40 x 30, so the expected
  // frames can be worked out by hand.
  int32_t PrefWidth(int32_t hint) override { return hint < 0 ? 0 : 40; }
  int32_t PrefHeight(int32_t hint) override { return hint < 0 ? 0 : 30; }
  // The message names the selector as its origin and goes to its parent, which is the control,
  // because the fixture's factory passes the control's frame as both owner and parent.
  void Click() { LMessage("CTextSlot_Click", this, Parent()).Send(); }
};

// Records each message before deciding on it, so a message that it takes is still in the list.
// With takes_replies set it answers the control's own two messages with the empty message;
// everything else goes on to LHandler.
class Owner final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    seen.emplace_back(in.Id(), in.Origin());
    if (in.Is(CSelectiveVol_Click) || in.Is(CSelectiveVol_Fix)) {
      if (takes_replies) return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  // Keeps the order of arrival and drops messages with other ids, so the comparisons don't depend
  // on what else the control sends while it is built or laid out.
  std::vector<std::pair<std::string, LHandler*>> Replies() const {
    std::vector<std::pair<std::string, LHandler*>> replies;
    for (const auto& message : seen) {
      if (message.first.starts_with("CSelectiveVol_") || message.first == "CTextSlot_Click" ||
          message.first == "CNumVol_Fix") {
        replies.push_back(message);
      }
    }
    return replies;
  }

  bool takes_replies = false;
  std::vector<std::pair<std::string, LHandler*>> seen;
};

class SelectiveVolTest : public ::testing::Test {
 protected:
  // The factory runs with the control under construction and hands back ownership of the selector.
  SelectiveVolTest()
      : control(&owner, nullptr, [](CSelectiveVol& frame) {
          return std::make_unique<StandInSelector>(&frame, &frame);
        }) {}

  // The cast holds because the factory above makes nothing but a StandInSelector.
  StandInSelector& Selector() { return static_cast<StandInSelector&>(control.Selector()); }
  // Sends what the field would send after an edit, with the field as origin, so no typing has to
  // be simulated.
  void FieldFixes() { LMessage(CNumVol_Fix, &control.Field(), control.Field().Parent()).Send(); }

  // Declared before the control, which receives its address: members are destroyed in reverse
  // order, so the owner outlives the control and can still be sent messages.
  Owner owner;
  CSelectiveVol control;
};

TEST_F(SelectiveVolTest, SideBySideAndStackedPlaceThePanesAndSizeTheControl) {
  CNumVol& field = control.Field();
  // The field's width is read back from the field and not written as a number, since it may depend
  // on the text and font.
  field.SetText("255");
  control.Arrange();
  const int32_t field_width = field.PrefWidth(0);
  const int32_t field_height = field.PrefHeight(0);
  // The side-by-side height below is the selector's 30 plus margins, which holds only while the
  // field is the lower of the two.
  ASSERT_LT(field_height, 30);
  EXPECT_EQ(field.Options(), CSelectiveVol::kFieldOptions);

  // A one-pixel margin puts the selector at 1, so it ends at 1 + 40 = 41 and 1 + 30 = 31.
  EXPECT_EQ(control.Selector().Frame(), (CLRect{1, 1, 41, 31}));
  // The field starts after a two-pixel gap, 41 + 2 = 43, and lines up with the selector's top
  // edge.
  EXPECT_EQ(field.Frame(), (CLRect{43, 1, 43 + field_width, 1 + field_height}));
  // The extra 4 is the left margin 1, the gap 2 and the right margin 1.
  EXPECT_EQ(control.PrefWidth(0), 40 + field_width + 4);
  EXPECT_EQ(control.PrefHeight(0), 32);

  control.SetArrangement(CSelectiveVol::kStacked);
  // The frame is wider than either pane needs, so centring shows: (100 - 40) / 2 = 30 for the
  // selector's left edge.
  control.SetFrame({0, 0, 100, 60});
  EXPECT_EQ(control.Selector().Frame(), (CLRect{30, 1, 70, 31}));
  const int32_t field_left = (100 - field_width) / 2;
  // The field's top is the selector's bottom 31 plus the gap of 2.
  EXPECT_EQ(field.Frame(), (CLRect{field_left, 33, field_left + field_width, 33 + field_height}));
  EXPECT_EQ(control.PrefWidth(0), std::max(40, field_width) + 2);
  EXPECT_EQ(control.PrefHeight(0), 30 + field_height + 4);
}

TEST_F(SelectiveVolTest, InnerMessagesReachTheOwnerAsTheControlsThenOnceAsTheirOwn) {
  LHandler* selector = &control.Selector();
  LHandler* field = &control.Field();
  Selector().Click();
  FieldFixes();
  using Seen = std::vector<std::pair<std::string, LHandler*>>;
  // Each inner message is first offered under the control's name and with the control as origin.
  // The owner lets it through here, so the inner message follows under its own id and origin,
  // once.
  EXPECT_EQ(owner.Replies(), (Seen{{"CSelectiveVol_Click", &control},
                                   {"CTextSlot_Click", selector},
                                   {"CSelectiveVol_Fix", &control},
                                   {"CNumVol_Fix", field}}));

  owner.seen.clear();
  owner.takes_replies = true;
  Selector().Click();
  FieldFixes();
  // An owner that answers the control's message ends the matter: the inner message no longer
  // follows.
  EXPECT_EQ(owner.Replies(), (Seen{{"CSelectiveVol_Click", &control}, {"CSelectiveVol_Fix", &control}}));
}

}  // namespace

}  // namespace selective_vol_test
