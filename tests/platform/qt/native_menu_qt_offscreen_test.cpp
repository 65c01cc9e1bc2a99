// Qt native menus: the key an item shows, items that change sort in place,
// context menus, and a choice that takes its menu down.
#include "platform/qt/native_menu_qt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace native_menu_qt_offscreen_test {

namespace {

using platform::MenuItemState;
using platform::qt::QtNativeMenu;

// Checks menus from both ends: tests fill a QtNativeMenu through InsertItem and SyncItem, then
// read or trigger the QActions of the QMenu behind it. A triggered action comes back through
// OnMenuItemChosen with its index, while a context menu's choice is returned by PopupContextMenu
// instead. The listener is passed by reference and called later, so it has to outlive the menu's
// use of it; tests that keep both as locals declare the listener first.
class Listener final : public platform::NativeMenuListener {
 public:
  void OnMenuItemChosen(int32_t index) override { chosen.push_back(index); }
  void OnMenuAboutToShow() override { ++shown; }
  std::vector<int32_t> chosen;
  int shown = 0;
};

// A key of 0 means the item shows no key. Flags of 0 still mean Ctrl, so Item("Save", 'S') shows
// Ctrl+S.
MenuItemState Item(const char* title, uint32_t key = 0, uint32_t flags = 0) {
  MenuItemState state;
  state.title = title;
  state.enabled = true;
  state.key_character = key;
  state.key_flags = flags;
  return state;
}

TEST(QtNativeMenu, KeyFlagsGiveTheShownKeySequence) {
  struct Case {
    uint32_t character;
    uint32_t flags;
    const char* shown;
  };
  // Ctrl is implied unless a flag removes it: NoCommand with Option drops it and adds Alt, giving
  // Alt+Q. The Control flag shows as Meta and leaves the implied Ctrl in place. Letter case adds
  // no Shift, so 'q' and 'Q' give the same sequence.
  const Case cases[] = {
      {'Q', 0, "Ctrl+Q"},
      {'Q', platform::kMenuKeyFlagShift, "Ctrl+Shift+Q"},
      {'Q', platform::kMenuKeyFlagNoCommand | platform::kMenuKeyFlagOption, "Alt+Q"},
      {'Q', platform::kMenuKeyFlagNone, ""},
      {'K', platform::kMenuKeyFlagControl | platform::kMenuKeyFlagShift, "Meta+Ctrl+Shift+K"},
      {'q', 0, "Ctrl+Q"},
      {',', 0, "Ctrl+,"},
      {0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // PortableText spells the keys the same way on each platform, so the expected strings can be
    // fixed.
    EXPECT_EQ(platform::qt::KeySequenceFor(c.character, c.flags).toString(QKeySequence::PortableText).toStdString(),
              c.shown);
    EXPECT_EQ(platform::MenuKeyShownText(c.character, c.flags), c.shown) << "the program's own text agrees";
  }
}

TEST(QtNativeMenu, ItemsShowTheirKeyAsTextAndSetNoShortcut) {
  Listener listener;
  QtNativeMenu menu("File", platform::MenuRole::kNormal, listener);
  menu.InsertItem(0, Item("Save", 'S'));
  QAction* const save = menu.Menu()->actions()[0];
  EXPECT_EQ(save->text().toStdString(), "Save\tCtrl+S");
  // Text after the tab is only displayed by QMenu; a real shortcut would let Qt trigger the action
  // itself on the key press.
  EXPECT_TRUE(save->shortcut().isEmpty());
  save->trigger();
  EXPECT_EQ(listener.chosen, (std::vector<int32_t>{0}));
}

TEST(QtNativeMenu, AnItemThatBecomesASeparatorChangesInPlace) {
  Listener listener;
  QtNativeMenu menu("File", platform::MenuRole::kNormal, listener);
  menu.InsertItem(0, Item("Open"));
  menu.InsertItem(1, Item("Export"));
  menu.InsertItem(2, Item("Save"));
  // An empty title turns the item into a separator without removing it, so Save keeps index 2.
  menu.SyncItem(1, Item(""));
  ASSERT_EQ(menu.ItemCount(), 3);
  EXPECT_TRUE(menu.Menu()->actions()[1]->isSeparator());
  EXPECT_EQ(menu.Menu()->actions()[2]->text().toStdString(), "Save");

  MenuItemState back = Item("Import", 'I');
  back.enabled = false;
  menu.SyncItem(1, back);
  QAction* const import = menu.Menu()->actions()[1];
  EXPECT_FALSE(import->isSeparator());
  EXPECT_EQ(import->text().toStdString(), "Import\tCtrl+I");
  EXPECT_FALSE(import->isEnabled());
  // Its neighbour has changed kind twice by now; the trigger must still report 2.
  menu.SyncItem(2, Item("Save"));
  menu.Menu()->actions()[2]->trigger();
  EXPECT_EQ(listener.chosen, (std::vector<int32_t>{2}));
}

TEST(QtNativeMenu, TheApplicationMenuEndsWithThePlatformsQuit) {
  Listener listener;
  QtNativeMenu menu("%0", platform::MenuRole::kApplication, listener);
  menu.InsertItem(0, Item("About %0"));
  const std::string name = platform::qt::ApplicationMenuName();
  EXPECT_EQ(menu.Title(), name);
  // ItemCount covers the inserted items alone: 1 here, against 3 actions in the QMenu, the last
  // being Quit.
  EXPECT_EQ(menu.ItemCount(), 1);
  const QList<QAction*> actions = menu.Menu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text().toStdString(), "About " + name);
  EXPECT_FALSE(actions[2]->isEnabled());
  // Quit starts disabled, and a disabled QAction ignores trigger(), so it has to be enabled first.
  menu.SetQuitEnabled(true);
  actions[2]->trigger();
  EXPECT_EQ(listener.chosen, (std::vector<int32_t>{platform::NativeMenu::kQuitIndex}));
}

TEST(QtNativeMenu, AContextMenuAnswersTheClickedItemAndNothingWhenDismissed) {
  Listener listener;
  QtNativeMenu menu("Context", platform::MenuRole::kNormal, listener);
  menu.InsertItem(0, Item("Copy"));
  menu.InsertItem(1, Item("Paste"));
  platform::NativeMenus& menus = platform::SystemNativeMenus();

  // PopupContextMenu returns only once the menu is answered, so the click is queued beforehand and
  // runs while the popup is being tracked.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(menus.IsTracking());
    QMenu* const popup = menu.Menu();
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(popup->actions()[1]).center());
  });
  const std::optional<platform::ChosenMenuItem> chosen = menus.PopupContextMenu(menu, nullptr, {100, 100});
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->menu, &menu);
  EXPECT_EQ(chosen->index, 1);
  EXPECT_TRUE(listener.chosen.empty()) << "the choice is the popup's answer alone";
  EXPECT_EQ(listener.shown, 0);

  QTimer::singleShot(0, [&] { QTest::keyClick(menu.Menu(), Qt::Key_Escape); });
  EXPECT_FALSE(menus.PopupContextMenu(menu, nullptr, {100, 100}).has_value());
  EXPECT_FALSE(menus.IsTracking());
}

// A choice whose command takes the menu down with the window that owned it:
// nothing of the menu is touched after the choice.
TEST(QtNativeMenu, AChoiceMayDestroyItsMenu) {
  // Owns the menu that calls it, so the reset destroys that menu from inside its own callback.
  struct Closing final : platform::NativeMenuListener {
    void OnMenuItemChosen(int32_t index) override {
      chosen = index;
      menu.reset();
    }
    void OnMenuAboutToShow() override {}
    std::unique_ptr<QtNativeMenu> menu;
    int32_t chosen = -1;
  } listener;
  listener.menu = std::make_unique<QtNativeMenu>("Window", platform::MenuRole::kNormal, listener);
  listener.menu->InsertItem(0, Item("Close Window", 'W'));
  QMenu* const popup = listener.menu->Menu();
  // A QPointer becomes null when its object is destroyed, whereas the raw popup pointer must not
  // be used after the click.
  const QPointer<QMenu> alive = popup;
  popup->popup(QPoint(100, 100));
  QApplication::processEvents();
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(popup->actions()[0]).center());
  EXPECT_EQ(listener.chosen, 0);
  EXPECT_EQ(listener.menu, nullptr);
  // Checked after a turn of the event loop, so the QMenu need not be gone the moment the click
  // returns.
  QApplication::processEvents();
  EXPECT_TRUE(alive.isNull()) << "the menu went with its owner";
}

}  // namespace

}  // namespace native_menu_qt_offscreen_test
