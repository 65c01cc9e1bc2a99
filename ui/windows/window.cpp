#include "ui/windows/window.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/runtime/main_loop.h"
#include "platform/windows/desktop.h"
#include "platform/controls/native_menu.h"
#include "ui/dnd/drop.h"
#include "ui/frames/frame.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/windows/window_placer.h"

namespace {

// Every window with a native window, newest first.
SSLinkList& WindowList() {
  static SSLinkList list;
  return list;
}

LEventId EventId(platform::WindowEvent event) {
  using platform::WindowEvent;
  switch (event) {
    case WindowEvent::kClose: return LWindow_Close;
    case WindowEvent::kActivate: return LWindow_Activate;
    case WindowEvent::kDeactivate: return LWindow_Deativate;
    case WindowEvent::kUpdate: return LWindow_Update;
    case WindowEvent::kClick: return LWindow_Click;
    case WindowEvent::kCursor: return LWindow_Cursor;
    case WindowEvent::kWheel: return LWindow_Wheel;
    case WindowEvent::kPlace: return LWindow_Place;
    case WindowEvent::kBackgroundClick: return LWindow_Bkgnd;
    case WindowEvent::kContextClick: return LWindow_Context;
    case WindowEvent::kFocus: return LWindow_Focus;
    case WindowEvent::kUnfocus: return LWindow_Unfocus;
  }
  return nullptr;
}

// The windows of the live input scopes, innermost last; a window that went
// is left as null.
std::vector<LWindow*>& InputWindows() {
  static std::vector<LWindow*> windows;
  return windows;
}

}  // namespace

LWindow::InputScope::InputScope(LWindow* window) {
  if (!window) return;
  InputWindows().push_back(window);
  m_pushed = true;
  if (window->m_menu_bar && !window->m_menu_bar->IsInstalled()) window->m_menu_bar->InstallMenus();
}

LWindow::InputScope::~InputScope() {
  if (m_pushed) InputWindows().pop_back();
}

const LWindowSpec& LWindowSpec::Default() {
  static const LWindowSpec desc;
  return desc;
}

LWindow::LWindow(const LWindowSpec& desc, LFrame* frame, LWindow* parent)
    : LHandler(frame), m_kind(desc.kind), m_parent(parent) {
  platform::NativeWindowSpec native_spec;
  native_spec.kind = desc.kind;
  native_spec.style = desc.style.value_or(LWindowStyle(0));
  m_native = platform::SystemDesktop().CreateWindow(native_spec, parent ? parent->Native() : nullptr, *this);
  if (!m_native) return;
  WindowList().PushFront(this);
  if (m_kind == LWindowSpec::kModule) m_native_menu_bar = platform::SystemNativeMenus().CreateMenuBar(*m_native);
  SetMenuBar(desc.menu_bar);
  SyncMenuBar();
}

LWindow::~LWindow() {
  std::replace(InputWindows().begin(), InputWindows().end(), this, static_cast<LWindow*>(nullptr));
  if (m_menu_bar) m_menu_bar->RemoveMenus();
  m_native_menu_bar.reset();
  WindowList().Remove(this);
  m_native.reset();
}

void LWindow::SetMenuBar(std::shared_ptr<CWindowMenuBar> bar) {
  if (bar == m_menu_bar) return;
  if (m_menu_bar) m_menu_bar->RemoveMenus();
  m_menu_bar = std::move(bar);
  SyncMenuBar();
}

void LWindow::SyncMenuBar() {
  if (m_native_menu_bar) ShowMenus(WindowBarMenus(m_menu_bar.get()));
}

void LWindow::ShowMenus(const std::vector<LMenu*>& menus) {
  if (!m_native_menu_bar) return;
  std::vector<platform::NativeMenu*> natives;
  natives.reserve(menus.size());
  for (LMenu* menu : menus) {
    if (menu->Native()) natives.push_back(menu->Native());
  }
  m_native_menu_bar->SetMenus(natives);
}

bool LWindow::OnKeyEquivalent(const platform::KeyEvent& event) {
  const uint32_t character =
      event.characters_ignoring_modifiers.size() == 1 ? static_cast<uint8_t>(event.characters_ignoring_modifiers[0]) : 0;
  if (!character) return false;
  const InputScope scope(this);
  return PerformMenuKey(character, event.modifiers);
}

LFrame* LWindow::GetFrame() const noexcept { return static_cast<LFrame*>(Parent()); }

LWindow* LWindow::FromNative(const platform::NativeWindow* native) {
  if (!native) return nullptr;
  for (LWindow& window : WindowList().Items<LWindow>()) {
    if (window.m_native.get() == native) return &window;
  }
  return nullptr;
}

LWindow* LWindow::Next(const LWindow* window) {
  if (!window) return static_cast<LWindow*>(WindowList().First());
  if (!window->IsLinked() || window->SSLink::Next() == SSLink::End()) return nullptr;
  return static_cast<LWindow*>(window->SSLink::Next());
}

LWindow* LWindow::NextInOrder(const LWindow* window) {
  bool after = window == nullptr;
  for (platform::NativeWindow* native : platform::SystemDesktop().FrontToBack()) {
    if (after) {
      if (LWindow* found = FromNative(native)) return found;
    } else if (window->Native() == native) {
      after = true;
    }
  }
  return nullptr;
}

LWindow* LWindow::NextOfSameKind(const LWindow* window) {
  if (!window) return nullptr;
  LWindow* next = NextInOrder(window);
  while (next && next->Kind() != window->Kind()) next = NextInOrder(next);
  return next;
}

LWindow* LWindow::FindByKind(uint32_t kind) {
  LWindow* window = NextInOrder(nullptr);
  while (window && window->Kind() != kind) window = NextInOrder(window);
  return window;
}

LHandler* LWindow::ModalWindowFrame(const CMainLoopBase& loop) {
  // A dialog on screen is modal between its steps too: a control in it keeps
  // the mouse from one step to the next.
  if (const LWindow* dialog = FindByKind(LWindowSpec::kDialog)) return dialog->Parent();
  for (LHandler* handler = loop.TopHandler(); handler; handler = handler->Parent()) {
    for (LWindow& window : WindowList().Items<LWindow>()) {
      if (window.Parent() == handler) return handler;
    }
  }
  return nullptr;
}

void LWindow::InstallModalWindowQuery(CMainLoopBase& loop) {
  loop.SetModalWindowQuery([&loop] { return ModalWindowFrame(loop); });
}

void LWindow::InstallWheelWindowQuery(CMainLoopBase& loop) {
  loop.SetWindowOfNativeQuery([](const platform::NativeWindow* native) -> LHandler* {
    return native ? FromNative(native) : nullptr;
  });
}

LHandler* LWindow::CommandTarget(const platform::NativeWindow* native) {
  const LWindow* window = FromNative(native);
  LFrame* frame = window ? window->GetFrame() : nullptr;
  if (!frame) return nullptr;
  LPane* focused = frame->FocusedChild();
  if (!focused) return frame;
  LPane* target = focused->FocusTarget();
  return target ? target : focused;
}

void LWindow::InstallCommandTargetQuery(CMainLoopBase& loop) {
  loop.SetCommandTargetQuery([]() -> std::optional<LHandler*> {
    if (!InputWindows().empty()) {
      const LWindow* window = InputWindows().back();
      return window ? CommandTarget(window->Native()) : nullptr;
    }
    const platform::NativeWindow* key = platform::SystemDesktop().KeyWindow();
    if (!key) return std::nullopt;
    return CommandTarget(key);
  });
}

LWindow* LWindow::CursorWindow(const CMainLoopBase& loop, CLPoint where) {
  LWindow* window = nullptr;
  if (const LHandler* modal = loop.GetModalWindow()) {
    for (LWindow& candidate : WindowList().Items<LWindow>()) {
      if (candidate.Parent() == modal) {
        window = &candidate;
        break;
      }
    }
  } else {
    for (platform::NativeWindow* native : platform::SystemDesktop().FrontToBack()) {
      const platform::Rect content = native->ContentRect();
      if (native->Style().ignores_mouse || !native->IsVisible() || where.x < content.left ||
          where.x >= content.right || where.y < content.top || where.y >= content.bottom) {
        continue;
      }
      window = FromNative(native);
      break;
    }
  }
  if (!window) return nullptr;
  if (window->Kind() >= LWindowSpec::kAuxiliary || FindByKind(window->Kind()) == window) return window;
  return nullptr;
}

void LWindow::InstallCursorQueries(CMainLoopBase& loop) {
  loop.SetCursorQueries([&loop](LMousePoint where) -> LHandler* { return CursorWindow(loop, {where.x, where.y}); },
                        [] { LFrame::MouseLeave(); });
  loop.SetPointerQuery([]() -> std::optional<LMousePoint> {
    const std::optional<platform::Point> where = platform::SystemDesktop().PointerPosition();
    if (!where) return std::nullopt;
    return LMousePoint{where->x, where->y};
  });
  loop.SetMenuTrackingQuery([] { return platform::SystemNativeMenus().IsTracking(); });
  loop.SetDragActiveQuery([] { return LDropRegistry::AnyDragActive(); });
}

CLRect LWindow::GetContentRectGlobal() const {
  return m_native ? FromPlatform(m_native->ContentRect()) : CLRect{};
}

CLRect LWindow::GetFrameRectGlobal() const { return m_native ? FromPlatform(m_native->FrameRect()) : CLRect{}; }

CLRect LWindow::FrameRectForContent(const CLRect& content) const {
  return m_native ? FromPlatform(m_native->FrameRectForContent(ToPlatform(content))) : content;
}

void LWindow::SetContentRectGlobal(const CLRect& content) {
  if (m_native) m_native->SetContentRect(ToPlatform(content));
}

LStr LWindow::GetTitle() const { return m_native ? LStr(m_native->Title()) : LStr(); }

void LWindow::SetTitle(std::string_view title) {
  if (m_native) m_native->SetTitle(title);
}

void LWindow::SetLevel(int32_t level) {
  if (m_native) m_native->SetLevel(level);
}

int32_t LWindow::Level() const { return m_native ? m_native->Style().level : 0; }

bool LWindow::IsVisible() const { return m_native && m_native->IsVisible(); }

bool LWindow::HasCloseBox() const { return m_native && m_native->Style().HasCloseBox(); }

bool LWindow::IsResizable() const { return m_native && m_native->Style().IsResizable(); }

void LWindow::MakeKeyIfAuxiliary() {
  if (m_native && m_kind == LWindowSpec::kAuxiliary) platform::SystemDesktop().MakeKey(*m_native);
}

void LWindow::InvalRect(const CLRect& rect) {
  if (m_native) m_native->InvalRect(ToPlatform(rect));
}

void LWindow::UpdateNow() {
  if (m_native) m_native->UpdateNow();
}

platform::DrawContext* LWindow::PaintSurface() const { return m_native ? m_native->PaintSurface() : nullptr; }

CLRegion LWindow::PaintArea() const {
  CLRegion area;
  if (!m_native) return area;
  for (const platform::Rect& rect : m_native->PaintArea()) area.Union(FromPlatform(rect));
  return area;
}

void LWindow::OnWindowEvent(platform::WindowEvent event) { LMessage(EventId(event), this, Parent()).Send(); }

void LWindow::OnKeyEvent(platform::KeyEvent event) {
  LKeyState* keys = LKeyState::Instance();
  LFrame* frame = GetFrame();
  if (!keys || !frame) return;
  LPane* target = frame->FocusTarget();
  const InputScope scope(this);
  switch (event.kind) {
    case platform::KeyEvent::Kind::kDown: keys->DeliverKeyDown(std::move(event), target, this); break;
    case platform::KeyEvent::Kind::kUp: keys->DeliverKeyUp(std::move(event), target); break;
    case platform::KeyEvent::Kind::kModifiers: break;
  }
}

platform::Size LWindow::ConstrainContentSize(platform::Size proposed) {
  // Limited by the screen the window is on, so that a window on a larger
  // second screen may grow to fill it.
  LWindowPlacer placer(this, false);
  placer.Negotiate(proposed.width, proposed.height);
  return {placer.Width(), placer.Height()};
}
