// Menus read from their resources, their native mirror, and the per-menu
// parts of the ready pass.
#include "ui/menus/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/res/res_chain.h"
#include "platform/headless/native_menu_headless.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace menu_test {

namespace {

using platform::headless::HeadlessMenu;

// One item of a menu resource: its four lines joined.
std::string Item(std::string_view command, std::string_view title, std::string_view key = {},
                 std::string_view submenu = {}) {
  // Absent parts still leave their line empty, so an item always has three line breaks: Item("",
  // "") gives "\n\n\n", which the tests use as a separator.
  return std::string(command) + "\n" + std::string(title) + "\n" + std::string(key) + "\n" + std::string(submenu);
}

// Builds one menu resource under `name`. The first string is the menu itself, its name and title
// on two lines, as "FILE\nFile"; each later string is one item made by Item().
void AddMenu(LResMemSource& source, const char* name, const std::vector<std::string>& strings) {
  // The views point into `strings`, which outlives this call; they are needed only while the bytes
  // are built.
  std::vector<std::string_view> views(strings.begin(), strings.end());
  source.Add(kResTypeMenu, LResKey(name), MakeStrListBytes(views));
}

// The unchecked cast holds only while menus are built on the headless backend, as they are in this
// test program.
HeadlessMenu& Native(const LMenu& menu) { return static_cast<HeadlessMenu&>(*menu.Native()); }

// Titles as the native mirror holds them, in native order. Items that are not shown are absent
// here, so comparing with Titles() tells what was held back.
std::vector<std::string> NativeTitles(const LMenu& menu) {
  std::vector<std::string> titles;
  for (const platform::MenuItemState& item : Native(menu).Items()) titles.push_back(item.title);
  return titles;
}

// Titles of the menu's own items, shown or not; submenus are not entered.
std::vector<std::string> Titles(const LMenu& menu) {
  std::vector<std::string> titles;
  for (const LMenuItem& item : menu.Items().Items<LMenuItem>()) titles.push_back(item.Title().ToString());
  return titles;
}

TEST(Menu, ReadingStopsAtQuitAndDropsTheSeparatorsBeforeIt) {
  LResMemSource source;
  // Save stands after Quit to prove that reading ends there. Of the five items given, the two
  // separators are dropped and Save is never reached, which leaves Open and Quit.
  AddMenu(source, "FILE",
          {"FILE\nFile", Item(LStdCmd_Open, "Open", "O"), Item("", ""), Item("", ""), Item(LStdCmd_Quit, "Quit", "Q"),
           Item(LStdCmd_Save, "Save", "S")});
  LMenu menu(nullptr, LResKey("FILE"), &source);

  EXPECT_EQ(menu.Name().View(), "FILE");
  EXPECT_EQ(menu.Title().View(), "File");
  EXPECT_EQ(Titles(menu), (std::vector<std::string>{"Open", "Quit"}));
  // Quit is the platform's own item: neither it nor a line before it shows.
  EXPECT_EQ(NativeTitles(menu), (std::vector<std::string>{"Open"}));
  // Quit counts as inserted although it has no native position, so an index of -1 alone does not
  // mean that an item was never added.
  EXPECT_EQ(menu.ItemAt(1)->NativeIndex(), -1);
  EXPECT_TRUE(menu.ItemAt(1)->IsInserted());
}

TEST(Menu, ItemKeysReadIntoCharacterAndModifiers) {
  struct Case {
    const char* text;
    uint32_t character;
    uint32_t modifiers;
  };
  // Lowercase letters ahead of the key are modifiers: s is Shift, o Option, c Control and n no
  // Command. "osnA" therefore gives 'A' with three modifiers, while "S" has no prefix and gives no
  // modifier bits.
  const Case cases[] = {
      {"S", 'S', 0},
      {"sS", 'S', kMenuItemShift},
      {"osnA", 'A', kMenuItemShift | kMenuItemOption | kMenuItemNoCommand},
      {"cK", 'K', kMenuItemControl},
      {"s", 0, 0},   // ends before a key
      {"c\x01", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LMenu menu(nullptr, "Test");
    // The item is never added to the menu: reading a key needs no native item.
    LMenuItem item(&menu, "Item");
    item.SetKey(c.text, true);
    EXPECT_EQ(item.KeyCharacter(), c.character);
    EXPECT_EQ(item.KeyModifiers(), c.modifiers);
    // The text is kept as given even when no key comes out of it, as with "s".
    EXPECT_EQ(item.KeyText().View(), c.text);
    EXPECT_TRUE(item.IsKeyFixed());
  }
  LMenu menu(nullptr, "Test");
  LMenuItem typed(&menu, "Item");
  typed.SetKey("S");
  EXPECT_FALSE(typed.IsKeyFixed()) << "only a resource's key is fixed";
  LMenuItem none(&menu, "Item");
  // An empty text fixes nothing even when it is passed as a resource's key, so such an item stays
  // open to a key given later.
  none.SetKey("", true);
  EXPECT_FALSE(none.IsKeyFixed());
}

TEST(Menu, SubmenuComesFromTheSameSourceAndAMissingOneIsLeftOut) {
  LResMemSource source;
  // The fourth line of an item names its submenu's resource. MISSING is never added to the source,
  // so Other must come out as a plain item.
  AddMenu(source, "VIEW", {"VIEW\nView", Item("", "Zoom", "", "ZOOM"), Item("", "Other", "", "MISSING"),
                           Item("", "Recent", "", "RECENT")});
  AddMenu(source, "ZOOM", {"ZOOM\nZoom", Item("CZoom_In", "In", "=")});
  AddMenu(source, "RECENT", {"RECENT\nRecent"});
  LMenu menu(nullptr, LResKey("VIEW"), &source);
  // A menu that exists without items is kept, to be filled at run time.
  ASSERT_NE(menu.ItemAt(2)->Submenu(), nullptr);
  EXPECT_EQ(menu.ItemAt(2)->Submenu()->Name().View(), "RECENT");
  EXPECT_EQ(menu.ItemAt(2)->Submenu()->Count(), 0u);

  LMenu* const zoom = menu.ItemAt(0)->Submenu();
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->Owner(), &menu);
  EXPECT_EQ(Native(menu).Items()[0].submenu, zoom->Native());
  EXPECT_EQ(menu.ItemAt(1)->Submenu(), nullptr);

  LMenu* found = nullptr;
  int32_t index = -1;
  // The search starts at the outer menu and descends: it reports the menu that directly holds the
  // item, and the index within that menu.
  ASSERT_TRUE(menu.LocateItem(zoom->ItemAt(0), found, index));
  EXPECT_EQ(found, zoom);
  EXPECT_EQ(index, 0);
}

TEST(Menu, NativeIndexesSkipTheItemsNotShown) {
  LMenu menu(nullptr, "Test");
  // One native item ahead of the menu's own.
  platform::MenuItemState foreign;
  foreign.title = "Recent";
  // Inserted straight into the native menu, so the LMenu has no item for it. The position base set
  // next makes the menu's own items start after it, at native index 1.
  menu.Native()->InsertItem(0, foreign);
  menu.SetPositionBase(1);
  menu.AddItem(std::make_unique<LMenuItem>(&menu, "Quit", LStdCmd_Quit));
  LMenuItem* const save = menu.AddItem(std::make_unique<LMenuItem>(&menu, "Save", LStdCmd_Save));
  // The menu's order is now Open, Quit, Save. Save is at index 2, plus the base of 1, minus 1 for
  // the hidden Quit, so its native index is 2.
  LMenuItem* const open = menu.InsertItemAt(std::make_unique<LMenuItem>(&menu, "Open", LStdCmd_Open), 0);
  EXPECT_EQ(open->NativeIndex(), 1);
  EXPECT_EQ(save->NativeIndex(), 2);
  EXPECT_EQ(NativeTitles(menu), (std::vector<std::string>{"Recent", "Open", "Save"}));

  // Save moves from native index 2 to 1, since later items are renumbered after a removal. `open`
  // is not used past this point.
  menu.RemoveItem(open);
  EXPECT_EQ(save->NativeIndex(), 1);
  EXPECT_EQ(NativeTitles(menu), (std::vector<std::string>{"Recent", "Save"}));
  // A chosen native item maps back through the same numbering.
  EXPECT_EQ(menu.FindItemForNative(menu.Native(), 1), save);
}

TEST(Menu, EnableCommandKeepsTheFirstTitleAndCheckCommandMatchesTitles) {
  LMenu menu(nullptr, "Edit");
  LMenuItem* const undo = menu.AddItem(std::make_unique<LMenuItem>(&menu, "Undo", LStdCmd_Undo));
  // Hangs the submenu under the item at index 0, which is Undo, so one command sits on both an
  // item with a submenu and an item inside it.
  LMenu* const sub = menu.CreateSubmenu(0);
  ASSERT_NE(sub, nullptr);
  LMenuItem* const nested = sub->AddItem(std::make_unique<LMenuItem>(sub, "Undo", LStdCmd_Undo));
  LMenuItem* const mode_a = menu.AddItem(std::make_unique<LMenuItem>(&menu, "A", "CMode"));
  LMenuItem* const mode_b = menu.AddItem(std::make_unique<LMenuItem>(&menu, "B", "CMode"));

  menu.EnableCommand(LStdCmd_Undo, "Undo Level");
  // The second title loses because the first caller in a pass decides it; in a ready pass that is
  // the handler nearest the target.
  menu.EnableCommand(LStdCmd_Undo, "Undo Other");
  EXPECT_TRUE(undo->IsEnabled());
  EXPECT_EQ(undo->Title().View(), "Undo Level");
  EXPECT_EQ(nested->Title().View(), "Undo Level") << "submenus take part";

  // The result tells whether an item of the command had the given title: "B" matches, "C" below
  // does not. An empty value matches without comparing titles.
  EXPECT_TRUE(menu.CheckCommand("CMode", "B"));
  EXPECT_FALSE(mode_a->IsChecked());
  EXPECT_TRUE(mode_b->IsChecked());
  EXPECT_FALSE(menu.CheckCommand("CMode", "C"));
  EXPECT_TRUE(menu.CheckCommand("CMode", ""));
  EXPECT_TRUE(mode_a->IsChecked());

  // Neither Mode item was enabled before, so this shows that the call with `true` does not enable
  // them.
  menu.EnableCommand("CMode", "", true);
  EXPECT_FALSE(mode_a->IsEnabled()) << "kept disabled";

  // Resetting also brings back the original titles, in submenus too. Without that, "Undo Level"
  // would outlive its pass and block the next title.
  menu.ResetStates();
  EXPECT_FALSE(undo->IsEnabled());
  EXPECT_FALSE(mode_b->IsChecked());
  EXPECT_EQ(undo->Title().View(), "Undo");
  EXPECT_EQ(nested->Title().View(), "Undo");
}

TEST(Menu, FindEnabledLooksInEnabledSubmenusAfterTheMenuItself) {
  LMenu menu(nullptr, "Edit");
  LMenuItem* const holder = menu.AddItem(std::make_unique<LMenuItem>(&menu, "More", "CMore"));
  LMenu* const sub = menu.CreateSubmenu(0);
  LMenuItem* const inner = sub->AddItem(std::make_unique<LMenuItem>(sub, "Copy", LStdCmd_Copy));
  inner->SetKey("C");
  LMenuItem* const outer = menu.AddItem(std::make_unique<LMenuItem>(&menu, "Copy", LStdCmd_Copy));

  // Enabling the inner item alone is not enough: its holder must be enabled as well before a
  // lookup enters the submenu.
  inner->SetEnabled(true);
  EXPECT_EQ(menu.FindEnabledByCommand(LStdCmd_Copy), nullptr) << "the submenu's item is disabled";
  holder->SetEnabled(true);
  EXPECT_EQ(menu.FindEnabledByCommand(LStdCmd_Copy), inner);
  EXPECT_EQ(menu.FindEnabledByKey("C"), inner);
  // Modifiers must match exactly: the key "C" does not answer to "sC".
  EXPECT_EQ(menu.FindEnabledByKey("sC"), nullptr);
  outer->SetEnabled(true);
  EXPECT_EQ(menu.FindEnabledByCommand(LStdCmd_Copy), outer) << "the menu's own items come first";
  EXPECT_EQ(menu.FindEnabledByCommand("CMore"), nullptr) << "an item with a submenu is never the answer";
}

TEST(Menu, ApplyStatesReplacesAnItemTurnedSeparatorInPlace) {
  LMenu menu(nullptr, "File");
  menu.AddItem(std::make_unique<LMenuItem>(&menu, "Open", LStdCmd_Open));
  LMenuItem* const middle = menu.AddItem(std::make_unique<LMenuItem>(&menu, "Export", "CExport"));
  menu.AddItem(std::make_unique<LMenuItem>(&menu, "Save", LStdCmd_Save));
  middle->SetKey("E");
  middle->SetEnabled(true);
  // States set on items reach the native menu here. This first pass updates the items in place, as
  // the replacement count of 1 after the next pass confirms.
  menu.ApplyStates();
  EXPECT_TRUE(Native(menu).Items()[1].enabled);
  EXPECT_EQ(Native(menu).Items()[1].key_character, uint32_t{'E'});

  // An empty title turns the item into a separator even though it keeps its command and key. Only
  // such a change of kind costs a native replacement, and the neighbours keep their places.
  middle->SetTitle("");
  menu.ApplyStates();
  EXPECT_EQ(NativeTitles(menu), (std::vector<std::string>{"Open", "", "Save"}));
  EXPECT_EQ(Native(menu).Replacements(), 1);
  middle->SetTitle("Export");
  menu.ApplyStates();
  EXPECT_EQ(NativeTitles(menu), (std::vector<std::string>{"Open", "Export", "Save"}));
  EXPECT_EQ(Native(menu).Replacements(), 2);
}

TEST(Menu, ApplicationMenuReadsItsTitlesWithTheApplicationName) {
  // The title "%0" is what makes this the application menu. The placeholder is filled in for the
  // native title.
  LMenu menu(nullptr, "%0");
  menu.AddItem(std::make_unique<LMenuItem>(&menu, "About %0", LStdCmd_About));
  EXPECT_TRUE(menu.IsApplicationMenu());
  EXPECT_EQ(Native(menu).Title(), platform::headless::kHeadlessAppName);
  EXPECT_EQ(NativeTitles(menu), (std::vector<std::string>{std::string("About ") + platform::headless::kHeadlessAppName}));
  EXPECT_EQ(platform::FormatMenuTitle("Quit", "Q"), "Quit") << "a title without %0 stays";
}

TEST(Menu, TracerFindsTheNamedMenuOnTheChain) {
  LMenu outer(nullptr, "Outer");
  outer.SetName("OUTER");
  LMenu inner(&outer, "Inner");
  inner.SetName("INNER");
  // The parents form the chain item, inner, outer. A tracer without a name stops at the nearest
  // menu, while a named one passes over menus whose name differs and gives null at the end of the
  // chain.
  LMenuItem item(&inner, "Item");

  LMenuTracer any;
  EXPECT_EQ(any.Trace(&item), &inner);
  LMenuTracer named("OUTER");
  EXPECT_EQ(named.Trace(&item), &outer);
  LMenuTracer missing("NONE");
  EXPECT_EQ(missing.Trace(&item), nullptr);
}

}  // namespace

}  // namespace menu_test
