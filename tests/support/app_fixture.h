// The application started in-process on a fresh home, the base of the
// checks that run it whole: `RegisterForApp` registers the module kinds a
// test program needs (each once, whichever fixture asks first) and the
// packed resources; `StartApp` makes the application's singletons on the
// fixture's event loop and opens it as at launch, `StopApp` deletes them.
// The loop's share of the main thread after each comes from `LoopTurns`,
// given for the headless loop here and for the Qt loop beside the
// offscreen support. Main thread.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "app/app_singletons.h"
#include "app/application.h"
#include "engine/modules/module_mgr.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/ext_cmd.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/file_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/windows/window.h"

namespace app_test {

// Chooses a menu command in a window, as a menu item carrying it would.
inline void ChooseCommand(LHandler& window, const char* command) {
  LMenuItem item(nullptr, "", command);
  LMessage(LMenuItem_Selected, &item, &window).Send();
}

// The save-changes questions on screen, front first.
inline std::vector<CSaveChangesDialog*> VisibleSaveDialogs() {
  std::vector<CSaveChangesDialog*> found;
  for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
    auto* dialog = dynamic_cast<CSaveChangesDialog*>(window->GetFrame());
    if (dialog && window->IsVisible()) found.push_back(dialog);
  }
  return found;
}

// What a loop runs after the application starts and after it stops.
template <class Loop>
struct LoopTurns;

template <>
struct LoopTurns<platform::headless::HeadlessLoop> {
  // The launch's open command and what it queues.
  static void AfterStart(platform::headless::HeadlessLoop& loop) {
    for (int turn = 0; turn < 5; ++turn) loop.RunOnce(0);
  }
  static void AfterStop(platform::headless::HeadlessLoop&) {}
};

// Each registration runs once in the test program; the resources are added
// with the first.
inline void RegisterForApp(std::initializer_list<void (*)()> registrations) {
  static std::set<void (*)()> done;
  static bool resources = false;
  for (void (*registration)() : registrations) {
    if (done.insert(registration).second) registration();
  }
  if (!resources) {
    AddAppResourceSources(DefaultResChain());
    resources = true;
  }
}

template <class Loop>
class AppFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    StopApp();
    if (!m_home.empty()) std::filesystem::remove_all(m_home);
  }

  // HOME and XDG_CONFIG_HOME in a new folder named after `prefix`.
  void UseFreshHome(const std::string& prefix) { m_home = file_test::MakeFreshHome(prefix); }

  CApplication& StartApp() {
    m_application = &CreateAppSingletons(m_singletons, m_loop, m_midi_system);
    SendLaunchOpenCommands(&m_application->MainLoop(), {});
    LoopTurns<Loop>::AfterStart(m_loop);
    return *m_application;
  }
  // Deletes the application (one a test made itself too); nothing when
  // none runs.
  void StopApp() {
    if (!m_singletons.application) return;
    m_application = nullptr;
    DeleteAppSingletons(m_singletons);
    LoopTurns<Loop>::AfterStop(m_loop);
  }

  // The first window of type `Window` in flow `flow`; null when none.
  template <class Window>
  static Window* FindWindow(CApplication& application, size_t flow = 0) {
    const CModuleChain& chain = application.Modules().Flow(flow).chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      if (auto* found = dynamic_cast<Window*>(chain.At(position).window.get())) return found;
    }
    return nullptr;
  }

  std::filesystem::path m_home;
  platform::MidiSystem* m_midi_system = nullptr;  // the MIDI system StartApp hands over; none when null
  Loop m_loop;
  SAppSingletons m_singletons;
  CApplication* m_application = nullptr;
};

}  // namespace app_test
