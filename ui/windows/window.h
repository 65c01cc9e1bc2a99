// Windows: the framework's side of one native window, and the list of all
// live windows.
// A window is created and owned by its frame (ui/frames/frame.h), which is
// its handler parent. It asks the desktop (platform/windows/desktop.h) for the native
// window, and every event the platform reports about that window reaches the
// frame as an "LWindow_..." message whose origin is the window. Every window
// that has a native window sits in one global list, newest first, so that a
// native window can be mapped back to its framework window; a window leaves
// the list before the platform forgets its native window, so a lookup made
// while the platform tears the window down finds nothing.
// Kinds: 1 module window (with its own menu bar), 2 auxiliary window (a
// floating tool window, only brought forward when selected), 3 dialog.
// The front-to-back order (NextInOrder, FindByKind) is the desktop's order of
// the windows on screen, leaving out native windows of no framework window.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/containers/link_list.h"
#include "foundation/runtime/main_loop.h"  // LWindow_Wheel, LWindow_Cursor: sent by the main loop too
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "platform/windows/native_window.h"
#include "platform/windows/window_style.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

class CMainLoopBase;
class CWindowMenuBar;
class LFrame;
class LMenu;

namespace platform {
class NativeMenuBar;
}

// Sent with the window as origin to its frame.
QV_EVENT(LWindow_Close);
QV_EVENT(LWindow_Activate);
QV_EVENT(LWindow_Deativate);  // spelled as every sender and receiver spells it
QV_EVENT(LWindow_Update);
QV_EVENT(LWindow_Click);
QV_EVENT(LWindow_Place);
QV_EVENT(LWindow_Bkgnd);
QV_EVENT(LWindow_Context);
QV_EVENT(LWindow_Focus);
QV_EVENT(LWindow_Unfocus);

// A style number's decoration and level (0 to 12; see platform/windows/window_style.h).
using LWindowStyle = platform::WindowStyle;
// The style of a floating panel (window_style.h).
inline LWindowStyle LPanelStyle(int32_t panel_kind, uint32_t flags) { return LWindowStyle::Panel(panel_kind, flags); }

// Whether and how a frame makes a window.
struct LWindowSpec {
  static constexpr uint32_t kModule = platform::kWindowKindModule;
  static constexpr uint32_t kAuxiliary = platform::kWindowKindAuxiliary;
  static constexpr uint32_t kDialog = platform::kWindowKindDialog;

  // Kind 1 and no style: a frame inside another pane.
  LWindowSpec() = default;
  LWindowSpec(uint32_t window_kind, const LWindowStyle& window_style) : kind(window_kind), style(window_style) {}
  // A module window with menus of its own (ui/menus/window_menu_bar.h).
  LWindowSpec(uint32_t window_kind, const LWindowStyle& window_style, std::shared_ptr<CWindowMenuBar> bar)
      : kind(window_kind), style(window_style), menu_bar(std::move(bar)) {}

  // The description of frames embedded in other frames.
  static const LWindowSpec& Default();

  bool HasWindow() const noexcept { return style.has_value(); }

  uint32_t kind = kModule;
  std::optional<LWindowStyle> style;  // none: no window
  std::shared_ptr<CWindowMenuBar> menu_bar;  // the window's own menus, or none
};

class LWindow : public LHandler, public SSLink, private platform::WindowListener {
 public:
  // Asks the desktop for a native window made from `desc` (which must have
  // a style) for `frame`, inside `parent` when given; when the platform
  // made one, the window joins the front of the global list, and a module
  // window gets its native menu bar.
  LWindow(const LWindowSpec& desc, LFrame* frame, LWindow* parent);
  // Takes its menus out of the main bar, leaves the global list, then lets
  // the platform forget the native window.
  ~LWindow() override;

  LFrame* GetFrame() const noexcept;
  uint32_t Kind() const noexcept { return m_kind; }
  LWindow* ParentWindow() const noexcept { return m_parent; }
  // The platform's window; null when the platform made none.
  platform::NativeWindow* Native() const noexcept { return m_native.get(); }

  // The window whose native window is `native`; null for a native window of
  // no framework window (and for null).
  static LWindow* FromNative(const platform::NativeWindow* native);
  // The first window of the global list (newest first), or the one after
  // `window`; null at the end.
  static LWindow* Next(const LWindow* window);
  // The front window on screen (`window` null), or the next one on screen
  // behind `window`; null at the end and when `window` is not on screen.
  static LWindow* NextInOrder(const LWindow* window);
  // The next window on screen behind `window` of the same kind.
  static LWindow* NextOfSameKind(const LWindow* window);
  // The front window on screen of that kind, or null.
  static LWindow* FindByKind(uint32_t kind);

  // The frame of the modal window: the front dialog on screen, whether or
  // not it is running a step now; without one, the first window frame on
  // the parent chain of the main loop's top modal handler (a locked module
  // window); null when that lies in no window (or there is none). Installed
  // as the main loop's modal-window query, which the timers' modal rule,
  // the cursor and RunModal read.
  static LHandler* ModalWindowFrame(const CMainLoopBase& loop);
  static void InstallModalWindowQuery(CMainLoopBase& loop);
  // Installs FromNative as the main loop's window lookup for coalesced
  // wheel events, so a window closed while its deltas wait gets none.
  static void InstallWheelWindowQuery(CMainLoopBase& loop);
  // The handler for menu commands while `native` is the key window: its
  // frame, or the frame's focused pane's focus target (the focused pane
  // itself when it names none); null for a window without a frame.
  static LHandler* CommandTarget(const platform::NativeWindow* native);
  // Installs the main loop's command target query: the window of the
  // innermost live InputScope, else the desktop's key window, through
  // CommandTarget.
  static void InstallCommandTargetQuery(CMainLoopBase& loop);

  // While one lives, menu commands and key equivalents act for `window` (the
  // window that received the key, or whose menu bar the user opened), not
  // for whichever window is key: the command target query answers the
  // window's target, and the window's own menus go into the main bar first
  // so the ready pass and the lookups see them. A null window changes
  // nothing. Scopes nest. A window that goes while its scope lives leaves
  // the scope with no target at all, so the rest of its input acts on no
  // other window.
  class InputScope {
   public:
    explicit InputScope(LWindow* window);
    ~InputScope();
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

   private:
    bool m_pushed = false;
  };
  // The window that may set the cursor at a global point: the modal
  // window, else the front window whose content holds the point and that
  // does not ignore the mouse; a module window only while it is the front
  // one of its kind. Null for none.
  static LWindow* CursorWindow(const CMainLoopBase& loop, CLPoint where);
  // Installs CursorWindow and LFrame::MouseLeave as the main loop's cursor
  // queries, the desktop's pointer position as its pointer query, the
  // native menus' tracking as its menu-tracking query, and the drop
  // registry's drags (ui/dnd/drop.h) as its drag query.
  static void InstallCursorQueries(CMainLoopBase& loop);

  // The window's own menus (the description's), or null. Setting others first takes
  // the old ones out of the main bar.
  CWindowMenuBar* MenuBar() const noexcept { return m_menu_bar.get(); }
  void SetMenuBar(std::shared_ptr<CWindowMenuBar> bar);
  // The native menu bar of a module window, or null.
  platform::NativeMenuBar* NativeMenuBar() const noexcept { return m_native_menu_bar.get(); }
  // Gives the native bar the menus it shows now (ui/menus/window_menu_bar.h).
  void SyncMenuBar();
  // Gives the native bar `menus` (those without a native menu left out).
  void ShowMenus(const std::vector<LMenu*>& menus);

  // Native operations; without a native window they do nothing or answer
  // empty (all-zero rectangles, false, an empty title).
  CLRect GetContentRectGlobal() const;
  CLRect GetFrameRectGlobal() const;
  // The frame rectangle the window would have around `content`; `content`
  // itself without a native window.
  CLRect FrameRectForContent(const CLRect& content) const;
  void SetContentRectGlobal(const CLRect& content);
  LStr GetTitle() const;
  void SetTitle(std::string_view title);
  // The stacking level (platform/windows/window_style.h): floating windows stay in
  // front of normal ones.
  void SetLevel(int32_t level);
  int32_t Level() const;
  bool IsVisible() const;
  bool HasCloseBox() const;
  bool IsResizable() const;
  // Makes an auxiliary window the key window; nothing for other kinds.
  void MakeKeyIfAuxiliary();
  // Marks a part of the content (window coordinates) for drawing;
  // "LWindow_Update" follows.
  void InvalRect(const CLRect& rect);
  // Draws the invalid area now.
  void UpdateNow();
  // During "LWindow_Update": the platform surface to paint on and the area
  // to repaint (window coordinates); null and empty outside it.
  platform::DrawContext* PaintSurface() const;
  CLRegion PaintArea() const;

 private:
  // Sends the event's message from the window to its frame.
  void OnWindowEvent(platform::WindowEvent event) override;
  // A size dragged by the user, within the limits the frame answers to
  // "LWindowPlacer_Grow" and as "LWindowPlacer_Sizing" leaves it.
  platform::Size ConstrainContentSize(platform::Size proposed) override;
  // Hands a key to the key state for the focus target of the frame:
  // "LKeyboard_Down" (and "LKeyboard_Char") or "LKeyboard_Up".
  void OnKeyEvent(platform::KeyEvent event) override;
  // A key with Ctrl, Alt or Meta, before the window sees it: the menus'
  // key equivalent (ui/menus/menu_bar.h, PerformMenuKey).
  bool OnKeyEquivalent(const platform::KeyEvent& event) override;

  const uint32_t m_kind;
  LWindow* const m_parent;
  std::unique_ptr<platform::NativeWindow> m_native;
  std::shared_ptr<CWindowMenuBar> m_menu_bar;
  std::unique_ptr<platform::NativeMenuBar> m_native_menu_bar;
};
