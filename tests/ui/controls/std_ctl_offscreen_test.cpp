// Native controls on the Qt backend: real widgets over their panes, clicked
// through QTest; a control half outside its parent frame shows half of
// itself; a state button tracked by the window; the indeterminate progress
// bar; a control off screen rendered into a picture.
// controls_strip.png beside this file shows the controls in a window; made
// with: QT_QPA_PLATFORM=offscreen quorvane-shot scene controls controls_strip.png
#include "ui/controls/std_ctl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/clock.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_control_qt.h"
#include "platform/qt/qt_draw_context.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/frames/frame.h"
#include "ui/panes/pane_context.h"

namespace {

using platform::qt::QtNativeControl;

QWidget* WidgetOf(const LStdCtl& control) { return static_cast<QtNativeControl&>(*control.Native()).Widget(); }
QWidget* ContainerOf(const LStdCtl& control) {
  return static_cast<QtNativeControl&>(*control.Native()).Container();
}

// How many pixels of `part` differ from `picture` at `at`, leaving out a
// band of 3 pixels at the edges (the rounded corners, which a widget's grab
// fills with the window colour).
int Differences(const QImage& picture, QPoint at, const QImage& part) {
  constexpr int kEdge = 3;
  int differ = 0;
  for (int y = kEdge; y < part.height() - kEdge; ++y) {
    for (int x = kEdge; x < part.width() - kEdge; ++x) {
      if (picture.pixelColor(at.x() + x, at.y() + y) != part.pixelColor(x, y)) ++differ;
    }
  }
  return differ;
}

// The top of the window's handler chain: records what reaches it, grants the
// mouse capture, and consumes "LStdCtl_Selected" while vetoing.
class Owner final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    seen.emplace_back(in.Id());
    if (in.Is(LPane_ReqCapture)) {
      LMouseState::Instance()->SetCapture(in.Origin());
      return LMessage::Empty();
    }
    if (veto && in.Is(LStdCtl_Selected)) return LMessage::Empty();
    return LHandler::Handle(in);
  }

  // The control messages seen since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    for (const std::string& id : seen) {
      if (id.starts_with("LStdC") || id.starts_with("CState")) taken.push_back(id);
    }
    seen.clear();
    return taken;
  }

  bool veto = false;
  std::vector<std::string> seen;
};

// A selected module window of 300 x 200 with a blue background, past the
// time in which a click only activates it.
class StdCtlOffscreenTest : public ::testing::Test {
 protected:
  StdCtlOffscreenTest() {
    window.SetBackground(LColorSpec::FromRGB(0, 0, 255));
    window.SetWindowContentRect({40, 40, 340, 240});
    window.SelectWindow();
    QApplication::processEvents();
    clock.Advance(1000);
  }

  QWidget* View() const { return static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget(); }

  platform::ManualClock clock{1000};
  LMouseState mouse;
  Owner owner;
  LFrame window{&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6))};
};

TEST_F(StdCtlOffscreenTest, ACheckBoxWhoseParentConsumesTheSelectionKeepsItsState) {
  LStdCheck check(&window);
  check.SetTitle("Bypass");
  check.SetFrame({10, 10, 150, 30});
  QApplication::processEvents();
  auto* box = qobject_cast<QCheckBox*>(WidgetOf(check));
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->isVisible());
  EXPECT_EQ(box->parentWidget()->parentWidget(), View()) << "a child of the window inside its container";

  owner.veto = true;
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
  EXPECT_FALSE(check.IsChecked());
  EXPECT_FALSE(box->isChecked()) << "the box shows the state kept";
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"LStdCtl_Selected"}));

  owner.veto = false;
  QTest::mouseClick(box, Qt::LeftButton, Qt::ShiftModifier, QPoint(8, 10));
  EXPECT_TRUE(check.IsChecked());
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"LStdCtl_Selected", "LStdCheck_Change"}));
  EXPECT_EQ(mouse.Flags(), kModifierShift) << "the click's modifiers reach the mouse state";
}

TEST_F(StdCtlOffscreenTest, AStatePressedAndReleasedOutsideSendsPushAndUnpushButNoSelection) {
  CStateButton button(&window);
  button.SetTitle("GO");
  button.SetFrame({10, 40, 90, 64});
  QApplication::processEvents();
  auto* widget = qobject_cast<QAbstractButton*>(WidgetOf(button));
  ASSERT_NE(widget, nullptr);

  QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 52));
  EXPECT_TRUE(widget->isDown()) << "the window's click reached the pane beneath the widget";
  QTest::mouseMove(View(), QPoint(200, 150));
  QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  EXPECT_FALSE(widget->isDown());
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"CStateButton_Push", "CStateButton_Unpush"}));

  clock.Advance(1000);
  QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 52));
  EXPECT_EQ(owner.Take(),
            (std::vector<std::string>{"CStateButton_Push", "CStateButton_Unpush", "LStdCtl_Selected"}));
}

TEST_F(StdCtlOffscreenTest, AProgressBarGivenMaximumZeroTurnsIndeterminate) {
  LProgressBar bar(&window);
  bar.SetFrame({10, 80, 110, 94});
  auto* widget = qobject_cast<QProgressBar*>(WidgetOf(bar));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->maximum(), 100);
  bar.SetMaximum(0);
  EXPECT_EQ(widget->minimum(), 0);
  EXPECT_EQ(widget->maximum(), 0) << "Qt's busy bar";
  bar.SetMaximum(40);
  bar.SetValue(10);
  EXPECT_EQ(widget->maximum(), 40);
  EXPECT_EQ(widget->value(), 10);
}

TEST_F(StdCtlOffscreenTest, AControlHalfOutsideItsParentFrameGrabsToHalfItsPixels) {
  LFrame inner(&window, &window);
  inner.SetFrame({20, 80, 120, 140});
  LStdButton button(&inner);
  button.SetTitle("Half");
  button.SetFrame({50, 10, 150, 40});
  QApplication::processEvents();

  QWidget* container = ContainerOf(button);
  QWidget* widget = WidgetOf(button);
  EXPECT_EQ(container->geometry(), QRect(70, 90, 50, 30)) << "the visible half, in window coordinates";
  EXPECT_EQ(widget->geometry(), QRect(0, 0, 100, 30)) << "the button keeps its full size";

  const QImage whole = widget->grab().toImage();
  const QImage shown = container->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(50, 30));
  EXPECT_EQ(shown, whole.copy(0, 0, 50, 30));

  const QImage window_picture = View()->grab().toImage();
  EXPECT_EQ(Differences(window_picture, {70, 90}, shown), 0);
  for (int x = 120; x < 170; x += 7) {
    for (int y = 90; y < 120; y += 5) {
      ASSERT_EQ(window_picture.pixelColor(x, y), QColor(0, 0, 255)) << x << "," << y << " is past the frame";
    }
  }
}

TEST_F(StdCtlOffscreenTest, AControlOffScreenIsRenderedIntoAPicture) {
  window.HideWindow();
  LStdButton button(&window);
  button.SetTitle("Stamp");
  button.SetFrame({4, 6, 84, 36});
  ASSERT_FALSE(button.Native()->IsPlaced());

  QImage picture(100, 50, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(0, 255, 0));
  {
    platform::qt::QtDrawContext surface(picture);
    LDrawEnv env;
    env.graphics = &surface;
    env.clip = CLRegion::Create({0, 0, 100, 50});
    LPaneContext context(env);
    button.Draw(context);
  }
  const QImage alone = WidgetOf(button)->grab().toImage();
  ASSERT_EQ(alone.size(), QSize(80, 30));
  EXPECT_EQ(Differences(picture, {4, 6}, alone), 0);
  EXPECT_EQ(picture.pixelColor(2, 2), QColor(0, 255, 0));
}

}  // namespace
