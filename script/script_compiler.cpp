/*
 * Compiles script text to stack-machine code in one pass, with no syntax tree between the two.
 * Next() turns source bytes into the token m_tok, and the grammar methods, from Assignment() for
 * the loosest operators down to Primary(), emit instructions as they recognise them. A grammar
 * method starts on the first token of its construct, stops on the token after it, and on success
 * leaves code that pushes one value. Variables are first emitted as loads, and assignments,
 * increments and statement ends then rewrite that last instruction. Alongside the code, m_count
 * follows the operand stack depth and m_max_count its peak, which becomes the function's stack
 * need.
 */
#include "script/script_compiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/text/text_read.h"
#include "script/script_source.h"

// Next() leaves one of these in m_tok, with the spelling of names and quoted texts in m_text and
// the value of numbers in m_number. No grammar rule takes kText, so Primary() answers it with
// kPrim where an operand is expected.
enum class LScriptCompiler::Tok : uint8_t {
  kEnd,
  kName,
  kNumber,
  kText,  // a quoted text the engine does not take as a name
  kEqual,         // ==
  kNotEqual,      // !=
  kLessEqual,     // <=
  kGreaterEqual,  // >=
  kAddAssign,     // +=
  kSubAssign,     // -=
  kMulAssign,     // *=
  kDivAssign,     // /=
  kIncrement,     // ++
  kDecrement,     // --
  kArgCount,      // $#
  kAssign,
  kNot,
  kLess,
  kGreater,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kHash,
  kAmp,
  kOpen,
  kClose,
  kComma,
  kColon,
  kSemicolon,
  kQuestion,
  kAt,
  kDollar,
  kDot,
  kOpenBracket,
  kCloseBracket,
  // Equality() reads this as a second spelling of !=.
  kCaret,
  kBar,
};

namespace {

// Indexed by the numeric value of LScriptError, so the order here has to follow that enumeration,
// and a new error needs its word at the matching position.
constexpr std::array<std::string_view, 11> kErrorWords = {
    "", "Memory", "Stack", "EOF", "Prim", "Close", "ArgList", "NumArgs", "NoMethod", "NoLvalue", "Member",
};

// How many values an instruction takes from the stack and leaves on it.
struct StackEffect {
  uint32_t pops;
  uint32_t pushes;
};

// The depth count rests on this table: Emit() applies an effect and Unemit() takes the same effect
// back. An instruction that moves values but is missing here would make the recorded stack need
// wrong. Example: a plain store is {1, 1}, and for an element it becomes {3, 1}, as the array cell
// and the index go too.
StackEffect EffectOf(const LScriptInstr& instr) {
  if (IsScriptSlotOp(instr.op)) {
    StackEffect effect{0, 0};
    switch (ScriptSlotOpOf(instr.op)) {
      case LScriptSlotOp::kLoad:
      case LScriptSlotOp::kLoadArray:
      case LScriptSlotOp::kPreInc:
      case LScriptSlotOp::kPostInc:
        effect = {0, 1};
        break;
      case LScriptSlotOp::kStore:
      case LScriptSlotOp::kAddStore:
      case LScriptSlotOp::kSubStore:
      case LScriptSlotOp::kMulStore:
      case LScriptSlotOp::kDivStore:
      case LScriptSlotOp::kAddFrom:
      case LScriptSlotOp::kSubFrom:
      case LScriptSlotOp::kMulFrom:
      case LScriptSlotOp::kDivFrom:
        effect = {1, 1};
        break;
      case LScriptSlotOp::kStorePop:
      case LScriptSlotOp::kAddStorePop:
      case LScriptSlotOp::kSubStorePop:
      case LScriptSlotOp::kMulStorePop:
      case LScriptSlotOp::kDivStorePop:
        effect = {1, 0};
        break;
      case LScriptSlotOp::kIncPop:
        break;
    }
    // An element is addressed by the array cell and the index under the value.
    if (ScriptModeOf(instr.op) == LScriptMode::kElement) effect.pops += 2;
    return effect;
  }
  switch (instr.op) {
    case LScriptOp::kPushConst:
    case LScriptOp::kArgCount:
      return {0, 1};
    case LScriptOp::kPop:
    case LScriptOp::kJumpIfZero:
      return {1, 0};
    case LScriptOp::kAdd:
    case LScriptOp::kSub:
    case LScriptOp::kMul:
    case LScriptOp::kDiv:
    case LScriptOp::kEq:
    case LScriptOp::kNe:
    case LScriptOp::kLt:
    case LScriptOp::kGt:
    case LScriptOp::kLe:
    case LScriptOp::kGe:
      return {2, 1};
    case LScriptOp::kNot:
    case LScriptOp::kNeg:
    case LScriptOp::kArgAt:
      return {1, 1};
    case LScriptOp::kCall:
    case LScriptOp::kBuiltin:
      // The operand is the argument count, so a call with 3 arguments takes 3 values and leaves
      // its one result.
      return {instr.operand, 1};
    default:
      // kJump, kNop and kEnd end up here, as they leave the stack alone.
      return {0, 0};
  }
}

// The popping form of a store or increment, for a statement end.
bool PoppingForm(LScriptSlotOp op, LScriptSlotOp& popping) {
  switch (op) {
    case LScriptSlotOp::kStore: popping = LScriptSlotOp::kStorePop; return true;
    case LScriptSlotOp::kAddStore: popping = LScriptSlotOp::kAddStorePop; return true;
    case LScriptSlotOp::kSubStore: popping = LScriptSlotOp::kSubStorePop; return true;
    case LScriptSlotOp::kMulStore: popping = LScriptSlotOp::kMulStorePop; return true;
    case LScriptSlotOp::kDivStore: popping = LScriptSlotOp::kDivStorePop; return true;
    case LScriptSlotOp::kPreInc:
    case LScriptSlotOp::kPostInc: popping = LScriptSlotOp::kIncPop; return true;
    default: return false;
  }
}

// Decimal digits with at most one '.', as the tokenizer collects them.
float FloatFromText(const std::string& text) {
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Only digits and a point reach here: too large is infinite, too small 0.
    const bool large = text.find_first_of("123456789") < text.find('.');
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return static_cast<float>(value);
}

// Decimal digits up to the '.', saturating like strtol on a 64-bit long, then
// reduced to 32 bits like the engine's arithmetic.
int32_t IntFromText(const std::string& text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c == '.') break;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so that value * 10 + digit cannot pass INT64_MAX.
    if (value > (uint64_t{INT64_MAX} - digit) / 10) {
      value = INT64_MAX;
      break;
    }
    value = value * 10 + digit;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

// A code beyond the table gives an empty view instead of reading past its end.
std::string_view ScriptErrorWord(LScriptError error) {
  const auto code = static_cast<uint32_t>(error);
  return code < kErrorWords.size() ? kErrorWords[code] : std::string_view();
}

// Limits how deep the grammar methods may recurse, so that deeply nested input ends in a kStack
// error and not in exhausted native stack. The constructor counts the level even when it refuses
// it, and the destructor takes it back in both cases, so the count stays balanced. Callers have to
// test the guard and skip the recursion when it is false.
class LScriptCompiler::DepthGuard {
 public:
  explicit DepthGuard(LScriptCompiler& compiler) : m_compiler(compiler), m_ok(++compiler.m_depth <= kMaxDepth) {
    if (!m_ok) compiler.Error(LScriptError::kStack);
  }
  ~DepthGuard() { --m_compiler.m_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  explicit operator bool() const noexcept { return m_ok; }

 private:
  LScriptCompiler& m_compiler;
  bool m_ok;
};

// The number kind is asked for once here and decides in ReadNumber() how each literal is
// converted.
LScriptCompiler::LScriptCompiler(LScriptSource& source, LScriptProgram& program, LScriptCompileHost& host)
    : m_source(source), m_program(program), m_host(host), m_kind(host.NumberKind()), m_tok(Tok::kEnd) {}

// Compiles the whole source as the top-level function. m_locals stays null during this, which is
// how Variable() knows that new names are globals. The peak is kept in 64 bits and clamped before
// it is narrowed, so a huge value cannot wrap to a small one.
LScriptError LScriptCompiler::Run() {
  auto top = std::make_unique<LScriptFunction>(LStr());
  m_code = &top->m_code;
  m_locals = nullptr;
  m_count = 0;
  m_max_count = 0;
  m_callee_locals = 0;
  Statements();
  Emit(LScriptOp::kEnd);
  top->m_stack_need = static_cast<uint32_t>(std::min<uint64_t>(m_max_count, kMaxStackNeed));
  top->m_local_count = 0;
  top->m_locals_need = m_callee_locals;
  m_program.SetTopLevel(std::move(top));
  // The code vector now belongs to the program, so the pointer to it is dropped.
  m_code = nullptr;
  return m_error;
}

// Only the first error is kept and reported. Parsing goes on after it, so the other methods have
// to cope with operands that were never emitted.
void LScriptCompiler::Error(LScriptError error) {
  if (m_error != LScriptError::kNone) return;
  m_error = error;
  m_source.Error(ScriptErrorWord(error));
}

// ---------------------------------------------------------------- tokens

bool LScriptCompiler::GetChar(uint8_t& c) { return m_source.GetChar(c); }

// Clears m_text first, so a caller that still needs a name has to copy or use it before it
// advances. At the end of the source m_tok becomes kEnd.
void LScriptCompiler::Next() {
  m_text.clear();
  for (;;) {
    uint8_t c;
    if (!GetChar(c)) {
      m_tok = Tok::kEnd;
      return;
    }
    // The byte after c decides two-byte tokens; it is pushed back otherwise.
    auto followed_by = [this](uint8_t wanted) {
      uint8_t next;
      // Nothing was read at the end of the source, so there is nothing to push back.
      if (!GetChar(next)) return false;
      if (next == wanted) return true;
      m_source.UngetChar();
      return false;
    };
    if (IsNameStartChar(c)) {
      ReadName(c);
      return;
    }
    if (IsDigitChar(c)) {
      ReadNumber(c);
      return;
    }
    switch (c) {
      // Handled apart from followed_by because a comment yields no token: the loop has to go on to
      // whatever follows it.
      case '/': {
        uint8_t next;
        if (GetChar(next)) {
          if (next == '/') {
            SkipLineComment();
            continue;
          }
          if (next == '*') {
            SkipBlockComment();
            continue;
          }
          if (next == '=') {
            m_tok = Tok::kDivAssign;
            return;
          }
          m_source.UngetChar();
        }
        m_tok = Tok::kSlash;
        return;
      }
      case '.': {
        uint8_t next;
        if (GetChar(next)) {
          // A point directly before a digit starts a number, so ".5" is one token. Before anything
          // else it is the member operator.
          if (IsDigitChar(next)) {
            m_text.push_back('.');  // m_text is empty here
            ReadNumber(next);
            return;
          }
          m_source.UngetChar();
        }
        m_tok = Tok::kDot;
        return;
      }
      case '"':
        ReadQuoted();
        return;
      case '=': m_tok = followed_by('=') ? Tok::kEqual : Tok::kAssign; return;
      case '!': m_tok = followed_by('=') ? Tok::kNotEqual : Tok::kNot; return;
      case '<': m_tok = followed_by('=') ? Tok::kLessEqual : Tok::kLess; return;
      case '>': m_tok = followed_by('=') ? Tok::kGreaterEqual : Tok::kGreater; return;
      case '*': m_tok = followed_by('=') ? Tok::kMulAssign : Tok::kStar; return;
      case '$': m_tok = followed_by('#') ? Tok::kArgCount : Tok::kDollar; return;
      case '+': {
        uint8_t next;
        m_tok = Tok::kPlus;
        if (GetChar(next)) {
          if (next == '=') m_tok = Tok::kAddAssign;
          else if (next == '+') m_tok = Tok::kIncrement;
          else m_source.UngetChar();
        }
        return;
      }
      case '-': {
        uint8_t next;
        m_tok = Tok::kMinus;
        if (GetChar(next)) {
          if (next == '=') m_tok = Tok::kSubAssign;
          else if (next == '-') m_tok = Tok::kDecrement;
          else m_source.UngetChar();
        }
        return;
      }
      case '#': m_tok = Tok::kHash; return;
      case '&': m_tok = Tok::kAmp; return;
      case '(': m_tok = Tok::kOpen; return;
      case ')': m_tok = Tok::kClose; return;
      case ',': m_tok = Tok::kComma; return;
      case ':': m_tok = Tok::kColon; return;
      case ';': m_tok = Tok::kSemicolon; return;
      case '?': m_tok = Tok::kQuestion; return;
      case '@': m_tok = Tok::kAt; return;
      case '[': m_tok = Tok::kOpenBracket; return;
      case ']': m_tok = Tok::kCloseBracket; return;
      case '^': m_tok = Tok::kCaret; return;
      case '|': m_tok = Tok::kBar; return;
      default:
        break;  // white space and every byte without a meaning is skipped
    }
  }
}

void LScriptCompiler::SkipLineComment() {
  uint8_t c;
  while (GetChar(c) && c != '\r' && c != '\n') {
  }
}

void LScriptCompiler::SkipBlockComment() {
  uint8_t c;
  uint8_t previous = 0;
  while (GetChar(c)) {
    if (previous == '*' && c == '/') return;
    previous = c;
  }
}

void LScriptCompiler::ReadName(uint8_t first) {
  m_text.push_back(static_cast<char>(first));
  uint8_t c;
  while (GetChar(c)) {
    if (!IsNameChar(c)) {
      m_source.UngetChar();
      break;
    }
    m_text.push_back(static_cast<char>(c));
  }
  m_tok = Tok::kName;
}

// Takes at most one point. "1.2.3" therefore stops at the second one, which is pushed back, and
// the next call of Next() reads ".3" as a number of its own.
void LScriptCompiler::ReadNumber(uint8_t first) {
  // m_text holds "." when the number began with a point.
  bool point = !m_text.empty();
  m_text.push_back(static_cast<char>(first));
  uint8_t c;
  while (GetChar(c)) {
    if (IsDigitChar(c)) {
      m_text.push_back(static_cast<char>(c));
    } else if (c == '.' && !point) {
      point = true;
      m_text.push_back('.');
    } else {
      m_source.UngetChar();
      break;
    }
  }
  if (m_kind == LScriptNumberKind::kFloat) {
    m_number.f = FloatFromText(m_text);
  } else {
    m_number.i = IntFromText(m_text);
  }
  m_tok = Tok::kNumber;
}

// Collects the text without its quotes. A backslash turns t and n into tab and newline, and any
// other byte after it stands for itself, so \" puts a quote into the text. Only white space may
// separate texts that are to be joined: a comment between two of them leaves two tokens. The host
// then decides whether the result acts as a name, in which case it can also name a variable or a
// function.
void LScriptCompiler::ReadQuoted() {
  for (;;) {
    uint8_t c;
    bool closed = false;
    while (GetChar(c)) {
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\') {
        if (!GetChar(c)) break;
        if (c == 't') c = '\t';
        else if (c == 'n') c = '\n';
      }
      m_text.push_back(static_cast<char>(c));
    }
    if (!closed) break;
    // Texts with only white space between them are one text.
    bool another = false;
    // Looks past white space for another opening quote. A byte that is something else is pushed
    // back for Next(), while the white space stays consumed.
    while (GetChar(c)) {
      if (IsSpaceChar(c)) continue;
      if (c == '"') another = true;
      else m_source.UngetChar();
      break;
    }
    if (!another) break;
  }
  m_tok = m_host.QuotedTextIsName(m_text) ? Tok::kName : Tok::kText;
}

// ---------------------------------------------------------------- grammar

void LScriptCompiler::Statements() {
  Next();
  while (m_tok != Tok::kEnd) {
    Assignment();
    if (m_tok == Tok::kSemicolon) StatementEnd();
    // The skip also guarantees progress: Primary() consumes nothing when it meets a stray token
    // such as ")", and without this step the loop would stay on it forever.
    Next();  // one token is skipped whatever it is
  }
}

// The target is parsed as an ordinary load, which is removed again and replaced by a store after
// the right side. For a[1] = 2 the code is load-array a, push 1, element load. Unemit() takes the
// element load off and leaves the array cell and the index on the stack, then 2 is pushed and the
// element store takes all three. The recursion makes a = b = 1 assign from the right.
void LScriptCompiler::Assignment() {
  DepthGuard guard(*this);
  if (!guard) return;
  Conditional();
  LScriptSlotOp op;
  switch (m_tok) {
    case Tok::kAssign: op = LScriptSlotOp::kStore; break;
    case Tok::kAddAssign: op = LScriptSlotOp::kAddStore; break;
    case Tok::kSubAssign: op = LScriptSlotOp::kSubStore; break;
    case Tok::kMulAssign: op = LScriptSlotOp::kMulStore; break;
    case Tok::kDivAssign: op = LScriptSlotOp::kDivStore; break;
    default: return;
  }
  Next();
  LScriptMode mode;
  uint32_t operand;
  if (!LastIsLvalue(mode, operand)) {
    Error(LScriptError::kNoLvalue);
    // The right side is still parsed, so that its tokens are consumed and do not start a new
    // statement.
    Assignment();
    return;
  }
  Unemit();
  Assignment();
  EmitSlot(op, mode, operand);
}

// Without a ":" part the false case yields 0. The part after ":" is a Conditional(), so a chain of
// them groups to the right.
void LScriptCompiler::Conditional() {
  Or();
  if (m_tok != Tok::kQuestion) return;
  Next();
  const size_t if_zero = EmitForwardJump(LScriptOp::kJumpIfZero);
  // Only one branch runs, so both have to be counted from the same depth. With 3 values below, the
  // first branch ends at 4, the count goes back to 3, and the second also ends at 4. Without the
  // reset the total would come to 5.
  const uint32_t count = m_count;
  Assignment();
  const size_t to_end = EmitForwardJump(LScriptOp::kJump);
  // Patched after the closing kJump of the first branch has been emitted, so the zero case lands
  // behind that jump, on the start of the second branch.
  PatchJump(if_zero);
  m_count = count;
  if (m_tok == Tok::kColon) {
    Next();
    DepthGuard guard(*this);
    if (guard) Conditional();
  } else {
    EmitConst(MakeNumber(0));
  }
  // Keeps later steps from rewriting the end of one branch as if it were the whole expression.
  // With a load or constant in last place, StatementEnd() could remove it, or Assignment() could
  // take it for a target, while the other branch stayed as it was. So "a ? b : c = 1" gives
  // kNoLvalue.
  Emit(LScriptOp::kNop);
  PatchJump(to_end);
}

// Short-circuits: a nonzero left side gives 1 and skips the right side, otherwise the result is
// the right side's own value, not reduced to 0 or 1. So 0 | 7 is 7, and 7 | 0 is 1.
void LScriptCompiler::Or() {
  And();
  if (m_tok != Tok::kBar) return;
  Next();
  const size_t if_zero = EmitForwardJump(LScriptOp::kJumpIfZero);
  const uint32_t count = m_count;
  EmitConst(MakeNumber(1));
  const size_t to_end = EmitForwardJump(LScriptOp::kJump);
  PatchJump(if_zero);
  m_count = count;
  {
    DepthGuard guard(*this);
    if (guard) Or();
  }
  Emit(LScriptOp::kNop);
  PatchJump(to_end);
}

// Mirror image of Or(): a zero left side gives 0 without running the right side, otherwise the
// result is the right side's value. So 2 & 7 is 7.
void LScriptCompiler::And() {
  Equality();
  if (m_tok != Tok::kAmp) return;
  Next();
  const size_t if_zero = EmitForwardJump(LScriptOp::kJumpIfZero);
  const uint32_t count = m_count;
  {
    DepthGuard guard(*this);
    if (guard) And();
  }
  const size_t to_end = EmitForwardJump(LScriptOp::kJump);
  PatchJump(if_zero);
  m_count = count;
  EmitConst(MakeNumber(0));
  Emit(LScriptOp::kNop);
  PatchJump(to_end);
}

// The loop groups operators of this level from the left, as do the three levels below it: a - b -
// c is (a - b) - c.
void LScriptCompiler::Equality() {
  Relational();
  for (;;) {
    LScriptOp op;
    if (m_tok == Tok::kEqual) op = LScriptOp::kEq;
    else if (m_tok == Tok::kNotEqual || m_tok == Tok::kCaret) op = LScriptOp::kNe;
    else return;
    Next();
    const size_t right = m_code->size();
    Relational();
    EmitBinary(op, right);
  }
}

void LScriptCompiler::Relational() {
  Additive();
  for (;;) {
    LScriptOp op;
    if (m_tok == Tok::kLess) op = LScriptOp::kLt;
    else if (m_tok == Tok::kGreater) op = LScriptOp::kGt;
    else if (m_tok == Tok::kLessEqual) op = LScriptOp::kLe;
    else if (m_tok == Tok::kGreaterEqual) op = LScriptOp::kGe;
    else return;
    Next();
    const size_t right = m_code->size();
    Additive();
    EmitBinary(op, right);
  }
}

void LScriptCompiler::Additive() {
  Term();
  for (;;) {
    LScriptOp op;
    if (m_tok == Tok::kPlus) op = LScriptOp::kAdd;
    else if (m_tok == Tok::kMinus) op = LScriptOp::kSub;
    else return;
    Next();
    // Remembers where the right operand's code begins, so EmitBinary() can tell whether it came
    // out as a single instruction.
    const size_t right = m_code->size();
    Term();
    EmitBinary(op, right);
  }
}

void LScriptCompiler::Term() {
  Unary();
  for (;;) {
    LScriptOp op;
    if (m_tok == Tok::kStar) op = LScriptOp::kMul;
    else if (m_tok == Tok::kSlash) op = LScriptOp::kDiv;
    else return;
    Next();
    const size_t right = m_code->size();
    Unary();
    EmitBinary(op, right);
  }
}

void LScriptCompiler::Unary() {
  switch (m_tok) {
    case Tok::kPlus: {
      Next();
      DepthGuard guard(*this);
      if (guard) Unary();
      return;
    }
    case Tok::kMinus: {
      Next();
      if (m_tok == Tok::kNumber) {
        // A negative constant; no postfix form applies to it.
        EmitConst(Negated(m_number));
        Next();
        return;
      }
      const bool negate = m_tok != Tok::kMinus;  // "- -x" is x
      if (!negate) Next();
      DepthGuard guard(*this);
      if (!guard) return;
      Unary();
      if (negate) Emit(LScriptOp::kNeg);
      return;
    }
    case Tok::kNot: {
      Next();
      DepthGuard guard(*this);
      if (!guard) return;
      Unary();
      Emit(LScriptOp::kNot);
      return;
    }
    case Tok::kIncrement:
    case Tok::kDecrement: {
      // Decrement has no instruction of its own: it is an increment whose step is -1.
      const int32_t step = m_tok == Tok::kIncrement ? 1 : -1;
      Next();
      DepthGuard guard(*this);
      if (!guard) return;
      Unary();
      LScriptMode mode;
      uint32_t operand;
      if (!LastIsLvalue(mode, operand)) {
        Error(LScriptError::kNoLvalue);
        return;
      }
      // The operand's load is taken back and its address reused. For an element, the array cell
      // and the index stay on the stack for the increment to take.
      Unemit();
      EmitSlot(LScriptSlotOp::kPreInc, mode, operand, step);
      return;
    }
    default:
      Postfix();
      return;
  }
}

// Applies suffixes from left to right, each one working on the last instruction emitted so far. In
// a[1][2] the element load made for [1] is itself turned into an array load when the second
// bracket is met.
void LScriptCompiler::Postfix() {
  Primary();
  for (;;) {
    LScriptMode mode;
    uint32_t operand;
    switch (m_tok) {
      case Tok::kIncrement:
      case Tok::kDecrement: {
        const int32_t step = m_tok == Tok::kIncrement ? 1 : -1;
        Next();
        if (!LastIsLvalue(mode, operand)) {
          Error(LScriptError::kNoLvalue);
          break;
        }
        Unemit();
        EmitSlot(LScriptSlotOp::kPostInc, mode, operand, step);
        break;
      }
      case Tok::kOpenBracket: {
        Next();
        // Changing the operation in place needs no recount, because kLoad and kLoadArray have the
        // same stack effect in each mode.
        if (LastIsLvalue(mode, operand)) {
          // The variable or element gets an array on first use.
          m_code->back().op = ScriptSlotOp(LScriptSlotOp::kLoadArray, mode);
        } else {
          Error(LScriptError::kNoLvalue);
        }
        Assignment();
        if (m_tok == Tok::kCloseBracket) {
          Next();
        } else {
          Error(LScriptError::kClose);
        }
        EmitSlot(LScriptSlotOp::kLoad, LScriptMode::kElement, 0);
        break;
      }
      case Tok::kDot: {
        Next();
        if (m_tok != Tok::kName) {
          Error(LScriptError::kMember);
          return;
        }
        if (LastIsLvalue(mode, operand)) {
          m_code->back().op = ScriptSlotOp(LScriptSlotOp::kLoadArray, mode);
        } else {
          Error(LScriptError::kNoLvalue);
        }
        // A member is an element whose index is the number the program assigns to its name, so
        // from here on p.x works like a bracketed index. The name has to be looked up before
        // Next() clears m_text.
        EmitConst(MakeNumber(static_cast<int32_t>(m_program.MemberNumber(m_text))));
        EmitSlot(LScriptSlotOp::kLoad, LScriptMode::kElement, 0);
        Next();
        break;
      }
      default:
        return;
    }
  }
}

void LScriptCompiler::Primary() {
  switch (m_tok) {
    case Tok::kNumber:
      EmitConst(m_number);
      Next();
      return;
    case Tok::kName: {
      // Copied because the Next() below clears m_text. The token after the name decides its
      // meaning: "(" makes it a call, "#" a definition, anything else a variable.
      const std::string name = m_text;
      Next();
      if (m_tok == Tok::kOpen) {
        Call(name);
      } else if (m_tok == Tok::kHash) {
        Next();
        Define(name);
      } else {
        Variable(name);
      }
      return;
    }
    case Tok::kArgCount:
      Emit(LScriptOp::kArgCount);
      Next();
      return;
    // The index is only a primary, so $i + 1 adds 1 to the argument that $i selects. A computed
    // index needs parentheses, as in $(i + 1).
    case Tok::kDollar: {
      Next();
      DepthGuard guard(*this);
      if (!guard) return;
      Primary();
      Emit(LScriptOp::kArgAt);
      return;
    }
    case Tok::kOpen:
      Sequence();
      return;
    case Tok::kAt:
      Loop();
      return;
    default:
      // Neither consumes a token nor emits code, so the caller is left without the operand it
      // expected.
      Error(LScriptError::kPrim);
      return;
  }
}

// An existing global wins, even inside a function. A name unknown so far becomes a global at top
// level and a local inside a function. The order of the source therefore matters: a function
// compiled before the global x exists keeps its own local x.
void LScriptCompiler::Variable(const std::string& name) {
  uint32_t slot = m_program.Globals().Find(name);
  if (slot != LScriptNameTable::kMissing) {
    EmitSlot(LScriptSlotOp::kLoad, LScriptMode::kGlobal, slot);
  } else if (m_locals == nullptr) {
    EmitSlot(LScriptSlotOp::kLoad, LScriptMode::kGlobal, m_program.Globals().FindOrAdd(name));
  } else {
    EmitSlot(LScriptSlotOp::kLoad, LScriptMode::kLocal, m_locals->FindOrAdd(name));
  }
}

// Arguments are pushed from left to right and counted. Functions defined by the script are looked
// up before builtins, so a script function hides a builtin of the same name. The callee must
// already be defined, which also means that its stack and locals needs are final when they are
// read here.
void LScriptCompiler::Call(const std::string& name) {
  Next();  // past "("
  uint32_t count = 0;
  if (m_tok != Tok::kClose) {
    for (;;) {
      Assignment();
      ++count;
      if (m_tok != Tok::kComma) break;
      Next();
    }
  }
  if (m_tok == Tok::kClose) {
    Next();
  } else {
    Error(m_tok == Tok::kEnd ? LScriptError::kEOF : LScriptError::kArgList);
  }
  if (const LScriptFunction* callee = m_program.FindFunction(name)) {
    // The callee runs on top of the stack as it is here, arguments included.
    m_max_count = std::max<uint64_t>(m_max_count, uint64_t{m_count} + callee->StackNeed());
    if (m_max_count > kMaxStackNeed) Error(LScriptError::kMemory);
    // Calls made one after another can share the same room for locals, so only the largest need
    // counts, not the sum.
    m_callee_locals = std::max(m_callee_locals, callee->LocalsNeed());
    LScriptInstr instr;
    instr.op = LScriptOp::kCall;
    instr.operand = count;
    instr.callee = callee;
    Emit(instr);
    return;
  }
  if (const LScriptCompileHost::Builtin* builtin = m_host.FindBuiltin(name)) {
    if (count < builtin->min_args || count > builtin->max_args) Error(LScriptError::kNumArgs);
    LScriptInstr instr;
    instr.op = LScriptOp::kBuiltin;
    instr.operand = count;
    instr.builtin = builtin->number;
    Emit(instr);
    return;
  }
  Error(LScriptError::kNoMethod);
  // Counts the stack as if the call had been emitted, arguments off and one result on, so the
  // surrounding expression stays balanced after the error.
  Account(count, 1);
}

// Compiles the body, a single expression that is often a parenthesised sequence, into a function
// of its own. The emitting state is swapped out for the body and put back afterwards, so
// definitions can nest, and an inner body does not see the outer function's locals. The depth and
// error state are not swapped: nested definitions share one recursion limit and one first error.
void LScriptCompiler::Define(const std::string& name) {
  auto function = std::make_unique<LScriptFunction>(LStr(name));
  LScriptNameTable locals;
  std::vector<LScriptInstr>* const outer_code = std::exchange(m_code, &function->m_code);
  LScriptNameTable* const outer_locals = std::exchange(m_locals, &locals);
  const uint32_t outer_count = std::exchange(m_count, 0);
  const uint64_t outer_max = std::exchange(m_max_count, 0);
  const uint32_t outer_callee_locals = std::exchange(m_callee_locals, 0);

  Assignment();
  Emit(LScriptOp::kEnd);
  function->m_stack_need = static_cast<uint32_t>(std::min<uint64_t>(m_max_count, kMaxStackNeed));
  function->m_local_count = locals.Count();
  // Own locals plus the largest need among the callees: 3 locals and callees needing 4 and 6 give
  // 9. The sum is made in 64 bits so that it cannot wrap before the check.
  const uint64_t locals_need = uint64_t{locals.Count()} + m_callee_locals;
  if (locals_need > kMaxStackNeed) Error(LScriptError::kMemory);
  function->m_locals_need = static_cast<uint32_t>(std::min<uint64_t>(locals_need, kMaxStackNeed));

  // m_locals points to a table that dies with this call, so the outer state has to be back in
  // place before returning, and before the constant below is emitted into the outer code.
  m_code = outer_code;
  m_locals = outer_locals;
  m_count = outer_count;
  m_max_count = outer_max;
  m_callee_locals = outer_callee_locals;
  // Added only now, so the body cannot call the function it defines.
  m_program.AddFunction(std::move(function));
  // A definition is an expression too, and its value in the surrounding code is 0.
  EmitConst(MakeNumber(0));
}

// The value is that of the last expression, or 0 if the parentheses are empty or end in a
// semicolon: (1; 2) is 2 and (1; 2;) is 0.
void LScriptCompiler::Sequence() {
  Next();  // past "("
  if (m_tok == Tok::kClose) {
    EmitConst(MakeNumber(0));
    Next();
    return;
  }
  for (;;) {
    Assignment();
    if (m_tok != Tok::kSemicolon) break;
    StatementEnd();
    Next();
    if (m_tok == Tok::kClose) {
      EmitConst(MakeNumber(0));
      break;
    }
  }
  if (m_tok == Tok::kClose) {
    Next();
  } else {
    Error(m_tok == Tok::kEnd ? LScriptError::kEOF : LScriptError::kClose);
  }
}

// Takes two expressions, the condition and the body, and tests the condition before each turn. The
// condition's value is taken by the jump and the body's by StatementEnd(), so each turn ends at
// the depth it began with. A value left behind would pile up at run time while m_count saw it only
// once. The loop itself yields 0.
void LScriptCompiler::Loop() {
  Next();  // past "@"
  const size_t top = m_code->size();
  Assignment();
  const size_t if_zero = EmitForwardJump(LScriptOp::kJumpIfZero);
  Assignment();
  StatementEnd();
  EmitBackJump(top);
  PatchJump(if_zero);
  EmitConst(MakeNumber(0));
}

// ---------------------------------------------------------------- code

void LScriptCompiler::Account(int pops, int pushes) {
  const auto taken = static_cast<uint32_t>(pops);
  if (taken > m_count) {
    Error(LScriptError::kStack);
    m_count = 0;
  } else {
    m_count -= taken;
  }
  m_count += static_cast<uint32_t>(pushes);
  if (m_count > m_max_count) {
    m_max_count = m_count;
    if (m_max_count > kMaxStackNeed) Error(LScriptError::kMemory);
  }
}

void LScriptCompiler::Emit(const LScriptInstr& instr) {
  const StackEffect effect = EffectOf(instr);
  m_code->push_back(instr);
  Account(static_cast<int>(effect.pops), static_cast<int>(effect.pushes));
}

void LScriptCompiler::Emit(LScriptOp op, uint32_t operand) {
  LScriptInstr instr;
  instr.op = op;
  instr.operand = operand;
  Emit(instr);
}

void LScriptCompiler::EmitConst(const LScriptImm& value) {
  LScriptInstr instr;
  instr.op = LScriptOp::kPushConst;
  instr.imm = value;
  Emit(instr);
}

void LScriptCompiler::EmitSlot(LScriptSlotOp op, LScriptMode mode, uint32_t operand, int32_t step) {
  LScriptInstr instr;
  instr.op = ScriptSlotOp(op, mode);
  instr.operand = operand;
  instr.imm = MakeNumber(step);
  Emit(instr);
}

// Emits the jump with a placeholder operand and returns its index, which has to be passed to
// PatchJump() once the target is known.
size_t LScriptCompiler::EmitForwardJump(LScriptOp op) {
  Emit(op, 0);
  return m_code->size() - 1;
}

// Makes the jump go to the next instruction to be emitted. Distances are counted from the jump
// itself: one at index 5, patched when the code has 9 instructions, gets 4 and lands on index 9.
void LScriptCompiler::PatchJump(size_t at) {
  (*m_code)[at].operand = static_cast<uint32_t>(m_code->size() - at);
}

// Uses the same measure as PatchJump(), but negative: a jump placed at index 9 back to index 4
// stores -5 as an unsigned 32-bit value. The size has to be read before Emit() adds the jump.
void LScriptCompiler::EmitBackJump(size_t target) {
  const auto offset = static_cast<int64_t>(target) - static_cast<int64_t>(m_code->size());
  Emit(LScriptOp::kJump, static_cast<uint32_t>(static_cast<int32_t>(offset)));
}

// Removes the last instruction and reverses its effect on m_count, giving back what it popped. The
// peak is not lowered, so the recorded stack need may be a little higher than the final code
// requires. The guard against going below zero matters after Account() has reset the count.
void LScriptCompiler::Unemit() {
  if (m_code->empty()) return;
  const StackEffect effect = EffectOf(m_code->back());
  m_code->pop_back();
  m_count = (m_count > effect.pushes ? m_count - effect.pushes : 0) + effect.pops;
}

const LScriptInstr* LScriptCompiler::Last() const { return m_code->empty() ? nullptr : &m_code->back(); }

// An expression counts as assignable if its last instruction is a load, so (a) = 1 is accepted,
// while a + b is not, as it ends in an arithmetic instruction. The outputs are set only when the
// result is true.
bool LScriptCompiler::LastIsLvalue(LScriptMode& mode, uint32_t& operand) const {
  const LScriptInstr* last = Last();
  if (last == nullptr || !IsScriptSlotOp(last->op)) return false;
  const LScriptSlotOp op = ScriptSlotOpOf(last->op);
  if (op != LScriptSlotOp::kLoad && op != LScriptSlotOp::kLoadArray) return false;
  mode = ScriptModeOf(last->op);
  operand = last->operand;
  return true;
}

void LScriptCompiler::EmitBinary(LScriptOp op, size_t right_start) {
  LScriptSlotOp fused;
  switch (op) {
    case LScriptOp::kAdd: fused = LScriptSlotOp::kAddFrom; break;
    case LScriptOp::kSub: fused = LScriptSlotOp::kSubFrom; break;
    case LScriptOp::kMul: fused = LScriptSlotOp::kMulFrom; break;
    case LScriptOp::kDiv: fused = LScriptSlotOp::kDivFrom; break;
    default:
      Emit(op);
      return;
  }
  const LScriptInstr* last = Last();
  // For a + b the right operand is just the load of b, so the load becomes kAddFrom on b. For a +
  // b * c it takes two instructions, and a plain kAdd follows them. Comparisons have no fused form
  // and return above.
  if (m_code->size() == right_start + 1 && last && IsScriptSlotOp(last->op) &&
      ScriptSlotOpOf(last->op) == LScriptSlotOp::kLoad && ScriptModeOf(last->op) != LScriptMode::kElement) {
    // The right operand is one variable: read it straight into the left value.
    const LScriptMode mode = ScriptModeOf(last->op);
    const uint32_t operand = last->operand;
    Unemit();
    EmitSlot(fused, mode, operand);
    return;
  }
  Emit(op);
}

// Drops the value of a finished statement, where possible by changing the last instruction and not
// by adding a kPop. Loops, definitions and sequences ending in a semicolon finish by pushing 0,
// and that constant is simply removed here. A plain variable read goes the same way.
void LScriptCompiler::StatementEnd() {
  const LScriptInstr* last = Last();
  if (last == nullptr) {
    Emit(LScriptOp::kPop);
    return;
  }
  if (last->op == LScriptOp::kPushConst) {
    Unemit();
    return;
  }
  if (IsScriptSlotOp(last->op)) {
    const LScriptSlotOp op = ScriptSlotOpOf(last->op);
    const LScriptMode mode = ScriptModeOf(last->op);
    if (op == LScriptSlotOp::kLoad || op == LScriptSlotOp::kLoadArray) {
      if (mode == LScriptMode::kElement) {
        Emit(LScriptOp::kPop);  // the element read may have created it
      } else {
        Unemit();
      }
      return;
    }
    LScriptSlotOp popping;
    if (PoppingForm(op, popping)) {
      // A copy, as Unemit() invalidates last. It also carries over the operand and the increment
      // step, so only the operation changes.
      LScriptInstr instr = *last;
      instr.op = ScriptSlotOp(popping, mode);
      Unemit();
      Emit(instr);
      return;
    }
  }
  Emit(LScriptOp::kPop);
}

LScriptImm LScriptCompiler::MakeNumber(int32_t value) const {
  LScriptImm imm;
  imm.f = static_cast<float>(value);
  imm.i = value;
  return imm;
}

LScriptImm LScriptCompiler::Negated(const LScriptImm& value) const {
  LScriptImm imm;
  imm.f = -value.f;
  // Subtracting as unsigned keeps the lowest 32-bit integer defined: it wraps to itself where a
  // signed negation would overflow.
  imm.i = static_cast<int32_t>(0u - static_cast<uint32_t>(value.i));
  return imm;
}
