/*
 * Turns short definition texts into fixture profiles and checks the controls read from them, the
 * channels they take, the lookups by name, the layout scripts and the panes. The Profile helper
 * parses a text and builds the CEqProfile. The later tests share a fixture that also creates the
 * panes for one profile, one for each control. In those tests SetDisplay first picks the number
 * format, ShowValue then puts a DMX value into a pane, and TakeValue converts a pane's message
 * back to DMX. Selector controls add a title, a colour swatch and a pop-up, which are checked
 * through the headless menus and a recording draw context.
 */
#include "equipment/definitions/eq_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_selector_item.h"
#include "foundation/text/brace_text.h"
#include "platform/headless/native_menu_headless.h"
#include "platform/headless/recording_draw_context.h"
#include "ui/menus/menu.h"
#include "ui/numeric/num_vol.h"
#include "ui/numeric/selective_vol.h"
#include "ui/panes/pane.h"
#include "ui/text/text_slot.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_profile_test {

namespace {

using platform::headless::DrawCall;
using platform::headless::HeadlessMenu;
using platform::headless::RecordingDrawContext;
using platform::headless::SystemHeadlessNativeMenus;

// Members are destroyed in reverse order, so the tree outlives the profile built from it. Keeping
// both on the heap also leaves the tree at one address while the pair is handed around.
struct Parsed {
  LNodeTree tree;
  std::unique_ptr<CEqProfile> profile;
};

// Uses EXPECT_TRUE because the fatal ASSERT macros need a function returning void. A text that
// fails to parse is reported, and the profile is still built from whatever the tree holds.
std::unique_ptr<Parsed> Profile(std::string_view text, uint32_t first_pane = 0) {
  auto parsed = std::make_unique<Parsed>();
  EXPECT_TRUE(ParseDefinitionText(text, parsed->tree)) << text;
  parsed->profile = std::make_unique<CEqProfile>(parsed->tree, first_pane);
  return parsed;
}

struct ControlFields {
  std::string name;
  uint16_t channel;
  uint16_t count;
  uint16_t lsb;
};

std::vector<ControlFields> Fields(const CEqProfile& profile) {
  std::vector<ControlFields> fields;
  for (size_t i = 0; i < profile.ControlCount(); ++i) {
    fields.push_back({profile.ControlName(i).ToString(), profile.ControlChannel(i), profile.ControlChannelCount(i),
                      profile.ControlLsb(i)});
  }
  return fields;
}

// The footprint is the highest channel in use. For a two-channel value that is the channel plus
// lsb: channel 5 with lsb 4 also uses 5 + 4 = 9.
TEST(EqProfile, ReadsControlsAndTheirChannelsAndFootprint) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<ControlFields> controls;
    uint32_t footprint;
  };
  // Without a channel the other two numbers are not kept either: Note asks for 2 channels and lsb
  // 3 but reads as 1 and 1.
  const Case cases[] = {
      {"a 16-bit value with lsb 4 takes channels 5 and 9",
       "controls: { name: Pan; channel: 5; channels: 2; lsb: 4 };", {{"Pan", 5, 2, 4}}, 9},
      {"channels and lsb of 0 or 1 read as 1",
       "controls: { name: A; channel: 2; channels: 0; lsb: 0 }, { name: B; channel: 3; channels: 1; lsb: 1 };",
       {{"A", 2, 1, 1}, {"B", 3, 1, 1}}, 3},
      {"a control without a channel is shown but takes no channel",
       "controls: { name: Note; channels: 2; lsb: 3 }, { name: Dim; channel: 1 };",
       {{"Note", 0, 1, 1}, {"Dim", 1, 1, 1}}, 1},
      {"a separator with a channel counts in the footprint",
       "controls: { name: Dim; channel: 1 }, { type: separator; channel: 6 };", {{"Dim", 1, 1, 1}, {"", 6, 1, 1}}, 6},
      {"an unknown type is skipped", "controls: { name: X; type: lamp; channel: 9 }, { name: Y; type: numeric; channel: 2 };",
       {{"Y", 2, 1, 1}}, 2},
      {"nothing with a channel: footprint 0", "controls: { name: Note };", {{"Note", 0, 1, 1}}, 0},
      {"no controls: an empty profile", "name: Empty;", {}, 0},
      {"words where numbers belong read as 0", "controls: { name: W; channel: five };", {{"W", 0, 1, 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = Profile(c.text);
    const std::vector<ControlFields> fields = Fields(*parsed->profile);
    // Fatal, since the loop below indexes both lists by the same counter.
    ASSERT_EQ(fields.size(), c.controls.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].name, c.controls[i].name) << i;
      EXPECT_EQ(fields[i].channel, c.controls[i].channel) << i;
      EXPECT_EQ(fields[i].count, c.controls[i].count) << i;
      EXPECT_EQ(fields[i].lsb, c.controls[i].lsb) << i;
    }
    EXPECT_EQ(parsed->profile->Footprint(), c.footprint);
  }
}

// Past the end, names are empty and numbers are 0. TakeValue answers false and leaves the caller's
// variable as it was, which is why dmx starts at 5 and not at 0.
TEST(EqProfile, OutOfRangeAccessorsAnswerNothing) {
  const auto parsed = Profile("controls: { name: Dim; channel: 1 };");
  const CEqProfile& profile = *parsed->profile;
  EXPECT_EQ(profile.ControlName(1).View(), "");
  EXPECT_EQ(profile.ControlChannel(1), 0);
  EXPECT_EQ(profile.ControlChannelCount(7), 0);
  EXPECT_EQ(profile.ControlLsb(7), 0);
  int32_t dmx = 5;
  EXPECT_FALSE(profile.TakeValue(1, LMessage(CNumVol_Fix, nullptr, nullptr), dmx));
  EXPECT_EQ(dmx, 5);
  // Here the index is past the end and the pane is null as well. Neither call returns anything, so
  // the check is simply that both come back.
  profile.ShowValue(3, nullptr, 1);
  profile.SetDisplay(3, nullptr, 0);
}

// Names match by exact case, and Intensity stands in only where there is no Dimmer. Kind 1 needs
// Red, Green and Blue, kind 2 Cyan, Magenta and Yellow, and 0 means neither set is complete; with
// both complete, 1 wins. FindColorControls lists colours even from an incomplete set: Red and
// Green without Blue still come out ahead of the Cyan, Magenta and Yellow that decide the kind.
// Its order is fixed by colour and not by position, so the reversed names give 5 down to 0.
TEST(EqProfile, FindsNamedControlsWithTheIntensityFallback) {
  struct Case {
    const char* names;
    int32_t pan, tilt, dimmer;
    int32_t color_kind;
    std::vector<int32_t> color_indices;  // the kind's three, then FindColorControls
    std::vector<int32_t> color_controls;
  };
  const Case cases[] = {
      {"Pan,Tilt,Dimmer,Intensity", 0, 1, 2, 0, {-1, -1, -1}, {}},
      {"Intensity,Red,Green,Blue", -1, -1, 0, 1, {1, 2, 3}, {1, 2, 3}},
      {"Red,Green,Cyan,Magenta,Yellow", -1, -1, -1, 2, {2, 3, 4}, {0, 1, 2, 3, 4}},
      {"Yellow,Magenta,Cyan,Blue,Green,Red", -1, -1, -1, 1, {5, 4, 3}, {5, 4, 3, 2, 1, 0}},
      {"pan,TILT,dimmer", -1, -1, -1, 0, {-1, -1, -1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    // Builds one block for each name with channels counting from 1, so "Pan,Tilt" becomes
    // "controls: { name: Pan; channel: 1 }, { name: Tilt; channel: 2 };" and a control's index is
    // its channel less one.
    std::string text = "controls: ";
    std::string_view names = c.names;
    int channel = 1;
    while (!names.empty()) {
      const size_t comma = names.find(',');
      if (channel > 1) text += ", ";
      text += "{ name: " + std::string(names.substr(0, comma)) + "; channel: " + std::to_string(channel++) + " }";
      // At the last name find answers npos: the substr above has then taken all that was left, and
      // the empty view ends the loop.
      names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
    const auto parsed = Profile(text + ";");
    const CEqProfile& profile = *parsed->profile;
    EXPECT_EQ(profile.FindPan(), c.pan);
    EXPECT_EQ(profile.FindTilt(), c.tilt);
    EXPECT_EQ(profile.FindDimmer(), c.dimmer);
    const CEqProfile::ColorControls kind = profile.ColorKind();
    EXPECT_EQ(kind.kind, c.color_kind);
    EXPECT_EQ((std::vector<int32_t>{kind.first, kind.second, kind.third}), c.color_indices);
    // The 99 is a marker: the call appends to what the vector already holds. It is dropped again
    // before the comparison.
    std::vector<int32_t> colors{99};
    profile.FindColorControls(colors);
    colors.erase(colors.begin());
    EXPECT_EQ(colors, c.color_controls);
  }
}

// Item numbers count blocks of coarse DMX values. With coarse 16, value 2 starts at 2 * 16 = 32
// and covers 16 values, 32 to 47. Wide runs from min 1, at 16, to the end of block 3, at 3 * 16 +
// 15 = 63. A min or max on the wrong side of the value is ignored.
TEST(EqSelectorItem, ItemsCoverCoarseBlocksAndReadColoursInThreeBases) {
  const auto parsed = Profile(R"(controls: { name: Wheel; type: selector; channel: 3; coarse: 16;
    items: { text: Two; value: 2; color: 255 },
           { text: Wide; value: 2; min: 1; max: 3; color: 0x00FF80 },
           { text: Low; value: 5; min: 9; color: 0777 },
           { text: Plain; value: 0; max: "-2" } };)");
  const auto* wheel = dynamic_cast<const CEqSelectorItem*>(parsed->profile->Control(0));
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->Coarse(), 16u);
  const std::vector<CEqSelectorItem::Item>& items = wheel->Items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].value, 32);
  EXPECT_EQ(items[0].low, 32);
  EXPECT_EQ(items[0].high, 47);
  EXPECT_EQ(items[0].color, 255u);
  EXPECT_EQ(items[1].low, 16);
  EXPECT_EQ(items[1].high, 63);
  EXPECT_EQ(items[1].color, 0x00FF80u);
  EXPECT_EQ(items[2].low, 80) << "a min above the value leaves the value as the low bound";
  EXPECT_EQ(items[2].high, 95);
  EXPECT_EQ(items[2].color, 0777u) << "a leading 0 is octal";
  EXPECT_EQ(items[3].low, 0);
  EXPECT_EQ(items[3].high, 15) << "a max below the value leaves the value";
  EXPECT_FALSE(items[3].color.has_value()) << "no colour, no swatch";
  // 40 lies in both Two (32 to 47) and Wide (16 to 63), and the first item in the list wins. 50 is
  // left to Wide alone, while 64 falls in the gap between Wide and Low, which starts at 80.
  EXPECT_EQ(wheel->FindItem(40), 0);
  EXPECT_EQ(wheel->FindItem(50), 1);
  EXPECT_EQ(wheel->FindItem(15), 3);
  EXPECT_EQ(wheel->FindItem(64), -1);

  // With blocks of one value the item covers just its own number, so low and high are both 4.
  const auto plain = Profile("controls: { type: selector; coarse: 0; items: { text: A; value: 4 } };");
  const auto* item = dynamic_cast<const CEqSelectorItem*>(plain->profile->Control(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Coarse(), 1u) << "coarse 0 reads as 1";
  EXPECT_EQ(item->Items()[0].low, 4);
  EXPECT_EQ(item->Items()[0].high, 4);
}

// Control i is pane 4 + i here, so the scripts name panes 4, 5 and 6.
TEST(EqProfile, LaysOutItsControlsFromTheFirstPane) {
  const auto parsed = Profile(
      "controls: { name: Pan; channel: 1; channels: 2 }, { type: separator }, { name: Dim; channel: 3 };", 4);
  const CEqProfile& profile = *parsed->profile;
  EXPECT_EQ(profile.FirstPane(), 4u);
  EXPECT_EQ(profile.VariablesScript().View(), "hspc=kItemHSpc-2;vspc=kItemVSpc-1;");
  // CalcEditW gets 6 for the two-channel Pan and 4 for the one-channel Dim. The separator has no
  // edit width and gives wp(5) instead.
  EXPECT_EQ(profile.SizeScript().View(),
            "cw=spc+max(CalcEditW(4,6),wp(5),CalcEditW(6,4),0) + hspc;"
            "ch=vspc+hp(4)+vspc+hp(5)+vspc+hp(6)+vspc+0;pp(0,0,0,cw,ch);");
  // The separator is stretched across the pane from x 2 with width hc+hc-2, while the controls
  // around it are centred. It moves t1 on like they do, so the next control starts below it.
  EXPECT_EQ(profile.PlaceScript().View(),
            "hc = w(0) / 2; t1 = vspc;"
            "w1=CalcEditW(4,6);PlaceSize(4,hc-w1/2,t1,w1,hp(4));t1=b(4)+vspc;"
            "PlaceSize(5,2,t1,hc+hc-2,hp(5));t1=b(5)+vspc;"
            "w1=CalcEditW(6,4);PlaceSize(6,hc-w1/2,t1,w1,hp(6));t1=b(6)+vspc;");
}

// The panes the profile makes, with the headless platform.
class ProfilePanes : public ::testing::Test {
 protected:
  ProfilePanes()
      : parsed(Profile(R"(controls: { name: Pan; channel: 1; channels: 2 }, { name: Dim; channel: 3 },
          { type: separator; channel: 4 },
          { name: Gobo; type: selector; channel: 5; coarse: 10;
            items: { text: Open; value: 0 }, { text: Dots; value: 1; max: 2; color: 0x102030 },
                   { text: Star; value: 3 } };)")),
        panes(parsed->profile->CreatePanes(&parent)) {}
  // Done in the destructor so that it also runs when a fatal assertion ends a test early; the
  // headless menus are shared between tests.
  ~ProfilePanes() override { SystemHeadlessNativeMenus().Reset(); }

  const CEqProfile& profile() const { return *parsed->profile; }
  // Casting to a reference throws std::bad_cast when the pane is of another kind, and at() throws
  // on a bad index, so a wrong pane fails the test instead of giving a null pointer.
  CNumVol& Field(size_t i) { return dynamic_cast<CNumVol&>(*panes.at(i)); }
  CSelectiveVol& Selector() { return dynamic_cast<CSelectiveVol&>(*panes.at(3)); }
  std::string Title() { return static_cast<CTextSlot&>(Selector().Selector()).Text(); }

  // The order of these three members matters. The constructor creates the panes from the parsed
  // profile and the parent, so both must be initialised before them, and the panes must be
  // destroyed first.
  LPane parent{nullptr, nullptr};
  std::unique_ptr<Parsed> parsed;
  std::vector<std::unique_ptr<LPane>> panes;
};

// The separator gets a pane of its own too, which keeps pane indices equal to control indices; the
// other tests pass the same number for both.
TEST_F(ProfilePanes, EachKindMakesItsPane) {
  ASSERT_EQ(panes.size(), 4u);
  EXPECT_NE(dynamic_cast<CNumVol*>(panes[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<CNumVol*>(panes[1].get()), nullptr);
  EXPECT_NE(panes[2], nullptr) << "the separator's line";
  EXPECT_EQ(dynamic_cast<CNumVol*>(panes[2].get()), nullptr);
  EXPECT_EQ(Selector().Arrangement(), CSelectiveVol::kSideBySide);
  EXPECT_EQ(panes[0]->Parent(), &parent) << "the parent hears the panes";
  profile().SetArrangement(3, panes[3].get(), CSelectiveVol::kStacked);
  EXPECT_EQ(Selector().Arrangement(), CSelectiveVol::kStacked);
}

// The same format gives a different range or step by channel count: format 0 runs to 255 in steps
// of 1 for the one-channel Dim, and to 65535 in steps of 64 for the two-channel Pan.
TEST_F(ProfilePanes, DisplayFormatsSetRangeAndConversion) {
  struct Case {
    uint32_t format;
    size_t control;
    float min, max, step;
    uint32_t decimals;
  };
  const Case cases[] = {
      {0, 1, 0, 255, 1, 0},   {0, 0, 0, 65535, 64, 0},   {1, 1, 0, 100, 1, 0},
      {1, 0, 0, 100, 0.1f, 2}, {2, 1, 0, 255, 1, 0},     {2, 0, 0, 256, 0.1f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", control " << c.control);
    profile().SetDisplay(c.control, panes[c.control].get(), c.format);
    CNumVol& field = Field(c.control);
    EXPECT_EQ(field.Min(), c.min);
    EXPECT_EQ(field.Max(), c.max);
    EXPECT_FLOAT_EQ(field.Step(), c.step);
    EXPECT_EQ(field.Precision(), c.decimals);
  }
  // Pane value 128.0 of the 16-bit control on the 0 to 256 scale.
  profile().SetDisplay(0, panes[0].get(), 2);
  // The full 65535 maps onto 256, so 128 is half of it, 32767.5, which is answered as 32768.
  Field(0).SetValue(128.0f);
  int32_t dmx = -1;
  ASSERT_TRUE(profile().TakeValue(0, LMessage(CNumVol_Fix, &Field(0), &parent), dmx));
  EXPECT_EQ(dmx, 32768);
  profile().ShowValue(0, panes[0].get(), 65535);
  EXPECT_FLOAT_EQ(Field(0).GetValue(), 256.0f);
  EXPECT_FALSE(profile().TakeValue(0, LMessage(CNumVol_Move, &Field(0), &parent), dmx))
      << "only a final value is taken";

  // Percent of an 8-bit control; an unknown format changes nothing.
  profile().SetDisplay(1, panes[1].get(), 1);
  profile().ShowValue(1, panes[1].get(), 255);
  EXPECT_FLOAT_EQ(Field(1).GetValue(), 100.0f);
  // Format 1 was set just before, so the range has to stay at 0 to 100.
  profile().SetDisplay(1, panes[1].get(), 3);
  EXPECT_EQ(Field(1).Max(), 100.0f);
}

// Coarse 10 gives Open 0 to 9, Dots 10 to 29 and Star 30 to 39; from 40 up nothing is covered.
TEST_F(ProfilePanes, SelectorTitlesTheCoveringItemAndTakesPickedOrTypedValues) {
  profile().SetDisplay(3, panes[3].get(), 0);
  profile().ShowValue(3, panes[3].get(), 25);
  EXPECT_EQ(Title(), "Dots") << "Dots covers 10 to 29";
  EXPECT_FLOAT_EQ(Selector().Field().GetValue(), 25.0f);
  profile().ShowValue(3, panes[3].get(), 200);
  EXPECT_EQ(Title(), "") << "no item covers 200";

  // A typed number is converted and retitled.
  Selector().Field().SetValue(31.0f);
  int32_t dmx = -1;
  // Besides converting the number, the call sets the title again, since a typed value can move to
  // another item: 31 lies in Star's 30 to 39.
  ASSERT_TRUE(profile().TakeValue(3, LMessage(CSelectiveVol_Fix, &Selector(), &parent), dmx));
  EXPECT_EQ(dmx, 31);
  EXPECT_EQ(Title(), "Star");

  // The pop-up ticks the covering item; dismissing it takes nothing.
  EXPECT_FALSE(profile().TakeValue(3, LMessage(CSelectiveVol_Click, &Selector(), &parent), dmx));
  auto* menu = static_cast<HeadlessMenu*>(SystemHeadlessNativeMenus().LastPopup());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Items().size(), 3u);
  EXPECT_EQ(menu->Items()[0].title, "Open");
  EXPECT_FALSE(menu->Items()[1].checked);
  EXPECT_TRUE(menu->Items()[2].checked);
  // The native menu shows titles and ticks; the images are reached through the LMenu that belongs
  // to it.
  const LMenu* items = LMenu::FromNative(menu);
  ASSERT_NE(items, nullptr);
  EXPECT_FALSE(items->ItemAt(0)->Image()) << "no colour, no swatch";
  ASSERT_TRUE(items->ItemAt(1)->Image());
  const uint8_t* swatch = items->ItemAt(1)->Image()->Pixels();
  uint32_t pixel = 0;
  // Copied as bytes because the pixel data is a byte array, which should not be read through a
  // uint32_t pointer. The item's colour fills the low three bytes, and the top byte is 0xFF for
  // opaque.
  std::memcpy(&pixel, swatch, 4);
  EXPECT_EQ(pixel, 0xFF102030u);

  // Picking Dots shows and answers its value.
  SystemHeadlessNativeMenus().SetNextPopupChoice(platform::ChosenMenuItem{menu, 1});
  ASSERT_TRUE(profile().TakeValue(3, LMessage(CSelectiveVol_Click, &Selector(), &parent), dmx));
  // A pick answers the item's own value, 1 times coarse 10, and not the number shown before it.
  EXPECT_EQ(dmx, 10);
  EXPECT_EQ(Title(), "Dots");
  EXPECT_FLOAT_EQ(Selector().Field().GetValue(), 10.0f);
  // The sender is right but the message is the plain number field's. A selector control answers to
  // its own CSelectiveVol messages.
  EXPECT_FALSE(profile().TakeValue(3, LMessage(CNumVol_Fix, &Selector(), &parent), dmx));
}

// What the title paints: its fills (the background first) and its text runs.
struct TitlePaint {
  std::vector<DrawCall> fills;
  std::vector<DrawCall> texts;
};

// Draws the title into a recorder and sorts the calls by kind. The clip region reaches far beyond
// the control so that it cuts nothing away, and empty text runs are dropped, so a title without a
// label counts as no text.
TitlePaint PaintTitle(CSelectiveVol& control) {
  RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({-1000, -1000, 1000, 1000}));
  control.Selector().Draw(context);
  TitlePaint paint;
  for (const DrawCall& call : surface.Calls()) {
    if (call.kind == DrawCall::Kind::kFill) paint.fills.push_back(call);
    if (call.kind == DrawCall::Kind::kText && !call.text.empty()) paint.texts.push_back(call);
  }
  return paint;
}

TEST_F(ProfilePanes, TitleShowsTheCoveringItemsSwatchBeforeItsLabel) {
  profile().SetDisplay(3, panes[3].get(), 0);
  struct Case {
    const char* how;
    int32_t dmx;
    bool typed;  // through the number field, else shown
    const char* label;
    bool swatch;
  };
  // The cases run in turn on one pane, so each also checks that the swatch and label of the case
  // before are gone: Dots, Open, Dots, nothing, Star.
  const Case cases[] = {
      {"Dots shown", 25, false, "Dots", true},  {"Open shown: no colour", 0, false, "Open", false},
      {"Dots typed", 15, true, "Dots", true},   {"nothing covers 200", 200, false, "", false},
      {"Star typed: no colour", 31, true, "Star", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // A typed number reaches the title through TakeValue, a shown one through ShowValue; both ways
    // must update the swatch along with the label.
    if (c.typed) {
      Selector().Field().SetValue(static_cast<float>(c.dmx));
      int32_t dmx = -1;
      ASSERT_TRUE(profile().TakeValue(3, LMessage(CSelectiveVol_Fix, &Selector(), &parent), dmx));
    } else {
      profile().ShowValue(3, panes[3].get(), c.dmx);
    }
    EXPECT_EQ(Title(), c.label);
    const TitlePaint paint = PaintTitle(Selector());
    ASSERT_EQ(paint.fills.size(), c.swatch ? 2u : 1u) << "the background, then the swatch";
    ASSERT_EQ(paint.texts.size(), *c.label ? 1u : 0u);
    // An empty label has the terminating zero as its first character, so *c.label is false for it
    // and no text run is looked at.
    if (!c.swatch) {
      if (*c.label) {
        EXPECT_EQ(paint.texts[0].rect.left, paint.fills[0].rect.left) << "the label at the left edge";
      }
      continue;
    }
    const DrawCall& swatch = paint.fills[1];
    EXPECT_EQ(swatch.color, platform::Color::Rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(swatch.rect.right - swatch.rect.left, CEqSelectorItem::kSwatchSize);
    EXPECT_EQ(swatch.rect.left, paint.fills[0].rect.left) << "at the left edge";
    EXPECT_GT(paint.texts[0].rect.left, swatch.rect.right) << "the label after the swatch";
    // 7 pixels a letter headless: the label still fits the title beside the swatch.
    EXPECT_LE(paint.texts[0].rect.left + 7 * static_cast<int32_t>(Title().size()), paint.fills[0].rect.right);
  }
}

// The field takes its width from a fixed sample, "9999" for one channel and "999.99" for two, so
// it does not change size as values come and go.
TEST_F(ProfilePanes, SelectorFieldIsAsWideAsItsSampleWhateverItShows) {
  // The same field as the selector's, showing the sample.
  auto sample_width = [&](const char* sample) {
    CNumVol measure(nullptr, &parent, 0, CSelectiveVol::kFieldOptions);
    measure.SetText(sample);
    return measure.PrefWidth(0);
  };
  // Guards the checks that follow: if the platform measured every text alike, equal widths would
  // prove nothing.
  const int32_t narrow = sample_width("9999");
  EXPECT_GT(narrow, sample_width("255")) << "headless letters differ in width by count";
  profile().SetDisplay(3, panes[3].get(), 0);  // 0 to 255
  profile().ShowValue(3, panes[3].get(), 0);
  EXPECT_EQ(Selector().Field().PrefWidth(0), narrow);
  EXPECT_EQ(Selector().Field().Frame().Width(), narrow);

  const auto wide = Profile(R"(controls: { name: Wheel; type: selector; channel: 1; channels: 2;
      items: { text: A; value: 0 } };)");
  LPane holder(nullptr, nullptr);
  const std::vector<std::unique_ptr<LPane>> made = wide->profile->CreatePanes(&holder);
  ASSERT_EQ(made.size(), 1u);
  auto& control = dynamic_cast<CSelectiveVol&>(*made[0]);
  wide->profile->SetDisplay(0, made[0].get(), 0);  // 0 to 65535
  // 65535 has five characters and the sample six, so a field sized by its content would come out
  // narrower.
  wide->profile->ShowValue(0, made[0].get(), 65535);
  EXPECT_EQ(control.Field().PrefWidth(0), sample_width("999.99")) << "not the width of 65535";
  EXPECT_EQ(control.Field().Frame().Width(), sample_width("999.99"));
  // The label A is one letter, 7 pixels wide on the headless platform.
  EXPECT_EQ(control.Selector().PrefWidth(0), 7 + CEqSelectorItem::kLabelMargin)
      << "the one label and its margin: no room for a swatch where no item has a colour";
}

}  // namespace

}  // namespace eq_profile_test
