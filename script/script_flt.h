// The float script engine and its mathematical variant.
// LScriptFlt runs the script language with 32-bit float values that may carry
// shared sparse arrays (script_array.h); arithmetic is IEEE single precision,
// so division by zero gives an infinity or NaN and is no error. LScriptMath
// adds sin, cos, exp, ln, sqrt, floor and rand; the equipment definitions use
// it: compile once, run the top level, set globals, call "CALC" and friends,
// read outputs from the elements of a global array.
// An engine is used by one thread at a time.
#pragma once

#include <cmath>
#include <cstdint>

#include "script/script_array.h"
#include "script/script_engine.h"

// An element or argument number from a float: rounded half away from zero
// (with the float just below one half, so 2.5 gives 3 and -0.5 gives -1),
// then taken modulo 2^32 (so -1 is 4294967295). NaN, the infinities and
// values of 2^63 or more in size give 0.
uint32_t ScriptIndexFromFloat(float value) noexcept;

struct LScriptFloatTraits {
  using Cell = LScriptValue;
  using Number = float;
  using Registry = LScriptArrayRegistry;
  static constexpr LScriptNumberKind kKind = LScriptNumberKind::kFloat;

  static float& Num(Cell& cell) noexcept { return cell.value; }
  static float Num(const Cell& cell) noexcept { return cell.value; }
  // Most cells carry no array: those are cleared without a handle call.
  static void Clear(Cell& cell) noexcept {
    cell.value = 0.0f;
    if (cell.array) cell.array.Reset();
  }
  static void SetNumber(Cell& cell, float number) noexcept {
    cell.value = number;
    if (cell.array) cell.array.Reset();
  }
  static Cell FromImm(const LScriptImm& imm) noexcept { return Cell(imm.f); }
  static float ImmNumber(const LScriptImm& imm) noexcept { return imm.f; }
  static Cell FromCount(uint32_t count) noexcept { return Cell(static_cast<float>(count)); }

  static float Add(float a, float b) noexcept { return a + b; }
  static float Sub(float a, float b) noexcept { return a - b; }
  static float Mul(float a, float b) noexcept { return a * b; }
  static float Div(float a, float b) noexcept { return a / b; }
  static float Neg(float a) noexcept { return -a; }
  static bool IsZero(float a) noexcept { return a == 0.0f; }

  static uint32_t Index(const Cell& cell) noexcept { return ScriptIndexFromFloat(cell.value); }
  static void EnsureArray(Cell& cell, Registry& registry) {
    if (!cell.array) cell.array.Assign(new LScriptArray(&registry));
  }
  static Cell* Element(Cell& array_cell, const Cell& index, Cell&, Registry& registry) {
    return &LScriptArray::ElementOf(array_cell, Index(index), &registry);
  }
  static Cell ArrayLength(const Cell& cell) noexcept {
    return Cell(cell.array ? static_cast<float>(cell.array->Length()) : 0.0f);
  }
  static void CollectCycles(Registry& registry) { registry.CollectCycles(); }
  static void CollectWhenGrown(Registry& registry) { registry.CollectWhenGrown(); }
  // A step for every few entries an insertion moved: moving a cache line of
  // entries costs about as much as one instruction.
  static uint64_t TakeArrayWork(Registry& registry) noexcept { return registry.TakeMovedEntries() / 4; }
};

extern template class LScriptEngine<LScriptFloatTraits>;

class LScriptFlt : public LScriptEngine<LScriptFloatTraits> {
 public:
  // Calls are refused until a compile succeeds.
  LScriptFlt() = default;
};

class LScriptMath : public LScriptFlt {
 public:
  LScriptMath() = default;

 protected:
  void RegisterBuiltins() override;
};
