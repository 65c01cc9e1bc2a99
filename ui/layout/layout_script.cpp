/*
 * Turns a layout's three lines into one script text, compiles it and runs its top level, leaving
 * two functions to call at each layout. The shared definitions are kept for the whole process once
 * found. Builtins reach the panes through the engine, so a run delivers its results as pane frames
 * and the self rectangle, not as return values.
 */
#include "ui/layout/layout_script.h"

#include <optional>
#include <string>
#include <utility>

#include "foundation/res/str_list_res.h"
#include "foundation/text/char_src.h"
#include "script/calc.h"
#include "script/script_source.h"
#include "ui/layout/std_layout.h"

namespace {

// Line 1 of STDLAYOUT, read once it is found.
std::optional<LStr>& StdLayoutScript() {
  static std::optional<LStr> line;
  return line;
}

template <size_t kIndex>
int32_t ScriptBuiltin(LScriptEngine<LScriptIntTraits>& engine, std::span<int32_t> args) {
  // Unlike in the direct evaluator, the result of pp is passed on: pp(3, ...) has the value 3 in a
  // compiled layout.
  return kLayoutBuiltins[kIndex].handler(static_cast<LLayoutScript&>(engine).Panes(), args);
}

int32_t ScriptSqrt(LScriptEngine<LScriptIntTraits>&, std::span<int32_t> args) {
  // Registered with exactly one argument, so args[0] is there.
  return LCalc::RoundedSqrt(args[0]);
}

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A top-level piece and a line end, with a ";" after a last statement that
// has none.
void AppendStatements(std::string& text, std::string_view piece) {
  size_t end = piece.size();
  while (end > 0 && IsBlank(piece[end - 1])) --end;
  // The piece goes in with its trailing blanks and the semicolon follows them: "a = 1 " becomes "a
  // = 1 ;". A blank piece gets no semicolon, only the line end.
  text += piece;
  if (end > 0 && piece[end - 1] != ';') text += ';';
  text += '\n';
}

}  // namespace

void LLayoutScript::RegisterBuiltins() {
  LScriptInt::RegisterBuiltins();
  Register("sqrt", ScriptSqrt, 1, 1);
  [this]<size_t... kIndex>(std::index_sequence<kIndex...>) {
    (Register(kLayoutBuiltins[kIndex].name, &ScriptBuiltin<kIndex>, kLayoutBuiltins[kIndex].min_args,
              kLayoutBuiltins[kIndex].max_args),
     ...);
  }(std::make_index_sequence<kLayoutBuiltins.size()>());
}

uint32_t LLayoutScript::Compile(std::span<const std::string_view> lines, LTextWriter* errors) {
  std::optional<LStr>& prelude = StdLayoutScript();
  // Assigned through the reference, so a find serves every later engine, while a miss is looked up
  // again at the next compile.
  if (!prelude) prelude = ReadStdLayoutLine(1);
  const auto line = [&](size_t index) { return index < lines.size() ? lines[index] : std::string_view(); };

  std::string text;
  if (prelude) AppendStatements(text, prelude->View());
  AppendStatements(text, line(0));
  text += "PREF#(\n";
  text += line(1);
  text += "\n);\nLAYO#(\n";
  text += line(2);
  text += "\n);\n";

  LCharSrc reader(text);
  LScriptSource source(reader);
  const uint32_t error = LScriptInt::Compile(source);
  if (error != 0) {
    if (errors) source.WriteError(*errors);
    return error;
  }
  // Gives the globals their values before the first PREF or LAYO can read them.
  CallFunction("");
  return 0;
}

uint32_t LLayoutScript::Compile(const LStrListResRef& layout, LTextWriter* errors) {
  // The strings are held in this array because the views passed on point into them.
  const LStr texts[] = {layout.GetString(0), layout.GetString(1), layout.GetString(2)};
  const std::string_view lines[] = {texts[0].View(), texts[1].View(), texts[2].View()};
  return Compile(lines, errors);
}

bool LLayoutScript::RunPref() {
  int32_t result = 0;
  // The answer tells only whether the function ran; the computed size is read from SelfRect().
  return CallFunction("PREF", {}, result);
}

bool LLayoutScript::RunLayout() {
  int32_t result = 0;
  return CallFunction("LAYO", {}, result);
}
