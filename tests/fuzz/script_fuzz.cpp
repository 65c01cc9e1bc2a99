// Script texts come from equipment definitions and layouts that users share:
// compiling and running any text must neither crash, trip a sanitizer, leak
// nor run unbounded. Each input is compiled by the float and the integer
// engine, then the top level and every function run under a small step
// budget, with no arguments and with two.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "script/script_flt.h"
#include "script/script_int.h"

namespace {

constexpr uint64_t kFuzzSteps = 200000;  // per call; far below a timeout

template <class Engine, class Cell>
void CompileAndRun(Engine& engine, std::string_view text, const std::vector<Cell>& args) {
  engine.SetStepBudget(kFuzzSteps);
  if (engine.Compile(text) != 0) {
    Cell result{};
    if (engine.CallFunction("", {}, result)) __builtin_trap();  // refused after an error
    return;
  }
  (void)engine.Dump();
  engine.CallFunction("");
  std::vector<std::string_view> names;
  for (const auto& function : engine.Program().Functions()) names.push_back(function->Name().View());
  for (std::string_view name : names) {
    engine.CallFunction(name);
    engine.CallFunction(name, args);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    LScriptMath engine;
    CompileAndRun(engine, text, std::vector<LScriptValue>{1.5f, -2.0f});
    // A second compile releases the first program's arrays, cycles included.
    CompileAndRun(engine, text, std::vector<LScriptValue>{0.0f, 3.0f});
  }
  {
    LScriptInt engine;
    CompileAndRun(engine, text, std::vector<int32_t>{-2147483647 - 1, -1});
  }
  return 0;
}
