// The Recorder window's Undo and Redo on the Qt desktop: an applied edit is
// offered in the Edit menu by name, Ctrl+Z gives back the recording before
// it and Ctrl+Shift+Z the edited one; a second edit keeps only its own step.
#include <gtest/gtest.h>

// Before Qt, whose "slots" keyword the engine test support uses as a name.
#include "tests/support/manual_host.h"
#include "tests/support/settle_support.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <string>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/runtime/main_loop.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_menu_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "sequencing/recorder_win/rec_level_editor.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace recorder_undo_offscreen_test {

namespace {

const char kSample[] = "tests/sequencing/recorder/chase_10s.dmx";

// The Edit menu's action whose title starts with `title_start`, as the user
// sees it once the menu opened.
QAction* ShownAction(QMenu* menu, const char* title_start) {
  emit menu->aboutToShow();
  for (QAction* action : menu->actions()) {
    if (action->text().startsWith(QString::fromUtf8(title_start))) return action;
  }
  return nullptr;
}

std::string ShownText(QMenu* menu, const char* title_start) {
  QAction* action = ShownAction(menu, title_start);
  if (!action) return "(none)";
  return action->isEnabled() ? action->text().toStdString() : "(disabled)";
}

// The recording as the driver would save it.
std::string Recording(CRecDriver& driver) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  EXPECT_TRUE(driver.WriteDocument(stream, SRecSettings{}));
  return {reinterpret_cast<const char*>(stream.Data()), stream.Length()};
}

TEST(RecorderUndo, TheEditMenuNamesTheEditAndTheKeysUndoAndRedoIt) {
  layout_support::UseAppResources();
  file_test::TempTree files;
  file_test::ScopedEnv cache_home;
  cache_home.Set("XDG_CACHE_HOME", files.Path("cache"));
  files.WriteFile("cache/.keep", "");
  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
  LWindow::InstallCommandTargetQuery(loop);
  LKeyState keys;
  LMenuBar app(&root, LResKey("APP"), nullptr);

  engine_test::ManualHost host;
  CRecDriver driver(nullptr, &host, nullptr);
  CRecorderWin window(&root, nullptr, &driver);
  const auto settle = [&] {
    EXPECT_TRUE(settle_support::SettleUntil(host, [&] { return driver.IsIdle(); }));
    QApplication::processEvents();
  };
  ASSERT_TRUE(window.OpenDocument(LocationFromPath(file_test::SourcePath(kSample))));
  settle();
  window.SelectWindow();
  QApplication::processEvents();
  QMenu* const edit = static_cast<platform::qt::QtNativeMenu*>(app.FindMenu("EDIT")->Native())->Menu();
  QWidget* const widget = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget();
  const std::string opened = Recording(driver);
  EXPECT_EQ(ShownText(edit, "Undo"), "(disabled)") << "nothing to undo after an open";

  // Channel 1 set to 123 over the whole recording, through the level editor.
  window.SetEditorMode(CRecorderWin::EEditor::kLevel);
  CPlomRecLvEdF& editor = window.LevelEditor();
  editor.Start().SetTime(0, 1000);
  editor.End().SetTime(10000, 1000);
  editor.NewLevel().SetLevel(123);
  ASSERT_TRUE(window.ApplyLevelEdit());
  settle();
  const std::string edited = Recording(driver);
  ASSERT_NE(edited, opened);
  EXPECT_EQ(ShownText(edit, "Undo"), "Undo Level Edit\tCtrl+Z");
  EXPECT_EQ(ShownText(edit, "Redo"), "(disabled)");

  QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
  settle();
  EXPECT_EQ(Recording(driver), opened) << "Ctrl+Z gives back the recording before the edit";
  EXPECT_EQ(ShownText(edit, "Redo"), "Redo Level Edit\tCtrl+Shift+Z");
  EXPECT_EQ(ShownText(edit, "Undo"), "(disabled)");

  QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  settle();
  EXPECT_EQ(Recording(driver), edited) << "Ctrl+Shift+Z applies the edit again";
  EXPECT_EQ(ShownText(edit, "Undo"), "Undo Level Edit\tCtrl+Z");

  // A second edit: its undo gives back the first edit's recording; the
  // recording before that is gone, so no older step is offered.
  editor.NewLevel().SetLevel(45);
  ASSERT_TRUE(window.ApplyLevelEdit());
  settle();
  ASSERT_NE(Recording(driver), edited);
  QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
  settle();
  EXPECT_EQ(Recording(driver), edited);
  EXPECT_EQ(ShownText(edit, "Undo"), "(disabled)");
  EXPECT_EQ(ShownText(edit, "Redo"), "Redo Level Edit\tCtrl+Shift+Z");

  // A document read over the recording takes every step with it.
  ASSERT_TRUE(window.OpenDocument(LocationFromPath(file_test::SourcePath(kSample))));
  settle();
  EXPECT_EQ(ShownText(edit, "Redo"), "(disabled)");
  EXPECT_EQ(ShownText(edit, "Undo"), "(disabled)");
}

}  // namespace

}  // namespace recorder_undo_offscreen_test
