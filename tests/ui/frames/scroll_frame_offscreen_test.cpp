// Scroll frames on the Qt backend: a 200-row demo cell list
// (tests/support/cell_list_demo.h) in a scroll frame with a vertical bar,
// scrolled by wheel events sent to the window's widget through Qt and the
// main loop, and read back from the window's pixels.
// scroll_frame_offscreen.png beside this test shows such a frame; it was
// made with: quorvane-shot --size 240x150 scene scrolllist scroll_frame_offscreen.png
#include "ui/frames/scroll_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/system/clock.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/cell_list_demo.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scroll_frame_offscreen_test {

namespace {

using namespace cell_list_demo;

TEST(ScrollFrameOffscreen, WheelEventsThroughQtScrollTheListInTheFrame) {
  platform::ManualClock clock{1000};
  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop(&root, events);
  LWindow::InstallWheelWindowQuery(loop);
  LMouseState mouse;

  LFrame window(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetWindowContentRect({40, 40, 260, 190});
  window.SetBackground(LColorSpec::FromIndex(0));
  auto frame = std::make_unique<LScrollFrame>(&window, &window, LScrollFrame::kVerticalBar, false);
  const int32_t bar = frame->VerticalBar()->PrefWidth(0);
  frame->SetFrame({10, 10, 10 + 202 + bar, 132});  // content: 200 x 120, six rows
  auto list = std::make_unique<DemoList>(*frame, CLRect{}, 200);
  frame->SetContent(list.get());
  ASSERT_EQ(list->Frame(), (CLRect{1, 1, 201, 121}));
  window.ShowWindow();
  QApplication::processEvents();

  auto* native = static_cast<platform::qt::QtWindow*>(window.Window()->Native());
  QWidget* const widget = native->Widget();
  const auto wheel = [&](QPoint eighths) {
    const QPointF inside(60, 50);  // over the list
    QWheelEvent event(inside, widget->mapToGlobal(inside), QPoint(), eighths, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    clock.Advance(CMainLoopBase::kWheelCoalesceMs);
    events.RunOnce(0);
    QApplication::processEvents();
  };
  // The swatch colour at the top row of the window's picture.
  const auto top_swatch = [&] {
    const QImage picture = widget->grab().toImage();
    return picture.pixelColor(10 + 1 + kSwatch.left + 6, 10 + 1 + kSwatch.top + 6);
  };
  const auto color = [](LRGB rgb) { return QColor(rgb.red, rgb.green, rgb.blue); };
  EXPECT_EQ(top_swatch(), color(SwatchColor(0)));

  wheel({0, -120});  // one notch down: 20 pixels, two half rows
  EXPECT_EQ(list->FirstRow(), 2);
  EXPECT_EQ(frame->VerticalBar()->GetValue(), 2);
  EXPECT_EQ(top_swatch(), color(SwatchColor(2)));
  wheel({0, -60});  // half a notch: one row
  EXPECT_EQ(list->FirstRow(), 3);
  wheel({0, 360});  // three notches up, no further than the top
  EXPECT_EQ(list->FirstRow(), 0);
  EXPECT_EQ(top_swatch(), color(SwatchColor(0)));

  list.reset();
  frame.reset();
}

}  // namespace

}  // namespace scroll_frame_offscreen_test
