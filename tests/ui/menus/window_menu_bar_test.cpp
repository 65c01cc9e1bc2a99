// A window's own menus: where they go in the application's bar while the
// window is active, what each window's native bar shows, and the window
// frame's Close command.
#include "ui/menus/window_menu_bar.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/native_menu_headless.h"
#include "tests/support/window_support.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace window_menu_bar_test {

namespace {

using window_support::WindowOwner;

std::unique_ptr<LMenu> NamedMenu(LHandler* parent, const char* name) {
  auto menu = std::make_unique<LMenu>(parent, name);
  menu->SetName(name);
  return menu;
}

std::vector<std::string> Names(const std::vector<LMenu*>& menus) {
  std::vector<std::string> names;
  for (const LMenu* menu : menus) names.push_back(menu->Name().ToString());
  return names;
}

std::vector<std::string> Split(const std::string& names) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < names.size()) {
    const size_t end = names.find(' ', start);
    parts.push_back(names.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

class WindowMenuBarTest : public window_support::WindowTest {
 protected:
  // The application's bar of the given menu names.
  void MakeAppBar(const std::string& names) {
    app = std::make_unique<LMenuBar>(&root);
    for (const std::string& name : Split(names)) app->AddMenu(NamedMenu(app.get(), name.c_str()));
  }
  std::shared_ptr<CWindowMenuBar> MakeWindowBar(const std::string& names) {
    auto bar = std::make_shared<CWindowMenuBar>(&root);
    for (const std::string& name : Split(names)) bar->AddMenu(NamedMenu(bar.get(), name.c_str()));
    return bar;
  }
  static std::vector<std::string> NativeTitles(const LFrame& frame) {
    return frame.Window()->NativeMenuBar()->Titles();
  }
  static void Activate(LFrame& frame) { LMessage(LWindow_Activate, frame.Window(), &frame).Send(); }
  static void Deactivate(LFrame& frame) { LMessage(LWindow_Deativate, frame.Window(), &frame).Send(); }

  LHandler root;
  std::unique_ptr<LMenuBar> app;
};

TEST_F(WindowMenuBarTest, WindowMenusGoBeforeWindowElseHelpElseAtTheEnd) {
  struct Case {
    const char* app;
    const char* installed;
  };
  const Case cases[] = {
      {"APP FILE WINDOW HELP", "APP FILE DMX LEVELS WINDOW HELP"},
      {"APP FILE HELP", "APP FILE DMX LEVELS HELP"},
      {"APP FILE", "APP FILE DMX LEVELS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app);
    MakeAppBar(c.app);
    auto own = MakeWindowBar("DMX LEVELS");
    EXPECT_EQ(Names(WindowBarMenus(own.get())), Split(c.installed));
    EXPECT_EQ(Names(WindowBarMenus(nullptr)), Split(c.app));

    own->InstallMenus();
    EXPECT_EQ(Names(app->MenuList()), Split(c.installed));
    EXPECT_TRUE(own->Menus().IsEmpty());
    EXPECT_EQ(Names(WindowBarMenus(own.get())), Split(c.installed)) << "installed menus are shown once";
    own->RemoveMenus();
    EXPECT_EQ(Names(app->MenuList()), Split(c.app));
    EXPECT_EQ(Names(own->MenuList()), Split("DMX LEVELS"));
    own.reset();
    app.reset();
  }
}

TEST_F(WindowMenuBarTest, EachModuleWindowShowsTheApplicationBarWithItsOwnMenus) {
  MakeAppBar("APP FILE WINDOW HELP");
  WindowOwner owner;
  LFrame patch(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6), MakeWindowBar("PATCH")));
  LFrame cues(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6), MakeWindowBar("CUES GO")));
  LFrame plain(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame tool(&owner, nullptr, LWindowSpec(LWindowSpec::kAuxiliary, LWindowStyle(6)));

  EXPECT_EQ(NativeTitles(patch), Split("APP FILE PATCH WINDOW HELP"));
  EXPECT_EQ(NativeTitles(cues), Split("APP FILE CUES GO WINDOW HELP"));
  EXPECT_EQ(NativeTitles(plain), Split("APP FILE WINDOW HELP"));
  EXPECT_EQ(tool.Window()->NativeMenuBar(), nullptr) << "a tool window shows no bar";

  // Activation puts the window's menus in the application's bar, for the
  // ready pass and key lookups; the other windows' bars do not change.
  Activate(cues);
  EXPECT_EQ(Names(app->MenuList()), Split("APP FILE CUES GO WINDOW HELP"));
  EXPECT_EQ(NativeTitles(plain), Split("APP FILE WINDOW HELP"));
  EXPECT_EQ(NativeTitles(patch), Split("APP FILE PATCH WINDOW HELP"));
  EXPECT_EQ(NativeTitles(cues), Split("APP FILE CUES GO WINDOW HELP"));

  // The next window's menus replace them, even before the first window
  // hears it is no longer active.
  Activate(patch);
  EXPECT_EQ(Names(app->MenuList()), Split("APP FILE PATCH WINDOW HELP"));
  Deactivate(cues);
  EXPECT_EQ(Names(app->MenuList()), Split("APP FILE PATCH WINDOW HELP"));
  Deactivate(patch);
  EXPECT_EQ(Names(app->MenuList()), Split("APP FILE WINDOW HELP"));

  // A window without menus leaves the application's bar as it is.
  Activate(plain);
  EXPECT_EQ(Names(app->MenuList()), Split("APP FILE WINDOW HELP"));
}

// Moving a window's menus in or out of the application's bar changes what
// no bar shows: each activation sets each bar at most once, not once per menu
// moved (with many windows that made the start quadratic).
TEST_F(WindowMenuBarTest, AnActivationSetsEachWindowsBarAtMostOnce) {
  MakeAppBar("APP FILE WINDOW HELP");
  WindowOwner owner;
  LFrame patch(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6), MakeWindowBar("PATCH EDIT")));
  LFrame cues(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6), MakeWindowBar("CUES GO LEVELS")));
  LFrame plain(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  const auto sets = [](const LFrame& frame) {
    return static_cast<const platform::headless::HeadlessMenuBar*>(frame.Window()->NativeMenuBar())->SetCount();
  };
  const std::vector<const LFrame*> frames = {&patch, &cues, &plain};
  const std::vector<std::function<void()>> steps = {
      [&] { Activate(cues); },
      [&] { Activate(patch); },  // takes the cues menus out, puts the patch menus in
      [&] { Deactivate(patch); },
  };
  for (size_t step = 0; step < steps.size(); ++step) {
    std::vector<int> before;
    for (const LFrame* frame : frames) before.push_back(sets(*frame));
    steps[step]();
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_LE(sets(*frames[i]) - before[i], 1) << step << " " << i;
  }
  EXPECT_EQ(NativeTitles(cues), Split("APP FILE CUES GO LEVELS WINDOW HELP"));
  EXPECT_EQ(NativeTitles(patch), Split("APP FILE PATCH EDIT WINDOW HELP"));

  // A change of the application's own menus still reaches every bar.
  app->AddMenu(NamedMenu(app.get(), "TOOLS"));
  EXPECT_EQ(NativeTitles(plain), Split("APP FILE WINDOW HELP TOOLS"));
  EXPECT_EQ(NativeTitles(cues), Split("APP FILE CUES GO LEVELS WINDOW HELP TOOLS"));
}

TEST_F(WindowMenuBarTest, AClosedWindowTakesItsMenusAlong) {
  MakeAppBar("APP HELP");
  WindowOwner owner;
  {
    LFrame module(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6), MakeWindowBar("MODULE")));
    Activate(module);
    EXPECT_EQ(Names(app->MenuList()), Split("APP MODULE HELP"));
  }
  EXPECT_EQ(Names(app->MenuList()), Split("APP HELP"));
}

TEST_F(WindowMenuBarTest, AClosableWindowServesTheCloseCommand) {
  MakeAppBar("WINDOW");
  LMenu* const window_menu = app->FindMenu("WINDOW");
  LMenuItem* const close = window_menu->AddItem(std::make_unique<LMenuItem>(window_menu, "Close", LStdCmd_Close));

  WindowOwner owner;
  LFrame closable(&owner, nullptr,
                  LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled | platform::kWindowClosable, 0)));
  LFrame fixed(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled, 0)));
  ASSERT_TRUE(closable.Window()->HasCloseBox());
  ASSERT_FALSE(fixed.Window()->HasCloseBox());

  RunMenuReadyPass(&fixed);
  EXPECT_FALSE(close->IsEnabled());
  RunMenuReadyPass(&closable);
  EXPECT_TRUE(close->IsEnabled());

  owner.received.clear();
  LMessage(LMenuItem_Selected, close, &closable).Send();
  ASSERT_TRUE(owner.Got(LFrame_Close));
  EXPECT_EQ(owner.origins.back(), &closable);
  owner.received.clear();
  LMessage(LMenuItem_Selected, close, &fixed).Send();
  EXPECT_FALSE(owner.Got(LFrame_Close));
}

}  // namespace

}  // namespace window_menu_bar_test
