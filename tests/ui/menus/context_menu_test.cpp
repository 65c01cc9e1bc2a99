// Context menus: the pane's chain enables the items, and the choice comes
// back to the pane (or nothing, when the user dismissed the menu).
#include "ui/menus/context_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/headless/native_menu_headless.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/pane.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace context_menu_test {

namespace {

using platform::headless::SystemHeadlessNativeMenus;

// A pane that enables Copy on the ready pass and records chosen items.
class CopyPane : public LPane {
 public:
  CopyPane() : LPane(nullptr, nullptr) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LMenuBar_Ready)) static_cast<LMenuBar*>(in.Origin())->EnableCommand(LStdCmd_Copy);
    if (in.Is(LMenuItem_Selected)) {
      selected.push_back(static_cast<LMenuItem*>(in.Origin()));
      return LMessage::Empty();
    }
    return LPane::Handle(in);
  }
  std::vector<LMenuItem*> selected;
};

class ContextMenu : public ::testing::Test {
 protected:
  ContextMenu() {
    copy = menu.AddItem(std::make_unique<LMenuItem>(&menu, "Copy", LStdCmd_Copy));
    paste = menu.AddItem(std::make_unique<LMenuItem>(&menu, "Paste", LStdCmd_Paste));
  }
  ~ContextMenu() override { SystemHeadlessNativeMenus().Reset(); }

  CopyPane pane;
  LMenu menu{nullptr, "Context"};
  LMenuItem* copy = nullptr;
  LMenuItem* paste = nullptr;
};

TEST_F(ContextMenu, TheChosenItemGoesToThePaneItEnabled) {
  SystemHeadlessNativeMenus().SetNextPopupChoice(platform::ChosenMenuItem{menu.Native(), 0});
  EXPECT_EQ(PopupContextMenu(&pane, &menu, true), copy);
  EXPECT_EQ(SystemHeadlessNativeMenus().LastPopup(), menu.Native());
  EXPECT_TRUE(copy->IsEnabled());
  EXPECT_FALSE(paste->IsEnabled());
  EXPECT_EQ(pane.selected, (std::vector<LMenuItem*>{copy}));
  EXPECT_EQ(LMenuBar::Main(), nullptr) << "the popup's bar never becomes the main bar";
  EXPECT_EQ(menu.Bar(), nullptr);
  EXPECT_EQ(menu.Owner(), nullptr);
}

TEST_F(ContextMenu, ADismissedMenuAnswersNothingAndSendsNothing) {
  EXPECT_EQ(PopupContextMenu(&pane, &menu, true), nullptr);
  EXPECT_TRUE(pane.selected.empty());
  EXPECT_EQ(PopupContextMenu(nullptr, &menu, true), nullptr);
}

TEST_F(ContextMenu, WithoutSendTheItemsKeepTheirStates) {
  paste->SetEnabled(true);
  SystemHeadlessNativeMenus().SetNextPopupChoice(platform::ChosenMenuItem{menu.Native(), 1});
  EXPECT_EQ(PopupContextMenu(&pane, &menu, false), paste);
  EXPECT_FALSE(copy->IsEnabled());
  EXPECT_TRUE(pane.selected.empty());
  EXPECT_TRUE(static_cast<platform::headless::HeadlessMenu&>(*menu.Native()).Items()[1].enabled);
}

}  // namespace

}  // namespace context_menu_test
