// The effects library shipped in resources/Effects: every effect parses,
// its script compiles, and for every number of controls its words can give
// on a fixture the script assigns each OUT[k] (found by running it with each
// OUT[k] preset to a marker value: a script that leaves one unassigned keeps
// the marker).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/model/eq_effect.h"
#include "script/script_flt.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sample_effects_test {

namespace {

constexpr float kUnassigned = -12345.0f;
constexpr uint32_t kUnits = 3;

std::filesystem::path EffectsFolder() {
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  return std::filesystem::path(source_dir != nullptr ? source_dir : "") / "resources" / "Effects";
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every number of controls the words can give: PAN and TILT one each (255
// when the fixture lacks them), DIMMER one or the colour controls (3 or 6),
// COLORCOMPO 3 or 6, any other word one.
std::set<uint32_t> ControlCounts(const std::string& words) {
  std::set<uint32_t> counts{0};
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    std::vector<uint32_t> adds{1};
    if (word == "DIMMER") adds = {1, 3, 6};
    if (word == "COLORCOMPO") adds = {3, 6};
    std::set<uint32_t> next;
    for (uint32_t count : counts) {
      for (uint32_t add : adds) next.insert(count + add);
    }
    counts = next;
  }
  return counts;
}

// Runs the script as the effect runner will: top level, controls and units,
// PARAM with the defaults, START, DELTA, then CALC for each unit; answers
// the outputs left unassigned ("unit u OUT[k]").
std::vector<std::string> UnassignedOutputs(const CEqEffectDesc& desc, uint32_t controls) {
  LScriptMath engine;
  EXPECT_EQ(engine.Compile(desc.Calc().View()), 0u);
  engine.CallFunction("");
  engine.SetVar("CONTROLS", static_cast<float>(controls));
  engine.SetVar("UNITS", static_cast<float>(kUnits));
  LScriptValue in = engine.GetVar("IN");
  LScriptValue out = engine.GetVar("OUT");
  if (!in.array || !out.array) return {"IN and OUT are not the script's arrays"};
  std::vector<LScriptValue> params;
  for (size_t i = 0; i < desc.ParamCount(); ++i) params.emplace_back(desc.DefaultValue(i));
  engine.CallFunction("PARAM", params);
  engine.CallFunction("START");
  engine.CallFunction("DELTA", std::vector<LScriptValue>{0.3f});
  std::vector<std::string> unassigned;
  for (uint32_t unit = 0; unit < kUnits; ++unit) {
    for (uint32_t k = 0; k < controls; ++k) {
      in.array->At(k) = 0.25f + 0.1f * static_cast<float>(k);
      out.array->At(k) = kUnassigned;
    }
    engine.CallFunction("CALC", std::vector<LScriptValue>{static_cast<float>(unit)});
    for (uint32_t k = 0; k < controls; ++k) {
      const float value = out.array->At(k).value;
      if (value == kUnassigned || !std::isfinite(value)) {
        unassigned.push_back("unit " + std::to_string(unit) + " OUT[" + std::to_string(k) + "]");
      }
    }
  }
  return unassigned;
}

TEST(SampleEffects, EveryEffectParsesAndAssignsEveryOutput) {
  struct Expected {
    const char* controls;
    size_t params;
  };
  const std::map<std::string, Expected> expected = {
      {"Circle", {"PAN TILT", 3}}, {"Chase", {"DIMMER", 2}}, {"Rainbow", {"COLORCOMPO", 2}},
      {"Strobe", {"DIMMER", 2}},   {"Home", {"PAN TILT", 0}}, {"Pulse", {"ZOOM DIMMER", 2}},
  };
  size_t seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(EffectsFolder())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const auto found = expected.find(name);
    ASSERT_NE(found, expected.end()) << "an effect without expectations";
    ++seen;
    const std::unique_ptr<CEqEffect> effect = ParseEffect(LStr(name), LStr(ReadText(entry.path())));
    ASSERT_NE(effect, nullptr);
    const CEqEffectDesc& desc = effect->Desc();
    EXPECT_EQ(desc.Controls().View(), found->second.controls);
    EXPECT_EQ(desc.ParamCount(), found->second.params);
    for (size_t i = 0; i < desc.ParamCount(); ++i) EXPECT_EQ(desc.Param(i)->Arg(), static_cast<int32_t>(i));
    for (uint32_t controls : ControlCounts(desc.Controls().ToString())) {
      SCOPED_TRACE(testing::Message() << controls << " controls");
      EXPECT_EQ(UnassignedOutputs(desc, controls), std::vector<std::string>{});
    }
  }
  EXPECT_EQ(seen, expected.size());
}

TEST(SampleEffects, TheCheckCatchesAnOutputLeftUnassigned) {
  const char* text = R"text(effect: { calc: "CONTROLS = 0; UNITS = 0; IN[0] = 0; OUT[0] = 0;
      CALC # (OUT[0] = IN[0]; $0 > 0 ? OUT[1] = 1)"; controls: PAN TILT };)text";
  const std::unique_ptr<CEqEffect> effect = ParseEffect("Half", text);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(UnassignedOutputs(effect->Desc(), 2), (std::vector<std::string>{"unit 0 OUT[1]"}));
}

TEST(SampleEffects, TheLibraryFolderHoldsTheSamples) {
  LStr text;
  EXPECT_TRUE(ReadLibraryEffect(EffectsLibraryFolder(), "circle", text));
  EXPECT_EQ(text.View(), ReadText(EffectsFolder() / "Circle"));
}

}  // namespace

}  // namespace sample_effects_test
