// The cue sheet window on the Qt desktop, driven as a user drives it: keys
// typed into its widget (Qt key events, through the key-equivalent offer and
// the key press) fire the cue keyed with them and press the transport with
// Ctrl+1..4; Lock Windows runs the sheet modal on the main loop, so that no
// other window takes input, one modal step a turn until the lock goes off.
// A click on the Play button goes through the window's mouse events; the
// cue list's captions are looked for in the window's picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "cuesheet/lists/cue_list_header.h"
#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "cuesheet/window/cue_transport_frame.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_control_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/windows/window_style.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "ui/controls/state_button.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_win_offscreen_test {

namespace {

QWidget* WidgetOf(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}

// Where a pane lies in its window's widget.
QRect WidgetRect(LPane& pane, QWidget* widget) {
  const CLPoint at = pane.OriginIn(nullptr);
  const QPoint offset = platform::qt::ContentOffsetOf(widget);
  return {at.x + offset.x(), at.y + offset.y(), static_cast<int>(pane.Frame().Width()),
          static_cast<int>(pane.Frame().Height())};
}

// The pixels of `rect` in `picture` that differ from its most common colour:
// the ink drawn on its background.
int InkIn(const QImage& picture, const QRect& rect) {
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) ++counts[picture.pixel(x, y)];
  }
  int most = 0;
  int all = 0;
  for (const auto& [colour, count] : counts) {
    most = std::max(most, count);
    all += count;
  }
  return all - most;
}

class QtCueSheet : public ::testing::Test {
 protected:
  QtCueSheet() {
    layout_support::UseAppResources();
    RegisterCueSheetSchemas();
    LWindow::InstallCommandTargetQuery(loop);
    LWindow::InstallModalWindowQuery(loop);
    CCueSheetWin::SavedPlace() = {};
  }
  ~QtCueSheet() override {
    sheet.reset();
    QApplication::processEvents();
  }

  void MakeSheet() {
    sheet = std::make_unique<CCueSheetWin>(&root, nullptr, &host, nullptr, nullptr);
    sheet->SetFireObserver(this, [](void* context, size_t cue) {
      static_cast<QtCueSheet*>(context)->fired.push_back(static_cast<int>(cue));
    });
    sheet->SelectWindow();
    QApplication::processEvents();
  }
  void AddCue(int32_t time_ms, std::string_view key) {
    CCueSheetDoc& doc = sheet->Doc();
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, time_ms);
    const int32_t at = doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false);
    ASSERT_GE(at, 0);
    doc.SetCueKey(nullptr, at, key);
  }
  // Turns of the Qt loop (its timers, the lock's modal steps among them)
  // until `done` or 10 s; the host's clock, which the program's timers
  // follow, moves on with them.
  void RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      host.Advance(20);
      events.RunOnce(20);
    }
  }

  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
  LKeyState keys;
  LMouseState mouse;  // as the application has one
  CAppSettings settings;
  engine_test::ManualHost host;
  // The application's menus, which see every key with Ctrl first.
  LMenuBar menus{&root, LResKey("APP"), nullptr};
  std::unique_ptr<CCueSheetWin> sheet;
  std::vector<int> fired;
};

TEST_F(QtCueSheet, ATypedLetterFiresItsCueAndCtrlDigitsPressTheTransportInTimeMode) {
  MakeSheet();
  AddCue(1000, "Q");
  AddCue(5000, "7");
  QWidget* const widget = WidgetOf(*sheet);
  QTest::keyClick(widget, Qt::Key_Q);
  QTest::keyClick(widget, Qt::Key_7);
  QTest::keyClick(widget, Qt::Key_X);
  EXPECT_EQ(fired, (std::vector<int>{0, 1}));

  QTest::keyClick(widget, Qt::Key_3, Qt::ControlModifier);
  EXPECT_FALSE(sheet->Player().Transport().IsRunning()) << "not outside time mode";
  sheet->Doc().SetParam(nullptr, kCsTimeMode, 1);
  QApplication::processEvents();
  QTest::keyClick(widget, Qt::Key_3, Qt::ControlModifier);
  EXPECT_TRUE(sheet->Player().Transport().IsRunning()) << "Ctrl+3 starts";
  QTest::keyClick(widget, Qt::Key_2, Qt::ControlModifier);
  EXPECT_FALSE(sheet->Player().Transport().IsRunning()) << "Ctrl+2 stops";
  QTest::keyClick(widget, Qt::Key_3, Qt::MetaModifier);
  EXPECT_TRUE(sheet->Player().Transport().IsRunning()) << "Meta+3 starts as well";
  QTest::keyClick(widget, Qt::Key_1, Qt::ControlModifier);
  EXPECT_FALSE(sheet->Player().Transport().IsRunning()) << "Ctrl+1 returns to the start, which stops";
  EXPECT_EQ(sheet->Player().CurrentTime(), 1000) << "the first cue's time";
  EXPECT_EQ(fired, (std::vector<int>{0, 1}));
}

TEST_F(QtCueSheet, LockWindowsRunsTheSheetModalUntilTheLockGoesOff) {
  LFrame other(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  other.SelectWindow();
  MakeSheet();
  bool seen = false;
  sheet->SetLockWindows(true);
  // Looks from inside one of the lock's modal steps, as the user's next
  // event would come, and ends the lock there.
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (seen || loop.TopHandler() != sheet.get()) return;
    seen = true;
    EXPECT_EQ(loop.GetModalWindow(), sheet.get()) << "the cursor and timers see the sheet as modal";
    EXPECT_EQ(sheet->Window()->Level(), platform::kWindowLevelModalPanel);
    EXPECT_EQ(QApplication::activeModalWidget(), WidgetOf(*sheet)) << "no other window takes input";
    EXPECT_NE(QGuiApplication::modalWindow(), nullptr);
    sheet->SetLockWindows(false);
  });
  probe.start(20);
  RunUntil([&] { return seen && loop.TopHandler() == nullptr; });
  EXPECT_TRUE(seen);
  EXPECT_EQ(loop.TopHandler(), nullptr) << "the modal run ended with the lock";
  EXPECT_EQ(sheet->Window()->Level(), platform::kWindowLevelNormal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(WidgetOf(*sheet)->isVisible());
}

TEST_F(QtCueSheet, ALockedSheetLeavesTheMainLoopItsTurnBetweenModalSteps) {
  MakeSheet();
  bool in_step = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { in_step = in_step || loop.TopHandler() == sheet.get(); });
  probe.start(20);
  sheet->SetLockWindows(true);
  RunUntil([&] { return in_step; });
  ASSERT_TRUE(in_step);
  // A turn of the loop itself came back while the lock is on: a quit there
  // ends the application as it always does.
  EXPECT_TRUE(sheet->IsLocked());
  EXPECT_EQ(sheet->Window()->Level(), platform::kWindowLevelModalPanel);
  EXPECT_EQ(loop.TopHandler(), nullptr);
  sheet->SetLockWindows(false);
  EXPECT_EQ(sheet->Window()->Level(), platform::kWindowLevelNormal);
}

TEST_F(QtCueSheet, AClickOnPlayWhileTheTransportRunsLeavesItOn) {
  MakeSheet();
  sheet->Doc().SetParam(nullptr, kCsTimeMode, 1);
  QApplication::processEvents();
  QWidget* const widget = WidgetOf(*sheet);
  CStateButton& play = sheet->Transport().Play();
  auto* const native = qobject_cast<QAbstractButton*>(
      static_cast<platform::qt::QtNativeControl&>(*play.Native()).Widget());
  ASSERT_NE(native, nullptr);
  ASSERT_TRUE(play.IsVisible());
  // Each click past the one that only brings the window forward, and apart
  // from the last so that it is no double click.
  const QPoint over_play = WidgetRect(play, widget).center();
  const auto click = [&] {
    host.Advance(1000);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, over_play);
    QApplication::processEvents();
  };

  click();
  ASSERT_TRUE(sheet->Player().Transport().IsRunning()) << "the click starts the transport";
  EXPECT_TRUE(play.IsOn());
  click();
  ASSERT_TRUE(sheet->Player().Transport().IsRunning()) << "a click while it runs does not stop it";
  EXPECT_TRUE(play.IsOn()) << "the button shows the running transport";
  EXPECT_TRUE(native->isChecked());
  EXPECT_FALSE(native->isDown()) << "the press look goes with the button";

  sheet->Player().StopTransport();
  QApplication::processEvents();
  EXPECT_FALSE(play.IsOn());
}

TEST_F(QtCueSheet, TheCueListsCaptionsAreDrawnInTheWindow) {
  MakeSheet();
  AddCue(1000, "Q");
  sheet->Doc().SetParam(nullptr, kCsTimeMode, 1);
  QApplication::processEvents();
  QWidget* const widget = WidgetOf(*sheet);
  CCsCueHeader& header = sheet->CueHeader();
  const QImage picture = widget->grab().toImage();
  for (const auto caption : {CCsCueHeader::kTime, CCsCueHeader::kKey, CCsCueHeader::kName}) {
    LTextPane& pane = header.CaptionPane(caption);
    ASSERT_TRUE(pane.IsVisible()) << pane.Text();
    const QRect rect = WidgetRect(pane, widget);
    ASSERT_TRUE(picture.rect().contains(rect)) << pane.Text();
    // A caption's letters leave a few dozen pixels of ink at any font size.
    EXPECT_GT(InkIn(picture, rect), 20) << pane.Text() << " is drawn";
  }
}

}  // namespace

}  // namespace cue_sheet_win_offscreen_test
