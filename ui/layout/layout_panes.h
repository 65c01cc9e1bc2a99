// What a layout text sees of its frame: the frame's child panes, numbered
// from 1 in list order, and the self rectangle (number 0), which the text
// sets to the frame's computed size. Both layout evaluators (layout_calc.h,
// layout_script.h) hold one and give layout texts the same geometry builtins
// over it, listed in kLayoutBuiltins:
//   sys(n)            16 (the standard scroll-bar width) for 0 <= n <= 3, else 0
//   pp(n, l, t, r, b) n = 0: the self rectangle becomes (l, t, r, b); n >= 1:
//                     pane n's frame is set (LPane::SetFrame)
//   shown(n)          1 for n = 0 or a visible pane n, else 0
//   wp(n [, hint])    n = 0: the self width; else pane n's PrefWidth(hint)
//   hp(n [, hint])    n = 0: the self height; else pane n's PrefHeight(hint)
//   w(n), h(n)        width and height of pane n's frame (n = 0: the self rectangle)
//   l(n), t(n), r(n), b(n)  its left, top, right and bottom edge
// A pane number with no pane reads as 0 everywhere, and pp leaves it alone.
// A missing argument reads as 0. Widths and heights held at the 32-bit limits.
// Main thread only, like the panes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/geometry/rect.h"

class LPane;
class SSLinkList;

class LLayoutPanes {
 public:
  // The scroll-bar width "sys" answers: the platform's standard width, asked
  // without a window.
  static constexpr int32_t kStdScrollBarWidth = 16;

  // The panes are the frame's child list; it must outlive this object.
  explicit LLayoutPanes(const SSLinkList& panes) noexcept : m_panes(panes) {}

  // All zero until a text or the host sets it.
  const CLRect& SelfRect() const noexcept { return m_self; }
  void SetSelfRect(const CLRect& rect) noexcept { m_self = rect; }

  // Pane n (from 1), or null for 0, a negative number or one past the list.
  LPane* PaneAt(int32_t number) const noexcept;

  // The builtins, each over this object and the call's arguments.
  static int32_t Sys(LLayoutPanes& panes, std::span<const int32_t> args);
  static int32_t Place(LLayoutPanes& panes, std::span<const int32_t> args);  // gives n
  static int32_t Shown(LLayoutPanes& panes, std::span<const int32_t> args);
  static int32_t PrefWidth(LLayoutPanes& panes, std::span<const int32_t> args);
  static int32_t PrefHeight(LLayoutPanes& panes, std::span<const int32_t> args);
  static int32_t Width(LLayoutPanes& panes, std::span<const int32_t> args);
  static int32_t Height(LLayoutPanes& panes, std::span<const int32_t> args);
  static int32_t Left(LLayoutPanes& panes, std::span<const int32_t> args);
  static int32_t Top(LLayoutPanes& panes, std::span<const int32_t> args);
  static int32_t Right(LLayoutPanes& panes, std::span<const int32_t> args);
  static int32_t Bottom(LLayoutPanes& panes, std::span<const int32_t> args);

 private:
  // The frame of pane n, the self rectangle for 0; null for a missing pane.
  const CLRect* RectOf(int32_t number) const noexcept;

  const SSLinkList& m_panes;
  CLRect m_self;
};

struct LLayoutBuiltin {
  std::string_view name;
  uint8_t min_args;  // the counts the script compiler checks
  uint8_t max_args;
  int32_t (*handler)(LLayoutPanes& panes, std::span<const int32_t> args);
  bool value_in_calc;  // false: the direct evaluator answers 0 (pp)
};

inline constexpr std::array<LLayoutBuiltin, 11> kLayoutBuiltins = {{
    {"sys", 1, 1, &LLayoutPanes::Sys, true},
    {"pp", 5, 5, &LLayoutPanes::Place, false},
    {"shown", 1, 1, &LLayoutPanes::Shown, true},
    {"wp", 1, 2, &LLayoutPanes::PrefWidth, true},
    {"hp", 1, 2, &LLayoutPanes::PrefHeight, true},
    {"w", 1, 1, &LLayoutPanes::Width, true},
    {"h", 1, 1, &LLayoutPanes::Height, true},
    {"l", 1, 1, &LLayoutPanes::Left, true},
    {"t", 1, 1, &LLayoutPanes::Top, true},
    {"r", 1, 1, &LLayoutPanes::Right, true},
    {"b", 1, 1, &LLayoutPanes::Bottom, true},
}};
