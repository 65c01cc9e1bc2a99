// The Qt event loop's share of the main thread when the application starts
// and stops in-process (tests/support/app_fixture.h): the events queued by
// the launch's open command, and the deferred deletions of its windows.
// Main thread, inside a QApplication.
#pragma once

#include <QApplication>

#include "platform/qt/qt_event_loop.h"
#include "tests/support/app_fixture.h"

namespace app_test {

template <>
struct LoopTurns<platform::qt::QtEventLoop> {
  static void AfterStart(platform::qt::QtEventLoop&) { QApplication::processEvents(); }
  static void AfterStop(platform::qt::QtEventLoop&) { QApplication::processEvents(); }
};

using QtAppFixture = AppFixture<platform::qt::QtEventLoop>;

}  // namespace app_test
