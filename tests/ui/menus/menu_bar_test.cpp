// Menu bars: the ready pass along a handler chain, the lookups with and
// without a global command target, and key equivalents from the root.
#include "ui/menus/menu_bar.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/res/res_chain.h"
#include "foundation/runtime/main_loop.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/native_menu_headless.h"
#include "platform/input/key_event.h"
#include "ui/panes/key_state.h"
#include "tests/support/layout_support.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace menu_bar_test {

namespace {

using platform::headless::HeadlessMenu;

// A handler of the chain: on "LMenuBar_Ready" it runs `on_ready` with the
// bar and passes the message on; it records every chosen item.
class Link : public LHandler {
 public:
  explicit Link(LHandler* parent) : LHandler(parent) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LMenuBar_Ready)) {
      ++ready_count;
      if (on_ready) on_ready(*static_cast<LMenuBar*>(in.Origin()));
    }
    if (in.Is(LMenuItem_Selected)) {
      selected.push_back(static_cast<LMenuItem*>(in.Origin()));
      if (consume_selected) return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }

  std::function<void(LMenuBar&)> on_ready;
  std::vector<LMenuItem*> selected;
  int ready_count = 0;
  bool consume_selected = true;
};

// A main bar with an Edit menu (Undo "Z", Copy "C", Delete, Mode A and B)
// and a File menu (Save "S", Save As "sS").
class MenuBarTest : public ::testing::Test {
 protected:
  MenuBarTest() {
    auto edit = std::make_unique<LMenu>(&bar, "Edit");
    edit->SetName("EDIT");
    undo = Add(*edit, "Undo", LStdCmd_Undo, "Z");
    copy = Add(*edit, "Copy", LStdCmd_Copy, "C");
    erase = Add(*edit, "Delete", LStdCmd_Delete, "");
    mode_a = Add(*edit, "A", "CMode", "");
    mode_b = Add(*edit, "B", "CMode", "");
    auto file = std::make_unique<LMenu>(&bar, "File");
    file->SetName("FILE");
    save = Add(*file, "Save", LStdCmd_Save, "S");
    save_as = Add(*file, "Save As", LStdCmd_SaveAs, "sS");
    edit_menu = edit.get();
    bar.AddMenu(std::move(edit));
    bar.AddMenu(std::move(file));
  }
  ~MenuBarTest() override { LMenuBar::SetCommandTarget(nullptr); }

  static LMenuItem* Add(LMenu& menu, const char* title, const char* command, const char* key) {
    LMenuItem* item = menu.AddItem(std::make_unique<LMenuItem>(&menu, title, command));
    item->SetKey(key, true);
    return item;
  }

  LHandler root;
  LMenuBar bar{&root};
  Link window{&root};
  Link pane{&window};
  LMenu* edit_menu = nullptr;
  LMenuItem* undo = nullptr;
  LMenuItem* copy = nullptr;
  LMenuItem* erase = nullptr;
  LMenuItem* mode_a = nullptr;
  LMenuItem* mode_b = nullptr;
  LMenuItem* save = nullptr;
  LMenuItem* save_as = nullptr;
};

TEST_F(MenuBarTest, TheFirstBarIsTheMainBarUntilItGoes) {
  EXPECT_TRUE(bar.IsMain());
  {
    LMenuBar second(&root);
    EXPECT_FALSE(second.IsMain());
  }
  auto third = std::make_unique<LMenuBar>(&root);
  EXPECT_EQ(LMenuBar::Main(), &bar);
}

TEST_F(MenuBarTest, ReadyPassLetsTheFirstHandlerTitleAndResetsBeforeEachPass) {
  pane.on_ready = [](LMenuBar& b) {
    b.EnableCommand(LStdCmd_Undo, "Undo Level");
    b.CheckCommand("CMode");
  };
  window.on_ready = [](LMenuBar& b) {
    b.EnableCommand(LStdCmd_Undo, "Undo Window");
    b.EnableCommand(LStdCmd_Save);
  };
  RunMenuReadyPass(&pane);
  EXPECT_EQ(pane.ready_count, 1);
  EXPECT_EQ(window.ready_count, 1);
  EXPECT_EQ(undo->Title().View(), "Undo Level");
  EXPECT_TRUE(mode_a->IsChecked());
  EXPECT_TRUE(mode_b->IsChecked()) << "an empty value checks every item of the command";
  EXPECT_TRUE(save->IsEnabled());
  // The states reached the native menus when the message came back.
  const auto& native = static_cast<HeadlessMenu&>(*edit_menu->Native()).Items();
  EXPECT_EQ(native[0].title, "Undo Level");
  EXPECT_TRUE(native[0].enabled);
  EXPECT_TRUE(native[3].checked);

  // The next pass starts from nothing: the window alone serves.
  RunMenuReadyPass(&window);
  EXPECT_EQ(undo->Title().View(), "Undo Window");
  EXPECT_FALSE(mode_a->IsChecked());
  EXPECT_FALSE(copy->IsEnabled());
  EXPECT_EQ(native[0].title, "Undo Window");
  EXPECT_FALSE(native[3].checked);
}

TEST_F(MenuBarTest, LookupsAnswerTheItemWithoutACommandTarget) {
  EXPECT_EQ(bar.PerformKey("S"), nullptr) << "nothing is enabled before a pass";
  window.on_ready = [](LMenuBar& b) {
    b.EnableCommand(LStdCmd_Save);
    b.EnableCommand(LStdCmd_SaveAs);
    b.EnableCommand(LStdCmd_Delete);
  };
  RunMenuReadyPass(&pane);
  EXPECT_EQ(bar.PerformKey("S"), save);
  EXPECT_EQ(bar.PerformKey("sS"), save_as);
  EXPECT_EQ(bar.PerformKey("cS"), nullptr);
  EXPECT_EQ(bar.PerformCommand(LStdCmd_Delete), erase);
  EXPECT_EQ(bar.PerformCommand(LStdCmd_Copy), nullptr);
  EXPECT_EQ(bar.SelectNative(edit_menu->Native(), 2), erase);
  EXPECT_EQ(bar.SelectNative(edit_menu->Native(), 1), nullptr) << "Copy is disabled";
  EXPECT_TRUE(window.selected.empty());
}

TEST_F(MenuBarTest, LookupsSendToTheCommandTargetWhileOneIsSet) {
  window.on_ready = [](LMenuBar& b) { b.EnableCommand(LStdCmd_Save); };
  RunMenuReadyPass(&pane);
  Link captor(nullptr);
  LMenuBar::SetCommandTarget(&captor);
  EXPECT_EQ(bar.PerformKey("S"), nullptr);
  EXPECT_EQ(bar.PerformCommand(LStdCmd_Save), nullptr);
  EXPECT_EQ(bar.SelectNative(static_cast<const LMenu*>(bar.Menus().At(1))->Native(), 0), nullptr);
  EXPECT_EQ(captor.selected, (std::vector<LMenuItem*>{save, save, save}));
  EXPECT_EQ(bar.PerformKey("Z"), nullptr);
  EXPECT_EQ(captor.selected.size(), 3u) << "a disabled item is sent nowhere";
  LMenuBar::SetCommandTarget(nullptr);
  EXPECT_EQ(bar.PerformKey("S"), save);
}

TEST_F(MenuBarTest, FindMenuSearchesSubmenusByName) {
  LMenu* const sub = edit_menu->CreateSubmenu(3);
  sub->SetName("MODES");
  EXPECT_EQ(bar.FindMenu("FILE"), static_cast<LMenu*>(bar.Menus().At(1)));
  EXPECT_EQ(bar.FindMenu("MODES"), sub);
  EXPECT_EQ(bar.FindMenu("NONE"), nullptr);
  LMenu* menu = nullptr;
  int32_t index = -1;
  ASSERT_TRUE(bar.LocateItem(save_as, menu, index));
  EXPECT_EQ(index, 1);
}

TEST_F(MenuBarTest, ADestroyedMenuLeavesTheBar) {
  auto extra = std::make_unique<LMenu>(&bar, "Extra");
  bar.AddMenu(extra.get());
  EXPECT_EQ(bar.Menus().Count(), 3u);
  extra.reset();
  EXPECT_EQ(bar.Menus().Count(), 2u);
}

TEST(AppMenuBar, TheApplicationBarReadsFromItsResources) {
  layout_support::UseAppResources();
  LHandler root;
  LMenuBar app(&root, LResKey("APP"), nullptr);
  std::vector<std::string> names;
  for (const LMenu* menu : app.MenuList()) names.push_back(menu->Name().ToString());
  EXPECT_EQ(names, (std::vector<std::string>{"APPMENU", "FILE", "EDIT", "WINDOW", "HELP"}));
  const LMenu* const app_menu = app.FindMenu("APPMENU");
  ASSERT_NE(app_menu, nullptr);
  EXPECT_TRUE(app_menu->IsApplicationMenu());
  // The last item is Quit, shown by the platform's own item only.
  EXPECT_TRUE(app_menu->ItemAt(app_menu->Count() - 1)->HasCommand(LStdCmd_Quit));
  const auto& shown = static_cast<HeadlessMenu&>(*app_menu->Native()).Items();
  ASSERT_FALSE(shown.empty());
  EXPECT_FALSE(shown.back().IsSeparator());
  EXPECT_EQ(shown.front().title, std::string("About ") + platform::headless::kHeadlessAppName);
  EXPECT_EQ(app.FindMenu("EDIT")->ItemAt(1)->KeyModifiers(), kMenuItemShift) << "Redo is Ctrl+Shift+Z";
}

// A main loop that records its end instead of ending the platform loop.
class RecordingLoop : public CMainLoopBase {
 public:
  using CMainLoopBase::CMainLoopBase;
  void Terminate(int) override { terminated = true; }
  bool terminated = false;
};

// The application's root handler on the headless main loop: a key nobody
// took is looked up as a key equivalent, after a ready pass towards the
// command target; Quit asks the loop to quit.
class RootKeys : public ::testing::Test {
 protected:
  RootKeys() {
    loop.SetCommandTargetQuery([this]() -> std::optional<LHandler*> { return &target; });
    auto file = std::make_unique<LMenu>(&bar, "File");
    save = file->AddItem(std::make_unique<LMenuItem>(file.get(), "Save", LStdCmd_Save));
    save->SetKey("S", true);
    erase = file->AddItem(std::make_unique<LMenuItem>(file.get(), "Delete", LStdCmd_Delete));
    quit = file->AddItem(std::make_unique<LMenuItem>(file.get(), "Quit", LStdCmd_Quit));
    quit->SetKey("Q", true);
    bar.AddMenu(std::move(file));
  }

  // A key press that `target` leaves alone, so it climbs to the root.
  void Press(const char* characters, uint32_t modifiers) {
    platform::KeyEvent event;
    event.modifiers = modifiers;
    event.characters = characters;
    event.characters_ignoring_modifiers = characters;
    keys.DeliverKeyDown(std::move(event), &target);
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CUIRootHandler root;
  RecordingLoop loop{&root, events};
  LKeyState keys;
  LMenuBar bar{&root};
  Link target{&root};
  LMenuItem* save = nullptr;
  LMenuItem* erase = nullptr;
  LMenuItem* quit = nullptr;
};

TEST_F(RootKeys, AnUntakenKeyChoosesTheItemOnlyWhileTheTargetEnablesIt) {
  Press("s", platform::kEventCommand);
  EXPECT_EQ(target.ready_count, 1) << "the ready pass ran before the lookup";
  EXPECT_TRUE(target.selected.empty());

  target.on_ready = [](LMenuBar& b) { b.EnableCommand(LStdCmd_Save); };
  Press("s", platform::kEventCommand);
  EXPECT_EQ(target.selected, (std::vector<LMenuItem*>{save}));
  Press("s", platform::kEventCommand | platform::kEventShift);
  EXPECT_EQ(target.selected.size(), 1u) << "Ctrl+Shift+S is another key";
}

TEST_F(RootKeys, BackspaceAndDeleteChooseTheDeleteCommand) {
  target.on_ready = [](LMenuBar& b) { b.EnableCommand(LStdCmd_Delete); };
  Press("\x08", 0);
  Press("\x7f", 0);
  EXPECT_EQ(target.selected, (std::vector<LMenuItem*>{erase, erase}));
}

TEST_F(RootKeys, TheRootEnablesQuitAndQuitsWhenItIsChosen) {
  target.consume_selected = false;
  Press("q", platform::kEventCommand);
  EXPECT_EQ(target.selected, (std::vector<LMenuItem*>{quit}));
  EXPECT_TRUE(loop.terminated);
}

}  // namespace

}  // namespace menu_bar_test
