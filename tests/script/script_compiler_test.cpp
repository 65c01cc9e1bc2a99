#include "script/script_compiler.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/char_src.h"
#include "script/script_flt.h"
#include "script/script_int.h"
#include "script/script_source.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace script_compiler_test {

namespace {

std::string DumpOf(std::string_view text) {
  LScriptFlt engine;
  EXPECT_EQ(engine.Compile(text), 0u) << text;
  return engine.Dump();
}

float RunFloat(std::string_view text) {
  LScriptMath engine;
  EXPECT_EQ(engine.Compile(text), 0u) << text;
  return engine.CallFunction("").value;
}

// The listings below were written by hand from the code-generation rules and
// checked against the compiler's dump.
TEST(ScriptCompiler, StatementsUseFusedAndPoppingForms) {
  EXPECT_EQ(DumpOf("x = y + z; x += 1; x++; ++x; a[i] = x; a[i]++; a.m; y - 2"),
            "function \"\" stack 3 locals 0\n"
            "  0 Load G1\n"
            "  1 AddFrom G2\n"        // a variable right operand is fused
            "  2 StorePop G0\n"       // the stored value is not needed
            "  3 PushConst 1\n"
            "  4 AddStorePop G0\n"
            "  5 IncPop G0 1\n"       // x++ as a statement
            "  6 IncPop G0 1\n"       // ++x as a statement
            "  7 LoadArray G3\n"
            "  8 Load G4\n"
            "  9 Load G0\n"
            "  10 StorePop E\n"
            "  11 LoadArray G3\n"
            "  12 Load G4\n"
            "  13 IncPop E 1\n"
            "  14 LoadArray G3\n"
            "  15 PushConst 0\n"      // member m is number 0
            "  16 Load E\n"
            "  17 Pop\n"              // an element read stays: it may create the element
            "  18 Load G1\n"
            "  19 PushConst 2\n"      // constants are not folded into the operator
            "  20 Sub\n"
            "  21 End\n");
}

TEST(ScriptCompiler, BranchesJoinAtNop) {
  EXPECT_EQ(DumpOf("r = c ? a : b; r = p | q; r = p & q; @ i < 3 i++"),
            "function \"\" stack 2 locals 0\n"
            "  0 Load G1\n"
            "  1 JumpIfZero +3\n"
            "  2 Load G2\n"
            "  3 Jump +3\n"
            "  4 Load G3\n"
            "  5 Nop\n"
            "  6 StorePop G0\n"
            "  7 Load G4\n"
            "  8 JumpIfZero +3\n"
            "  9 PushConst 1\n"
            "  10 Jump +3\n"
            "  11 Load G5\n"
            "  12 Nop\n"
            "  13 StorePop G0\n"
            "  14 Load G4\n"
            "  15 JumpIfZero +3\n"
            "  16 Load G5\n"
            "  17 Jump +3\n"
            "  18 PushConst 0\n"
            "  19 Nop\n"
            "  20 StorePop G0\n"
            "  21 Load G6\n"
            "  22 PushConst 3\n"
            "  23 Lt\n"
            "  24 JumpIfZero +3\n"
            "  25 IncPop G6 1\n"
            "  26 Jump -5\n"
            "  27 PushConst 0\n"
            "  28 End\n");
}

TEST(ScriptCompiler, FunctionsHaveLocalsAndTheirCallersCountTheirStack) {
  // g is global because the top level names it first; t is local to f.
  EXPECT_EQ(DumpOf("g = 1; f # (t = $0; t * g); f(2)"),
            "function \"f\" stack 2 locals 1\n"
            "  0 PushConst 0\n"
            "  1 ArgAt\n"
            "  2 StorePop L0\n"
            "  3 Load L0\n"
            "  4 MulFrom G0\n"
            "  5 End\n"
            "function \"\" stack 3 locals 0\n"
            "  0 PushConst 1\n"
            "  1 StorePop G0\n"
            "  2 PushConst 2\n"
            "  3 Call \"f\" 1\n"
            "  4 End\n");
}

struct ErrorCase {
  const char* text;
  LScriptError error;
  uint32_t line;    // from 0
  uint32_t column;  // bytes read on that line when the error was found
};

TEST(ScriptCompiler, ErrorsCarryTheirWordAndPosition) {
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12  // false bounds warnings, as in file_save_test.cpp
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  const std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
  std::string wide = "f # 0; f(";
  for (int i = 0; i < 70000; ++i) wide += "1,";
  wide += "1)";
  const ErrorCase cases[] = {
      {wide.c_str(), LScriptError::kMemory, 0, 131083},  // at the 65537th value
      {deep.c_str(), LScriptError::kStack, 0, 257},
      {"x = 1;\n  y = (2", LScriptError::kEOF, 1, 8},
      {"f(1", LScriptError::kEOF, 0, 3},
      {"a;\n)", LScriptError::kPrim, 1, 1},
      {"x = 1 y = 2", LScriptError::kPrim, 0, 10},
      {"v = a[1;", LScriptError::kClose, 0, 8},
      {"(1 2", LScriptError::kClose, 0, 4},
      {"f(1 2)", LScriptError::kArgList, 0, 6},
      {"min()", LScriptError::kNumArgs, 0, 5},
      {"abs(1, 2)", LScriptError::kNumArgs, 0, 9},
      {"nothing(1)", LScriptError::kNoMethod, 0, 10},
      {"f # f(1)", LScriptError::kNoMethod, 0, 8},  // no recursion
      {"\n\n3 = x", LScriptError::kNoLvalue, 2, 5},
      {"(a + b) = 1", LScriptError::kNoLvalue, 0, 11},
      {"m. 5", LScriptError::kMember, 0, 4},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string(c.text).substr(0, 40));
    LCharSrc reader{std::string_view(c.text)};
    LScriptSource source(reader);
    LScriptFlt engine;
    EXPECT_EQ(engine.Compile(source), static_cast<uint32_t>(c.error));
    EXPECT_EQ(source.ErrorWord().View(), ScriptErrorWord(c.error));
    EXPECT_EQ(source.ErrorLine(), c.line);
    EXPECT_EQ(source.ErrorColumn(), c.column);
    // A program with an error never runs.
    LScriptValue result;
    EXPECT_FALSE(engine.CallFunction("", {}, result));
  }
}

TEST(ScriptCompiler, OnlyTheFirstErrorIsKept) {
  LCharSrc reader{std::string_view("1 = 2; nothing(); (")};
  LScriptSource source(reader);
  LScriptInt engine;
  EXPECT_EQ(engine.Compile(source), static_cast<uint32_t>(LScriptError::kNoLvalue));
  EXPECT_EQ(source.ErrorWord().View(), "NoLvalue");
  EXPECT_EQ(source.ErrorColumn(), 6u);
}

TEST(ScriptCompiler, OperatorsFunctionsLoopsAndNamesEvaluateAsTheLanguageDefines) {
  struct Case {
    const char* text;
    float result;
  };
  const Case cases[] = {
      {"1+2", 3},
      {"x=5;", 0},
      {"a = b = 3; a + b", 6},
      {"a = 1; b = 2; a += b *= 2; a * 10 + b", 54},
      {"called = 0; f # called = 1; 0 & f(); called", 0},
      {"called = 0; f # called = 1; r = 1 | f(); called * 10 + r", 1},
      {"2 | 0", 1},
      {"0 | 5", 5},
      {"c = 0; c ? 7", 0},
      {"(1; 2; 3)", 3},
      {"()", 0},
      {"(1;)", 0},
      {"-2 * 3", -6},
      {"- -4", 4},
      {"f # $0 * $0; f(3)", 9},
      {"/* comment **/ 5", 5},
      {"// to the end of the line\n7", 7},
      {"\"a name\" = 4; \"a\" \" name\" + 1", 5},
      {"\"tab\\there\" = 2; \"tab\there\"", 2},
      {"i = 0; @ i < 3 i++; i", 3},
      {"i = 0; @ i < 3 i++", 0},
      {"1.2.3", 1.2f},
      {"x = 1 == 1 ^ 0", 1},
      {"3 > 2 > 0", 1},
      // Each comparison at its boundary and on both sides of it.
      {"(2 <= 1) * 100 + (2 <= 2) * 10 + (2 <= 3)", 11},
      {"(2 >= 1) * 100 + (2 >= 2) * 10 + (2 >= 3)", 110},
      {"(2 < 1) * 100 + (2 < 2) * 10 + (2 < 3)", 1},
      {"(2 > 1) * 100 + (2 > 2) * 10 + (2 > 3)", 100},
      {"!0 + !5", 1},
      {"v = 4; v++ * 10 + v", 45},
      {"v = 4; --v", 3},
      {"f # (x = 1;); f()", 0},  // a body that ends in ";" gives 0
      {"f # 1; f # 2; f()", 2},  // the later definition hides the earlier
      {"f # $#; f(1, 2, 3)", 3},
      {"f # $(1.5); f(10, 20, 30)", 30},  // 1.5 rounds to argument 2
      {"$0", 0},
      {"\xC3\xA9t\xC3\xA9 = 3; \xC3\xA9t\xC3\xA9", 3},  // UTF-8 names
      {"a % b ' { } ~ ` \\ 9", 9},                      // unknown bytes are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(RunFloat(c.text), c.result);
  }
}

TEST(ScriptCompiler, MemberNumbersLastAcrossCompiles) {
  LScriptFlt engine;
  ASSERT_EQ(engine.Compile("a.first = 1; a.second = 2"), 0u);
  // A new compile keeps the numbers: "second" is element 1 here too.
  ASSERT_EQ(engine.Compile("a.second = 5; a[1]"), 0u);
  EXPECT_FLOAT_EQ(engine.CallFunction("").value, 5);
}

TEST(ScriptCompiler, DeepButBoundedNestingCompiles) {
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12  // false bounds warnings, as in file_save_test.cpp
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  const std::string nested = std::string(200, '(') + "1" + std::string(200, ')');
  EXPECT_FLOAT_EQ(RunFloat(nested), 1);
  const std::string prefixes = std::string(250, '!') + "0";
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
  EXPECT_FLOAT_EQ(RunFloat(prefixes), 0);
}

}  // namespace

}  // namespace script_compiler_test
