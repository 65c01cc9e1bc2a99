// The script engines' common machine: compile a text once, then set and read
// globals and call its functions by name any number of times.
// LScriptBase holds the program and drives the compiler; LScriptEngine<Traits>
// is the stack machine, written once over a value-traits type so that the
// float engine (cells with arrays) and the integer engine (plain 32-bit
// integers, no arrays) run the same instruction semantics. Functions cannot
// recurse and every call site's stack need is known at compile time, so the
// value stack and the locals are sized before a call and never grow while it
// runs. Each call has a step budget: a call that runs past it is refused
// (result 0) and one line is logged, so a looping script cannot stall its
// host.
// An engine is used by one thread at a time; calls do not nest.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_code.h"
#include "script/script_compiler.h"

class LCharSrc;
class LScriptSource;

class LScriptBase : protected LScriptCompileHost {
 public:
  static constexpr uint64_t kDefaultStepBudget = 10'000'000;

  LScriptBase(const LScriptBase&) = delete;
  LScriptBase& operator=(const LScriptBase&) = delete;
  virtual ~LScriptBase();

  // Compiles a text, replacing the previous program; globals start at 0.
  // Returns the error code (0 when the text compiled). Errors and their
  // position go to `source`.
  uint32_t Compile(LScriptSource& source);
  uint32_t Compile(LCharSrc& reader);
  uint32_t Compile(std::string_view text);

  // 0 after a successful compile; the code of the compile error otherwise
  // (3 before the first compile). Calls are refused while it is not 0.
  uint32_t ErrorCode() const noexcept { return m_error; }
  const LScriptProgram& Program() const noexcept { return m_program; }
  std::string Dump() const { return m_program.Dump(NumberKind()); }

  // Instructions one call may run before it is refused.
  void SetStepBudget(uint64_t steps) noexcept { m_step_budget = steps == 0 ? 1 : steps; }

 protected:
  LScriptBase() = default;

  // Registers this engine's builtins through AddBuiltin; runs before each
  // compile. Later registrations hide earlier ones of the same name.
  virtual void RegisterBuiltins() = 0;
  // Runs after each compile; nothing by default.
  virtual void AfterCompile() {}
  bool QuotedTextIsName(std::string_view text) override;
  const Builtin* FindBuiltin(std::string_view name) const override;

  // Adds a builtin name for the compiler; returns its number.
  uint32_t AddBuiltin(std::string_view name, uint8_t min_args, uint8_t max_args);

  // Releases the previous run state (globals, stack, arrays) before a compile.
  virtual void ClearRunState() = 0;
  // Sizes the stack and creates the globals after a compile; false when
  // memory runs out.
  virtual bool PrepareRun() = 0;

  LScriptProgram m_program;
  uint32_t m_error = static_cast<uint32_t>(LScriptError::kEOF);
  uint64_t m_step_budget = kDefaultStepBudget;

 private:
  std::deque<std::string> m_builtin_names;
  std::vector<Builtin> m_builtins;
};

template <class Traits>
class LScriptEngine : public LScriptBase {
 public:
  using Cell = typename Traits::Cell;
  // A builtin gets its arguments (first to last) and returns the result.
  using BuiltinFn = Cell (*)(LScriptEngine& engine, std::span<Cell> args);

  ~LScriptEngine() override;

  // Sets a global; an unknown name is ignored (nothing is created).
  void SetVar(std::string_view name, const Cell& value);
  // The global's value, or 0 for an unknown name.
  Cell GetVar(std::string_view name) const;

  // Calls the function `name` ("" for the top-level code) with `args`.
  // True when the call ran; false when it was refused (a compile error, an
  // unknown name, no memory for the stack, a call from inside a call, or the
  // step budget ran out), with `result` 0.
  bool CallFunction(std::string_view name, std::span<const Cell> args, Cell& result);
  // The same, returning the result (0 when refused).
  Cell CallFunction(std::string_view name, std::span<const Cell> args = {});

  // The arrays this engine has made that are still alive, for diagnostics.
  const typename Traits::Registry& Arrays() const noexcept { return m_arrays; }

 protected:
  LScriptEngine() = default;

  void RegisterBuiltins() override;
  LScriptNumberKind NumberKind() const override { return Traits::kKind; }
  // Puts a builtin at the front of the list.
  void Register(std::string_view name, BuiltinFn handler, uint8_t min_args, uint8_t max_args);

 private:
  struct Frame {
    Cell* args = nullptr;  // first argument; the result goes here
    uint32_t arg_count = 0;
    Cell* locals = nullptr;
    uint32_t local_count = 0;
  };
  struct SavedFrame {
    Frame frame;
    const LScriptInstr* return_to;
  };

  void ClearRunState() override;
  bool PrepareRun() override;
  bool Reserve(uint64_t stack_cells, uint64_t local_cells);
  bool Run(const LScriptFunction& function, std::span<const Cell> args, Cell& result);
  template <LScriptSlotOp kOp, LScriptMode kMode>
  Cell* Slot(Cell* sp, const LScriptInstr& instr, const Frame& frame);
  void LogBudget(std::string_view name);

  // Declared first so that it goes last, after every cell that holds arrays.
  typename Traits::Registry m_arrays;
  std::vector<BuiltinFn> m_handlers;
  std::vector<Cell> m_globals;
  std::unique_ptr<Cell[]> m_stack;
  uint64_t m_stack_size = 0;
  std::unique_ptr<Cell[]> m_locals;
  uint64_t m_locals_size = 0;
  std::vector<SavedFrame> m_frames;
  bool m_running = false;
  bool m_budget_logged = false;
};
