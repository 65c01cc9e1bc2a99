// The stack machine of LScriptEngine<Traits>. Included only by the files that
// instantiate an engine (script_flt.cpp, script_int.cpp).
//
// Traits supplies:
//   Cell, Number, Registry, kKind
//   Num(cell) -> the number (a reference for writing)
//   Clear(cell)            cell = 0 with no array
//   SetNumber(cell, n)     cell = n with no array
//   FromImm(imm) -> Cell, ImmNumber(imm) -> Number, FromCount(u32) -> Cell
//   Add, Sub, Mul, Div, Neg on numbers; IsZero(n)
//   Index(cell) -> u32     an element or argument number
//   EnsureArray(cell, registry)
//   Element(array cell, index cell, scratch, registry) -> Cell*
//   ArrayLength(cell) -> Cell
//   CollectCycles(registry), CollectWhenGrown(registry)
//   TakeArrayWork(registry) -> steps the array work since the last call costs
#pragma once

#include <new>
#include <string>
#include <utility>

#include "foundation/log.h"
#include "script/script_engine.h"

namespace script_detail {

constexpr uint8_t OpCode(LScriptOp op) { return static_cast<uint8_t>(op); }

// Tells Slot whether the top of the stack is an operand. An op missing from this list counts as
// taking none, and Slot would then place base one cell too high.
constexpr bool TakesValue(LScriptSlotOp op) {
  switch (op) {
    case LScriptSlotOp::kStore:
    case LScriptSlotOp::kAddStore:
    case LScriptSlotOp::kSubStore:
    case LScriptSlotOp::kMulStore:
    case LScriptSlotOp::kDivStore:
    case LScriptSlotOp::kStorePop:
    case LScriptSlotOp::kAddStorePop:
    case LScriptSlotOp::kSubStorePop:
    case LScriptSlotOp::kMulStorePop:
    case LScriptSlotOp::kDivStorePop:
    case LScriptSlotOp::kAddFrom:
    case LScriptSlotOp::kSubFrom:
    case LScriptSlotOp::kMulFrom:
    case LScriptSlotOp::kDivFrom:
      return true;
    default:
      return false;
  }
}

// The Pop forms give sp back at base; the other ops leave one cell there. It must agree with the
// stack count the compiler kept, or later instructions read the wrong cells.
constexpr bool LeavesResult(LScriptSlotOp op) {
  switch (op) {
    case LScriptSlotOp::kStorePop:
    case LScriptSlotOp::kAddStorePop:
    case LScriptSlotOp::kSubStorePop:
    case LScriptSlotOp::kMulStorePop:
    case LScriptSlotOp::kDivStorePop:
    case LScriptSlotOp::kIncPop:
      return false;
    default:
      return true;
  }
}

// Index of the arithmetic of a compound store or fused read: 0 add, 1 sub,
// 2 mul, 3 div.
constexpr int ArithmeticOf(LScriptSlotOp op) {
  switch (op) {
    case LScriptSlotOp::kAddStore:
    case LScriptSlotOp::kAddStorePop:
    case LScriptSlotOp::kAddFrom:
      return 0;
    case LScriptSlotOp::kSubStore:
    case LScriptSlotOp::kSubStorePop:
    case LScriptSlotOp::kSubFrom:
      return 1;
    case LScriptSlotOp::kMulStore:
    case LScriptSlotOp::kMulStorePop:
    case LScriptSlotOp::kMulFrom:
      return 2;
    // Ops without arithmetic, such as kLoad, also land here; Slot does not use the number for
    // them.
    default:
      return 3;
  }
}

// Operand order matters for Sub and Div: a is the left operand, so Slot's callers of this choose
// which of slot and stack value comes first.
template <class Traits, int kArithmetic, class Number>
inline Number Apply(Number a, Number b) {
  if constexpr (kArithmetic == 0) return Traits::Add(a, b);
  else if constexpr (kArithmetic == 1) return Traits::Sub(a, b);
  else if constexpr (kArithmetic == 2) return Traits::Mul(a, b);
  else return Traits::Div(a, b);
}

}  // namespace script_detail

template <class Traits>
LScriptEngine<Traits>::~LScriptEngine() {
  // The cells must be emptied here, while the registry and the buffers still exist, so that
  // CollectCycles sees no array held by a global, stack cell or local.
  ClearRunState();
}

template <class Traits>
void LScriptEngine<Traits>::Register(std::string_view name, BuiltinFn handler, uint8_t min_args,
                                     uint8_t max_args) {
  // The number ties the two lists together: the compiler finds it by name, and kBuiltin uses it to
  // index m_handlers. Registering a name again adds a new entry and leaves the older handler in
  // place.
  const uint32_t number = AddBuiltin(name, min_args, max_args);
  if (number >= m_handlers.size()) m_handlers.resize(number + 1);
  m_handlers[number] = handler;
}

template <class Traits>
void LScriptEngine<Traits>::RegisterBuiltins() {
  // Compile empties the name list before each registration, so numbers start at 0 again and the
  // handlers have to start over with them.
  m_handlers.clear();
  // min and max go from the last argument to the first; the cell further
  // left stays on ties, and a comparison with NaN never replaces.
  Register(
      "min",
      [](LScriptEngine&, std::span<Cell> args) -> Cell {
        // Needs at least one argument, hence the minimum of 1 below; size() - 1 would wrap on an
        // empty span. For (2, 1, 1) best goes from 2 to 1 on the tie, then stays, as 1 < 2.
        size_t best = args.size() - 1;
        for (size_t i = best; i-- > 0;) {
          if (!(Traits::Num(args[best]) < Traits::Num(args[i]))) best = i;
        }
        return args[best];
      },
      1, 255);
  Register(
      "max",
      [](LScriptEngine&, std::span<Cell> args) -> Cell {
        size_t best = args.size() - 1;
        for (size_t i = best; i-- > 0;) {
          if (!(Traits::Num(args[best]) > Traits::Num(args[i]))) best = i;
        }
        return args[best];
      },
      1, 255);
  Register(
      "abs",
      [](LScriptEngine&, std::span<Cell> args) -> Cell {
        // Copies the whole cell, so a number that is not negative keeps its array. A negative one
        // is written by SetNumber and comes back without it.
        Cell result = args[0];
        if (Traits::Num(result) < 0) Traits::SetNumber(result, Traits::Neg(Traits::Num(result)));
        return result;
      },
      1, 1);
  Register(
      "arraylength", [](LScriptEngine&, std::span<Cell> args) -> Cell { return Traits::ArrayLength(args[0]); }, 1,
      1);
}

template <class Traits>
void LScriptEngine<Traits>::ClearRunState() {
  // Every cell is emptied before CollectCycles, so that arrays still alive by then are not held by
  // this engine's cells. The two buffers stay allocated for the next program.
  m_globals.clear();
  for (uint64_t i = 0; i < m_stack_size; ++i) Traits::Clear(m_stack[i]);
  for (uint64_t i = 0; i < m_locals_size; ++i) Traits::Clear(m_locals[i]);
  m_frames.clear();
  Traits::CollectCycles(m_arrays);
  m_budget_logged = false;
}

template <class Traits>
bool LScriptEngine<Traits>::Reserve(uint64_t stack_cells, uint64_t local_cells) {
  // Each buffer is capped at 2 * 65536 = 131072 cells. The stack request includes the host's
  // arguments, so a very long argument list is refused here too.
  if (stack_cells > LScriptCompiler::kMaxStackNeed * 2ull || local_cells > LScriptCompiler::kMaxStackNeed * 2ull) {
    return false;
  }
  // Buffers only grow, and the old contents are not carried over. This may therefore run only
  // between calls, when no cell is live and no Frame points into a buffer.
  if (stack_cells > m_stack_size) {
    auto* cells = new (std::nothrow) Cell[stack_cells];
    if (!cells) return false;
    m_stack.reset(cells);
    // The size is updated only once the new buffer is in place, because the clearing loops trust
    // it as the buffer's length.
    m_stack_size = stack_cells;
  }
  if (local_cells > m_locals_size) {
    auto* cells = new (std::nothrow) Cell[local_cells];
    if (!cells) return false;
    m_locals.reset(cells);
    m_locals_size = local_cells;
  }
  return true;
}

template <class Traits>
bool LScriptEngine<Traits>::PrepareRun() {
  const LScriptFunction* top = m_program.TopLevel();
  // Without top-level code there is nothing to size, and the globals stay empty as ClearRunState
  // left them.
  if (!top) return true;
  if (!Reserve(uint64_t{top->StackNeed()} + 1, top->LocalsNeed())) return false;
  try {
    m_globals.assign(m_program.Globals().Count(), Cell());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

template <class Traits>
void LScriptEngine<Traits>::SetVar(std::string_view name, const Cell& value) {
  const uint32_t slot = m_program.Globals().Find(name);
  // The bound also covers globals left empty by a failed PrepareRun, when the program may still
  // know the name.
  if (slot < m_globals.size()) m_globals[slot] = value;
}

template <class Traits>
typename LScriptEngine<Traits>::Cell LScriptEngine<Traits>::GetVar(std::string_view name) const {
  const uint32_t slot = m_program.Globals().Find(name);
  return slot < m_globals.size() ? m_globals[slot] : Cell();
}

template <class Traits>
typename LScriptEngine<Traits>::Cell LScriptEngine<Traits>::CallFunction(std::string_view name,
                                                                          std::span<const Cell> args) {
  Cell result{};
  CallFunction(name, args, result);
  return result;
}

template <class Traits>
bool LScriptEngine<Traits>::CallFunction(std::string_view name, std::span<const Cell> args, Cell& result) {
  Traits::Clear(result);
  // A builtin that calls back in is refused here: Run starts at the bottom of m_stack and would
  // overwrite the cells of the call in progress.
  if (m_error != 0 || m_running) return false;
  const LScriptFunction* function = m_program.FindCallable(name);
  if (!function) return false;
  // Room for the arguments, the function's need above them, and the result
  // of a call without arguments.
  if (!Reserve(uint64_t{args.size()} + function->StackNeed() + 1, function->LocalsNeed())) return false;
  // Set after Reserve and before Run, which holds raw pointers into both buffers until it returns.
  m_running = true;
  bool ran = false;
  try {
    ran = Run(*function, args, result);
  } catch (const std::bad_alloc&) {
    ran = false;
  }
  m_running = false;
  if (!ran) {
    // A refused call stops midway with values still in its cells and frames. The next Run counts
    // on zeroed locals and an empty m_frames, so all of it is wiped. Globals the call already
    // changed keep their new values.
    for (uint64_t i = 0; i < m_stack_size; ++i) Traits::Clear(m_stack[i]);
    for (uint64_t i = 0; i < m_locals_size; ++i) Traits::Clear(m_locals[i]);
    m_frames.clear();
    Traits::Clear(result);
  }
  // Cycles a call left in its locals or dropped from its globals would
  // otherwise stay until the next compile.
  try {
    Traits::CollectWhenGrown(m_arrays);
  } catch (const std::bad_alloc&) {
    // Collected at a later call or at the next compile.
  }
  return ran;
}

template <class Traits>
void LScriptEngine<Traits>::LogBudget(std::string_view name) {
  // One line per compiled program, not per call: ClearRunState resets the flag at the next
  // compile.
  if (m_budget_logged) return;
  m_budget_logged = true;
  std::string line = "Script call \"";
  line += name.empty() ? std::string_view("(top level)") : name;
  line += "\" refused: it ran past its step budget";
  LogLine(line);
}

template <class Traits>
template <LScriptSlotOp kOp, LScriptMode kMode>
inline typename LScriptEngine<Traits>::Cell* LScriptEngine<Traits>::Slot(Cell* sp, const LScriptInstr& instr,
                                                                           const Frame& frame) {
  using namespace script_detail;
  // Op and mode fix how far sp moves. A kStore to an element finds array, index and value on the
  // stack, so base is sp - 3 and the result leaves sp at base + 1. A kLoad of a global takes
  // nothing, so base is sp and the stack grows by one.
  constexpr bool kTakes = TakesValue(kOp);
  constexpr bool kLeaves = LeavesResult(kOp);
  [[maybe_unused]] constexpr int kArithmetic = ArithmeticOf(kOp);
  // The cells this instruction consumes start at base; its result goes there.
  Cell* const base = sp - (kTakes ? 1 : 0) - (kMode == LScriptMode::kElement ? 2 : 0);
  [[maybe_unused]] Cell* const value = sp - 1;  // meaningful only when kTakes
  // Declared at function level so that it outlives every use of cell, which Element may point at
  // it.
  [[maybe_unused]] Cell scratch{};
  Cell* cell;
  if constexpr (kMode == LScriptMode::kGlobal) {
    // Slot numbers are not range-checked here; they rely on PrepareRun having made one cell for
    // each global of the same program.
    cell = &m_globals[instr.operand];
  } else if constexpr (kMode == LScriptMode::kLocal) {
    cell = &frame.locals[instr.operand];
  } else {
    cell = Traits::Element(base[0], base[1], scratch, m_arrays);
  }

  [[maybe_unused]] Cell result{};
  if constexpr (kOp == LScriptSlotOp::kLoad) {
    result = *cell;
  } else if constexpr (kOp == LScriptSlotOp::kLoadArray) {
    // The array must exist before the copy is taken, otherwise the pushed value would lack the
    // array just given to the slot.
    Traits::EnsureArray(*cell, m_arrays);
    result = *cell;
  } else if constexpr (kOp == LScriptSlotOp::kStore) {
    *cell = *value;
    // The slot has its copy by now, so the stack value can be moved on as the value of the
    // assignment expression.
    result = std::move(*value);
  } else if constexpr (kOp == LScriptSlotOp::kStorePop) {
    *cell = std::move(*value);
  } else if constexpr (kOp == LScriptSlotOp::kAddStore || kOp == LScriptSlotOp::kSubStore ||
                       kOp == LScriptSlotOp::kMulStore || kOp == LScriptSlotOp::kDivStore) {
    // Writes through the reference Num returns, so only the number changes and the slot keeps its
    // array. The slot is the left operand: with 3 in the slot and 10 on the stack, kSubStore
    // stores 3 - 10 = -7.
    Traits::Num(*cell) = Apply<Traits, kArithmetic>(Traits::Num(*cell), Traits::Num(*value));
    result = *cell;
  } else if constexpr (kOp == LScriptSlotOp::kAddStorePop || kOp == LScriptSlotOp::kSubStorePop ||
                       kOp == LScriptSlotOp::kMulStorePop || kOp == LScriptSlotOp::kDivStorePop) {
    Traits::Num(*cell) = Apply<Traits, kArithmetic>(Traits::Num(*cell), Traits::Num(*value));
  } else if constexpr (kOp == LScriptSlotOp::kPreInc) {
    Traits::Num(*cell) = Traits::Add(Traits::Num(*cell), Traits::ImmNumber(instr.imm));
    result = *cell;
  } else if constexpr (kOp == LScriptSlotOp::kIncPop) {
    Traits::Num(*cell) = Traits::Add(Traits::Num(*cell), Traits::ImmNumber(instr.imm));
  } else if constexpr (kOp == LScriptSlotOp::kPostInc) {
    // The old value is saved before the step: a slot holding 4 with step 1 becomes 5 and leaves 4,
    // where kPreInc leaves 5.
    result = *cell;
    Traits::Num(*cell) = Traits::Add(Traits::Num(*cell), Traits::ImmNumber(instr.imm));
  } else {
    // AddFrom .. DivFrom: the value on top takes the cell's number and keeps
    // its own array.
    result = std::move(*value);
    // Here the stack value is the left operand and the slot is only read: 10 on the stack and 3 in
    // the slot give 10 - 3 = 7 for kSubFrom.
    Traits::Num(result) = Apply<Traits, kArithmetic>(Traits::Num(result), Traits::Num(*cell));
  }

  // Clearing waits until the work on cell is done, since an element's array may be held only by
  // base[0]. It also keeps cells above sp free of arrays, which would otherwise live on unseen.
  for (Cell* consumed = base; consumed < sp; ++consumed) Traits::Clear(*consumed);
  if constexpr (kLeaves) {
    *base = std::move(result);
    return base + 1;
  } else {
    return base;
  }
}

template <class Traits>
bool LScriptEngine<Traits>::Run(const LScriptFunction& function, std::span<const Cell> args, Cell& out) {
  using script_detail::OpCode;
  // The host's arguments become the bottom of the stack, laid out as kCall leaves them for a
  // script callee, so kEnd treats both alike.
  Cell* sp = m_stack.get();
  for (const Cell& arg : args) *sp++ = arg;
  Frame frame;
  frame.args = m_stack.get();
  frame.arg_count = static_cast<uint32_t>(args.size());
  frame.locals = m_locals.get();
  frame.local_count = function.LocalCount();
  // First free local cell. Nested calls stack their locals: a caller with 3 locals and a callee
  // with 2 use cells 0 to 2 and 3 to 4, and the callee's kEnd brings this back to 3.
  Cell* locals_top = frame.locals + frame.local_count;
  const LScriptInstr* pc = function.Code().data();
  uint64_t steps_left = m_step_budget;
  Traits::TakeArrayWork(m_arrays);  // the host's own element writes are free

  // An element operation may have moved array entries aside; that work counts
  // against the budget too.
#define QV_SLOT_CASE(OP, MODE)                                              \
  case OpCode(ScriptSlotOp(LScriptSlotOp::OP, LScriptMode::MODE)):         \
    sp = Slot<LScriptSlotOp::OP, LScriptMode::MODE>(sp, instr, frame);     \
    ++pc;                                                                  \
    if constexpr (LScriptMode::MODE == LScriptMode::kElement) {            \
      const uint64_t work = Traits::TakeArrayWork(m_arrays);               \
      if (work >= steps_left) {                                            \
        LogBudget(function.Name().View());                                 \
        return false;                                                      \
      }                                                                    \
      steps_left -= work;                                                  \
    }                                                                      \
    break;
// Makes three cases per op, each with its own Slot instantiation, so op and mode cost no test at
// run time. A charge equal to steps_left is refused, which leaves at least 1 after the subtraction
// and keeps the loop's decrement from wrapping.
#define QV_SLOT_CASES(OP) QV_SLOT_CASE(OP, kGlobal) QV_SLOT_CASE(OP, kLocal) QV_SLOT_CASE(OP, kElement)

  for (;;) {
    // SetStepBudget turns 0 into 1, so this never decrements from 0. The count is shared by the
    // called function and everything it calls, and the log names the function the host called.
    if (--steps_left == 0) {
      LogBudget(function.Name().View());
      return false;
    }
    // Every case moves pc itself. One that did not would repeat its instruction until the budget
    // ran out.
    const LScriptInstr& instr = *pc;
    switch (OpCode(instr.op)) {
      QV_SLOT_CASES(kLoad)
      QV_SLOT_CASES(kLoadArray)
      QV_SLOT_CASES(kStore)
      QV_SLOT_CASES(kAddStore)
      QV_SLOT_CASES(kSubStore)
      QV_SLOT_CASES(kMulStore)
      QV_SLOT_CASES(kDivStore)
      QV_SLOT_CASES(kPreInc)
      QV_SLOT_CASES(kStorePop)
      QV_SLOT_CASES(kAddStorePop)
      QV_SLOT_CASES(kSubStorePop)
      QV_SLOT_CASES(kMulStorePop)
      QV_SLOT_CASES(kDivStorePop)
      QV_SLOT_CASES(kIncPop)
      QV_SLOT_CASES(kPostInc)
      QV_SLOT_CASES(kAddFrom)
      QV_SLOT_CASES(kSubFrom)
      QV_SLOT_CASES(kMulFrom)
      QV_SLOT_CASES(kDivFrom)

      case OpCode(LScriptOp::kPushConst):
        *sp++ = Traits::FromImm(instr.imm);
        ++pc;
        break;
      case OpCode(LScriptOp::kPop):
        Traits::Clear(*--sp);
        ++pc;
        break;
      case OpCode(LScriptOp::kAdd):
      case OpCode(LScriptOp::kSub):
      case OpCode(LScriptOp::kMul): {
        // The result keeps the left operand's array.
        Cell& a = sp[-2];
        Cell& b = sp[-1];
        auto& n = Traits::Num(a);
        if (instr.op == LScriptOp::kAdd) n = Traits::Add(n, Traits::Num(b));
        else if (instr.op == LScriptOp::kSub) n = Traits::Sub(n, Traits::Num(b));
        else n = Traits::Mul(n, Traits::Num(b));
        Traits::Clear(b);
        --sp;
        ++pc;
        break;
      }
      case OpCode(LScriptOp::kDiv): {
        Cell& a = sp[-2];
        Cell& b = sp[-1];
        // SetNumber drops the left operand's array, unlike the three operations above, which write
        // the number in place.
        Traits::SetNumber(a, Traits::Div(Traits::Num(a), Traits::Num(b)));
        Traits::Clear(b);
        --sp;
        ++pc;
        break;
      }
      case OpCode(LScriptOp::kEq):
      case OpCode(LScriptOp::kNe):
      case OpCode(LScriptOp::kLt):
      case OpCode(LScriptOp::kGt):
      case OpCode(LScriptOp::kLe):
      case OpCode(LScriptOp::kGe): {
        Cell& a = sp[-2];
        Cell& b = sp[-1];
        // Plain auto copies the numbers, so writing the result into a cannot disturb them.
        const auto x = Traits::Num(a);
        const auto y = Traits::Num(b);
        bool holds;
        switch (instr.op) {
          case LScriptOp::kEq: holds = x == y; break;
          case LScriptOp::kNe: holds = !(x == y); break;
          case LScriptOp::kLt: holds = x < y; break;
          case LScriptOp::kGt: holds = x > y; break;
          case LScriptOp::kLe: holds = x <= y; break;
          default: holds = x >= y; break;
        }
        Traits::SetNumber(a, static_cast<typename Traits::Number>(holds ? 1 : 0));
        Traits::Clear(b);
        --sp;
        ++pc;
        break;
      }
      case OpCode(LScriptOp::kNot):
        // The answer is a bare 0 or 1 without the operand's array, while kNeg below changes the
        // number in place and keeps it.
        Traits::SetNumber(sp[-1], static_cast<typename Traits::Number>(Traits::IsZero(Traits::Num(sp[-1])) ? 1 : 0));
        ++pc;
        break;
      case OpCode(LScriptOp::kNeg):
        Traits::Num(sp[-1]) = Traits::Neg(Traits::Num(sp[-1]));
        ++pc;
        break;
      case OpCode(LScriptOp::kJump):
        // The operand is a signed distance from the jump itself, not from the next instruction:
        // 0xFFFFFFFD is -3 and takes a jump at index 10 back to index 7.
        pc += static_cast<int32_t>(instr.operand);
        break;
      case OpCode(LScriptOp::kJumpIfZero): {
        --sp;
        // The condition is consumed on both paths, and its number is read before the cell is
        // cleared.
        const bool zero = Traits::IsZero(Traits::Num(*sp));
        Traits::Clear(*sp);
        pc += zero ? static_cast<int32_t>(instr.operand) : 1;
        break;
      }
      case OpCode(LScriptOp::kNop):
        ++pc;
        break;
      case OpCode(LScriptOp::kArgCount):
        *sp++ = Traits::FromCount(frame.arg_count);
        ++pc;
        break;
      case OpCode(LScriptOp::kArgAt): {
        // The index cell is replaced by a copy, so the argument can be read again. Index is
        // unsigned, so one comparison bounds it, and an argument that was not passed reads as 0.
        const uint32_t index = Traits::Index(sp[-1]);
        if (index < frame.arg_count) {
          sp[-1] = frame.args[index];
        } else {
          Traits::Clear(sp[-1]);
        }
        ++pc;
        break;
      }
      case OpCode(LScriptOp::kCall): {
        const LScriptFunction& callee = *instr.callee;
        // The arguments stay where the caller pushed them and become the callee's frame. With sp
        // at 5 and two arguments, args is cell 3, and kEnd leaves the result there with sp at 4.
        // Locals need no clearing here, as kEnd zeroes them on the way out.
        m_frames.push_back(SavedFrame{frame, pc + 1});
        frame.arg_count = instr.operand;
        frame.args = sp - instr.operand;
        frame.locals = locals_top;
        frame.local_count = callee.LocalCount();
        locals_top += frame.local_count;
        pc = callee.Code().data();
        break;
      }
      case OpCode(LScriptOp::kBuiltin): {
        Cell* const first = sp - instr.operand;
        // The result is held apart while the arguments are cleared, because it goes into the first
        // one's cell. With no arguments, first equals sp and the result is simply pushed.
        Cell result = m_handlers[instr.builtin](*this, std::span<Cell>(first, instr.operand));
        for (Cell* consumed = first; consumed < sp; ++consumed) Traits::Clear(*consumed);
        *first = std::move(result);
        sp = first + 1;
        ++pc;
        break;
      }
      case OpCode(LScriptOp::kEnd): {
        // The callee's top value, if it left any above its arguments, takes
        // the place of the first argument.
        Cell result{};
        // A function that left nothing above its arguments returns 0, not its last argument. The
        // value is moved out first because the loop below clears its cell.
        if (sp > frame.args + frame.arg_count) result = std::move(sp[-1]);
        for (Cell* consumed = frame.args; consumed < sp; ++consumed) Traits::Clear(*consumed);
        *frame.args = std::move(result);
        sp = frame.args + 1;
        // Restores the rule that unused locals are 0, which the next function placed on these
        // cells depends on.
        for (uint32_t i = 0; i < frame.local_count; ++i) Traits::Clear(frame.locals[i]);
        locals_top = frame.locals;
        // No saved frame means the function the host called has ended. The result is moved out and
        // its cell cleared, so the stack is left empty for the next call.
        if (m_frames.empty()) {
          out = std::move(*frame.args);
          Traits::Clear(*frame.args);
          return true;
        }
        // sp is not part of the saved frame: it already stands just above the result, where the
        // caller expects it.
        frame = m_frames.back().frame;
        pc = m_frames.back().return_to;
        m_frames.pop_back();
        break;
      }
    }
  }
#undef QV_SLOT_CASES
#undef QV_SLOT_CASE
}
