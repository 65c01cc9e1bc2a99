// One call of an equipment script's "CALC" per iteration, against the same
// arithmetic written in C++, measured in one run. Equipment scripts run on
// every output frame for every unit, so this ratio is the cost of scripting.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/ratio.h"
#include "script/script_flt.h"

namespace {

constexpr const char* kEquipmentScript = R"(
  CONTROLS = 0; UNITS = 0;
  IN[0] = 0; IN[1] = 0; IN[2] = 0;
  OUT[0] = 0; OUT[1] = 0; OUT[2] = 0; OUT[3] = 0;
  phase = 0; speed = 1;
  DELTA # (phase += $0 * speed; phase = phase - floor(phase));
  CALC # (
    level = IN[0] * 255;
    OUT[0] = floor(level);
    OUT[1] = floor((level - OUT[0]) * 256);
    OUT[2] = floor(sin(phase * 6.2831853) * 127.5 + 127.5);
    OUT[3] = min(IN[1] * 2, 1) * 255 * (IN[2] > 0.5 ? 1 : 0.5)
  )
)";

void ScriptCalc(benchmark::State& state) {
  LScriptMath engine;
  if (engine.Compile(kEquipmentScript) != 0) {
    state.SkipWithError("script does not compile");
    return;
  }
  engine.CallFunction("");
  LScriptValue in = engine.GetVar("IN");
  in.array->At(0) = 0.6f;
  in.array->At(1) = 0.3f;
  in.array->At(2) = 0.7f;
  engine.CallFunction("DELTA", std::vector<LScriptValue>{0.1f});
  const std::vector<LScriptValue> args{0.0f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.CallFunction("CALC", args).value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ScriptCalc);

void NativeCalc(benchmark::State& state) {
  float in[3] = {0.6f, 0.3f, 0.7f};
  float out[4] = {};
  float phase = 0.1f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(in);
    benchmark::DoNotOptimize(phase);
    const float level = in[0] * 255;
    out[0] = std::floor(level);
    out[1] = std::floor((level - out[0]) * 256);
    out[2] = std::floor(std::sin(phase * 6.2831853f) * 127.5f + 127.5f);
    out[3] = std::min(in[1] * 2, 1.0f) * 255 * (in[2] > 0.5f ? 1.0f : 0.5f);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NativeCalc);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"ScriptCalc", "NativeCalc", "CALC call, script / C++"}});
}
