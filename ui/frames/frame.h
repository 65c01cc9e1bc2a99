// The frame: the pane that holds panes, and, built from a description with a window
// style, the pane that owns a window (ui/windows/window.h).
// A window frame has no parent pane: its rectangle is (0, 0, width, height)
// of its window's content, and the window belongs to the window of the
// parent pane it was built for, if any. The window is created hidden;
// selecting or showing it tells the frame it is shown (state code 4),
// hiding it tells the frame first that it is no longer shown (code 5).
// Sizing a window goes through a window placer (ui/windows/window_placer.h):
// the frame's handlers answer "LWindowPlacer_Grow" with the limits, the
// request is clamped to them (the minimum winning), and the handlers may
// adjust it on "LWindowPlacer_Sizing". Placing a window by its bounds keeps it
// on the screens (platform/windows/screens.h).
// Children: every pane built with the frame as parent joins the child list
// (in creation order: the first is drawn first, the last is hit first) and
// takes the frame's shown, active, key-window and click-through state; the
// frame passes its state changes on to them, remembers which child has the
// focus (a window frame gives it back when it is shown again), moves the
// focus with Tab in reading order (a window keeps the key, an inner frame
// that wrapped passes it to its parent), and turns its window's events into
// pane messages: clicks, wheel and cursor to the pane under the mouse (one
// for all windows), activation and key state to every child.
// Drawing: invalid areas travel up as an area to redraw and an area to erase;
// a frame with a background of its own takes the erasing on itself (it
// remembers which part of its redraw area needs no erasing) and fills the
// rest with its colour before it draws its children, each followed by its
// focus ring. Coordinates of children are relative to the frame's top left.
// Drawing environment: a window frame starts it (its window, the surface of
// the current paint, its own rectangle as the clip, origin 0, 0, its
// background); an inner frame takes its parent's, narrows the clip to itself,
// moves the origin to its own top left and puts in its background if it has
// one.
// Layout: the layout's lines (ui/layout/): line 0 names, line 1 the preferred
// size, line 2 placement. In script-pass mode each run builds a direct
// evaluator over the children; in live mode one compiled engine is kept. The
// layout runs on Relayout, on "LPane_Deferred" (children asked for room:
// many requests in one turn give one run), on code 23 and whenever the
// frame's size changes. A window frame's layout gives the window its minimum
// size: Relayout grows the window to it, Reflow sets it exactly.
// An auxiliary window's frame passes messages nobody in it took to the frame
// of the front module window.
// Children are owned by whoever built them and must go before the frame.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/containers/array.h"
#include "foundation/containers/handle.h"
#include "foundation/containers/link_list.h"
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "ui/draw/color_spec.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"
#include "ui/panes/draw_env.h"
#include "ui/panes/pane.h"
#include "ui/windows/window.h"

class LLayoutCalc;
class LLayoutScript;
class LStrListResRef;

// Sent with the frame as origin to its owner.
QV_EVENT(LFrame_Constructing);  // only by a frame with a window
QV_EVENT(LFrame_Destructing);
QV_EVENT(LFrame_Close);
QV_EVENT(LFrame_Activate);
QV_EVENT(LFrame_Deactivate);
QV_EVENT(LFrame_Place);
// From the view preferences when they change: every frame lays out again.
QV_EVENT(CViewPrefs_Changed);

// How a frame runs its layout.
enum class LLayoutMode : uint32_t {
  kPasses = 0,  // a direct evaluator for each run
  kLive = 1,    // one compiled engine kept for the frame's life
};

class LFrame : public LPane {
 public:
  // A description with a window style makes a window frame: no parent pane, a new
  // window (inside `parent`'s window when `parent` is given), then
  // "LFrame_Constructing" to the owner. Otherwise the frame lives in
  // `parent`.
  LFrame(LHandler* owner, LPane* parent, const LWindowSpec& desc = LWindowSpec::Default());
  // Sends "LFrame_Destructing", then destroys the window.
  ~LFrame() override;

  // The window this frame owns; null for a frame inside another pane.
  LWindow* Window() const noexcept { return m_window.get(); }

  // Without a window the rectangle becomes the frame. A window frame takes
  // it as the window's content rectangle on the screen (relative to the
  // parent window's content when the window has a parent), kept on the
  // screens; the frame becomes (0, 0, width, height) of what the window got.
  void SetBounds(const CLRect& rect);
  // Sizes the window within the limits its handlers give (see the header
  // comment) at the top left of `rect`, relative to `parent`'s content when
  // given. Nothing without a window.
  void ResizeWindow(const CLRect& rect, const LWindow* parent);

  // Each does nothing without a window. Select brings the window to the
  // front and makes it key (an auxiliary window is only brought forward);
  // show brings it on screen without making it key; both then apply code 4.
  // Hide applies code 5, then takes the window off screen.
  void SelectWindow();
  void ShowWindow();
  void HideWindow();

  // The window's content and frame rectangles on the screen; all zero
  // without a window.
  CLRect WindowContentRect() const;
  CLRect WindowFrameRect() const;
  // Moves and sizes the window; the frame becomes (0, 0, width, height) of
  // what the window got.
  void SetWindowContentRect(const CLRect& rect);
  void SetTitle(std::string_view title);

  // Stores the layout's lines (see the header comment); any engine kept for
  // an earlier layout goes.
  void SetLayout(std::span<const std::string_view> lines, LLayoutMode mode);
  void SetLayout(const LStrListResRef& layout, LLayoutMode mode);
  bool HasLayout() const noexcept { return m_layout.size() >= 2; }
  // Places the children by the layout; a window frame first measures its
  // minimum size and grows the window to it (an empty frame's window is
  // sized to it). Nothing without a layout.
  void Relayout();
  // As Relayout, but a window is set to exactly the size measured.
  void Reflow();

  // A changed colour (null: the parent's) makes the frame opaque or not and
  // tells the children (code 9).
  void SetBackground(const LHandle<LColorSpec>& color);
  const LHandle<LColorSpec>& Background() const noexcept { return m_background; }

  const SSLinkList& Children() const noexcept { return m_children; }
  // Moves a child to the end of the child list (drawn last, hit first) and
  // redraws it; false when it is not a child of this frame.
  bool BringChildToFront(LPane* child);
  LPane* FocusedChild() const noexcept { return m_focused; }
  // The frames with a window of their own built with this frame as owner.
  const std::vector<LFrame*>& ChildWindowFrames() const noexcept { return m_child_windows; }
  // Keeps the Tab order that is cached instead of rebuilding it on every Tab.
  void SetFixedTabOrder(bool fixed) noexcept { m_fixed_tab_order = fixed; }
  // A window frame shown without a focused child gives the focus to its
  // first child in Tab order, unless told not to: a window whose plain keys
  // are commands (a transport's) then keeps the keys itself until a click or
  // Tab gives a child the focus.
  void SetFocusOnShow(bool focus) noexcept { m_focus_on_show = focus; }

  // The pane under the mouse, one for all windows; null when none.
  static LPane* PaneUnderMouse() noexcept;
  // The mouse left every window: "LMouse_Leave" to the pane under it, which
  // is forgotten.
  static void MouseLeave();

  LMessage Handle(const LMessage& in) override;
  void FillDrawEnv(LDrawEnv& env) override;
  void InvalRect(const CLRegion& redraw, const CLRegion& erase) override;
  void StateChanged(LPaneState state) override;
  void FrameChanged(const CLRect& old_frame) override;
  // The focused child's focus target, else the pane's own.
  LPane* FocusTarget() override;
  // The last child hit (children asked with the point relative to the
  // frame), else the frame; null when the frame itself is missed.
  LPane* HitTest(CLPoint point) override;
  // The size line 1 of the layout gives (the pane's default without a
  // layout or for a negative hint). With the live engine, a height hint
  // other than 0 asks the layout's PREFH first.
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  // Fills the background (the clip less what needs no erasing), then draws
  // each child that needs it followed by its focus ring.
  void Draw(LDrawContext& context) override;
  // Offers the focus to the visible, enabled children nearest to the point
  // (frame's parent coordinates) first; true when one took it.
  bool FocusNearest(CLPoint point) override;
  // Tries the focused child first (unless `restart`, which clears the
  // focus), then moves in Tab order; true when the focus moved without
  // wrapping.
  bool TabFocus(bool backward, bool restart) override;

 protected:
  // Hooks of a layout run: before and after a run of the direct evaluator
  // (after line 0), before and after a run of the live engine.
  virtual void SetLayoutVars(LLayoutCalc& calc);
  virtual void AfterLayout(LLayoutCalc& calc);
  virtual void SetEngineVars(LLayoutScript& engine);
  virtual void AfterEngine(LLayoutScript& engine);
  // Line `index` of the layout; empty past its end.
  std::string_view LayoutLine(size_t index) const noexcept {
    return index < m_layout.size() ? m_layout[index].View() : std::string_view();
  }
  // The frame's own area in its children's coordinates.
  CLRect LocalArea() const noexcept;
  // The kept engine of a live layout, for hosts that call the layout's own
  // functions; null without a layout or in script-pass mode.
  LLayoutScript* LiveEngine();

 private:
  // The frame as (0, 0, width, height) of the window's content.
  void TakeWindowSize();

  void ApplyToChildren(LPaneState state);
  // Makes `child` (or nobody) the focused child; the previous one gets
  // code 11.
  void SetFocusedChild(LPane* child);
  void RestoreFocus();
  bool RunTabNext(bool backward);

  // Routing of the window's events, of other handlers' messages, and of
  // window mouse events to the pane under the mouse.
  LMessage HandleWindowEvent(const LMessage& in);
  LMessage HandleOther(const LMessage& in, bool& handled);
  LMessage RouteMouse(const LMessage& in, LEventId pane_event);
  void DrawWindow();

  // What a layout run does to the window before it places the children.
  enum class Fit { kNone, kGrow, kExact };

  // Layout runs. Measure finds the minimum size line 1 gives (false without
  // a layout or when the engine refuses).
  LLayoutScript& Engine();
  bool Measure(CLRect& minimum);
  void RunLayout(Fit fit);
  void FitWindow(const CLRect& minimum, Fit fit);
  void OnDeferred();

  std::unique_ptr<LWindow> m_window;
  LPane* m_focused = nullptr;  // not owned
  CLRegion m_pending_redraw;   // invalid area that needs no erasing
  LHandle<LColorSpec> m_background;
  SSLinkList m_children;
  std::vector<LFrame*> m_child_windows;
  LArray<uint32_t> m_tab_order;
  bool m_fixed_tab_order = false;
  bool m_focus_on_show = true;
  std::vector<LStr> m_layout;
  LLayoutMode m_layout_mode = LLayoutMode::kPasses;
  std::unique_ptr<LLayoutScript> m_engine;
};
