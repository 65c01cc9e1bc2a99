// Edit-text panes on the Qt backend: the field is a child widget of the
// window over the pane, typing reaches the pane's text, command keys pass
// through the panes first, and a multi-line field's scrolling reaches the
// pane.
#include "ui/text/edit_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_text_field_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "ui/frames/frame.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace edit_text_offscreen_test {

namespace {

// The application's root: keeps what reaches it and, when asked, takes the
// keys offered by edit texts (as a dialog takes Return for its default
// button).
class Root final : public CUIRootHandler {
 public:
  // Every message is logged before any decision, so a message taken here still counts in `seen`.
  // An empty return ends the message; the rest goes to the base root handler.
  LMessage Handle(const LMessage& in) override {
    seen.emplace_back(in.Id(), in.Origin());
    if (in.Is(LMenuBar_Ready)) static_cast<LMenuBar*>(in.Origin())->EnableCommand(LStdCmd_Save);
    if (in.Is(LMenuItem_Selected) && static_cast<LMenuItem*>(in.Origin())->HasCommand(LStdCmd_Save)) {
      ++saves;
      return LMessage::Empty();
    }
    if (in.Is(LEditText_Down)) {
      // The character is read from the current key state, so a test needs a live LKeyState. It is
      // recorded whether or not the key is then taken.
      offered_keys.push_back(LKeyState::Instance()->Character());
      if (takes_keys) return LMessage::Empty();
    }
    return CUIRootHandler::Handle(in);
  }
  // Both id and origin must match, so the same event sent by another pane is not counted.
  int Count(LEventId id, const LHandler* origin) const {
    int count = 0;
    for (const auto& [seen_id, seen_origin] : seen) count += seen_id == id && seen_origin == origin ? 1 : 0;
    return count;
  }

  bool takes_keys = false;
  int saves = 0;
  // Origins are plain pointers that may outlive their objects; they are meant for comparison, not
  // for use.
  std::vector<std::pair<std::string, LHandler*>> seen;
  std::vector<uint8_t> offered_keys;
};

// Counts the scroll message and still forwards it, so the pane's own reaction to scrolling stays
// in place.
class ScrollCountingEdit final : public LEditText {
 public:
  using LEditText::LEditText;
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CEditText_Scroll)) ++scrolls;
    return LEditText::Handle(in);
  }
  int scrolls = 0;
};

// The key and mouse states and the root come before the window, and the window before its panes,
// so everything a pane refers to is built earlier and destroyed later.
class EditTextOffscreen : public ::testing::Test {
 protected:
  EditTextOffscreen() {
    // Screen coordinates give a content area of 200 x 120; the pane frames below are relative to
    // that area. Pending Qt events are processed at the end so that each test starts with the
    // window's selection already handled.
    window.SetWindowContentRect({40, 40, 240, 160});
    first.SetFrame({10, 10, 150, 32});
    second.SetFrame({10, 40, 150, 62});
    notes.SetFrame({10, 70, 150, 110});
    window.SelectWindow();
    QApplication::processEvents();
  }

  // Returns null while the pane has no editor or no field, so tests assert on the result before
  // using it. The cast holds because these fields come from the Qt backend.
  static QWidget* EditorOf(LEditText& pane) {
    if (!pane.Editor() || !pane.Editor()->Field()) return nullptr;
    return static_cast<platform::qt::QtTextField*>(pane.Editor()->Field())->Editor();
  }
  QWidget* WindowWidget() const { return static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget(); }

  LKeyState keys;
  LMouseState mouse;
  Root root;
  LFrame window{&root, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(6))};
  LEditText first{&window, &window};
  LEditText second{&window, &window};
  ScrollCountingEdit notes{&window, &window, 1u, 0u};
};

TEST_F(EditTextOffscreen, TypedTextBecomesThePaneTextWhenTheFocusLeaves) {
  first.RequestFocus();
  QWidget* editor = EditorOf(first);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(WindowWidget()->isAncestorOf(editor)) << "a child of the window's widget";
  EXPECT_EQ(editor->mapTo(WindowWidget(), QPoint(0, 0)), QPoint(12, 12)) << "over the text rectangle";
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(WindowWidget()->childAt(QPoint(20, 20)), editor) << "the field takes the mouse (caret, selection)";

  // Seven characters make seven change messages, and the Backspace below makes the eighth, leaving
  // "Cue 7.".
  QTest::keyClicks(editor, "Cue 7.5");
  WindowWidget()->setFocus();  // as a click beside the field does
  QApplication::processEvents();
  EXPECT_TRUE(editor->hasFocus()) << "the field keeps the keys while its pane has the focus";
  QTest::keyClick(editor, Qt::Key_Backspace);
  // Moving the focus is what ends the first pane's editing, so its text and its single unfocused
  // message are checked only after this.
  second.RequestFocus();
  QApplication::processEvents();
  EXPECT_FALSE(first.IsEditing());
  EXPECT_EQ(first.GetText(), "Cue 7.");
  EXPECT_EQ(root.Count(LEditText_Unfocused, &first), 1);
  EXPECT_EQ(root.Count(LEditText_Change, &first), 8);
  EXPECT_NE(EditorOf(second), nullptr);
}

// The leftmost dark pixel column inside a pane's frame, in window pixels.
int FirstInkColumn(QWidget& window, const CLRect& frame) {
  // Grabbing the widget also renders its children, so the same search works for text painted by
  // the idle pane and for text shown by the live field.
  const QImage picture = window.grab().toImage();
  for (int x = frame.left; x < frame.right; ++x) {
    // Three rows are left out at the top and bottom, so that horizontal border lines are not taken
    // for text.
    for (int y = frame.top + 3; y < frame.bottom - 3; ++y) {
      const QColor color = picture.pixelColor(x, y);
      if (color.red() < 110 && color.green() < 110 && color.blue() < 110) return x;
    }
  }
  return -1;
}

TEST_F(EditTextOffscreen, TextStaysInPlaceWhenEditingStarts) {
  for (LEditText* pane : {&second, static_cast<LEditText*>(&notes)}) {  // first has the focus from the start
    pane->SetText("Cue 7.5");
    QApplication::processEvents();
    // The idle position is measured before the focus request, while the pane itself still draws
    // the text.
    const int idle = FirstInkColumn(*WindowWidget(), pane->Frame());
    pane->RequestFocus();
    QApplication::processEvents();
    // Rejects both the -1 of a search that found nothing and a dark left border, either of which
    // could make the comparison below pass without any text.
    EXPECT_GT(idle, pane->Frame().left);
    EXPECT_EQ(FirstInkColumn(*WindowWidget(), pane->Frame()), idle) << pane->Mode();
  }
}

TEST_F(EditTextOffscreen, ReturnGoesToTheDialogAndEscapeToThePanes) {
  first.RequestFocus();
  auto* editor = static_cast<QLineEdit*>(EditorOf(first));
  ASSERT_NE(editor, nullptr);
  int returns = 0;
  // The signal fires only if the line edit itself handles Return, so a zero count shows that the
  // key never got there.
  QObject::connect(editor, &QLineEdit::returnPressed, [&] { ++returns; });
  root.takes_keys = true;
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(returns, 0) << "the dialog took Return on the offer";

  root.takes_keys = false;
  QTest::keyClick(editor, Qt::Key_Escape);
  // Both keys were offered, Return as 13 and Escape as 27, although only the first was taken.
  EXPECT_EQ(root.offered_keys, (std::vector<uint8_t>{13, 27}));
  // Return was taken on the offer and sent no keyboard message, so the single one logged belongs
  // to Escape.
  EXPECT_EQ(root.Count(LKeyboard_Down, &keys), 1) << "Escape went on up the panes";
}

TEST_F(EditTextOffscreen, MenuKeyTypedInAFieldRunsItsCommandOnce) {
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
  LWindow::InstallCommandTargetQuery(loop);
  LMenuBar bar{&root};
  // The item is added while `file` still owns the menu; after the move into the bar the pointer is
  // empty and must not be used.
  auto file = std::make_unique<LMenu>(&bar, "File");
  file->AddItem(std::make_unique<LMenuItem>(file.get(), "Save", LStdCmd_Save))->SetKey("S", true);
  bar.AddMenu(std::move(file));
  first.RequestFocus();
  QWidget* editor = EditorOf(first);
  ASSERT_NE(editor, nullptr);
  // The command must run once although the key passes both the field and the menu, and it must
  // leave no character behind.
  QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(root.saves, 1);
  EXPECT_EQ(first.GetText(), "");
  QTest::keyClicks(editor, "s");
  EXPECT_EQ(first.GetText(), "s") << "the same key without Ctrl is text";
  EXPECT_EQ(root.saves, 1);
}

TEST_F(EditTextOffscreen, ScrollingAMultiLineFieldReachesThePane) {
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "channel " + std::to_string(i) + "\n";
  notes.SetText(lines);
  notes.RequestFocus();
  auto* editor = static_cast<QPlainTextEdit*>(EditorOf(notes));
  ASSERT_NE(editor, nullptr);
  QApplication::processEvents();
  // Without something to scroll, setValue would change nothing and the scroll count below would
  // prove nothing.
  ASSERT_GT(editor->verticalScrollBar()->maximum(), 0);
  editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
  EXPECT_GE(notes.scrolls, 1);
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_NE(notes.GetText().find('\t'), std::string::npos) << "Tab goes into a field of several lines";
}

TEST_F(EditTextOffscreen, ScrollBarFollowsTheFieldOfSeveralLines) {
  notes.SetFrame({10, 70, 100, 110});
  ScrollCountingEdit log{&window, &window, 2u, LEditText::kScrollBars};
  log.SetFrame({10, 70, 190, 112});
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "cue " + std::to_string(i) + "\n";
  log.SetText(lines);
  QApplication::processEvents();
  LScrollBar* bar = log.VerticalBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_GT(bar->Maximum(), 0);
  log.RequestFocus();
  auto* editor = static_cast<QPlainTextEdit*>(EditorOf(log));
  ASSERT_NE(editor, nullptr);
  editor->verticalScrollBar()->setValue(5);
  QApplication::processEvents();
  // QPlainTextEdit counts its vertical scroll value in lines, so the pane's bar is compared with
  // the editor's own scroll position and not with the 5 set above.
  EXPECT_EQ(bar->GetValue(), log.Editor()->GetScroll().y);
  EXPECT_GT(bar->GetValue(), 0);
  // Keeps the last visible native bar; its position must then match the pane's bar, which the
  // field's own bar would not.
  QScrollBar* shown = nullptr;
  for (auto* native : WindowWidget()->findChildren<QScrollBar*>()) {
    if (native->isVisible()) shown = native;
  }
  ASSERT_NE(shown, nullptr) << "the pane's own bar, not the field's";
  EXPECT_EQ(shown->mapTo(WindowWidget(), QPoint(0, 0)), QPoint(bar->Frame().left, bar->Frame().top));
}

}  // namespace

}  // namespace edit_text_offscreen_test
