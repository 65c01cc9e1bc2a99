// The script compiler: turns script text into the instruction arrays of a
// program, one for the top-level statements and one per defined function.
// A recursive-descent parser over a one-token lookahead emits code as it
// goes and rewrites the last emitted instruction for assignments, increments,
// fused operands and statement ends. It keeps a compile-time stack count per
// function so that each function knows its stack need. Nesting is capped so
// that deep input reports "Stack" instead of exhausting the C++ stack.
// Only the first error is reported to the source; the compile reads on to the
// end of the text.
// One thread at a time, with the engine that owns the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_code.h"

class LScriptSource;

// Error codes kept by the engines; the words are those given to the source.
enum class LScriptError : uint32_t {
  kNone = 0,
  kMemory = 1,
  kStack = 2,
  kEOF = 3,
  kPrim = 4,
  kClose = 5,
  kArgList = 6,
  kNumArgs = 7,
  kNoMethod = 8,
  kNoLvalue = 9,
  kMember = 10,
};
std::string_view ScriptErrorWord(LScriptError error);

// What the compiler asks of the engine it compiles for.
class LScriptCompileHost {
 public:
  struct Builtin {
    std::string_view name;
    uint32_t number;
    uint8_t min_args;
    uint8_t max_args;
  };

  virtual LScriptNumberKind NumberKind() const = 0;
  // The builtin registered last under `name`, or null.
  virtual const Builtin* FindBuiltin(std::string_view name) const = 0;
  // True when a quoted text is a name (every engine says so).
  virtual bool QuotedTextIsName(std::string_view text) = 0;

 protected:
  ~LScriptCompileHost() = default;
};

class LScriptCompiler {
 public:
  static constexpr uint32_t kMaxDepth = 256;  // nesting levels before "Stack"
  // Value-stack cells a function may need; more is "Memory".
  static constexpr uint32_t kMaxStackNeed = 1u << 16;

  LScriptCompiler(LScriptSource& source, LScriptProgram& program, LScriptCompileHost& host);
  LScriptCompiler(const LScriptCompiler&) = delete;
  LScriptCompiler& operator=(const LScriptCompiler&) = delete;

  // Compiles the whole text into the program (which the caller has reset).
  // Returns the first error, or kNone.
  LScriptError Run();

 private:
  enum class Tok : uint8_t;
  class DepthGuard;

  // Tokens.
  bool GetChar(uint8_t& c);
  void Next();
  void ReadNumber(uint8_t first);
  void ReadName(uint8_t first);
  void ReadQuoted();
  void SkipLineComment();
  void SkipBlockComment();

  // Grammar.
  void Statements();
  void Assignment();
  void Conditional();
  void Or();
  void And();
  void Equality();
  void Relational();
  void Additive();
  void Term();
  void Unary();
  void Postfix();
  void Primary();
  void Call(const std::string& name);
  void Define(const std::string& name);
  void Variable(const std::string& name);
  void Sequence();
  void Loop();

  // Code.
  void Emit(const LScriptInstr& instr);
  void Emit(LScriptOp op, uint32_t operand = 0);
  void EmitConst(const LScriptImm& value);
  void EmitSlot(LScriptSlotOp op, LScriptMode mode, uint32_t operand, int32_t step = 0);
  size_t EmitForwardJump(LScriptOp op);
  void PatchJump(size_t at);
  void EmitBackJump(size_t target);
  void Unemit();
  void EmitBinary(LScriptOp op, size_t right_start);
  void StatementEnd();
  const LScriptInstr* Last() const;
  // True when the last instruction is Load or LoadArray; gives its mode and operand.
  bool LastIsLvalue(LScriptMode& mode, uint32_t& operand) const;
  void Account(int pops, int pushes);
  LScriptImm MakeNumber(int32_t value) const;
  LScriptImm Negated(const LScriptImm& value) const;

  void Error(LScriptError error);

  LScriptSource& m_source;
  LScriptProgram& m_program;
  LScriptCompileHost& m_host;
  const LScriptNumberKind m_kind;

  Tok m_tok;
  std::string m_text;      // name or number text of the current token
  LScriptImm m_number;     // value of the last number token

  // The function being compiled.
  std::vector<LScriptInstr>* m_code = nullptr;
  uint32_t m_count = 0;         // compile-time stack count
  uint64_t m_max_count = 0;     // the function's stack need so far
  uint32_t m_callee_locals = 0; // deepest locals need of the functions it calls
  LScriptNameTable* m_locals = nullptr;  // null at top level

  uint32_t m_depth = 0;
  LScriptError m_error = LScriptError::kNone;
};
