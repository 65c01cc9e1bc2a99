// The Qt desktop on the offscreen platform: window flags by kind and style,
// windows as Qt shows them, placement on the screen, the size limits a
// listener answers, the order and key events, and the mouse: context clicks,
// the first click after activation, drags and a window closed by its click,
// or by a report of a text field or control inside it.
#include "platform/qt/desktop_qt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QMenuBar>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "platform/controls/native_control.h"
#include "platform/system/clock.h"
#include "platform/input/cursor.h"
#include "platform/qt/native_control_qt.h"
#include "platform/qt/native_text_field_qt.h"
#include "platform/qt/native_menu_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/text/native_text_field.h"
#include "platform/windows/screens.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace desktop_qt_offscreen_test {

namespace {

using platform::NativeWindow;
using platform::NativeWindowSpec;
using platform::Rect;
using platform::Size;
using platform::WindowEvent;
using platform::WindowStyle;
using platform::qt::QtDesktop;
using platform::qt::QtWindow;
using platform::qt::WindowFlagsFor;

using Journal = std::vector<std::string>;

// Writes every event as "<name>:<event>" into one shared journal; answers
// sizes with a minimum of 200 x 100; runs a test's hook on each event.
class JournalListener final : public platform::WindowListener {
 public:
  JournalListener(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}

  void OnWindowEvent(WindowEvent event) override {
    static const char* const kNames[] = {"close", "activate", "deactivate", "update", "click",   "cursor",
                                         "wheel", "place",    "bkgnd",      "context", "focus", "unfocus"};
    if (event != WindowEvent::kUpdate) m_journal.push_back(m_name + ":" + kNames[static_cast<int>(event)]);
    if (on_event) on_event(event);
  }
  Size ConstrainContentSize(Size proposed) override {
    return {std::max(proposed.width, 200), std::max(proposed.height, 100)};
  }

  std::function<void(WindowEvent)> on_event;

 private:
  std::string m_name;
  Journal& m_journal;
};

class QtDesktopTest : public ::testing::Test {
 protected:
  ~QtDesktopTest() override {
    windows.clear();
    QApplication::processEvents();
  }

  QtWindow* Make(const char* name, uint32_t kind, int32_t style = 6, Rect content = {100, 100, 400, 300}) {
    listeners.push_back(std::make_unique<JournalListener>(name, journal));
    NativeWindowSpec desc;
    desc.kind = kind;
    desc.style = WindowStyle(style);
    desc.title = name;
    desc.content = content;
    windows.push_back(desktop.CreateWindow(desc, nullptr, *listeners.back()));
    return static_cast<QtWindow*>(windows.back().get());
  }
  Journal TakeJournal() {
    QApplication::processEvents();
    return std::exchange(journal, {});
  }
  static QPoint Inside() { return {20, 20}; }

  platform::ManualClock clock{1000};
  QtDesktop desktop;
  Journal journal;
  std::vector<std::unique_ptr<JournalListener>> listeners;
  std::vector<std::unique_ptr<NativeWindow>> windows;
};

TEST(WindowFlags, FollowTheStyleMaskAndLevel) {
  const Qt::WindowFlags titled_closable =
      Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  struct Case {
    uint32_t kind;
    WindowStyle style;
    Qt::WindowFlags flags;
  };
  const Case cases[] = {
      // Style numbers outside the table give mask 3 on the normal level.
      {platform::kWindowKindModule, WindowStyle(13), titled_closable},
      {platform::kWindowKindModule, WindowStyle(-1), titled_closable},
      {platform::kWindowKindModule, WindowStyle(8), titled_closable},
      {platform::kWindowKindModule, WindowStyle(5), Qt::Window | Qt::FramelessWindowHint},
      {platform::kWindowKindModule, WindowStyle::Fixed(),
       Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint},
      {platform::kWindowKindDialog, WindowStyle(0), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint},
      {platform::kWindowKindAuxiliary, WindowStyle(8),
       Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint},
      {platform::kWindowKindModule, WindowStyle(3u, 4), Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint},
      // Panels float as tool windows; the borderless one lets the mouse through.
      {platform::kWindowKindAuxiliary, WindowStyle::Panel(1, 0),
       Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint},
      {platform::kWindowKindAuxiliary, WindowStyle::Panel(5, 2),
       Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint},
      {platform::kWindowKindAuxiliary, WindowStyle::Panel(6, 0),
       Qt::Tool | Qt::WindowTransparentForInput | Qt::FramelessWindowHint},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowFlagsFor(c.kind, c.style), c.flags) << "mask " << c.style.mask << " level " << c.style.level;
  }
  EXPECT_EQ(platform::qt::WindowModalityFor(WindowStyle(0)), Qt::ApplicationModal);
  EXPECT_EQ(platform::qt::WindowModalityFor(WindowStyle(6)), Qt::NonModal);
}

TEST_F(QtDesktopTest, WindowsOfEachKindShowTheirTitlesAndContentThroughQt) {
  const Rect content{120, 90, 420, 290};
  for (uint32_t kind : {platform::kWindowKindModule, platform::kWindowKindAuxiliary, platform::kWindowKindDialog}) {
    const std::string title = "Window " + std::to_string(kind);
    QtWindow* window = Make(title.c_str(), kind, 6, content);
    desktop.SelectWindow(*window);
    QWidget* widget = window->Widget();
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->isWindow());
    EXPECT_EQ(widget->windowTitle().toStdString(), title);
    EXPECT_EQ(widget->geometry(), QRect(120, 90, 300, 200)) << "kind " << kind;
    EXPECT_EQ(window->ContentRect(), content);
    EXPECT_EQ(window->Title(), title);
    window->SetTitle("Renamed");
    EXPECT_EQ(widget->windowTitle(), QString("Renamed"));
  }
  EXPECT_TRUE(windows[1]->IsVisible());
  EXPECT_EQ(static_cast<QtWindow*>(windows[1].get())->Widget()->windowType(), Qt::Tool);
}

TEST_F(QtDesktopTest, AShownWindowMovedToTheFloatingLevelStaysWhereItWas) {
  const Rect content{120, 90, 420, 290};
  QtWindow* window = Make("float", platform::kWindowKindModule, 6, content);
  desktop.SelectWindow(*window);
  window->SetLevel(platform::kWindowLevelFloating);
  EXPECT_EQ(window->Style().level, platform::kWindowLevelFloating);
  EXPECT_EQ(window->Widget()->windowType(), Qt::Tool);
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(window->ContentRect(), content);
  window->SetLevel(platform::kWindowLevelNormal);
  EXPECT_EQ(window->Widget()->windowType(), Qt::Window);
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(window->ContentRect(), content);
}

TEST_F(QtDesktopTest, AWindowWiderThanTheScreenLandsAtItsLeftEdge) {
  const std::vector<platform::Screen> screens = desktop.Screens();
  ASSERT_FALSE(screens.empty());
  const Rect visible = screens.front().visible;
  QtWindow* window = Make("wide", platform::kWindowKindModule);
  const Rect request{visible.left + 50, visible.top + 40, static_cast<int32_t>(visible.right + 300),
                     visible.top + 240};
  platform::PlaceWindowOnScreen(screens, *window, request);
  EXPECT_EQ(window->FrameRect().left, visible.left);
  EXPECT_EQ(window->ContentRect().Width(), request.Width());
  EXPECT_EQ(window->ContentRect().top, request.top);
}

TEST_F(QtDesktopTest, AUserSizeBelowTheListenersMinimumIsRefused) {
  QtWindow* window = Make("sized", platform::kWindowKindModule);
  desktop.SelectWindow(*window);
  TakeJournal();
  window->Widget()->resize(50, 50);
  QApplication::processEvents();
  EXPECT_EQ(window->Widget()->size(), QSize(200, 100));
  EXPECT_EQ(window->ContentRect(), (Rect{100, 100, 300, 200}));
  EXPECT_EQ(TakeJournal(), (Journal{"sized:place"}));

  // The program's own size is taken as it is, and reported once.
  window->SetContentRect({10, 20, 60, 70});
  EXPECT_EQ(window->Widget()->geometry(), QRect(10, 20, 50, 50));
  window->SetContentRect({10, 20, 60, 70});
  EXPECT_EQ(TakeJournal(), (Journal{"sized:place"}));
}

TEST_F(QtDesktopTest, AWindowThatIsNotResizableKeepsTheSizeTheProgramGave) {
  QtWindow* window = Make("fixed", platform::kWindowKindDialog, 3);  // titled, closable, miniaturizable
  window->SetContentRect({100, 100, 340, 260});
  desktop.SelectWindow(*window);
  window->Widget()->resize(500, 500);
  QApplication::processEvents();
  EXPECT_EQ(window->Widget()->size(), QSize(240, 160));
}

class NoMenuListener final : public platform::NativeMenuListener {
 public:
  void OnMenuItemChosen(int32_t) override {}
  void OnMenuAboutToShow() override {}
};

// Counts the actions added to or removed from a widget.
class ActionChanges final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) ++count;
    return false;
  }
  int count = 0;
};

// A module window narrower than its menu bar grows to the bar's width, so
// that no title goes into the bar's overflow; setting the same menus again
// leaves the bar alone.
TEST_F(QtDesktopTest, AModuleWindowIsNeverNarrowerThanItsMenuBar) {
  platform::qt::QtNativeMenus natives;
  NoMenuListener listener;
  std::vector<std::unique_ptr<platform::NativeMenu>> menus;
  std::vector<platform::NativeMenu*> shown;
  for (const char* title : {"Quorvane", "File", "Edit", "Regulator", "Window", "Help"}) {
    menus.push_back(natives.CreateMenu(title, platform::MenuRole::kNormal, listener));
    shown.push_back(menus.back().get());
  }
  for (const char* name : {"fixed", "sized"}) {
    SCOPED_TRACE(name);
    const int32_t style = std::string_view(name) == "fixed" ? 3 : 6;
    QtWindow* window = Make(name, platform::kWindowKindModule, style, {100, 100, 160, 200});
    TakeJournal();
    auto bar = natives.CreateMenuBar(*window);
    bar->SetMenus(shown);
    QMenuBar* const widget = static_cast<platform::qt::QtNativeMenuBar&>(*bar).Bar();
    ASSERT_NE(widget, nullptr);
    const int least = widget->sizeHint().width();
    ASSERT_GT(least, 60);
    EXPECT_EQ(window->Widget()->width(), least);
    EXPECT_EQ(window->ContentRect(), (Rect{100, 100, 100 + least, 200}));
    EXPECT_EQ(TakeJournal(), Journal{std::string(name) + ":place"}) << "the new width is reported";
    for (QAction* action : widget->actions()) {
      EXPECT_TRUE(widget->rect().contains(widget->actionGeometry(action))) << action->text().toStdString();
    }

    // The program's narrower size, and the user's, keep the bar's width.
    window->SetContentRect({100, 100, 150, 200});
    EXPECT_EQ(window->Widget()->width(), least);
    desktop.SelectWindow(*window);
    window->Widget()->resize(60, window->Widget()->height());
    QApplication::processEvents();
    EXPECT_EQ(window->Widget()->width(), least);

    ActionChanges changes;
    widget->installEventFilter(&changes);
    bar->SetMenus(shown);
    EXPECT_EQ(changes.count, 0);
    bar->SetMenus(std::span<platform::NativeMenu* const>(shown).first(5));
    EXPECT_GT(changes.count, 0);
    widget->removeEventFilter(&changes);
  }
}

TEST_F(QtDesktopTest, TheCursorShapeReachesEveryWindowButNotOtherWidgets) {
  QtWindow* first = Make("a", platform::kWindowKindModule);
  QtWindow* second = Make("b", platform::kWindowKindDialog);
  QWidget panel;  // a widget of no framework window, such as a file panel
  platform::SetCursorShape(platform::CursorShape::kIBeam);
  EXPECT_EQ(first->Widget()->cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(second->Widget()->cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(panel.cursor().shape(), Qt::ArrowCursor);
  platform::SetStdCursor(3);
  EXPECT_EQ(first->Widget()->cursor().shape(), Qt::CrossCursor);
  platform::SetStdCursor(7);
  EXPECT_EQ(second->Widget()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(QtDesktopTest, SelectingAndHidingFollowTheKeyRules) {
  QtWindow* first = Make("a", platform::kWindowKindModule);
  QtWindow* second = Make("b", platform::kWindowKindModule, 6, {500, 100, 800, 300});
  QtWindow* tool = Make("t", platform::kWindowKindAuxiliary, 8, {450, 150, 550, 250});
  desktop.SelectWindow(*first);
  desktop.SelectWindow(*second);
  desktop.ShowWindow(*tool);
  EXPECT_EQ(TakeJournal(), (Journal{"a:activate", "a:focus", "a:unfocus", "a:deactivate", "b:activate",
                                    "b:focus", "t:activate"}));
  EXPECT_EQ(desktop.FrontToBack(), (std::vector<NativeWindow*>{tool, second, first}));
  EXPECT_EQ(desktop.KeyWindow(), second);
  // The tool window floats in front: a point inside it finds it, a point
  // beside it the window below.
  EXPECT_EQ(desktop.WindowAt({460, 160}), tool);
  EXPECT_EQ(desktop.WindowAt({700, 290}), second);
  EXPECT_EQ(desktop.WindowAt({5, 5}), nullptr);

  desktop.HideWindow(*second);
  EXPECT_EQ(TakeJournal(), (Journal{"b:unfocus", "b:deactivate", "a:activate", "a:focus"}));
  EXPECT_EQ(desktop.KeyWindow(), first);

  // Later, the window manager activating a window is the user's choice.
  clock.Advance(QtDesktop::kActivationWaitMs);
  desktop.ShowWindow(*second);
  EXPECT_EQ(TakeJournal(), Journal{});
  EXPECT_EQ(desktop.KeyWindow(), first);
  EXPECT_EQ(desktop.FrontToBack(), (std::vector<NativeWindow*>{tool, first, second}));
  clock.Advance(QtDesktop::kActivationWaitMs);
  second->Widget()->activateWindow();
  EXPECT_EQ(TakeJournal(), (Journal{"a:unfocus", "a:deactivate", "b:activate", "b:focus"}));
  EXPECT_EQ(desktop.FrontToBack(), (std::vector<NativeWindow*>{tool, second, first}));

  // The window manager's close box asks; it closes nothing.
  first->Widget()->close();
  EXPECT_TRUE(first->IsVisible());
  EXPECT_EQ(TakeJournal(), (Journal{"a:close"}));
}

// The user gives the second window the keys while the first, just made key,
// is settling, and the system refuses the first its take-back, as X does with
// a request older than the user's focus change: the second becomes key once
// the settling is over, or at once when a key reaches it.
TEST_F(QtDesktopTest, AWindowThatKeepsTheKeysWhileAnotherSettlesBecomesKey) {
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "a key typed into it" : "the settling over");
    windows.clear();
    QtWindow* first = Make("a", platform::kWindowKindModule);
    QtWindow* second = Make("b", platform::kWindowKindModule, 6, {500, 100, 800, 300});
    desktop.SelectWindow(*second);
    desktop.SelectWindow(*first);
    TakeJournal();
    first->Widget()->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    second->Widget()->activateWindow();
    EXPECT_EQ(TakeJournal(), Journal{});
    EXPECT_EQ(desktop.KeyWindow(), first);
    ASSERT_EQ(QApplication::activeWindow(), second->Widget());

    if (typed) {
      QTest::keyClick(second->Widget(), Qt::Key_A);
    } else {
      clock.Advance(QtDesktop::kActivationWaitMs);
      QDeadlineTimer deadline(5000);
      while (desktop.KeyWindow() != second && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      }
    }
    EXPECT_EQ(TakeJournal(), (Journal{"a:unfocus", "a:deactivate", "b:activate", "b:focus"}));
    EXPECT_EQ(desktop.FrontToBack(), (std::vector<NativeWindow*>{second, first}));
    if (typed) continue;
    // The program asked for nothing: the user's next activation is no echo.
    first->Widget()->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    first->Widget()->activateWindow();
    EXPECT_EQ(TakeJournal(), (Journal{"b:unfocus", "b:deactivate", "a:activate", "a:focus"}));
  }
}

// On a loaded machine the system's activations come long after the program
// asked: taken as requests of the program's own, each would start a settling
// of its own, and the window the user picks next would be taken back.
TEST_F(QtDesktopTest, AWindowTheSystemActivatesBecomesKeyWithoutAskingAgain) {
  QtWindow* first = Make("a", platform::kWindowKindModule);
  QtWindow* second = Make("b", platform::kWindowKindModule, 6, {500, 100, 800, 300});
  desktop.SelectWindow(*first);
  desktop.SelectWindow(*second);
  clock.Advance(QtDesktop::kActivationWaitMs);
  TakeJournal();
  first->Widget()->activateWindow();  // the late echo of the first selection
  EXPECT_EQ(TakeJournal(), (Journal{"b:unfocus", "b:deactivate", "a:activate", "a:focus"}));
  second->Widget()->activateWindow();  // the user's click, at once
  EXPECT_EQ(TakeJournal(), (Journal{"a:unfocus", "a:deactivate", "b:activate", "b:focus"}));
  EXPECT_EQ(desktop.KeyWindow(), second);
  EXPECT_EQ(QApplication::activeWindow(), second->Widget());
}

class QtMouseTest : public QtDesktopTest {
 protected:
  QtWindow* Shown(const char* name = "w") {
    QtWindow* window = Make(name, platform::kWindowKindModule);
    desktop.SelectWindow(*window);
    clock.Advance(QtWindow::kFirstClickMs);
    TakeJournal();
    return window;
  }

  LMouseState mouse;
};

TEST_F(QtMouseTest, AContextClickThatAHandlerTookIsNoClick) {
  QtWindow* window = Shown();
  mouse.SetDoubleClickInterval(1);
  QTest::mouseClick(window->Widget(), Qt::RightButton, Qt::NoModifier, Inside());
  EXPECT_EQ(TakeJournal(), (Journal{"w:context"}));

  // A handler that clears the reply flag lets the click through.
  listeners.back()->on_event = [this](WindowEvent event) {
    if (event == WindowEvent::kContextClick) mouse.SetReply(false);
  };
  QTest::mouseClick(window->Widget(), Qt::RightButton, Qt::ControlModifier, Inside());
  EXPECT_EQ(TakeJournal(), (Journal{"w:context", "w:click"}));
  EXPECT_EQ(mouse.Flags(), platform::kEventCommand);
  const QPoint global = window->Widget()->mapToGlobal(Inside());
  EXPECT_EQ(mouse.Location(), (LMousePoint{global.x(), global.y()}));
  EXPECT_EQ(mouse.DoubleClickInterval(),
            static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
}

TEST_F(QtMouseTest, AClickRightAfterActivationOnlyActivates) {
  QtWindow* window = Make("w", platform::kWindowKindModule);
  desktop.SelectWindow(*window);
  TakeJournal();
  clock.Advance(QtWindow::kFirstClickMs - 1);
  QTest::mouseClick(window->Widget(), Qt::LeftButton, Qt::NoModifier, Inside());
  EXPECT_EQ(TakeJournal(), (Journal{"w:bkgnd"}));
  clock.Advance(1);
  QTest::mouseClick(window->Widget(), Qt::LeftButton, Qt::NoModifier, Inside());
  EXPECT_EQ(TakeJournal(), (Journal{"w:click"}));
  EXPECT_EQ(mouse.LastClickTime(), LTicks{1000 + QtWindow::kFirstClickMs});

  // A tool window takes its first click.
  QtWindow* tool = Make("t", platform::kWindowKindAuxiliary, 8);
  desktop.SelectWindow(*tool);
  QTest::mouseClick(tool->Widget(), Qt::LeftButton, Qt::NoModifier, Inside());
  EXPECT_EQ(TakeJournal(), (Journal{"t:activate", "t:click"}));
}

class CaptureRecorder : public LHandler {
 public:
  CaptureRecorder() : LHandler(nullptr) {}
  LMessage Handle(const LMessage& in) override {
    const LMouseState& mouse = *LMouseState::Instance();
    if (in.Is(LMouse_Move)) moves.push_back(mouse.Location());
    if (in.Is(LMouse_Release)) ++releases;
    return LMessage::Empty();
  }
  std::vector<LMousePoint> moves;
  int releases = 0;
};

TEST_F(QtMouseTest, ABurstOfDragsReachesTheCaptureOnceAtTheNewestPoint) {
  QtWindow* window = Shown();
  QWidget* widget = window->Widget();
  CaptureRecorder capture;
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, {10, 10});
  mouse.SetCapture(&capture);
  for (int x = 11; x <= 15; ++x) {
    QMouseEvent drag(QEvent::MouseMove, QPointF(x, 12), widget->mapToGlobal(QPointF(x, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drag);
  }
  EXPECT_TRUE(capture.moves.empty());
  QApplication::processEvents();
  const QPoint newest = widget->mapToGlobal(QPoint(15, 12));
  EXPECT_EQ(capture.moves, (std::vector<LMousePoint>{{newest.x(), newest.y()}}));

  // A drag still waiting is delivered before the release, which ends the capture.
  QMouseEvent drag(QEvent::MouseMove, QPointF(30, 30), widget->mapToGlobal(QPointF(30, 30)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drag);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, {30, 30});
  EXPECT_EQ(capture.moves.size(), 2u);
  EXPECT_EQ(capture.releases, 1);
  EXPECT_EQ(mouse.Capture(), nullptr);
}

// Keeps the wheel deltas of every "LWindow_Wheel" that reaches it.
class WheelRecorder : public LHandler {
 public:
  WheelRecorder() : LHandler(nullptr) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LWindow_Wheel)) deltas.push_back(LMouseState::Instance()->WheelDeltaY());
    return LMessage::Empty();
  }
  std::vector<int32_t> deltas;
};

TEST_F(QtMouseTest, AWheelNotchIs20PixelsAndPreciseDeltasPassAsTheyCome) {
  QtWindow* window = Shown();
  QWidget* widget = window->Widget();
  CAppRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop(&root, events);
  WheelRecorder recorder;
  LHandler framework_window(&recorder);
  loop.SetWindowOfNativeQuery(
      [&](const NativeWindow* native) -> LHandler* { return native == window ? &framework_window : nullptr; });
  const auto wheel = [&](QPoint pixels, QPoint eighths) {
    QWheelEvent event(QPointF(20, 20), widget->mapToGlobal(QPointF(20, 20)), pixels, eighths, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    clock.Advance(CMainLoopBase::kWheelCoalesceMs);
    events.RunOnce(0);
  };
  wheel({}, {0, -120});
  wheel({0, 7}, {0, 120});
  wheel({}, {0, 60});
  EXPECT_EQ(recorder.deltas, (std::vector<int32_t>{-20, 7, 10}));
}

TEST_F(QtMouseTest, AListenerMayCloseItsWindowFromItsClick) {
  QtWindow* window = Shown();
  QWidget* widget = window->Widget();
  listeners.back()->on_event = [this](WindowEvent event) {
    if (event == WindowEvent::kClick) windows.clear();
  };
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, Inside());
  EXPECT_EQ(TakeJournal(), (Journal{"w:click"}));
  EXPECT_TRUE(desktop.FrontToBack().empty());
  EXPECT_EQ(desktop.KeyWindow(), nullptr);
}

// A text field and a control whose listener destroys them and their window
// from inside the report (a key equivalent that closes the window, Return
// or a button that ends a dialog): Qt finishes the event on widgets that
// still exist, and they go once it is over.
class ClosingChild final : public platform::TextFieldListener, public platform::NativeControlListener {
 public:
  // Closes on a press of a control when `on_press`, else on its action.
  ClosingChild(bool on_press, std::function<void()> close) : m_on_press(on_press), m_close(std::move(close)) {}
  bool FilterInsertion(std::string&) override { return true; }
  bool OnCommandKey(platform::KeyEvent) override { return Close(); }
  bool OnKeyEquivalent(const platform::KeyEvent&) override { return Close(); }
  void OnTextChanged() override {}
  void OnScrolled() override {}
  bool OnControlPress() override { return !m_on_press || Close(); }
  void OnControlRelease() override {}
  void OnControlAction() override { Close(); }
  void OnControlScroll(platform::ScrollPart) override {}

 private:
  bool Close() {
    if (m_close) std::exchange(m_close, {})();
    return true;
  }
  bool m_on_press;
  std::function<void()> m_close;
};

TEST_F(QtMouseTest, AListenerMayCloseTheWindowFromAReportOfAWidgetInsideIt) {
  enum class Child { kTextField, kControl };
  struct Case {
    const char* name;
    Child child;
    // Delivers the input to the child's widget.
    std::function<void(QWidget&)> deliver;
  };
  const auto key = [](QEvent::Type type, int qt_key, Qt::KeyboardModifiers modifiers, const char* text) {
    return [=](QWidget& widget) {
      QKeyEvent event(type, qt_key, modifiers, QString::fromLatin1(text));
      if (type == QEvent::ShortcutOverride) event.ignore();
      QApplication::sendEvent(&widget, &event);
    };
  };
  const Case cases[] = {
      {"key equivalent", Child::kTextField, key(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier, "\x17")},
      {"command key", Child::kTextField, key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r")},
      {"button press", Child::kControl,
       [](QWidget& widget) { QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }},
      {"button click", Child::kControl,
       [](QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }},
  };
  // Controls find their window among the system desktop's.
  QtDesktop& system = platform::qt::SystemQtDesktop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalListener window_listener("w", journal);
    NativeWindowSpec desc;
    desc.kind = platform::kWindowKindModule;
    desc.style = WindowStyle(6);
    desc.content = {100, 100, 400, 300};
    std::unique_ptr<NativeWindow> window = system.CreateWindow(desc, nullptr, window_listener);
    system.SelectWindow(*window);
    clock.Advance(QtWindow::kFirstClickMs);
    QApplication::processEvents();
    const QPointer<QWidget> view = static_cast<QtWindow&>(*window).Widget();
    std::unique_ptr<platform::NativeTextField> field;
    std::unique_ptr<platform::NativeControl> control;
    // The child goes first, then its window, as a framework window takes
    // its panes down.
    ClosingChild listener(std::string_view(c.name) == "button press", [&] {
      field.reset();
      control.reset();
      window.reset();
    });
    QPointer<QWidget> widget;
    if (c.child == Child::kTextField) {
      field = platform::SystemTextFields().CreateTextField(window.get(), {}, listener);
      field->SetFrame({10, 10, 110, 30}, {10, 10, 110, 30});
      field->SetVisible(true);
      widget = static_cast<platform::qt::QtTextField&>(*field).Editor();
    } else {
      control = platform::SystemNativeControls().CreateControl({}, window.get(), listener);
      control->Place({10, 10, 90, 40}, {10, 10, 90, 40});
      widget = static_cast<platform::qt::QtNativeControl&>(*control).Widget();
    }
    ASSERT_NE(widget, nullptr);
    c.deliver(*widget);
    EXPECT_EQ(window, nullptr) << "the report closed the window";
    EXPECT_TRUE(system.FrontToBack().empty());
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull()) << "the window's widget went once the event was over";
    EXPECT_TRUE(widget.isNull());
    TakeJournal();
  }
}

}  // namespace

}  // namespace desktop_qt_offscreen_test
