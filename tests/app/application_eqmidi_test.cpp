// The equipment MIDI control's settings and maps in the application's
// preferences: written into the "eqp" family group when the application
// quits and read back when it starts again, maps after an emptied one
// included.
#include "app/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_profile.h"
#include "equipment/midi/eq_midi_ctl.h"
#include "equipment/module_registry.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/text/brace_text.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/app_fixture.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_eqmidi_test {

namespace {

// Two controls, so each map made from this definition has the indexes 0 for Pan and 1 for Dimmer.
constexpr char kHead[] =
    "name: Test Head;\n"
    "controls: {\n name: Pan; channel: 1; channels: 2; lsb: 1\n}, {\n name: Dimmer; channel: 3\n};\n";

class ApplicationEqMidi : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  // The fresh home keeps preferences of other runs out, and it stays in place across the restart
  // inside the test.
  void SetUp() override {
    UseFreshHome("quorvane-app-eqmidi-");
    app_test::RegisterForApp({RegisterEquipmentModules});
  }
  // The coarse controllers of a map, or nothing when there is none.
  static std::vector<int32_t> Coarse(std::string_view eqid) {
    // An empty result stands for a missing map as well as for one without entries, so the check on
    // the emptied map accepts either.
    std::vector<int32_t> coarse;
    const std::vector<SEqMidiMapEntry>* map = CEqMidiCtl::Shared()->GetMap(eqid);
    if (!map) return coarse;
    for (const SEqMidiMapEntry& entry : *map) coarse.push_back(entry.coarse);
    return coarse;
  }
};

TEST_F(ApplicationEqMidi, SettingsAndTheMapsAroundAnEmptiedOneSurviveARestart) {
  {
    StartApp();
    CEqMidiCtl* midi = CEqMidiCtl::Shared();
    ASSERT_NE(midi, nullptr) << "the application makes the shared MIDI control";
    LNodeTree tree;
    ASSERT_TRUE(ParseDefinitionText(kHead, tree));
    const CEqProfile profile(tree, 1);
    // Each map gets its own pair of numbers: 10 and 11 for the first, 20 and 21 for the middle
    // one, 30 and 31 for the last. A map restored under the wrong name would therefore show.
    int32_t controller = 10;
    for (const char* eqid : {"first.qvdef", "middle.qvdef", "last.qvdef"}) {
      // The map is made from the profile first, since SetController changes an entry of an
      // existing map.
      midi->SetMap(eqid, profile);
      ASSERT_TRUE(midi->SetController(eqid, 0, false, controller));
      ASSERT_TRUE(midi->SetController(eqid, 1, false, controller + 1));
      controller += 10;
    }
    // A controller of -1 removes the assignment. With both removed, the middle map is empty and is
    // left out when the maps are stored.
    midi->SetController("middle.qvdef", 0, false, -1);
    midi->SetController("middle.qvdef", 1, false, -1);
    midi->SetChannel(9);
    midi->SetLowestKey(42);
    midi->SetRelativeFaders(true);
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode common(file.Store(), "common", LPrefOpen::kFindOnly);
    LPrefNode group(common, "eqp", LPrefOpen::kFindOnly);
    // The default of -1 differs from the value set, so a missing key fails the check instead of
    // passing by chance. The same holds for the count of stored maps below.
    EXPECT_EQ(group.GetInt("midich", -1), 9);
    LPrefNode maps(group, "ctlmaps", LPrefOpen::kFindOnly);
    EXPECT_EQ(maps.GetInt("storsz", -1), 2);
    std::vector<std::string> stored;
    for (const char* name : {"ctlmap0", "ctlmap1", "ctlmap2"}) {
      LPrefNode map(maps, name, LPrefOpen::kFindOnly);
      LStr eqid;
      // Names without a node or without an eqid are passed over, so the list holds just the maps
      // found, in the order of their numbers.
      if (map.IsOpen() && map.GetString("eqid", eqid)) stored.emplace_back(eqid.View());
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"first.qvdef", "last.qvdef"})) << "numbered without a gap";
    // Closed before the application starts again and opens its preferences.
    file.Close();
  }
  StartApp();
  ASSERT_NE(CEqMidiCtl::Shared(), nullptr);
  // The last map matters most here: reading must not stop at the place where the emptied map used
  // to be.
  EXPECT_EQ(Coarse("first.qvdef"), (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(Coarse("last.qvdef"), (std::vector<int32_t>{30, 31}));
  EXPECT_TRUE(Coarse("middle.qvdef").empty());
  EXPECT_EQ(CEqMidiCtl::Shared()->Channel(), 9);
  EXPECT_EQ(CEqMidiCtl::Shared()->LowestKey(), 42);
  EXPECT_TRUE(CEqMidiCtl::Shared()->RelativeFaders());
}

}  // namespace

}  // namespace application_eqmidi_test
