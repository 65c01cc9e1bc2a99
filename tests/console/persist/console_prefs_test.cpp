/*
 * Checks that a console's state and settings survive being stored as preference keys, and that the
 * last-used settings do the same in a group of their own. Each test works on a store over a byte
 * vector; where a restart matters, the first store is closed and a second one is opened on the
 * same bytes, to be read into a new console. Key names and their order are compared as well as
 * values, so renaming or moving a key fails a test even if reading and writing still agree.
 * Missing and out-of-range keys are tried separately.
 */
#include "console/persist/console_prefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/persist/console_controls.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "foundation/files/location.h"
#include "foundation/prefs/pref_node.h"
#include "tests/support/console_support.h"
#include "tests/support/file_support.h"
#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_prefs_test {

namespace {

// Settings outside the state record are kept here, so each test passes both the context and these
// controls to the key functions.
struct Console : console_test::ConsoleRecords {
  SCslControls controls;
};

// Collects the keys in the order the node lists them; returning true from the callback keeps the
// listing going.
std::vector<std::string> Keys(const LPrefNode& node) {
  std::vector<std::string> keys;
  node.EnumValues([&](std::string_view key) {
    keys.emplace_back(key);
    return true;
  });
  return keys;
}

TEST(ConsolePrefs, EveryKeyComesBackAfterARestart) {
  file_test::TempTree tree;
  tree.WriteFile("show.dms", "x");
  Console before;
  // Uses the last channel, index 511, so that an array stored too short would show.
  before.state.SetChannelMode(nullptr, 511, 3);
  before.state.SetGroupLevel(nullptr, 0, 0, 200);
  before.state.SetGroupLevel(nullptr, 1, 9, 17);
  LRecRef root(before.state.Root());
  root.SetU8(nullptr, kCslSceneDisplay, 1);
  root.SetU8(nullptr, kCslShowPercent, 1);
  root.SetU8(nullptr, kCslShowSliders, 0);
  root.SetI32(nullptr, kCslSliderHeight, 90);
  root.SetI32(nullptr, kCslChannelCount, 48);
  SCslControls& c = before.controls;
  c.master_type = 1;
  c.master_slider = 99;
  c.main_xfade_slot = 12;
  c.automatic_slot = 13;
  c.automatic_toggle = true;
  c.xfade_slider = 40;
  c.up_fade = 1.1f;
  c.wait = 4.5f;
  c.auto_fade = true;
  c.link = true;
  c.command_input_shown = true;
  c.relative_edit = true;
  c.scene_file = tree.Location("show.dms");

  std::vector<uint8_t> bytes;
  {
    // The stream and store end with this block. What the second store finds can then come only
    // from the bytes, not from anything the first still held in memory.
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, "console1");
    WriteConsoleKeys(node, before.context, before.controls);
    EXPECT_EQ(Keys(node),
              (std::vector<std::string>{"exclusive", "fader", "subfader", "mastertype", "dualcross", "master", "bypass",
                                        "slchmaster", "slchmainx", "slchsubx", "slchauto", "slchscnmix", "slchautotgl",
                                        "scenemode", "xfader", "subxsl", "xudtime", "xuftime", "xddtime", "xdftime",
                                        "xwttime", "autostep", "autoload", "scenetime", "autofade", "scnmix",
                                        "snumber", "simple", "link", "scenefile", "vwfdrh", "vwsingle", "vwcmdin",
                                        "vwsldr", "vwval", "vwpct", "vwname", "relmdf"}));
    // The key holds the opposite of the scene display flag: 1 is stored as 0, and reading turns it
    // back to 1. Changing only one side would flip the flag at every restart.
    EXPECT_EQ(node.GetInt("scenemode", -1), 0);  // 1 - snmd
    // Closing has to succeed before the bytes are read again, so a failure ends the test here.
    ASSERT_EQ(store.Close(), 0u);
  }
  Console after;
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, "console1");
    ReadConsoleKeys(node, after.context, after.controls);
  }
  EXPECT_EQ(after.state.GetChannelMode(511), 3);
  EXPECT_EQ(after.state.GetGroupLevel(0, 0), 200);
  EXPECT_EQ(after.state.GetGroupLevel(1, 9), 17);
  EXPECT_EQ(after.state.Root()->GetU8(kCslSceneDisplay), 1);
  EXPECT_EQ(after.state.Root()->GetU8(kCslShowPercent), 1);
  EXPECT_EQ(after.state.Root()->GetU8(kCslShowSliders), 0);
  EXPECT_EQ(after.state.Root()->GetI32(kCslSliderHeight), 90);
  EXPECT_EQ(after.state.ChannelCount(), 48u);  // from the state record's node
  const SCslControls& r = after.controls;
  EXPECT_EQ(r.master_type, 1u);
  EXPECT_EQ(r.master_slider, 99u);
  EXPECT_EQ(r.main_xfade_slot, 12u);
  EXPECT_EQ(r.automatic_slot, 13u);
  EXPECT_TRUE(r.automatic_toggle);
  EXPECT_EQ(r.xfade_slider, 40u);
  // 1.1 has no exact binary form, so the comparison allows a few units in the last place; 4.5
  // would be exact.
  EXPECT_FLOAT_EQ(r.up_fade, 1.1f);
  EXPECT_FLOAT_EQ(r.wait, 4.5f);
  EXPECT_TRUE(r.auto_fade && r.link && r.command_input_shown && r.relative_edit);
  // These flags were left unset before writing, which shows that the flags stored as true did not
  // spill into their neighbours.
  EXPECT_FALSE(r.bypass || r.simple || r.scene_mix);
  EXPECT_EQ(r.scene_file, c.scene_file);
}

TEST(ConsolePrefs, MissingKeysKeepAndOddValuesAreBounded) {
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "console2");
  // Out-of-range values do not all go to the nearest bound. Master 9000 becomes 256, but type 7
  // and slots 513 and -4 become 0.
  node.PutInt("master", 9000);
  node.PutInt("mastertype", 7);
  node.PutInt("slchmaster", 513);
  node.PutInt("slchscnmix", -4);
  // Each level is held to 0..255 by itself: 300 becomes 255 and -2 becomes 0. The array covers
  // three channels, so the fourth keeps its 44.
  const long short_levels[] = {5, 300, -2};
  node.PutIntArray("fader", short_levels);
  Console console;
  console.state.SetGroupLevel(nullptr, 0, 3, 44);
  // Two cases that look alike: this slider has no key and must keep 77, while the slot set to 8 on
  // the next line has a bad key and must become 0.
  console.controls.sub_xfade_slider = 77;
  console.controls.scene_mix_slot = 8;
  ReadConsoleKeys(node, console.context, console.controls);
  EXPECT_EQ(console.controls.master_slider, 256u);
  EXPECT_EQ(console.controls.master_type, 0u);
  EXPECT_EQ(console.controls.master_slot, 0u);
  EXPECT_EQ(console.controls.scene_mix_slot, 0u);
  EXPECT_EQ(console.controls.sub_xfade_slider, 77u);  // not stored: kept
  EXPECT_EQ(console.state.GetGroupLevel(0, 0), 5);
  EXPECT_EQ(console.state.GetGroupLevel(0, 1), 255);
  EXPECT_EQ(console.state.GetGroupLevel(0, 2), 0);
  EXPECT_EQ(console.state.GetGroupLevel(0, 3), 44);
}

TEST(ConsolePrefs, LastSettingsStartAndComeBack) {
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  // Loaded from a group without keys, so the checks below pin the values a first start uses.
  SCslLastSettings fresh;
  {
    LPrefNode group(store, "csl");
    LoadConsoleLastSettings(group, fresh);  // nothing stored
  }
  EXPECT_TRUE(fresh.sliders && fresh.values && fresh.ignore_arrow_keys);
  EXPECT_FALSE(fresh.percent);
  EXPECT_EQ(fresh.fader_height, 0);
  EXPECT_EQ(fresh.channel_mode, 255);
  EXPECT_DOUBLE_EQ(fresh.back_time, 3.0);

  // Sliders, back time and channel mode differ from the first-start values checked above, so a
  // load that did nothing would be noticed.
  SCslLastSettings last;
  last.folder = LocationFromPath("/tmp/shows");
  last.sliders = false;
  last.ascii_percent = true;
  last.auto_apply_range = 5;
  last.back_time = 1.5;
  last.channel_mode = 2;
  {
    LPrefNode group(store, "csl");
    // Saving must leave this key in place and add its own after it, as the list below shows with
    // the key still first.
    group.PutRect("lastplace", {1, 2, 3, 4});  // the window's, first
    SaveConsoleLastSettings(group, last);
    EXPECT_EQ(Keys(group), (std::vector<std::string>{
                               "lastplace", "fspec", "lastscnnum", "lastsimple", "lastlink", "lastusewait",
                               "lastdigmode", "lastautoapprange", "lastvwprffdrh", "lastvwsingle", "lastvwcmdin",
                               "lastvwsldr", "lastvwval", "lastvwpct", "lastvwname", "lastjasciidec", "otherchmdf",
                               "backtime", "usebacktime", "ignorearrowkey", "lastmastertype", "lastdualcross",
                               "lastchmode"}));
  }
  // A new object read through a new node on the same open store. Unlike the first test, this one
  // does not close the store in between.
  SCslLastSettings back;
  {
    LPrefNode group(store, "csl");
    LoadConsoleLastSettings(group, back);
  }
  EXPECT_EQ(back.folder, last.folder);
  EXPECT_FALSE(back.sliders);
  EXPECT_TRUE(back.ascii_percent);
  EXPECT_EQ(back.auto_apply_range, 5);
  EXPECT_DOUBLE_EQ(back.back_time, 1.5);
  EXPECT_EQ(back.channel_mode, 2);
}

}  // namespace

}  // namespace console_prefs_test
