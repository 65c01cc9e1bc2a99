// Numeric value controls in a Qt window: the idle field draws its value, the
// focused one edits in a line field over it, typed text is cut to a number
// and Control-Up steps, whatever the process locale says about decimal
// marks. The window is grabbed to num_vol_window.png in the test's temporary
// folder, for review.
#include "ui/numeric/num_vol.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_text_field_qt.h"
#include "ui/frames/frame.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace num_vol_offscreen_test {

namespace {

class Root final : public CUIRootHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CNumVol_Fix)) fixed.push_back(static_cast<CNumVol*>(in.Origin())->GetValue());
    return CUIRootHandler::Handle(in);
  }
  std::vector<float> fixed;
};

class NumVolOffscreen : public ::testing::Test {
 protected:
  NumVolOffscreen() {
    window.SetWindowContentRect({40, 40, 200, 112});
    cue_time.SetFrame({10, 10, 110, 32});
    level.SetFrame({10, 42, 110, 64});
    cue_time.SetRange(0, 999.99f, 0.01f);
    cue_time.SetValue(12.34f);
    level.SetRange(-10, 10, 0.5f);
    level.SetValue(0);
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
  CNumVol cue_time{&window, &window, 2u, 0u};
  CNumVol level{&window, &window, 1u, 0u};
  CNumVol frames{&window, &window, 0u, 0u};  // an integer field, as the Colors "Frames"
};

// Pixels clearly darker than the field's white inside a rectangle.
int DarkPixels(const QImage& image, const QRect& rect) {
  int dark = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return dark;
}

TEST_F(NumVolOffscreen, FieldsShowPointDecimalsAndTypedTextIsCutToANumber) {
  EXPECT_EQ(cue_time.GetText(), "12.34");
  level.RequestFocus();
  QLineEdit* editor = EditorOf(level);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(WindowWidget()->isAncestorOf(editor));
  editor->selectAll();
  // Key by key, the second point is cut away as it is typed; a letter never
  // enters, and a comma is the point (here a second one).
  QTest::keyClicks(editor, "-1.2.3x,");
  EXPECT_EQ(editor->text().toStdString(), "-1.23");
  EXPECT_EQ(level.GetText(), "-1.23");
  editor->selectAll();
  QTest::keyClicks(editor, "0,5");
  EXPECT_EQ(editor->text().toStdString(), "0.5");

  // Control (Meta on this keyboard) and Up: a tenth of the range, 2.
  QTest::keyClick(editor, Qt::Key_Up, Qt::MetaModifier);
  EXPECT_EQ(level.GetText(), "2.5");
  EXPECT_EQ(root.fixed, (std::vector<float>{2.5f}));
  QApplication::processEvents();

  const QImage picture = WindowWidget()->grab().toImage();
  const std::string path = ::testing::TempDir() + "num_vol_window.png";
  EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
  std::printf("grabbed %s\n", path.c_str());
  // The idle field draws its digits inside its text rectangle.
  EXPECT_GT(DarkPixels(picture, QRect(12, 12, 96, 18)), 20);
}

// An integer field refuses a comma or a point typed or pasted into it (with
// the alert sound), so "0,5" never becomes a different whole number.
TEST_F(NumVolOffscreen, AnIntegerFieldRefusesATypedOrPastedDecimalMark) {
  frames.SetFrame({120, 10, 190, 32});
  frames.SetRange(0, 100, 1);
  frames.RequestFocus();
  QLineEdit* editor = EditorOf(frames);
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "1,");
  EXPECT_EQ(editor->text().toStdString(), "1") << "the comma keystroke is refused";
  QTest::keyClicks(editor, ".");
  EXPECT_EQ(editor->text().toStdString(), "1") << "and so is the point";
  QApplication::clipboard()->setText("0,5");
  editor->selectAll();
  editor->paste();
  EXPECT_EQ(editor->text().toStdString(), "1") << "a pasted \"0,5\" is refused whole, not taken as 5";
}

// The focused field's line editor lies over it, yet the window system's
// press, which goes to the widget under the pointer, reaches the window's
// widget and so the field, which steps on it (a press into the editor would
// only place its caret). The press itself is checked on an X server
// (tests/tools/osc_input_hold_xvfb_check.sh).
TEST_F(NumVolOffscreen, APressOnTheFocusedFieldGoesThroughItsEditor) {
  level.RequestFocus();
  QLineEdit* editor = EditorOf(level);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  const CLRect frame = level.Frame();
  const QPoint right_half(frame.left + frame.Width() * 3 / 4, frame.top + frame.Height() / 2);
  EXPECT_EQ(WindowWidget()->childAt(right_half), nullptr) << "a child widget takes the press itself";
}

}  // namespace

}  // namespace num_vol_offscreen_test
