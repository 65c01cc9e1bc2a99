// The effect engine on a scene set: control words mapped to the fixture's
// channels, levels in and out of the scripts, effects chained within a
// frame, which effects run, scene start and parameter change, and the sample
// "Circle" on two 16-bit moving heads.
#include "equipment/playback/eq_fx_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/definitions/eq_profile.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/text/brace_text.h"
#include "tests/support/file_support.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_fx_engine_test {

namespace {

std::string ReadResource(const std::string& relative) {
  return file_test::ReadSourceFile("resources/" + relative);
}

// Fixtures. The moving head's map: Pan 1-2, Tilt 3-4, Speed 5, Dimmer 6,
// Shutter 7, Colour 8, Gobo 9 (entries 0 ... 6).
const char kPanDimmer[] =
    "name: Pan only; controls: { name: Pan; channel: 1 }, { name: Dimmer; channel: 2 };";
const char kRgb[] =
    "name: Par; controls: { name: Red; channel: 1 }, { name: Green; channel: 2 }, "
    "{ name: Blue; channel: 3 }, { name: Strobe; channel: 4 };";
// A dimmer the map does not know (no channel), and a Tilt at channel 0.
const char kUnmappedDimmer[] =
    "name: Odd; controls: { name: Dimmer }, { name: Tilt; channel: 0 }, { name: Pan; channel: 2 }, "
    "{ name: Blue; channel: 3 };";

// An effect text: `calc` is the script between the standard declarations
// and nothing; `params` the parameter blocks (none when empty).
std::string EffectText(const std::string& calc, const std::string& words, int params = 0) {
  std::string text = "effect: { calc: \"CONTROLS = 0; UNITS = 0; IN[0] = 0; OUT[0] = 0; " + calc +
                     "\"; controls: " + words + " };";
  for (int i = 0; i < params; ++i) {
    text += i == 0 ? "\ncontrols: " : ", ";
    text += "{ name: P" + std::to_string(i) + "; arg: " + std::to_string(i) +
            "; ini: 0; min: 0; max: 1000 }";
  }
  if (params > 0) text += ";";
  return text;
}

class Rig {
 public:
  explicit Rig(const std::string& definition)
      : m_tree(Parse(definition)),
        profile(*m_tree, 1),
        set(host, CEqCtlChannelMap(*m_tree)),
        engine(host, set, profile) {
    engine.SetEnabled(true);
  }

  // Appends an effect on `instruments`; its index.
  size_t AddEffect(const std::string& text, std::vector<uint16_t> instruments) {
    std::unique_ptr<CEqEffect> effect = ParseEffect("Test", text);
    EXPECT_NE(effect, nullptr) << text;
    const int32_t index = set.InsertEffect(nullptr, set.EffectCount(), std::move(effect));
    EXPECT_GE(index, 0);
    set.SetEffectInstruments(nullptr, static_cast<size_t>(index), instruments);
    return static_cast<size_t>(index);
  }
  void AddInstruments(std::initializer_list<uint16_t> bases) {
    for (const uint16_t base : bases) set.AddInstrument(nullptr, -1, base);
  }
  // The driver's effect pass: under the engine lock.
  void Compute() {
    host.Lock();
    engine.Compute(frame);
    host.Unlock();
  }
  uint32_t Level16(uint32_t slot) const { return frame.GetValue(slot, 2, 1); }

  engine_test::ManualHost host;

 private:
  static std::unique_ptr<LNodeTree> Parse(const std::string& definition) {
    auto tree = std::make_unique<LNodeTree>();
    EXPECT_TRUE(ParseDefinitionText(definition, *tree));
    return tree;
  }
  std::unique_ptr<LNodeTree> m_tree;

 public:
  CEqProfile profile;
  CEqScnSet set;
  CEqFxEngine engine;
  CDmxFrame frame;
};

std::vector<int> Controls(const CEqDef& def) {
  std::vector<int> controls;
  for (size_t k = 0; k < def.ControlCount(); ++k) controls.push_back(def.Control(k));
  return controls;
}

TEST(EqFxEngine, ControlWordsMapToTheFixturesChannelEntries) {
  struct Case {
    const char* fixture;
    const char* words;
    std::vector<int> controls;
  };
  const std::string head = ReadResource("Equipments/sample-moving-head.qvdef");
  const Case cases[] = {
      {head.c_str(), "PAN TILT", {0, 1}},
      {head.c_str(), "DIMMER", {3}},
      {kPanDimmer, "PAN TILT", {0, 255}},
      {kPanDimmer, "TILT PAN DIMMER", {255, 0, 1}},
      {kRgb, "DIMMER", {0, 1, 2}},
      {kRgb, "COLORCOMPO FOO", {0, 1, 2, 255}},
      {kRgb, " PAN   strobe  ", {255, 255}},
      {kUnmappedDimmer, "DIMMER TILT PAN", {1, 255, 0}},
      {head.c_str(), "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.words) + " on " + std::string(c.fixture).substr(0, 30));
    Rig rig(c.fixture);
    rig.AddEffect(EffectText("", c.words), {});
    ASSERT_EQ(rig.engine.DefCount(), 1u);
    EXPECT_EQ(Controls(*rig.engine.Def(0)), c.controls);
  }
}

TEST(EqFxEngine, AControlWithoutChannelIsNeitherReadNorWritten) {
  Rig rig(kPanDimmer);
  rig.AddInstruments({1});
  // Element 1 of IN keeps what the script put there; the script writes a
  // marker into OUT[1] and shows on the pan what it saw.
  rig.AddEffect(
      EffectText("IN[1] = 0.5; CALC # (OUT[0] = CONTROLS == 2 ? (IN[1] == 0.5 ? 1 : 0.2) : 0.2; "
                 "OUT[1] = 1)",
                 "PAN TILT"),
      {0});
  rig.frame.SetValue(2, 1, 1, 40);
  rig.frame.SetValue(3, 1, 1, 7);
  rig.Compute();
  EXPECT_EQ(rig.frame[1], 255);
  EXPECT_EQ(rig.frame[2], 40) << "the dimmer stays";
  EXPECT_EQ(rig.frame[3], 7) << "nothing past the fixture";
  EXPECT_EQ(rig.frame[0], 0);
}

TEST(EqFxEngine, LevelsReachTheScriptScaledAndComeBackClampedAndTruncated) {
  struct Case {
    const char* fixture_16bit;  // "1": the moving head's 16-bit pan, "0": an 8-bit pan
    uint32_t level_in;
    const char* out;  // the CALC body
    uint32_t written;
  };
  const Case cases[] = {
      {"1", 65535, "OUT[0] = IN[0] == 1 ? 0.25 : 0", 16383},
      {"1", 0x8000, "OUT[0] = IN[0]", 0x8000},
      {"1", 0x8000, "OUT[0] = IN[0] * 65535 == 32768 ? 1 : 0", 65535},
      {"1", 0x1234, "OUT[0] = 1.7", 65535},
      {"1", 0x1234, "OUT[0] = 1.2", 65535},
      {"1", 0x1234, "OUT[0] = -0.2", 0},
      {"1", 0x1234, "OUT[0] = 0 / 0", 0},
      {"1", 0x1234, "OUT[0] = 1 / 0", 0},
      {"1", 0x1234, "OUT[0] = -1 / 0", 0},
      {"1", 0x1234, "OUT[5] = 1", 0},
      {"1", 0x1234, "OUT[0] = 0.5", 32767},
      {"0", 200, "OUT[0] = IN[0]", 200},
      {"0", 255, "OUT[0] = IN[0] == 1 ? 0.5 : 0", 127},
      {"0", 200, "OUT[0] = 1.2", 255},
      {"0", 200, "OUT[0] = 0 / 0", 0},
  };
  const std::string head = ReadResource("Equipments/sample-moving-head.qvdef");
  for (const Case& c : cases) {
    const bool wide = c.fixture_16bit[0] == '1';
    SCOPED_TRACE(std::string(c.out) + (wide ? " (16-bit)" : " (8-bit)"));
    Rig rig(wide ? head : std::string(kPanDimmer));
    rig.AddInstruments({10});
    rig.AddEffect(EffectText(std::string("CALC # (") + c.out + ")", "PAN"), {0});
    rig.frame.SetValue(10, wide ? 2 : 1, 1, c.level_in);
    rig.Compute();
    EXPECT_EQ(rig.frame.GetValue(10, wide ? 2 : 1, 1), c.written);
  }
}

// Effect A adds a quarter to the dimmer, B doubles it; each instrument of an
// effect reads the levels from before that effect.
TEST(EqFxEngine, EachEffectReadsThePreviousOnesOutputOfTheSameFrame) {
  Rig rig(kPanDimmer);
  rig.AddInstruments({1, 1});  // two instruments on the same slots
  const std::string add = EffectText("CALC # (OUT[0] = IN[0] + 0.25)", "DIMMER");
  const std::string twice = EffectText("CALC # (OUT[0] = IN[0] * 2)", "DIMMER");
  rig.AddEffect(add, {0, 1});
  rig.AddEffect(twice, {0});
  rig.frame.SetValue(2, 1, 1, 0);
  rig.Compute();
  EXPECT_EQ(rig.frame[2], 126) << "63 (0 + 0.25, the quarter added once) x 2";

  // The holders follow the set's order: doubling first, then adding.
  rig.set.MoveEffect(nullptr, 1, 0);
  rig.frame.SetValue(2, 1, 1, 0);
  rig.Compute();
  EXPECT_EQ(rig.frame[2], 63);

  // And its removals: only the adding effect is left.
  rig.set.DeleteEffect(nullptr, 0);
  ASSERT_EQ(rig.engine.DefCount(), 1u);
  rig.frame.SetValue(2, 1, 1, 10);
  rig.Compute();
  EXPECT_EQ(rig.frame[2], 10 + 63);
}

TEST(EqFxEngine, OnlyTheCurrentEffectOrTheActiveOnesRun) {
  struct Case {
    bool enabled;
    int32_t current;
    bool active0, active1;
    uint8_t slot1, slot2;  // written by effect 0 and effect 1
  };
  const Case cases[] = {
      {true, -1, true, true, 255, 255}, {true, -1, true, false, 255, 9},
      {true, -1, false, false, 9, 9},   {true, 1, true, true, 9, 255},
      {true, 0, false, false, 255, 9},  {false, -1, true, true, 9, 9},
      {false, 0, true, true, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " current " << c.current
                                    << " active " << c.active0 << c.active1);
    Rig rig(kPanDimmer);
    rig.AddInstruments({1});
    rig.AddEffect(EffectText("CALC # (OUT[0] = 1)", "PAN"), {0});
    rig.AddEffect(EffectText("CALC # (OUT[0] = 1)", "DIMMER"), {0});
    rig.engine.SetEnabled(c.enabled);
    rig.set.SetEffectActive(nullptr, 0, c.active0);
    rig.set.SetEffectActive(nullptr, 1, c.active1);
    rig.set.SetCurrentEffect(c.current);
    rig.frame.SetValue(1, 1, 1, 9);
    rig.frame.SetValue(2, 1, 1, 9);
    rig.Compute();
    EXPECT_EQ(rig.frame[1], c.slot1);
    EXPECT_EQ(rig.frame[2], c.slot2);
  }
}

// The script shows the last DELTA it heard (in tenths of a second) on the
// pan: an effect that was idle for a second hears one frame's time when it
// starts to run.
TEST(EqFxEngine, AnIdleEffectStillHearsDeltaEveryFrame) {
  Rig rig(kPanDimmer);
  rig.AddInstruments({1});
  rig.AddEffect(EffectText("last = 0; DELTA # (last = $0); CALC # (OUT[0] = last * 10)", "PAN"),
                {0});
  rig.set.SetEffectActive(nullptr, 0, false);
  for (int frame = 0; frame < 40; ++frame) {
    rig.host.Advance(25);
    rig.Compute();
  }
  EXPECT_EQ(rig.frame[1], 0);
  rig.set.SetEffectActive(nullptr, 0, true);
  rig.host.Advance(25);
  rig.Compute();
  EXPECT_EQ(rig.frame[1], 63) << "0.025 s x 10 x 255";
}

// PARAM hands the scene's values in order; START or UPDATE follows.
TEST(EqFxEngine, SceneStartAndParameterChangeStartOrUpdateTheEffect) {
  Rig rig(ReadResource("Equipments/sample-moving-head.qvdef"));
  rig.AddInstruments({1});
  rig.AddEffect(EffectText("p = 0; starts = 0; updates = 0; PARAM # (p = $0 + $1 * 10); "
                           "START # (starts = starts + 1); UPDATE # (updates = updates + 1); "
                           "CALC # (OUT[0] = p / 100; OUT[1] = starts / 10 + updates / 100)",
                           "PAN TILT", 2),
                {0});
  ASSERT_GE(rig.set.InsertScene(nullptr, 0, rig.set.NewScene()), 0);
  ASSERT_GE(rig.set.InsertScene(nullptr, 1, rig.set.NewScene()), 0);
  rig.set.SetEffectValue(nullptr, 1, 0, 0, 5);
  rig.set.SetEffectValue(nullptr, 1, 0, 1, 3);

  rig.engine.StartScene(1);
  rig.engine.StartScene(7);  // no such scene: nothing
  rig.Compute();
  EXPECT_EQ(rig.Level16(1), 35u * 65535u / 100u) << "PARAM (5, 3)";
  EXPECT_EQ(rig.Level16(3), 6553u) << "one START: 0.1";

  rig.set.SetEffectValue(nullptr, 1, 0, 1, 4);
  rig.engine.ParamsChanged(1, 0);
  rig.engine.ParamsChanged(1, 5);  // no such effect: nothing
  rig.Compute();
  EXPECT_EQ(rig.Level16(1), 45u * 65535u / 100u);
  EXPECT_EQ(rig.Level16(3), 7208u) << "one START, one UPDATE: 0.11";

  rig.engine.StartScene(0);
  rig.Compute();
  EXPECT_EQ(rig.Level16(1), 0u) << "scene 0's values: (0, 0)";
  EXPECT_EQ(rig.Level16(3), 13762u) << "two STARTs, one UPDATE: 0.21";
}

TEST(EqFxEngine, AnEffectWithoutParametersStartsWithItsScene) {
  Rig rig(kPanDimmer);
  rig.AddInstruments({1});
  rig.AddEffect(
      EffectText("starts = 0; START # (starts = starts + 1); CALC # (OUT[0] = starts / 10)", "PAN"),
      {0});
  ASSERT_GE(rig.set.InsertScene(nullptr, 0, rig.set.NewScene()), 0);
  rig.engine.StartScene(0);
  rig.engine.StartScene(0);
  rig.Compute();
  EXPECT_EQ(rig.frame[1], 51) << "two STARTs: 0.2";
}

// An effect naming an instrument the set does not have: that unit writes
// nothing, neither over the start code nor over the instrument at 1.
TEST(EqFxEngine, AUnitWhoseInstrumentIsGoneIsSkipped) {
  Rig rig(ReadResource("Equipments/sample-moving-head.qvdef"));
  rig.AddInstruments({1, 17, 33});
  const size_t circle = rig.AddEffect(ReadResource("Effects/Circle"), {0, 1, 2});
  rig.frame.SetLength(513);
  for (uint32_t slot = 1; slot <= 48; ++slot) rig.frame[slot] = 0x40;
  rig.Compute();
  EXPECT_NE(rig.Level16(1), 0x4040u) << "the circle moves all three";

  // The first instrument goes; the effect keeps a stale index as well.
  rig.set.DeleteInstrument(nullptr, 0);
  const std::vector<uint16_t> stale = {9, 0, 1};
  rig.set.SetEffectInstruments(nullptr, circle, stale);
  for (uint32_t slot = 1; slot <= 48; ++slot) rig.frame[slot] = 0x40;
  rig.Compute();
  EXPECT_EQ(rig.frame[0], 0) << "the start code";
  for (uint32_t slot = 1; slot <= 16; ++slot) EXPECT_EQ(rig.frame[slot], 0x40) << "slot " << slot;
  EXPECT_NE(rig.Level16(17), 0x4040u);
  EXPECT_NE(rig.Level16(33), 0x4040u);
}

// Circle at 0.6 turns per second, size 20 %, spread 30 % on two moving heads
// at 1 and 17. Expected levels from the script's formula, in double
// precision: level = trunc((in / 65535 + 0.1 cos a) x 65535) for pan and
// the same with sin for tilt, a = (0.6 t + u x 0.3 / 2) x 2 pi.
TEST(EqFxEngine, CircleMovesTwoMovingHeadsRoundTheirPositions) {
  Rig rig(ReadResource("Equipments/sample-moving-head.qvdef"));
  rig.AddInstruments({1, 17});
  rig.AddEffect(ReadResource("Effects/Circle"), {0, 1});
  ASSERT_GE(rig.set.InsertScene(nullptr, 0, rig.set.NewScene()), 0);
  rig.set.SetEffectValue(nullptr, 0, 0, 0, 0.6f);
  rig.set.SetEffectValue(nullptr, 0, 0, 1, 20.0f);
  rig.set.SetEffectValue(nullptr, 0, 0, 2, 30.0f);

  struct Row {
    uint32_t ms;
    uint32_t pan1, tilt1, pan17, tilt17;
  };
  const Row rows[] = {
      {0, 39321, 16384, 28428, 46261},
      {250, 36620, 21685, 22550, 47192},
  };
  rig.engine.StartScene(0);
  uint32_t at = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ms);
    // Frames every 10 ms, as the driver turns; the input levels each time.
    while (true) {
      rig.frame.SetValue(1, 2, 1, 0x8000);
      rig.frame.SetValue(3, 2, 1, 0x4000);
      rig.frame.SetValue(17, 2, 1, 0x6000);
      rig.frame.SetValue(19, 2, 1, 0xA000);
      rig.frame.SetValue(6, 1, 1, 77);
      rig.Compute();
      if (at == row.ms) break;
      rig.host.Advance(10);
      at += 10;
    }
    EXPECT_EQ(rig.Level16(1), row.pan1);
    EXPECT_EQ(rig.Level16(3), row.tilt1);
    EXPECT_EQ(rig.Level16(17), row.pan17);
    EXPECT_EQ(rig.Level16(19), row.tilt17);
    EXPECT_EQ(rig.frame[6], 77) << "the dimmer is not the circle's";
  }
}

// A script that loops for ever: its call is refused, it writes nothing, it
// runs no more, and the effect after it still runs in the same frame.
TEST(EqFxEngine, ALoopingScriptIsRefusedAndTheNextEffectStillRuns) {
  Rig rig(kPanDimmer);
  rig.AddInstruments({1});
  rig.AddEffect(EffectText("CALC # (OUT[0] = 1; @ (1) (x = 1))", "PAN"), {0});
  rig.AddEffect(EffectText("CALC # (OUT[0] = 0.5)", "DIMMER"), {0});
  rig.engine.Def(0)->SetStepBudget(10'000);
  rig.frame.SetValue(1, 1, 1, 9);
  rig.Compute();
  EXPECT_EQ(rig.frame[1], 9) << "a refused CALC writes nothing";
  EXPECT_EQ(rig.frame[2], 127);
  EXPECT_FALSE(rig.engine.Def(0)->Runs());
  rig.frame.SetValue(2, 1, 1, 0);
  rig.Compute();
  EXPECT_EQ(rig.frame[1], 9);
  EXPECT_EQ(rig.frame[2], 127);
}

TEST(EqFxEngine, AScriptThatDoesNotCompileLeavesTheFrameAsItWas) {
  Rig rig(kPanDimmer);
  rig.AddInstruments({1});
  rig.AddEffect(EffectText("CALC # (OUT[0] = (", "PAN DIMMER"), {0});
  ASSERT_NE(rig.engine.Def(0)->CompileError(), 0u);
  rig.frame.SetValue(1, 2, 1, 0x1122);
  rig.Compute();
  EXPECT_EQ(rig.frame.GetValue(1, 2, 1), 0x1122u);
}

// The set emptied without telling its listeners, then given a new effect:
// the engine runs the new effect's script, never a stale one.
TEST(EqFxEngine, HoldersFollowASetClearedQuietly) {
  Rig rig(kPanDimmer);
  rig.AddInstruments({1});
  rig.AddEffect(EffectText("CALC # (OUT[0] = 1)", "PAN"), {0});
  rig.AddEffect(EffectText("CALC # (OUT[0] = 1)", "PAN"), {0});
  rig.set.Clear();
  rig.Compute();
  EXPECT_EQ(rig.frame[1], 0) << "no effect, no instrument";
  rig.AddInstruments({1});
  rig.AddEffect(EffectText("CALC # (OUT[0] = 0.2)", "PAN"), {0});
  ASSERT_EQ(rig.engine.DefCount(), 1u);
  rig.Compute();
  EXPECT_EQ(rig.frame[1], 51);
}

}  // namespace

}  // namespace eq_fx_engine_test
