// Native controls on the Qt backend: real widgets over their panes, clicked
// through QTest; a control half outside its parent frame shows half of
// itself; a state button tracked by the window; the indeterminate progress
// bar; a control off screen rendered into a picture; a QScrollBar whose
// parts the bar reports while it stands still until the program moves it; a
// QSlider whose press the parent may refuse and which stands upright in a
// tall frame; a QComboBox with separators whose choice follows the veto.
// controls_strip.png beside this file shows the controls in a window; made
// with: QT_QPA_PLATFORM=offscreen quorvane-shot scene controls controls_strip.png
#include "ui/controls/std_ctl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/system/clock.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_control_qt.h"
#include "platform/qt/qt_draw_context.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/slider.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/frames/frame.h"
#include "ui/panes/pane_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace std_ctl_offscreen_test {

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

// The top of the window's handler chain: records the controls' messages,
// grants the mouse capture, and takes (consumes) "LStdCtl_Selected" while
// vetoing, the scroll bars' parts while taking parts, and "CSlider_Click"
// while refusing clicks.
class Owner final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (on_message && on_message(in)) return LMessage::Empty();
    const std::string id = in.Id();
    for (const char* prefix : {"LStdC", "CState", "LScrollBar_", "CSlider_", "LPopupList_"}) {
      if (id.starts_with(prefix)) seen.push_back(id);
    }
    if (in.Is(LPane_ReqCapture)) {
      LMouseState::Instance()->SetCapture(in.Origin());
      return LMessage::Empty();
    }
    if (veto && in.Is(LStdCtl_Selected)) return LMessage::Empty();
    if (take_parts && id.starts_with("LScrollBar_") && !in.Is(LScrollBar_Change)) return LMessage::Empty();
    if (refuse_clicks && in.Is(CSlider_Click)) return LMessage::Empty();
    return LHandler::Handle(in);
  }

  // The control messages seen since the last call.
  std::vector<std::string> Take() { return std::exchange(seen, {}); }

  bool veto = false;
  bool take_parts = false;
  bool refuse_clicks = false;
  // Runs first; true consumes the message.
  std::function<bool(const LMessage&)> on_message;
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

TEST_F(StdCtlOffscreenTest, AStateButtonKeepsTheStateTheProgramGaveItWhenItsWidgetTakesAClick) {
  CStateButton button(&window);
  button.SetTitle("PLAY");
  button.SetFrame({10, 40, 90, 64});
  QApplication::processEvents();
  auto* widget = qobject_cast<QAbstractButton*>(WidgetOf(button));
  ASSERT_NE(widget, nullptr);
  // A click that reaches the widget itself, as one does where the window
  // system gives the widget a window of its own, leaves either state as set.
  for (const int32_t state : {1, 0}) {
    button.SetState(state);
    clock.Advance(1000);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(button.IsOn(), state == 1) << "state " << state;
    EXPECT_EQ(widget->isChecked(), state == 1) << "state " << state;
  }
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

// The centre of a part of a scroll bar, from the style.
QPoint PartCentre(QScrollBar& bar, QStyle::SubControl part) {
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.orientation = bar.orientation();
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.sliderPosition = bar.sliderPosition();
  option.sliderValue = bar.value();
  option.singleStep = bar.singleStep();
  option.pageStep = bar.pageStep();
  option.upsideDown = bar.invertedAppearance();
  return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar).center();
}

TEST_F(StdCtlOffscreenTest, AScrollBarsArrowMovesItOnlyWhenNobodyTakesThePart) {
  LScrollBar bar(&window, true, true);
  bar.SetFrame({280, 0, 280 + bar.PrefWidth(0), 150});
  auto* widget = qobject_cast<QScrollBar*>(WidgetOf(bar));
  ASSERT_NE(widget, nullptr);
  EXPECT_FALSE(widget->isEnabled()) << "no range yet";
  bar.SetValues(10, 0, 100, 20);
  EXPECT_TRUE(widget->isEnabled());
  EXPECT_EQ(widget->pageStep(), 20);
  QApplication::processEvents();

  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, PartCentre(*widget, QStyle::SC_ScrollBarAddLine));
  EXPECT_EQ(bar.GetValue(), 11);
  EXPECT_EQ(widget->value(), 11);
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"LScrollBar_Dw", "LScrollBar_Change"}));

  owner.take_parts = true;
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, PartCentre(*widget, QStyle::SC_ScrollBarAddPage));
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"LScrollBar_PgDw"}));
  EXPECT_EQ(widget->value(), 11) << "held back until the program sets it";
  EXPECT_EQ(widget->sliderPosition(), 11);

  owner.take_parts = false;
  bar.SetValues(0, 0, 100, 20);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, PartCentre(*widget, QStyle::SC_ScrollBarSubLine));
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"LScrollBar_Up"})) << "at the minimum: handled, no change";
  EXPECT_EQ(widget->value(), 0);

  // The thumb dragged down: while the parent takes the drag, the bar waits.
  owner.Take();
  owner.take_parts = true;
  const QPoint thumb = PartCentre(*widget, QStyle::SC_ScrollBarSlider);
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, thumb);
  QTest::mouseMove(widget, thumb + QPoint(0, 30));
  EXPECT_EQ(widget->value(), 0);
  owner.take_parts = false;
  QTest::mouseMove(widget, thumb + QPoint(0, 40));
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(0, 40));
  EXPECT_GT(bar.GetValue(), 0);
  EXPECT_EQ(widget->value(), bar.GetValue());
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"LScrollBar_Thumb", "LScrollBar_Thumb", "LScrollBar_Change"}));

  bar.SetValues(0, 5, 5, 20);
  EXPECT_FALSE(widget->isEnabled()) << "maximum equal to the minimum";
}

TEST_F(StdCtlOffscreenTest, ASliderTheParentRefusesStaysStillAndOneStandsUprightInATallFrame) {
  CSlider slider(&window);
  slider.SetRange(0, 256);
  slider.SetValue(128);
  slider.SetFrame({10, 10, 210, 10 + slider.PrefHeight(0)});
  QApplication::processEvents();
  auto* widget = qobject_cast<QSlider*>(WidgetOf(slider));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->orientation(), Qt::Horizontal);
  const QPoint right_of_handle(widget->width() - 4, widget->height() / 2);

  owner.refuse_clicks = true;
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, right_of_handle);
  EXPECT_EQ(slider.GetIntValue(), 128);
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"CSlider_Click"}));

  owner.refuse_clicks = false;
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, right_of_handle);
  EXPECT_GT(slider.GetIntValue(), 128);
  EXPECT_FALSE(slider.IsBusy());
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"CSlider_Click", "CSlider_Change", "LStdCtl_Selected"}));

  slider.SetFrame({10, 10, 10 + slider.PrefWidth(0), 150});
  EXPECT_EQ(widget->orientation(), Qt::Vertical);
}

TEST_F(StdCtlOffscreenTest, APopUpListShowsSeparatorsAndTakesAChoiceOnlyWhenLetThrough) {
  LPopupList list(&window);
  list.AddItem("2400");
  list.AddItem("");
  list.AddItem("9600");
  list.SetFrame({10, 40, 10 + list.PrefWidth(0), 40 + list.PrefHeight(0)});
  auto* combo = qobject_cast<QComboBox*>(WidgetOf(list));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentIndex(), -1) << "nothing chosen yet";
  EXPECT_EQ(combo->itemData(1, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("separator"));
  list.Select(0);
  EXPECT_EQ(combo->currentIndex(), 0);

  owner.veto = true;
  QTest::keyClick(combo, Qt::Key_Down);  // the user steps to the next item
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"LStdCtl_Selected"}));
  EXPECT_EQ(list.GetSelection(), 0);
  EXPECT_EQ(combo->currentIndex(), 0) << "the choice kept";

  owner.veto = false;
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"LStdCtl_Selected", "LPopupList_Changed"}));
  EXPECT_EQ(list.GetSelection(), 2) << "past the separator";
  EXPECT_EQ(combo->currentIndex(), 2);
}

TEST_F(StdCtlOffscreenTest, AControlDestroyedByItsOwnClickGoesOnceQtIsDone) {
  // As a dialog's OK button ends the dialog with all its panes.
  auto button = std::make_unique<LStdButton>(&window);
  button->SetTitle("OK");
  button->SetFrame({10, 10, 90, 34});
  owner.on_message = [&button](const LMessage& in) {
    if (!in.Is(LStdCtl_Selected) || in.Origin() != button.get()) return false;
    button.reset();
    return true;
  };
  QApplication::processEvents();
  const QPointer<QWidget> widget = WidgetOf(*button);
  ASSERT_TRUE(widget && widget->isVisible());

  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
  owner.on_message = nullptr;
  EXPECT_EQ(button, nullptr);
  ASSERT_TRUE(widget) << "Qt still holds it";
  EXPECT_FALSE(widget->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(widget) << "gone once the event was over";
}

}  // namespace

}  // namespace std_ctl_offscreen_test
