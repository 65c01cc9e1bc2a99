// The Recorder window's checks: a Recorder window over its own driver on a
// manual host whose clock is the injected one, and a fixture that gives the
// window the application's resources and its scratch files a cache folder
// of the test's own.
// The test's thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sequencing/recorder_win/recorder_win.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/settle_support.h"
#include "tests/support/window_support.h"

namespace recorder_win_support {

// A Recorder window over its own driver, on `host`: the one given, or one
// of its own.
struct RecorderOverDriver {
  explicit RecorderOverDriver(LHandler* manager) : RecorderOverDriver(manager, nullptr) {}
  RecorderOverDriver(LHandler* manager, engine_test::ManualHost& on) : RecorderOverDriver(manager, &on) {}
  ~RecorderOverDriver() {
    window.reset();
    driver.reset();
  }
  // Lets the file transfers finish and delivers the main thread's events.
  void Settle() {
    if (!settle_support::SettleUntil(host, [this] { return driver->IsIdle(); })) {
      ADD_FAILURE() << "the recorder's files never settled";
    }
  }

  std::unique_ptr<engine_test::ManualHost> own_host;  // when none is given
  engine_test::ManualHost& host;
  std::unique_ptr<CRecDriver> driver;
  std::unique_ptr<CRecorderWin> window;

 private:
  RecorderOverDriver(LHandler* manager, engine_test::ManualHost* on)
      : own_host(on ? nullptr : std::make_unique<engine_test::ManualHost>()), host(on ? *on : *own_host) {
    driver = std::make_unique<CRecDriver>(nullptr, &host, nullptr);
    window = std::make_unique<CRecorderWin>(manager, nullptr, driver.get());
  }
};

// The application's resources for the window, and XDG_CACHE_HOME in the
// test's folder while the test runs.
class RecorderWinTest : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    cache_home.Set("XDG_CACHE_HOME", files.Path("cache"));
    files.WriteFile("cache/.keep", "");
  }
  // Writes `contents` as `name` in the test's folder.
  LStr FileWith(const std::string& name, const std::string& contents) {
    files.WriteFile(name, contents);
    return files.Location(name);
  }

  file_test::TempTree files;
  window_support::WindowOwner manager;
  file_test::ScopedEnv cache_home;
};

}  // namespace recorder_win_support
