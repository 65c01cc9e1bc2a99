// The pane: the base of everything drawn in a window (controls, texts,
// lists, cells, and the frames that hold them). A pane is a message handler
// whose handler parent (its owner) receives its notifications, and a list
// element in its parent frame's child list. It owns a frame rectangle in its
// parent pane's coordinates, a word of state flags and an optional
// description dictionary.
// State: every change of the flags goes through ChangeState with one of the
// codes of LPaneState. A code that sets a flag already set (or clears one
// already clear) does nothing at all; any other code calls StateChanged and
// then re-evaluates the derived ring flag kRingVisible (visible, shown,
// focused, in the key window, taking the focus, and the pane's own
// FocusTarget): when it flips, the ring's band is invalidated.
// Invalidation carries two areas up the parent chain, the area to redraw and
// the area whose background must be erased first, each in the coordinates of
// the pane that receives it. A moved pane asks for old OR new frame to be
// redrawn; an opaque pane only needs the part it uncovered erased.
// Focus, capture and deferred work are requests sent up the handler chain:
// the frames and, at the top, the application's root handler
// (ui_root_handler.h) act on them.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/containers/link_list.h"
#include "foundation/runtime/message.h"
#include "ui/dict/ui_dict.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"
#include "ui/panes/draw_env.h"
#include "ui/panes/focus_ring.h"

class LDrawContext;
class LWindow;

// Sent with the pane as origin to its owner.
QV_EVENT(LPane_Constructing);
QV_EVENT(LPane_Destructing);
QV_EVENT(LPane_ReqFocus);
QV_EVENT(LPane_ReqCapture);
QV_EVENT(LPane_Pref);  // the pane needs more room than its frame gives
QV_EVENT(LPane_UpdateNow);
QV_EVENT(LPane_Defer);
QV_EVENT(LPane_Deferred);  // from the root handler, origin and receiver the pane
QV_EVENT(LPane_Focus);
QV_EVENT(LPane_Unfocus);

// The state codes; frames pass most of them on to their children.
enum class LPaneState : uint32_t {
  kShow = 0,
  kHide = 1,  // unfocuses first
  kEnable = 2,
  kDisable = 3,
  kShown = 4,     // its window went on screen
  kNotShown = 5,  // its window left the screen
  kActivate = 6,
  kDeactivate = 7,
  kPlaced = 8,              // notify only: the frame was placed by its window
  kBackgroundChanged = 9,   // notify only
  kFocus = 10,
  kUnfocus = 11,
  kClickThrough = 12,
  kNoClickThrough = 13,
  kInClickThrough = 14,     // inside a click-through frame
  kNotInClickThrough = 15,
  kKeyWindow = 16,
  kNotKeyWindow = 17,
  kNoFocusRing = 18,
  kFocusRingOutside = 19,   // takes the focus, ring around the frame
  kFocusRingInside = 20,    // takes the focus, ring inside the frame
  kFocusOnClick = 21,
  kNoFocusOnClick = 22,
  kRelayout = 23,           // notify only: the layout must run again
};

class LPane : public LHandler, public SSLink {
 public:
  static constexpr uint32_t kVisible = 0x1;
  static constexpr uint32_t kEnabled = 0x2;
  static constexpr uint32_t kShown = 0x4;
  static constexpr uint32_t kActive = 0x8;
  static constexpr uint32_t kClickThrough = 0x10;
  static constexpr uint32_t kInClickThrough = 0x20;
  static constexpr uint32_t kFocused = 0x40;
  static constexpr uint32_t kKeyWindow = 0x80;
  static constexpr uint32_t kTakesFocus = 0x100;
  static constexpr uint32_t kRingInside = 0x200;
  static constexpr uint32_t kRingVisible = 0x400;  // derived, never set directly
  static constexpr uint32_t kFocusOnClick = 0x800;
  static constexpr uint32_t kOpaque = 0x1000;  // the pane paints its whole frame
  static constexpr int32_t kRingWidth = 3;

  // Visible and enabled, an all-zero frame, no dictionary. Sends
  // "LPane_Constructing" to the owner (a parent frame adds the pane to its
  // children on it).
  LPane(LHandler* owner, LPane* parent);
  // Hides the pane (which unfocuses it), then sends "LPane_Destructing".
  ~LPane() override;

  void ChangeState(LPaneState state);
  // Stores the rectangle and calls FrameChanged with the old one; an equal
  // rectangle changes nothing.
  void SetFrame(const CLRect& rect);

  const CLRect& Frame() const noexcept { return m_frame; }
  uint32_t Flags() const noexcept { return m_flags; }
  bool HasFlags(uint32_t flags) const noexcept { return (m_flags & flags) == flags; }
  bool IsVisible() const noexcept { return HasFlags(kVisible); }
  bool IsEnabled() const noexcept { return HasFlags(kVisible | kEnabled); }
  bool IsActive() const noexcept { return HasFlags(kVisible | kEnabled | kShown | kActive); }
  LPane* ParentPane() const noexcept { return m_parent; }

  CUIDict* Dict() const noexcept { return m_dict.get(); }
  void SetDict(std::unique_ptr<CUIDict> dict) noexcept { m_dict = std::move(dict); }

  // The ring this pane shows when it has the focus (inside or around it).
  LFocusRing FocusRing() const noexcept;
  // Draws the ring when it is visible; the parent frame calls it after Draw.
  void DrawFocusRing(LDrawContext& context) const;

  // Requests sent up the handler chain with the pane as origin.
  void UpdateNow();
  void RequestFocus();
  // A native control's click: asks for the focus when kFocusOnClick is set.
  void RequestFocusOnClick();
  void RequestCapture();
  void Defer();

  // The drawing environment of this pane (FillDrawEnv), or of its parent
  // (of the pane itself when it has none).
  void GetDrawEnv(LDrawEnv& env);
  void GetParentDrawEnv(LDrawEnv& env);
  LWindow* NativeWindow();
  // The pane's top-left corner in the coordinates of `other` (of the window
  // when null).
  CLPoint OriginIn(LPane* other);
  // A global (screen) point, such as the mouse state's, in the coordinates
  // the pane draws in (its drawing environment's): minus the corner of its
  // window's content, minus the environment's origin.
  CLPoint GlobalToLocal(CLPoint global);

  // Re-evaluates kRingVisible on "LPane_ReqFocus" and "LPane_Destructing",
  // then passes the message on.
  LMessage Handle(const LMessage& in) override;

  // Forwards to the parent pane; frames fill it in.
  virtual void FillDrawEnv(LDrawEnv& env);
  // When visible and shown, forwards both areas to the parent pane.
  virtual void InvalRect(const CLRegion& redraw, const CLRegion& erase);
  // Codes 10 and 11 send "LPane_Focus" and "LPane_Unfocus"; codes 0 and 1
  // of a shown pane invalidate its frame in the parent.
  virtual void StateChanged(LPaneState state);
  // Invalidates what the move or resize changed (see the header comment).
  virtual void FrameChanged(const CLRect& old_frame);
  // Visible and the frame shares a pixel with the region.
  virtual bool NeedsDraw(const CLRegion& region) const;
  // The pane itself when visible, enabled, shown and active.
  virtual LPane* FocusTarget();
  // The pane itself when visible, enabled, not click-through and the point
  // (parent coordinates) is inside its frame.
  virtual LPane* HitTest(CLPoint point);
  // 16 for a hint >= 0 (0 asks for the natural size), 0 for the negative
  // hints that subclasses interpret.
  virtual int32_t PrefWidth(int32_t hint);
  virtual int32_t PrefHeight(int32_t hint);
  virtual void Draw(LDrawContext& context);
  virtual bool FocusNearest(CLPoint point);
  // Asks for the focus when the pane takes it; answers false.
  virtual bool TabFocus(bool backward, bool restart);

 protected:
  // For frames with a background of their own and panes that always fill
  // their frame.
  void SetOpaque(bool opaque) noexcept;

 private:
  void UpdateRing();

  uint32_t m_flags = kVisible | kEnabled;
  LPane* const m_parent;
  CLRect m_frame;
  std::unique_ptr<CUIDict> m_dict;
};
