// The direct layout evaluator: reads a layout text and computes it as it
// goes, on signed 32-bit integers, with variables, macros, builtins and
// macro arguments. The pane-reading layout builtins are added by a subclass
// through AddBuiltin.
// Tokens: % ( ) * + , - / ; = are themselves; CR and LF are ";"; "#...#" is a
// text; digits are a decimal number (wrapping at 32 bits); a letter, "_" or a
// byte of 0x80 and above starts a name of letters, digits and "_"; every
// other byte is skipped.
// Meaning: a text is expressions, each followed by exactly one skipped token;
// its value is the last one's. + - * and negation wrap; division truncates
// toward zero, -2147483648 / -1 gives -2147483648, and a zero divisor makes
// the whole term 0 and ends it there, along with every term around it up to
// the enclosing parentheses, argument list or text. A factor is a number, "-" factor,
// "(" expressions separated by any one token ")", name = expression, name
// #body# (defines a macro, value 0), name(arguments) (a macro first, else a
// builtin, else 0), a name (0 when undefined), %n and %name (an argument of
// the running macro, 0 out of range), or %i(body) (runs body, then i += 1,
// again while i is below the argument count). Any other token is 0 and is
// left for the caller. Variables have dynamic scope: a call's new variables
// go when it returns.
// Bounds, so that no layout text can stall or overflow the program: macros
// nest at most kMaxMacroDepth deep (a deeper call gives 0), expressions at
// most kMaxNesting factors deep, and one outermost RunText may make at most
// kStepBudget calls and loop passes. A call, loop pass or factor past a bound
// gives 0, and one line is logged per outermost run.
// An evaluator is used by one thread at a time (the main thread).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"

class LCalc {
 public:
  static constexpr uint32_t kMaxMacroDepth = 64;
  static constexpr uint32_t kMaxNesting = 256;        // factors inside factors, macros included
  static constexpr uint64_t kStepBudget = 1'000'000;  // calls and loop passes per outermost run

  // A builtin gets the call's arguments (never fewer than one: an empty list
  // passes a single 0). A subclass's builtins cast `calc` to their class.
  using BuiltinFn = int32_t (*)(LCalc& calc, std::span<const int32_t> args);

  struct Variable {
    LStr name;
    int32_t value = 0;
  };
  struct Macro {
    LStr name;
    LStr body;
  };

  // Registers "sqrt", "min" and "max".
  LCalc();
  virtual ~LCalc() = default;
  LCalc(const LCalc&) = delete;
  LCalc& operator=(const LCalc&) = delete;

  // Evaluates a text and returns the value of its last expression; 0 for an
  // empty text.
  int32_t RunText(std::string_view text);
  // Assigns like an assignment at the current level; returns the value.
  int32_t SetVar(std::string_view name, int32_t value);
  // The most recent variable of that name, or 0.
  int32_t GetVar(std::string_view name) const noexcept;

  // Adds a builtin after those already registered; an earlier one of the same
  // name is found first.
  void AddBuiltin(std::string_view name, BuiltinFn handler);
  // Argument `index` of a builtin call, 0 when it was not given.
  static int32_t Arg(std::span<const int32_t> args, size_t index) noexcept {
    return index < args.size() ? args[index] : 0;
  }
  // The square root rounded to the nearest integer (halves away from zero);
  // 0 for a negative value. The "sqrt" builtin.
  static int32_t RoundedSqrt(int32_t x) noexcept;

  // The variables, most recent first, and the macros, for hosts that carry
  // definitions from one evaluator to the next.
  std::vector<Variable> Variables() const;
  const std::vector<Macro>& Macros() const noexcept { return m_macros; }
  // Adds the variables behind every existing one (they are found last) and
  // the macros whose names are not yet defined.
  void AppendVariables(std::span<const Variable> variables);
  void AppendMacros(std::span<const Macro> macros);

 private:
  enum class Token { kEnd, kNumber, kName, kText, kPunct };
  struct Reader {
    LStr owner;  // keeps a macro body alive while it runs
    std::string_view text;
    size_t at = 0;
  };

  void NextToken();
  bool IsPunct(char c) const noexcept { return m_token == Token::kPunct && m_punct == c; }
  int32_t RunBody();
  int32_t Expression();
  int32_t Term();
  int32_t Factor();
  int32_t FactorInside();
  int32_t Sequence();  // after "(": expressions separated by one token, then ")"
  int32_t Call(std::string_view name);
  int32_t ArgumentLoop(std::string_view counter);
  int32_t Argument(int64_t index) const noexcept;
  bool TakeStep();
  void Refuse(std::string_view why);

  // Variables, oldest first: the list's front is the vector's back.
  std::vector<Variable> m_variables;
  uint32_t m_created = 0;  // variables created at the current call level
  std::vector<Macro> m_macros;
  struct Builtin {
    LStr name;
    BuiltinFn handler;
  };
  std::vector<Builtin> m_builtins;
  std::vector<int32_t> m_arguments;
  size_t m_argument_base = 0;
  size_t m_argument_count = 0;

  Reader m_reader;
  Token m_token = Token::kEnd;
  char m_punct = 0;
  int32_t m_number = 0;
  std::string_view m_word;  // a name, or a text's inside

  bool m_term_cut = false;   // a zero divisor ended the term being read
  uint32_t m_run_depth = 0;  // nested RunText calls
  uint32_t m_macro_depth = 0;
  uint32_t m_nesting = 0;
  uint64_t m_steps_left = kStepBudget;
  bool m_refusal_logged = false;
};
