// The mouse in the application, started in-process on the Qt backend
// (offscreen) with its own wiring, driven by Qt's own wheel, mouse and key
// events sent to the windows' widgets: wheel notches over the Flow chart
// scroll a long flow; a numeric field in a modal dialog keeps the mouse from
// one modal step to the next and repeats its step while the button is held;
// Shift pressed while the pointer rests on a point of the Attenuator's curve
// editor shows the delete cursor at once.
#include "app/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <functional>

#include "engine/modules/flow_chart_win.h"
#include "engine/modules/flow_list.h"
#include "engine/modules/module_mgr.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "levels/attenuator/att_curve_editor.h"
#include "levels/attenuator/attenuator_win.h"
#include "levels/module_registry.h"
#include "levels/test/test_win.h"
#include "platform/input/cursor.h"
#include "platform/qt/desktop_qt.h"
#include "platform/system/clock.h"
#include "remote/osc/osc_server_dlg.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "ui/panes/draw_env.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_pointer_offscreen_test {

namespace {

QWidget* WidgetOf(LPane& pane) {
  LWindow* window = pane.NativeWindow();
  if (!window || !window->Native()) return nullptr;
  return static_cast<platform::qt::QtWindow*>(window->Native())->Widget();
}

// The global point of `local`, a point in the pane's drawing coordinates.
QPoint GlobalPoint(LPane& pane, CLPoint local) {
  LDrawEnv env;
  pane.GetDrawEnv(env);
  const CLRect content = pane.NativeWindow()->GetContentRectGlobal();
  return {content.left + env.origin.x + local.x, content.top + env.origin.y + local.y};
}

class ApplicationPointer : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-pointer-");
    app_test::RegisterForApp({RegisterLevelsModules});
  }

  // Turns of the loop, the clock moved on by `ms` before each, until `done`
  // holds; false when it never did.
  bool TurnUntil(const std::function<bool()>& done, uint64_t ms = 10) {
    for (int turn = 0; turn < 100 && !done(); ++turn) {
      clock.Advance(ms);
      m_loop.RunOnce(0);
      QApplication::processEvents();
    }
    return done();
  }

  platform::ManualClock clock{1000};
};

TEST_F(ApplicationPointer, WheelNotchesOverTheFlowChartScrollALongFlow) {
  CApplication& application = StartApp();
  for (int module = 0; module < 10; ++module) ASSERT_TRUE(application.AddModuleFromMenu(CTestWin::kKind, {}));
  CFlowChartWin& chart = *application.FlowChart();
  chart.SetWindowContentRect({60, 60, 60 + 300, 60 + 200});
  QApplication::processEvents();
  CFlowCell* cell = chart.List().CellOf(0);
  ASSERT_NE(cell, nullptr);
  CFlowChainList& chain = cell->chain;
  ASSERT_GT(cell->scroll.VerticalBar()->Maximum(), 0) << "twelve rows overflow the column";
  ASSERT_EQ(chain.FirstRow(), 0);

  QWidget* widget = WidgetOf(chain);
  ASSERT_NE(widget, nullptr);
  const CLRect rows = chain.Frame();
  const QPoint global = GlobalPoint(chain, {rows.left + 20, rows.top + 20});
  const QPointF local = widget->mapFromGlobal(global);
  QWheelEvent notch(local, global, QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(widget, &notch);
  EXPECT_TRUE(TurnUntil([&] { return chain.FirstRow() > 0; })) << "two notches down scroll the modules up";
}

TEST_F(ApplicationPointer, ANumberFieldInADialogKeepsTheMouseAcrossModalStepsAndRepeats) {
  CApplication& application = StartApp();
  COscServerDlg dialog(&application, nullptr);
  dialog.SetPort(8000);
  ASSERT_EQ(dialog.RunOnce(0), LModalDialog::kResultRunning);  // shows it
  QApplication::processEvents();
  CNumVol& field = dialog.PortField();
  QWidget* widget = WidgetOf(field);
  ASSERT_NE(widget, nullptr);
  LMouseState* mouse = LMouseState::Instance();
  ASSERT_NE(mouse, nullptr);

  // Pressed on the right half of the field: one step up, again while held.
  const CLRect frame = field.Frame();
  const CLPoint corner = field.OriginIn(nullptr);
  const CLRect content = field.NativeWindow()->GetContentRectGlobal();
  const QPoint global(content.left + corner.x + (frame.right - frame.left) * 3 / 4,
                      content.top + corner.y + (frame.bottom - frame.top) / 2);
  const QPointF local = widget->mapFromGlobal(global);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  ASSERT_EQ(mouse->Capture(), &field) << "the click takes the mouse";
  const uint32_t pressed = dialog.Port();

  for (int step = 0; step < 3; ++step) {
    dialog.RunOnce(0);
    ASSERT_EQ(mouse->Capture(), &field) << "modal step " << step << " keeps the held field's mouse";
  }
  EXPECT_TRUE(TurnUntil(
      [&] {
        dialog.RunOnce(0);
        return dialog.Port() >= pressed + 2;
      },
      100))
      << "the held button repeats the step: " << dialog.Port() << " after " << pressed;

  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
  EXPECT_EQ(mouse->Capture(), nullptr);
  const uint32_t released = dialog.Port();
  clock.Advance(1000);
  dialog.RunOnce(0);
  EXPECT_EQ(dialog.Port(), released) << "no repeat after the release";
}

TEST_F(ApplicationPointer, ShiftOverACurvePointShowsTheDeleteCursorWithoutAMove) {
  CApplication& application = StartApp();
  ASSERT_TRUE(application.AddModuleFromMenu(CAttenuatorWin::kKind, {}));
  CAttenuatorWin* attenuator = FindWindow<CAttenuatorWin>(application);
  ASSERT_NE(attenuator, nullptr);
  ASSERT_EQ(attenuator->NewCurve(), 0);
  attenuator->Curves().GetCurve(0)->AddPoint({0.5f, 0.5f});
  attenuator->CurveList().OpenEditor(0);
  ASSERT_NE(attenuator->CurveList().Editor(), nullptr);
  CAttCurveEditWin& editor = *attenuator->CurveList().Editor();
  editor.SelectWindow();
  QApplication::processEvents();
  CGraphEditPane& graph = editor.Graph();
  QWidget* widget = WidgetOf(graph);
  ASSERT_NE(widget, nullptr);

  // The pointer comes to rest on the middle point: the arrow.
  const QPoint global = GlobalPoint(graph, graph.PointToPixel({0.5f, 0.5f}));
  const QPointF local = widget->mapFromGlobal(global);
  QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  ASSERT_EQ(graph.HotPoint(), 1) << "the pointer is on the point";
  ASSERT_EQ(platform::CurrentCursorImage(), nullptr);

  // As the window system reports a modifier key: with the modifiers held
  // before it (Qt's event answers those after it).
  QKeyEvent shift_down(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
  QApplication::sendEvent(widget, &shift_down);
  EXPECT_NE(platform::CurrentCursorImage(), nullptr) << "the delete cursor shows as Shift goes down";
  QKeyEvent shift_up(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(widget, &shift_up);
  EXPECT_EQ(platform::CurrentCursorImage(), nullptr) << "and goes as Shift comes up";
}

}  // namespace

}  // namespace application_pointer_offscreen_test
