#include "ui/menus/context_menu.h"

#include "foundation/runtime/mouse_state.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/pane.h"
#include "ui/windows/window.h"

namespace {

// The bar a context menu sits in while it is up; never the main bar.
class LPopupBar final : public LMenuBar {
 public:
  explicit LPopupBar(LHandler* parent) : LMenuBar(parent, NotMain{}) {}
};

}  // namespace

LMenuItem* PopupContextMenu(LPane* pane, LMenu* menu, bool send) {
  CLPoint where;
  if (const LMouseState* mouse = LMouseState::Instance()) where = {mouse->Location().x, mouse->Location().y};
  return PopupMenuAt(pane, menu, send, where);
}

LMenuItem* PopupMenuAt(LPane* pane, LMenu* menu, bool send, CLPoint at) {
  if (!pane || !menu || !menu->Native() || menu->Bar()) return nullptr;
  LHandler* const owner = menu->Owner();
  LPopupBar bar(pane);
  bar.AddMenu(menu);
  if (send) {
    bar.ResetStates();
    LMessage(LMenuBar_Ready, &bar, pane).Send();
  } else {
    LMessage(LMenuBar_Ready, &bar, &bar).Send();
  }
  const platform::Point where{at.x, at.y};
  LWindow* const window = pane->NativeWindow();
  const std::optional<platform::ChosenMenuItem> chosen =
      platform::SystemNativeMenus().PopupContextMenu(*menu->Native(), window ? window->Native() : nullptr, where);
  LMenuItem* const item = chosen ? menu->FindItemForNative(chosen->menu, chosen->index) : nullptr;
  bar.RemoveMenu(menu);
  menu->SetOwner(owner);
  if (item && send) LMessage(LMenuItem_Selected, item, pane).Send();
  return item;
}
