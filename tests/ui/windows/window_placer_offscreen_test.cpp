// Window placement on the Qt desktop: a new module window placed beside a
// shown one keeps its whole frame, the window manager's title bar included,
// clear of the other's. The window manager frames a window only once it
// shows, so the new window is placed before its own frame is known.
// Offscreen there is no decoration; the check under a window manager on a
// private X server (tests/tools/window_placement_xvfb_check.sh) runs this
// file with QUORVANE_TEST_FRAMED_WINDOWS set, and then each window waits for
// its frame.
#include "ui/windows/window_placer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>

#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace window_placer_offscreen_test {

namespace {

// Bounds a wait for the window manager, on a loaded machine.
constexpr qint64 kFrameWaitMs = 60000;

class Owner : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

bool FramedWindows() { return !qEnvironmentVariableIsEmpty("QUORVANE_TEST_FRAMED_WINDOWS"); }

// Runs the event loop until `ready` holds; false when the bound passed.
bool WaitFor(const std::function<bool()>& ready) {
  QElapsedTimer waited;
  waited.start();
  while (!ready()) {
    if (waited.elapsed() > kFrameWaitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  return true;
}

bool HasFrame(LFrame& window) { return window.WindowFrameRect() != window.WindowContentRect(); }

TEST(QtWindowPlacement, ANewWindowBesideAShownOneKeepsItsWholeFrameClearOfIt) {
  Owner owner;
  const LWindowSpec module(LWindowSpec::kModule, LWindowStyle(6));
  LFrame shown(&owner, nullptr, module);
  shown.SetWindowContentRect({100, 100, 500, 400});
  shown.SelectWindow();
  if (FramedWindows()) {
    ASSERT_TRUE(WaitFor([&] { return HasFrame(shown); })) << "no frame came";
  }

  // Asked for the same place, it goes beside (below) the shown one.
  LFrame added(&owner, nullptr, module);
  added.SetWindowContentRect({100, 100, 500, 400});
  bool placed = false;
  SelectWindowPlaced(added, placed);
  const CLRect content = added.WindowContentRect();
  if (FramedWindows()) {
    ASSERT_TRUE(WaitFor([&] { return HasFrame(added) && added.WindowContentRect() == content; }))
        << "no frame came, or the window manager moved the window";
  }
  const CLRect other = shown.WindowFrameRect();
  const CLRect frame = added.WindowFrameRect();
  EXPECT_FALSE(frame.Overlaps(other)) << "frame " << frame.left << "," << frame.top << " " << frame.right << ","
                                      << frame.bottom << " over " << other.left << "," << other.top << " "
                                      << other.right << "," << other.bottom;
  EXPECT_NE(content, (CLRect{100, 100, 500, 400})) << "it moved";
}

}  // namespace

}  // namespace window_placer_offscreen_test
