// The compiled layout evaluator: a layout compiled once on the integer
// script engine and run again on every layout of its frame, with the
// geometry builtins of layout_panes.h (and "sqrt") over the frame's child
// panes.
// Compile builds one script from, in order: line 1 of the 'LAYO' resource
// "STDLAYOUT" (the shared definitions in script form), the layout's line 0,
// "PREF#(" line 1 ");" and "LAYO#(" line 2 ");". A top-level piece (the
// STDLAYOUT line and line 0) that does not end with ";" gets one, so that it
// cannot swallow the next piece's first token. The top-level code runs once
// after the compile; then line 1 is the function PREF and line 2 the
// function LAYO. So a name first assigned in line 1 or 2 is a local of that
// function (0 at every run, invisible to the other line) unless STDLAYOUT or
// line 0 names it at top level; globals keep their values between runs, and
// hosts set them with SetVar (an unknown name is ignored). A layout may
// define PREFH, one argument, the preferred height for a width hint; hosts
// call it with CallFunction.
// A failed compile refuses every later RunPref and RunLayout (false).
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "script/script_int.h"
#include "ui/layout/layout_panes.h"

class LStrListResRef;
class LTextWriter;

class LLayoutScript : public LScriptInt {
 public:
  // The panes are the frame's child list; it must outlive the engine.
  explicit LLayoutScript(const SSLinkList& panes) : m_panes(panes) {}

  // Compiles the layout's lines 0, 1 and 2 (missing lines are empty) with
  // the STDLAYOUT prelude and runs the top-level code. Returns the compile
  // error code (0 when it compiled); on an error, "Error: <word>, Line <n>,
  // Char <c>" (a line of the built script) goes to `errors` when given.
  uint32_t Compile(std::span<const std::string_view> lines, LTextWriter* errors = nullptr);
  uint32_t Compile(const LStrListResRef& layout, LTextWriter* errors = nullptr);

  // Runs line 1 (PREF), which sets the self rectangle with pp(0, ...); true
  // when it ran.
  bool RunPref();
  // Runs line 2 (LAYO), which places the panes; set the self rectangle to
  // the frame's area first. True when it ran.
  bool RunLayout();

  const CLRect& SelfRect() const noexcept { return m_panes.SelfRect(); }
  void SetSelfRect(const CLRect& rect) noexcept { m_panes.SetSelfRect(rect); }
  LLayoutPanes& Panes() noexcept { return m_panes; }

 protected:
  void RegisterBuiltins() override;

 private:
  LLayoutPanes m_panes;
};
