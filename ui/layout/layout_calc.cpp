/*
 * Prepares a direct evaluator in its constructor: first the geometry builtins, so that the shared
 * line can call them, then the shared definitions, appended from a process-wide cache or gained by
 * running that line.
 */
#include "ui/layout/layout_calc.h"

#include <utility>
#include <vector>

#include "ui/layout/std_layout.h"

namespace {

// What line 0 of STDLAYOUT defined in the first evaluator that ran it.
struct StdLayoutCache {
  bool filled = false;
  std::vector<LCalc::Variable> variables;
  std::vector<LCalc::Macro> macros;
};

StdLayoutCache& Cache() {
  static StdLayoutCache cache;
  return cache;
}

template <size_t kIndex>
int32_t CalcBuiltin(LCalc& calc, std::span<const int32_t> args) {
  constexpr LLayoutBuiltin builtin = kLayoutBuiltins[kIndex];
  const int32_t value = builtin.handler(static_cast<LLayoutCalc&>(calc).Panes(), args);
  // pp still sets its rectangle here, but the pane number it gives is dropped and the call reads
  // as 0.
  return builtin.value_in_calc ? value : 0;
}

template <size_t... kIndex>
void AddLayoutBuiltins(LLayoutCalc& calc, std::index_sequence<kIndex...>) {
  (calc.AddBuiltin(kLayoutBuiltins[kIndex].name, &CalcBuiltin<kIndex>), ...);
}

}  // namespace

LLayoutCalc::LLayoutCalc(const SSLinkList& panes) : m_panes(panes) {
  AddLayoutBuiltins(*this, std::make_index_sequence<kLayoutBuiltins.size()>());

  StdLayoutCache& cache = Cache();
  if (cache.filled) {
    AppendVariables(cache.variables);
    AppendMacros(cache.macros);
    return;
  }
  const std::optional<LStr> line = ReadStdLayoutLine(0);
  if (!line) return;
  RunLine(line->View());
  // Copied inside the constructor, before a host can add variables of its own that would otherwise
  // reach every later evaluator.
  cache.variables = Variables();
  cache.macros = Macros();
  cache.filled = true;
}
