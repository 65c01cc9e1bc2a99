/*
 * Evaluates integer expressions in a text that can also set variables, define macros and call
 * macros or builtins. NextToken keeps one token of lookahead, and Expression, Term and Factor
 * descend through it by precedence, each leaving the first token it cannot use to its caller.
 * Variables and arguments live on two stacks; Call opens a new level on both and drops it
 * afterwards. Bad input and exceeded limits yield 0 instead of stopping the run, and limits on
 * steps, nesting and macro depth bound the work.
 */
#include "script/calc.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/log.h"
#include "foundation/text/text_read.h"

namespace {

// The arithmetic below goes through unsigned because signed overflow is undefined in C++; here
// 2147483647 + 1 becomes -2147483648.
int32_t Wrap(uint32_t value) noexcept { return static_cast<int32_t>(value); }
int32_t Add(int32_t a, int32_t b) noexcept { return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) noexcept { return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Mul(int32_t a, int32_t b) noexcept { return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t Neg(int32_t a) noexcept { return Wrap(0u - static_cast<uint32_t>(a)); }

int32_t Sqrt(LCalc&, std::span<const int32_t> args) { return LCalc::RoundedSqrt(LCalc::Arg(args, 0)); }

int32_t Min(LCalc&, std::span<const int32_t> args) {
  // A call in a text passes at least one value, as "min()" pushes a 0; the test is for handlers
  // called with an empty span.
  return args.empty() ? 0 : *std::min_element(args.begin(), args.end());
}

int32_t Max(LCalc&, std::span<const int32_t> args) {
  return args.empty() ? 0 : *std::max_element(args.begin(), args.end());
}

}  // namespace

LCalc::LCalc() {
  AddBuiltin("sqrt", Sqrt);
  AddBuiltin("min", Min);
  AddBuiltin("max", Max);
}

// Rounds to the nearest integer, 0 for negative input. For 7 the root is 2 and 7 - 4 = 3 exceeds
// 2, giving 3; for 6 the rest is 2, so it stays 2. 64 bits are needed because 46341 squared no
// longer fits in 32.
int32_t LCalc::RoundedSqrt(int32_t value) noexcept {
  const int64_t x = value;
  if (x <= 0) return 0;
  int64_t root = static_cast<int64_t>(std::sqrt(static_cast<double>(x)));
  while (root * root > x) --root;
  while ((root + 1) * (root + 1) <= x) ++root;
  // Between root and root + 1 the midpoint's square is root^2 + root + 1/4.
  if (x - root * root > root) ++root;
  return static_cast<int32_t>(root);
}

void LCalc::AddBuiltin(std::string_view name, BuiltinFn handler) { m_builtins.push_back({LStr(name), handler}); }

// A builtin may call this in the middle of an outer run, so the reader and the current token are
// saved and restored. Only the outermost run refills the step budget; nested ones share it. The
// text is not copied and must outlive the run.
int32_t LCalc::RunText(std::string_view text) {
  if (m_run_depth == 0) {
    m_steps_left = kStepBudget;
    m_refusal_logged = false;
  }
  ++m_run_depth;
  Reader saved_reader = std::move(m_reader);
  const Token saved_token = m_token;
  const char saved_punct = m_punct;
  const int32_t saved_number = m_number;
  const std::string_view saved_word = m_word;
  m_reader = Reader{LStr(), text, 0};
  const int32_t value = RunBody();
  m_reader = std::move(saved_reader);
  m_token = saved_token;
  m_punct = saved_punct;
  m_number = saved_number;
  m_word = saved_word;
  --m_run_depth;
  return value;
}

// Looks only at the newest m_created variables, those of the current call level. A macro that sets
// "x" therefore makes its own, and the caller's "x" shows again after the call.
int32_t LCalc::SetVar(std::string_view name, int32_t value) {
  const auto created_begin = m_variables.end() - m_created;
  for (auto it = m_variables.end(); it != created_begin;) {
    --it;
    if (it->name == name) {
      it->value = value;
      return value;
    }
  }
  m_variables.push_back({LStr(name), value});
  ++m_created;
  return value;
}

// Searches newest first through all levels, so a macro can read its callers' variables. An unknown
// name is 0.
int32_t LCalc::GetVar(std::string_view name) const noexcept {
  for (auto it = m_variables.rbegin(); it != m_variables.rend(); ++it) {
    if (it->name == name) return it->value;
  }
  return 0;
}

std::vector<LCalc::Variable> LCalc::Variables() const { return {m_variables.rbegin(), m_variables.rend()}; }

// Goes in at the old end, reversed, so existing variables win over the added ones and earlier
// entries of the list over later ones. This takes the order Variables() returns. m_created stays
// as it is, so a call does not drop them.
void LCalc::AppendVariables(std::span<const Variable> variables) {
  m_variables.insert(m_variables.begin(), variables.rbegin(), variables.rend());
}

void LCalc::AppendMacros(std::span<const Macro> macros) {
  for (const Macro& macro : macros) {
    const bool known = std::any_of(m_macros.begin(), m_macros.end(),
                                   [&](const Macro& mine) { return mine.name == macro.name; });
    if (!known) m_macros.push_back(macro);
  }
}

// A line break counts as ";". Text between two "#" is one token, running to the end of the text if
// the second is missing. Numbers wrap at 32 bits: 4294967297 reads as 1.
void LCalc::NextToken() {
  const std::string_view text = m_reader.text;
  size_t& at = m_reader.at;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '\r' || c == '\n') {
      ++at;
      m_token = Token::kPunct;
      m_punct = ';';
      return;
    }
    if (std::string_view("%()*+,-/;=").find(static_cast<char>(c)) != std::string_view::npos) {
      ++at;
      m_token = Token::kPunct;
      m_punct = static_cast<char>(c);
      return;
    }
    if (c == '#') {
      const size_t start = ++at;
      const size_t end = std::min(text.find('#', start), text.size());
      m_word = text.substr(start, end - start);
      at = end < text.size() ? end + 1 : end;
      m_token = Token::kText;
      return;
    }
    if (IsDigitChar(c)) {
      uint32_t number = 0;
      while (at < text.size() && IsDigitChar(text[at])) {
        number = number * 10 + static_cast<uint32_t>(text[at] - '0');
        ++at;
      }
      m_number = Wrap(number);
      m_token = Token::kNumber;
      return;
    }
    if (IsNameStartChar(c)) {
      const size_t start = at;
      while (at < text.size() && IsNameChar(text[at])) ++at;
      m_word = text.substr(start, at - start);
      m_token = Token::kName;
      return;
    }
    ++at;  // blanks, "." and every other byte
  }
  m_token = Token::kEnd;
}

int32_t LCalc::RunBody() {
  NextToken();
  int32_t value = 0;
  while (m_token != Token::kEnd) {
    value = Expression();
    // Drops whatever token stopped the expression, so the loop moves on even when nothing could be
    // read. "3;4" gives 4.
    NextToken();
  }
  return value;
}

int32_t LCalc::Expression() {
  m_term_cut = false;
  int32_t value = Term();
  while (IsPunct('+') || IsPunct('-')) {
    const bool plus = m_punct == '+';
    NextToken();
    const int32_t term = Term();
    value = plus ? Add(value, term) : Sub(value, term);
  }
  return value;
}

int32_t LCalc::Term() {
  int32_t value = Factor();
  // After a zero divisor every term around it ends too, up to the next
  // delimited expression: "x = 7 / 0 * 3" leaves the "*" to the text.
  while (!m_term_cut && (IsPunct('*') || IsPunct('/'))) {
    const bool times = m_punct == '*';
    NextToken();
    const int32_t factor = Factor();
    if (times) {
      value = Mul(value, factor);
    } else if (factor == 0) {
      // The whole term becomes 0, including factors already multiplied in: "5 * 7 / 0" is 0.
      m_term_cut = true;
      return 0;
    } else {
      value = factor == -1 ? Neg(value) : value / factor;  // -2147483648 / -1 wraps to itself
    }
  }
  return value;
}

int32_t LCalc::Factor() {
  // Parentheses, minus signs, assignments and calls all recurse through here, macro bodies
  // included, so this one count bounds the C++ stack.
  if (m_nesting >= kMaxNesting) {
    Refuse("expressions nest too deep");
    return 0;  // the token is left; the enclosing loops skip it
  }
  ++m_nesting;
  const int32_t value = FactorInside();
  --m_nesting;
  return value;
}

int32_t LCalc::FactorInside() {
  switch (m_token) {
    case Token::kNumber: {
      const int32_t value = m_number;
      NextToken();
      return value;
    }
    case Token::kName: {
      const std::string_view name = m_word;
      NextToken();
      if (IsPunct('=')) {
        NextToken();
        // The assignment takes a whole expression and yields its value: "2 * x = 3 + 4" sets x to
        // 7 and gives 14, and "a = b = 5" sets both.
        return SetVar(name, Expression());
      }
      if (m_token == Token::kText) {
        // A name followed by "#...#" defines a macro or replaces its body. After "dbl#%0*2#;" the
        // call "dbl(4)" gives 8.
        const LStr body(m_word);
        auto known = std::find_if(m_macros.begin(), m_macros.end(), [&](const Macro& m) { return m.name == name; });
        if (known != m_macros.end()) {
          known->body = body;
        } else {
          m_macros.push_back({LStr(name), body});
        }
        NextToken();
        return 0;
      }
      if (IsPunct('(')) return Call(name);
      return GetVar(name);
    }
    case Token::kPunct:
      break;
    default:
      return 0;
  }
  if (m_punct == '-') {
    NextToken();
    return Neg(Factor());
  }
  if (m_punct == '(') {
    NextToken();
    return Sequence();
  }
  // "%0" is the first argument, "%i" the one whose index is in the variable i, and "%i(...)"
  // repeats its body over the arguments.
  if (m_punct == '%') {
    NextToken();
    if (m_token == Token::kNumber) {
      const int32_t index = m_number;
      NextToken();
      return Argument(index);
    }
    if (m_token == Token::kName) {
      const std::string_view counter = m_word;
      NextToken();
      if (IsPunct('(')) return ArgumentLoop(counter);
      return Argument(GetVar(counter));
    }
  }
  return 0;  // any other token: left for the caller
}

// The value is that of the last expression: "3*(1;2)" is 6. A missing ")" ends it at the end of
// the text.
int32_t LCalc::Sequence() {
  int32_t value = Expression();
  while (m_token != Token::kEnd && !IsPunct(')')) {
    NextToken();
    value = Expression();
  }
  if (IsPunct(')')) NextToken();
  m_term_cut = false;  // a cut inside parentheses stays inside
  return value;
}

int32_t LCalc::Call(std::string_view name) {
  NextToken();  // past "("
  const size_t pushed_before = m_arguments.size();
  while (true) {
    const int32_t value = Expression();
    m_arguments.push_back(value);
    if (!IsPunct(',')) break;
    NextToken();
  }
  const size_t count = m_arguments.size() - pushed_before;

  // The level changes only after the arguments are evaluated, so "%0" or an assignment among them
  // still belongs to the caller.
  const uint32_t caller_created = m_created;
  const size_t caller_base = m_argument_base;
  const size_t caller_count = m_argument_count;
  m_created = 0;
  m_argument_base = pushed_before;
  m_argument_count = count;

  int32_t result = 0;
  // The depth limit alone does not bound the time: a macro f with the body "f();f()" could double
  // its calls at every level.
  if (TakeStep()) {
    // Macros are looked up first, so one named "min" replaces the builtin.
    const auto macro = std::find_if(m_macros.begin(), m_macros.end(), [&](const Macro& m) { return m.name == name; });
    if (macro != m_macros.end()) {
      if (m_macro_depth >= kMaxMacroDepth) {
        Refuse("macros nest deeper than 64");
      } else {
        ++m_macro_depth;
        Reader caller = std::move(m_reader);
        // The reader keeps its own body, since running it may redefine this macro or grow
        // m_macros. The view is set afterwards so that it points into that owner.
        m_reader = Reader{macro->body, {}, 0};
        m_reader.text = m_reader.owner.View();
        result = RunBody();
        m_reader = std::move(caller);
        --m_macro_depth;
      }
    } else {
      const auto builtin = std::find_if(m_builtins.begin(), m_builtins.end(),
                                        [&](const Builtin& b) { return b.name == name; });
      if (builtin != m_builtins.end()) {
        // A copy: a builtin may run text that pushes arguments of its own.
        const std::vector<int32_t> args(m_arguments.begin() + static_cast<ptrdiff_t>(pushed_before),
                                        m_arguments.end());
        result = builtin->handler(*this, args);
      }
    }
  }

  m_variables.resize(m_variables.size() - m_created);
  m_created = caller_created;
  m_argument_base = caller_base;
  m_argument_count = caller_count;
  m_arguments.resize(pushed_before);
  NextToken();  // the token after ")"
  m_term_cut = false;
  return result;
}

// Rereads the body from its start for each pass. The counter begins at its current value, and the
// body runs once before the first test. With arguments 3, 4, 5, "s=0;i=0;%i(s=s+%i)" leaves s at
// 12 and i at 3; the loop itself yields 0.
int32_t LCalc::ArgumentLoop(std::string_view counter) {
  const size_t body_start = m_reader.at;  // just after "("
  while (true) {
    NextToken();
    Sequence();
    const int32_t next = SetVar(counter, Add(GetVar(counter), 1));
    if (next >= 0 && static_cast<size_t>(next) >= m_argument_count) return 0;
    // A body that keeps setting its counter back would never reach the count; the budget ends it.
    if (!TakeStep()) {
      // Skip the rest of the run's text of this loop: the body is already read.
      return 0;
    }
    m_reader.at = body_start;
  }
}

// An index outside the current call's arguments gives 0, never a value of another level.
int32_t LCalc::Argument(int64_t index) const noexcept {
  if (index < 0 || static_cast<uint64_t>(index) >= m_argument_count) return 0;
  return m_arguments[m_argument_base + static_cast<size_t>(index)];
}

bool LCalc::TakeStep() {
  if (m_steps_left == 0) {
    Refuse("it ran past its step budget");
    return false;
  }
  --m_steps_left;
  return true;
}

// Logs only the first refusal of an outermost run. Evaluation goes on, with 0 for the refused
// part.
void LCalc::Refuse(std::string_view why) {
  if (m_refusal_logged) return;
  m_refusal_logged = true;
  std::string line = "Layout text cut short: ";
  line += why;
  LogLine(line);
}
