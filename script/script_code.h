// Compiled form of the script language, shared by the float and the integer
// engine: the instruction set, compiled functions and the program object.
// Nineteen slot operations exist in three operand modes (a global slot, a
// local slot, or an element addressed by an array cell and an index on the
// stack); the generic operations work on the value stack alone. Jumps are
// relative, counted in instructions from the jump itself.
// A program belongs to one engine and is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/text/lstr.h"

enum class LScriptSlotOp : uint8_t {
  kLoad,
  kLoadArray,
  kStore,
  kAddStore,
  kSubStore,
  kMulStore,
  kDivStore,
  kPreInc,
  kStorePop,
  kAddStorePop,
  kSubStorePop,
  kMulStorePop,
  kDivStorePop,
  kIncPop,
  kPostInc,
  kAddFrom,
  kSubFrom,
  kMulFrom,
  kDivFrom,
};
inline constexpr uint8_t kScriptSlotOpCount = 19;

enum class LScriptMode : uint8_t { kGlobal, kLocal, kElement };
inline constexpr uint8_t kScriptModeCount = 3;

// Slot operations come first, numbered slot op * 3 + mode; the generic
// operations follow.
enum class LScriptOp : uint8_t {
  kPushConst = kScriptSlotOpCount * kScriptModeCount,
  kPop,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kEq,
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kNot,
  kNeg,
  kJump,
  kJumpIfZero,
  kNop,
  kArgCount,
  kArgAt,
  kCall,
  kEnd,
  kBuiltin,
};

constexpr LScriptOp ScriptSlotOp(LScriptSlotOp op, LScriptMode mode) {
  return static_cast<LScriptOp>(static_cast<uint8_t>(op) * kScriptModeCount + static_cast<uint8_t>(mode));
}
constexpr bool IsScriptSlotOp(LScriptOp op) { return op < LScriptOp::kPushConst; }
constexpr LScriptSlotOp ScriptSlotOpOf(LScriptOp op) {
  return static_cast<LScriptSlotOp>(static_cast<uint8_t>(op) / kScriptModeCount);
}
constexpr LScriptMode ScriptModeOf(LScriptOp op) {
  return static_cast<LScriptMode>(static_cast<uint8_t>(op) % kScriptModeCount);
}

// Number values are held in the form of the engine that compiled them.
enum class LScriptNumberKind : uint8_t { kFloat, kInt };

// An immediate value: the constant of PushConst, the step of the increments.
// Only the member that matches the engine's number kind is meaningful.
struct LScriptImm {
  float f = 0.0f;
  int32_t i = 0;
};

class LScriptFunction;

struct LScriptInstr {
  LScriptOp op = LScriptOp::kNop;
  LScriptImm imm;
  // Slot number, argument count (Call, builtins) or jump offset (as int32).
  uint32_t operand = 0;
  // Builtin number (builtins only).
  uint32_t builtin = 0;
  const LScriptFunction* callee = nullptr;  // Call only
};

class LScriptFunction {
 public:
  explicit LScriptFunction(LStr name) : m_name(std::move(name)) {}

  const LStr& Name() const noexcept { return m_name; }
  const std::vector<LScriptInstr>& Code() const noexcept { return m_code; }
  // Values this function needs on the stack above its arguments, counting
  // the needs of the functions it calls.
  uint32_t StackNeed() const noexcept { return m_stack_need; }
  uint32_t LocalCount() const noexcept { return m_local_count; }
  // Local cells this function and the deepest chain of its callees need.
  uint32_t LocalsNeed() const noexcept { return m_locals_need; }

 private:
  friend class LScriptCompiler;

  LStr m_name;
  std::vector<LScriptInstr> m_code;
  uint32_t m_stack_need = 0;
  uint32_t m_local_count = 0;
  uint32_t m_locals_need = 0;
};

// Names mapped to slot numbers given out from 0 in order of first appearance,
// kept sorted by name (byte-wise) for lookup.
class LScriptNameTable {
 public:
  static constexpr uint32_t kMissing = 0xFFFFFFFFu;

  uint32_t Find(std::string_view name) const;
  // The slot of `name`, adding it when new.
  uint32_t FindOrAdd(std::string_view name);
  uint32_t Count() const noexcept { return static_cast<uint32_t>(m_entries.size()); }
  void Clear() noexcept { m_entries.clear(); }

 private:
  std::vector<std::pair<std::string, uint32_t>> m_entries;
};

class LScriptProgram {
 public:
  // Drops every function and the global names; member names stay.
  void Reset();

  // The user function most recently defined under `name`, or null.
  const LScriptFunction* FindFunction(std::string_view name) const;
  // Null name or "" selects the top-level code; else as FindFunction.
  const LScriptFunction* FindCallable(std::string_view name) const;
  const LScriptFunction* TopLevel() const noexcept { return m_top.get(); }
  // The user functions in order of definition.
  const std::vector<std::unique_ptr<LScriptFunction>>& Functions() const noexcept { return m_functions; }

  const LScriptNameTable& Globals() const noexcept { return m_globals; }
  LScriptNameTable& Globals() noexcept { return m_globals; }
  // Member numbers: the same name gives the same number in every compile.
  uint32_t MemberNumber(std::string_view name) { return m_members.FindOrAdd(name); }

  void AddFunction(std::unique_ptr<LScriptFunction> function);
  // Builtin names by builtin number, kept for listings.
  void SetBuiltinNames(std::vector<std::string> names) { m_builtin_names = std::move(names); }
  void SetTopLevel(std::unique_ptr<LScriptFunction> function) { m_top = std::move(function); }

  // A readable listing of every function (user functions, latest first, then
  // the top level), for tests and diagnostics. Numbers are shown as the kind
  // says.
  std::string Dump(LScriptNumberKind kind) const;

 private:
  std::vector<std::unique_ptr<LScriptFunction>> m_functions;  // in order of definition
  std::unique_ptr<LScriptFunction> m_top;
  LScriptNameTable m_globals;
  LScriptNameTable m_members;
  std::vector<std::string> m_builtin_names;
};

// The name of an instruction's operation ("AddStorePop", "JumpIfZero").
std::string_view ScriptOpName(LScriptOp op);
