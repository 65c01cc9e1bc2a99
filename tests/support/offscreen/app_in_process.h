// The application started in-process for end-to-end checks offscreen: a
// fresh home (HOME and XDG_CONFIG_HOME in a folder of its own), the level
// and remote module kinds registered and the packed resources found, then
// the application's singletons on a Qt event loop, opened as at launch
// (tests/support/app_fixture.h).
// PumpUntil runs that loop a turn at a time, as the application runs it (a
// main-thread timer fires at most once per turn, so pumping Qt's events
// alone would leave a Monitor's redraw timer waiting after its first
// expiry). Grab writes a window's picture to $QUORVANE_GRAB_DIR when set.
// AloneInNamespace runs the current test again in a private network
// namespace of its own (tools/isolated), where the application's ports and
// its multiplexer meet no other check running beside it.
// Main thread, inside a QApplication.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "levels/module_registry.h"
#include "remote/module_registry.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "tests/support/offscreen/window_grab.h"

namespace app_test {

class InProcessApp : public QtAppFixture {
 protected:
  // In the first run: runs the test again alone in a namespace of its own,
  // reports how that went, and answers false (the test ends there). In that
  // second run: answers true.
  static bool AloneInNamespace() {
    constexpr char kAlone[] = "QUORVANE_APP_TEST_ALONE";
    if (const char* alone = std::getenv(kAlone); alone && std::string(alone) == "1") return true;
    const char* root = std::getenv("QUORVANE_SOURCE_DIR");
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string command = std::string(kAlone) + "=1 QUORVANE_ISOLATED= " + (root ? root : ".") +
                                "/tools/isolated " + std::filesystem::read_symlink("/proc/self/exe").string() +
                                " --gtest_filter=" + test->test_suite_name() + "." + test->name();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return false;
  }
  // A fresh home named after `prefix`, then the application, opened.
  CApplication& Start(const std::string& prefix) {
    UseFreshHome(prefix);
    RegisterForApp({RegisterLevelsModules, RegisterRemoteModules});
    return StartApp();
  }
  bool PumpUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      m_loop.RunOnce(25);
      if (done()) return true;
    }
    return done();
  }
  static void Grab(LFrame& window, const char* name) {
    const char* out = std::getenv("QUORVANE_GRAB_DIR");
    if (!out) return;
    EXPECT_TRUE(window_grab::Grab(window).save(QString(out) + "/" + name)) << name;
  }

};

}  // namespace app_test
