/*
 * Runs a compile from start to finish and keeps the builtin list the compiler looks names up in.
 * Old run state goes first, then builtins are registered, the text is compiled and PrepareRun
 * sizes the stack and globals. The text and reader overloads wrap their input and end in the
 * LScriptSource one.
 */
#include "script/script_engine.h"

#include <new>

#include "foundation/text/char_src.h"
#include "script/script_source.h"

LScriptBase::~LScriptBase() = default;

uint32_t LScriptBase::Compile(LScriptSource& source) {
  ClearRunState();
  m_program.Reset();
  m_builtins.clear();
  m_builtin_names.clear();
  RegisterBuiltins();
  std::vector<std::string> names(m_builtins.size());
  for (const Builtin& builtin : m_builtins) names[builtin.number] = std::string(builtin.name);
  m_program.SetBuiltinNames(std::move(names));

  LScriptError error;
  try {
    LScriptCompiler compiler(source, m_program, *this);
    error = compiler.Run();
  } catch (const std::bad_alloc&) {
    error = LScriptError::kMemory;
    source.Error(ScriptErrorWord(error));
    m_program.Reset();
  }
  // The builtin names serve the compiler only; the handlers stay.
  m_builtins.clear();
  m_builtin_names.clear();
  AfterCompile();
  m_error = static_cast<uint32_t>(error);
  // PrepareRun runs even after a failed compile, but its failure is recorded only when no compile
  // error is already there to report.
  if (!PrepareRun() && m_error == 0) m_error = static_cast<uint32_t>(LScriptError::kMemory);
  return m_error;
}

uint32_t LScriptBase::Compile(LCharSrc& reader) {
  LScriptSource source(reader);
  return Compile(source);
}

bool LScriptBase::QuotedTextIsName(std::string_view) { return true; }

const LScriptCompileHost::Builtin* LScriptBase::FindBuiltin(std::string_view name) const {
  for (auto it = m_builtins.rbegin(); it != m_builtins.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

uint32_t LScriptBase::AddBuiltin(std::string_view name, uint8_t min_args, uint8_t max_args) {
  // Builtin::name is a view of this stored string; a deque keeps its elements in place as it
  // grows, so earlier views stay valid.
  m_builtin_names.emplace_back(name);
  const auto number = static_cast<uint32_t>(m_builtins.size());
  m_builtins.push_back(Builtin{m_builtin_names.back(), number, min_args, max_args});
  return number;
}

uint32_t LScriptBase::Compile(std::string_view text) {
  LCharSrc reader(text);
  return Compile(reader);
}
