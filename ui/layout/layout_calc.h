// The direct layout evaluator: LCalc with the geometry builtins of
// layout_panes.h over a frame's child panes, for one-off layout runs (a
// frame's preferred size, script passes, dialogs that run their own lines).
// A layout's lines run one after another on the same evaluator, so a name
// assigned at top level in one line stays visible to the next. Every
// evaluator starts with the names and macros of line 0 of the 'LAYO'
// resource "STDLAYOUT" (std_layout.h): the first evaluator that finds the
// resource in the default chain runs that line and keeps a copy of what it
// defined; every later evaluator appends the copy behind its own names.
// Until the resource is found (the chain is still empty, or the resource is
// missing) each evaluator looks again and starts without those names.
// Typical use by a frame: construct over the children; RunLine(line 0); set
// host variables (SetVar); RunLine(line 1) and read SelfRect() for the
// preferred size, or SetSelfRect(the frame's area) and RunLine(line 2) to
// place the children; destroy.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/calc.h"
#include "ui/layout/layout_panes.h"

class LLayoutCalc : public LCalc {
 public:
  // The panes are the frame's child list; it must outlive the evaluator.
  explicit LLayoutCalc(const SSLinkList& panes);

  // Runs one line of layout text; the value of its last expression.
  int32_t RunLine(std::string_view line) { return RunText(line); }

  // The self rectangle (pane 0): pp(0, ...) sets it; all zero at first.
  const CLRect& SelfRect() const noexcept { return m_panes.SelfRect(); }
  void SetSelfRect(const CLRect& rect) noexcept { m_panes.SetSelfRect(rect); }
  LLayoutPanes& Panes() noexcept { return m_panes; }

 private:
  LLayoutPanes m_panes;
};
