/*
 * Answers a layout text's questions about its panes and carries out its placements. Apart from
 * sys, each builtin takes a pane number first and resolves it to a pane or to a rectangle, where 0
 * means the self rectangle. Frames are read anew at each call, so an edge asked for after a
 * placement in the same text reflects that placement.
 */
#include "ui/layout/layout_panes.h"

#include "foundation/containers/link_list.h"
#include "script/calc.h"
#include "ui/panes/pane.h"

namespace {

int32_t Arg(std::span<const int32_t> args, size_t index) noexcept { return LCalc::Arg(args, index); }

}  // namespace

LPane* LLayoutPanes::PaneAt(int32_t number) const noexcept {
  // Tested before the subtraction: 0 - 1 cast to unsigned would ask the list for index 4294967295.
  if (number < 1) return nullptr;
  // The cast is unchecked, so the list must hold nothing but panes.
  return static_cast<LPane*>(m_panes.At(static_cast<uint32_t>(number - 1)));
}

const CLRect* LLayoutPanes::RectOf(int32_t number) const noexcept {
  if (number == 0) return &m_self;
  const LPane* pane = PaneAt(number);
  // Points at the pane's live frame, not a copy; the callers read it at once and do not keep it.
  return pane ? &pane->Frame() : nullptr;
}

int32_t LLayoutPanes::Sys(LLayoutPanes&, std::span<const int32_t> args) {
  const int32_t which = Arg(args, 0);
  return which >= 0 && which <= 3 ? kStdScrollBarWidth : 0;
}

int32_t LLayoutPanes::Place(LLayoutPanes& panes, std::span<const int32_t> args) {
  const int32_t number = Arg(args, 0);
  // The edges are taken as given, neither sorted nor clipped: pp(0, 0, 0, 120, 40) makes the self
  // rectangle 120 wide and 40 high.
  const CLRect rect{Arg(args, 1), Arg(args, 2), Arg(args, 3), Arg(args, 4)};
  if (number == 0) {
    panes.m_self = rect;
  } else if (LPane* pane = panes.PaneAt(number)) {
    pane->SetFrame(rect);
  }
  return number;
}

int32_t LLayoutPanes::Shown(LLayoutPanes& panes, std::span<const int32_t> args) {
  const int32_t number = Arg(args, 0);
  if (number == 0) return 1;
  const LPane* pane = panes.PaneAt(number);
  return pane && pane->IsVisible() ? 1 : 0;
}

int32_t LLayoutPanes::PrefWidth(LLayoutPanes& panes, std::span<const int32_t> args) {
  const int32_t number = Arg(args, 0);
  if (number == 0) return Saturate32(panes.m_self.Width());
  LPane* pane = panes.PaneAt(number);
  // wp(2) without a hint asks pane 2 with hint 0.
  return pane ? pane->PrefWidth(Arg(args, 1)) : 0;
}

// The self rectangle's height: the height is what the name asks for, as with
// h(0) and hp(n) of a pane.
int32_t LLayoutPanes::PrefHeight(LLayoutPanes& panes, std::span<const int32_t> args) {
  const int32_t number = Arg(args, 0);
  if (number == 0) return Saturate32(panes.m_self.Height());
  LPane* pane = panes.PaneAt(number);
  return pane ? pane->PrefHeight(Arg(args, 1)) : 0;
}

int32_t LLayoutPanes::Width(LLayoutPanes& panes, std::span<const int32_t> args) {
  const CLRect* rect = panes.RectOf(Arg(args, 0));
  // A left edge of -1 and a right edge of 2147483647 span 2147483648, one too many for the result,
  // so 2147483647 is answered.
  return rect ? Saturate32(rect->Width()) : 0;
}

int32_t LLayoutPanes::Height(LLayoutPanes& panes, std::span<const int32_t> args) {
  const CLRect* rect = panes.RectOf(Arg(args, 0));
  return rect ? Saturate32(rect->Height()) : 0;
}

int32_t LLayoutPanes::Left(LLayoutPanes& panes, std::span<const int32_t> args) {
  const CLRect* rect = panes.RectOf(Arg(args, 0));
  return rect ? rect->left : 0;
}

int32_t LLayoutPanes::Top(LLayoutPanes& panes, std::span<const int32_t> args) {
  const CLRect* rect = panes.RectOf(Arg(args, 0));
  return rect ? rect->top : 0;
}

// Lets a text chain panes: after pp(1, 0, 0, 50, 20), r(1) + 4 gives 54 as a left edge for pane 2.
int32_t LLayoutPanes::Right(LLayoutPanes& panes, std::span<const int32_t> args) {
  const CLRect* rect = panes.RectOf(Arg(args, 0));
  return rect ? rect->right : 0;
}

int32_t LLayoutPanes::Bottom(LLayoutPanes& panes, std::span<const int32_t> args) {
  const CLRect* rect = panes.RectOf(Arg(args, 0));
  return rect ? rect->bottom : 0;
}
