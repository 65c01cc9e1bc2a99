// The time edit field in a Qt window: typing into the native line field
// (a separator cuts what followed the caret), the arrow keys, and the
// entry reported by Return, whatever the process locale says. The window
// is grabbed to time_edit_window.png in the test's temporary folder.
#include "cuesheet/timecode/time_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_text_field_qt.h"
#include "ui/frames/frame.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace time_edit_offscreen_test {

namespace {

class Root final : public CUIRootHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CNumVol_Fix)) fixed.push_back(static_cast<CTimeEdit*>(in.Origin())->GetTime(1000));
    return CUIRootHandler::Handle(in);
  }
  std::vector<int64_t> fixed;  // ms at each "CNumVol_Fix"
};

class TimeEditOffscreen : public ::testing::Test {
 protected:
  TimeEditOffscreen() {
    window.SetWindowContentRect({40, 40, 240, 112});
    position.SetFrame({10, 10, 160, 32});
    offset.SetFrame({10, 42, 160, 64});
    position.SetTime(((1 * 60 + 2) * 60 + 3) * 1000 + 133, 1000);
    window.SelectWindow();
    QApplication::processEvents();
  }

  static QLineEdit* EditorOf(LEditText& pane) {
    if (!pane.Editor() || !pane.Editor()->Field()) return nullptr;
    return static_cast<QLineEdit*>(static_cast<platform::qt::QtTextField*>(pane.Editor()->Field())->Editor());
  }
  QWidget* WindowWidget() const { return static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget(); }

  LKeyState keys;
  LMouseState mouse;
  Root root;
  LFrame window{&root, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(6))};
  CTimeEdit position{&window, &window, 30, false};
  CTimeEdit offset{&window, &window, 30, true};
};

TEST_F(TimeEditOffscreen, TypedSeparatorsCutTheRestAndArrowsStepTheEntry) {
  EXPECT_EQ(position.GetText(), "01:02:03:04");
  EXPECT_EQ(offset.GetText(), " 00:00:00:00");
  position.RequestFocus();
  QLineEdit* editor = EditorOf(position);
  ASSERT_NE(editor, nullptr);
  editor->setSelection(3, 2);  // the minutes
  QTest::keyClicks(editor, "5:7x-");
  EXPECT_EQ(editor->text().toStdString(), "01:5:7");
  EXPECT_EQ(position.GetTime(1000), (1 * 3600 + 5 * 60 + 7) * 1000);

  QTest::keyClick(editor, Qt::Key_Up);
  QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(position.GetText(), "01:06:06:00");
  EXPECT_TRUE(root.fixed.empty()) << "stepped, not yet entered";
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(root.fixed, (std::vector<int64_t>{(1 * 3600 + 6 * 60 + 6) * 1000}));

  offset.RequestFocus();
  editor = EditorOf(offset);
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "-0:0:2,5");
  EXPECT_EQ(offset.GetTime(1000), -2500);
  position.RequestFocus();
  EXPECT_EQ(offset.GetText(), "-00:00:02:15") << "the entry is shown as a time when the field is left";
  QApplication::processEvents();

  const QImage picture = WindowWidget()->grab().toImage();
  const std::string path = ::testing::TempDir() + "time_edit_window.png";
  EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
  std::printf("grabbed %s\n", path.c_str());
}

}  // namespace

}  // namespace time_edit_offscreen_test
