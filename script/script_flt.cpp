/*
 * Instantiates the stack machine for float cells, turns float numbers into indexes, and adds the
 * maths builtins, each a thin wrapper called through the engine's handler list.
 */
#include "script/script_flt.h"

#include "script/script_engine_impl.h"
#include "script/script_random.h"

template class LScriptEngine<LScriptFloatTraits>;

uint32_t ScriptIndexFromFloat(float value) noexcept {
  // Adding a full 0.5 to 0.49999997f would round up to 1 in single precision; this constant keeps
  // it at 0, while 0.5f still gives 1.
  constexpr float kJustBelowHalf = 0.49999997f;
  constexpr float kLimit = 9223372036854775808.0f;  // 2^63
  // The sum is taken in single precision, as the rounding rule is defined.
  const float rounded = value >= 0.0f ? value + kJustBelowHalf : value - kJustBelowHalf;
  if (!(std::fabs(rounded) < kLimit)) return 0;  // NaN, infinite or too large
  const auto whole = static_cast<int64_t>(rounded);  // truncates toward zero
  // Keeps the low 32 bits, so -1 becomes 4294967295.
  return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

namespace {

using Engine = LScriptEngine<LScriptFloatTraits>;
using Cell = LScriptValue;

template <float (*kFunction)(float)>
Cell Apply(Engine&, std::span<Cell> args) {
  return Cell(kFunction(args[0].value));
}

float Sin(float x) { return std::sin(x); }
float Cos(float x) { return std::cos(x); }
float Exp(float x) { return std::exp(x); }
float Ln(float x) { return std::log(x); }
float Sqrt(float x) { return std::sqrt(x); }
float Floor(float x) { return std::floor(x); }

}  // namespace

void LScriptMath::RegisterBuiltins() {
  // Must come first: LScriptEngine's version empties m_handlers.
  LScriptFlt::RegisterBuiltins();
  Register("sin", Apply<Sin>, 1, 1);
  Register("cos", Apply<Cos>, 1, 1);
  Register("exp", Apply<Exp>, 1, 1);
  Register("ln", Apply<Ln>, 1, 1);
  Register("sqrt", Apply<Sqrt>, 1, 1);
  Register(
      "rand", [](Engine&, std::span<Cell>) { return Cell(ScriptRandomUnit(ScriptRandom31())); }, 0, 0);
  Register("floor", Apply<Floor>, 1, 1);
}
