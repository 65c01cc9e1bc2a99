// The integer script engine: the script language on signed 32-bit integers,
// with the float engine's compiler, instructions and calls. The pane layouts
// are built on it.
// Addition, subtraction, multiplication, negation and every store and
// increment wrap modulo 2^32. Division truncates toward zero; a zero divisor
// gives 0 and -2147483648 / -1 gives -2147483648 (the wrapped quotient), in
// every division form. There is no array storage: the index and member
// syntax compiles, an element read gives the value of its base expression,
// and an element store changes no variable.
// An engine is used by one thread at a time.
#pragma once

#include <cstdint>

#include "script/script_engine.h"

struct LScriptIntTraits {
  using Cell = int32_t;
  using Number = int32_t;
  struct Registry {};
  static constexpr LScriptNumberKind kKind = LScriptNumberKind::kInt;

  static int32_t& Num(Cell& cell) noexcept { return cell; }
  static int32_t Num(const Cell& cell) noexcept { return cell; }
  static void Clear(Cell& cell) noexcept { cell = 0; }
  static void SetNumber(Cell& cell, int32_t number) noexcept { cell = number; }
  static Cell FromImm(const LScriptImm& imm) noexcept { return imm.i; }
  static int32_t ImmNumber(const LScriptImm& imm) noexcept { return imm.i; }
  static Cell FromCount(uint32_t count) noexcept { return static_cast<int32_t>(count); }

  static int32_t Add(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  }
  static int32_t Sub(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  }
  static int32_t Mul(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
  }
  static int32_t Div(int32_t a, int32_t b) noexcept {
    if (b == 0) return 0;
    if (b == -1) return Neg(a);  // INT32_MIN / -1 wraps to itself
    return a / b;
  }
  static int32_t Neg(int32_t a) noexcept { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
  static bool IsZero(int32_t a) noexcept { return a == 0; }

  // Arguments are numbered unsigned: a negative number is out of range.
  static uint32_t Index(const Cell& cell) noexcept { return static_cast<uint32_t>(cell); }
  static void EnsureArray(Cell&, Registry&) noexcept {}
  // The "element" is a scratch copy of the base value.
  static Cell* Element(Cell& array_cell, const Cell&, Cell& scratch, Registry&) noexcept {
    scratch = array_cell;
    return &scratch;
  }
  static Cell ArrayLength(const Cell&) noexcept { return 0; }
  static void CollectCycles(Registry&) noexcept {}
  static void CollectWhenGrown(Registry&) noexcept {}
  static constexpr uint64_t TakeArrayWork(Registry&) noexcept { return 0; }
};

extern template class LScriptEngine<LScriptIntTraits>;

class LScriptInt : public LScriptEngine<LScriptIntTraits> {
 public:
  // Calls are refused until a compile succeeds.
  LScriptInt() = default;
};
