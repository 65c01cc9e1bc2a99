// The Qt text fields: what the user types, pastes or commits through an
// input method passes the listener's filter; command keys ask the listener
// first; Undo and Redo keys are the menus'; a read-only field offers no
// Paste, and asking reads no text;
// scrolling is reported; text
// typed or pasted into a field just shown is kept whole and drawn.
#include "platform/qt/native_text_field_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "platform/qt/desktop_qt.h"
#include "platform/system/clipboard.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace native_text_field_qt_offscreen_test {

namespace {

using platform::TextFieldCommand;

// Digits only; a comma becomes a point. Refuses command keys unless told.
class Listener final : public platform::TextFieldListener {
 public:
  bool FilterInsertion(std::string& text) override {
    std::string kept;
    for (char byte : text) {
      if (byte == ',') byte = '.';
      if ((byte >= '0' && byte <= '9') || byte == '.' || !digits_only) kept.push_back(byte);
    }
    text = kept;
    return !text.empty();
  }
  bool OnCommandKey(platform::KeyEvent event) override {
    keys.push_back(event.characters);
    return perform_keys;
  }
  bool OnKeyEquivalent(const platform::KeyEvent& event) override {
    equivalents.push_back(event.characters_ignoring_modifiers);
    return menu_takes;
  }
  void OnTextChanged() override { ++changes; }
  void OnScrolled() override { ++scrolls; }

  bool digits_only = true;
  bool perform_keys = true;
  bool menu_takes = false;
  std::vector<std::string> keys;
  std::vector<std::string> equivalents;
  int changes = 0;
  int scrolls = 0;
};

std::unique_ptr<platform::NativeTextField> MakeField(Listener& listener, uint32_t line_mode = 0,
                                                     bool read_only = false) {
  platform::TextFieldSpec desc;
  desc.line_mode = line_mode;
  desc.read_only = read_only;
  desc.input = platform::TextInputKind::kNumeric;
  auto field = platform::SystemTextFields().CreateTextField(nullptr, desc, listener);
  field->SetFrame({0, 0, 120, 40}, {0, 0, 120, 40});
  return field;
}

QWidget* EditorOf(platform::NativeTextField& field) { return static_cast<platform::qt::QtTextField&>(field).Editor(); }

TEST(QtTextField, TypedLetterChangesNothingAndCommaBecomesPoint) {
  for (uint32_t line_mode : {0u, 1u}) {
    SCOPED_TRACE(line_mode);
    Listener listener;
    auto field = MakeField(listener, line_mode);
    QTest::keyClicks(EditorOf(*field), "1a");
    EXPECT_EQ(field->Text(), "1");
    QTest::keyClicks(EditorOf(*field), ",5");
    EXPECT_EQ(field->Text(), "1.5");
    EXPECT_EQ(listener.changes, 3) << "one change per inserted character";
  }
}

TEST(QtTextField, PasteAndInputMethodCommitsPassTheFilter) {
  for (uint32_t line_mode : {0u, 2u}) {
    SCOPED_TRACE(line_mode);
    Listener listener;
    auto field = MakeField(listener, line_mode);
    QGuiApplication::clipboard()->setText("ab1");
    field->Perform(TextFieldCommand::kPaste);
    EXPECT_EQ(field->Text(), "1");
    QGuiApplication::clipboard()->setText("ab");
    field->Perform(TextFieldCommand::kPaste);
    EXPECT_EQ(field->Text(), "1");
    QInputMethodEvent commit;
    commit.setCommitString("x2,");
    QApplication::sendEvent(EditorOf(*field), &commit);
    EXPECT_EQ(field->Text(), "12.");
  }
}

TEST(QtTextField, ProgramTextIsNotFilteredNorReported) {
  Listener listener;
  auto field = MakeField(listener);
  field->SetText("Dimmer 1");
  EXPECT_EQ(field->Text(), "Dimmer 1");
  EXPECT_EQ(listener.changes, 0);
  QTest::keyClicks(EditorOf(*field), "2");
  EXPECT_EQ(field->Text(), "Dimmer 12");
}

TEST(QtTextField, CommandKeysAskTheListenerFirst) {
  Listener listener;
  auto field = MakeField(listener);
  field->SetText("123");
  listener.perform_keys = false;
  QTest::keyClick(EditorOf(*field), Qt::Key_Backspace);
  EXPECT_EQ(field->Text(), "123") << "refused: the field does not perform it";
  QTest::keyClick(EditorOf(*field), Qt::Key_Escape);
  listener.perform_keys = true;
  QTest::keyClick(EditorOf(*field), Qt::Key_Backspace);
  EXPECT_EQ(field->Text(), "12");
  EXPECT_EQ(listener.keys, (std::vector<std::string>{"\x08", "\x1B", "\x08"}));
}

// Qt offers a key press as a shortcut before it delivers the press.
TEST(QtTextField, KeyEquivalentsGoToTheMenusBeforeTheirPress) {
  Listener listener;
  auto field = MakeField(listener);
  QWidget* editor = EditorOf(*field);
  QKeyEvent offer(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier, "\x13");
  offer.ignore();
  QApplication::sendEvent(editor, &offer);
  EXPECT_TRUE(offer.isAccepted()) << "the field claims it: the window's widget never sees it";

  listener.equivalents.clear();
  listener.menu_takes = true;
  QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(listener.keys.empty()) << "a menu took it: its press goes no further";
  listener.menu_takes = false;
  QTest::keyClick(editor, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(listener.equivalents, (std::vector<std::string>{"s", "k"}));
  EXPECT_EQ(listener.keys, (std::vector<std::string>{"k"})) << "no menu took it: a command key";
  QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(listener.equivalents.size(), 2u) << "Copy is the field's own";
}

// Undo and Redo are the Edit menu's, as in the rest of the window: their
// keys go to the menus, and the field never undoes its typing by itself,
// whichever keys the platform gives its own undo and redo.
TEST(QtTextField, UndoAndRedoKeysGoToTheMenusAndNeverToTheFieldsOwnUndo) {
  QList<QKeySequence> own_keys = QKeySequence::keyBindings(QKeySequence::Undo);
  own_keys += QKeySequence::keyBindings(QKeySequence::Redo);
  for (uint32_t line_mode : {0u, 1u}) {
    for (bool menu_takes : {true, false}) {
      SCOPED_TRACE(testing::Message() << "line mode " << line_mode << (menu_takes ? ", a menu takes them" : ""));
      Listener listener;
      listener.digits_only = false;
      listener.menu_takes = menu_takes;
      auto field = MakeField(listener, line_mode);
      QWidget* editor = EditorOf(*field);
      QTest::keyClicks(editor, "12");
      ASSERT_EQ(field->Text(), "12");
      QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(listener.equivalents.size(), 1u) << "Ctrl+Z is offered to the Edit menu";
      EXPECT_EQ(field->Text(), "12") << "Ctrl+Z ran the field's own undo";
      QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      EXPECT_EQ(listener.equivalents.size(), 2u) << "Ctrl+Shift+Z is offered to the Edit menu";
      // One key at a time: a redo after an undo would hide the undo.
      for (const QKeySequence& keys : own_keys) {
        const QKeyCombination key = keys[0];
        QTest::keyClick(editor, key.key(), key.keyboardModifiers());
        EXPECT_EQ(field->Text(), "12") << keys.toString().toStdString() << " ran the field's own undo or redo";
      }
    }
  }
}

TEST(QtTextField, ReadOnlyFieldNeverOffersPaste) {
  Listener listener;
  auto field = MakeField(listener, 0, true);
  field->SetText("42");
  QGuiApplication::clipboard()->setText("7");
  EXPECT_FALSE(field->CanPerform(TextFieldCommand::kPaste));
  field->Perform(TextFieldCommand::kPaste);
  QTest::keyClicks(EditorOf(*field), "9");
  EXPECT_EQ(field->Text(), "42");
  field->SelectAll();
  EXPECT_TRUE(field->CanPerform(TextFieldCommand::kCopy));
  EXPECT_FALSE(field->CanPerform(TextFieldCommand::kCut));

  field->SetReadOnly(false);
  EXPECT_TRUE(field->CanPerform(TextFieldCommand::kPaste));
}

// Clipboard text that counts how often its bytes are asked for, as another
// program's text would come over the wire each time.
class CountedText final : public QMimeData {
 public:
  explicit CountedText(int& reads) : m_reads(reads) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& format) const override { return format == QStringLiteral("text/plain"); }

 protected:
  QVariant retrieveData(const QString&, QMetaType) const override {
    ++m_reads;
    return QStringLiteral("12");
  }

 private:
  int& m_reads;
};

// The menus ask whether Paste can run each time they are readied: that
// must not read the text.
TEST(QtTextField, AskingWhetherPasteCanRunReadsNoText) {
  for (uint32_t line_mode : {0u, 1u}) {
    SCOPED_TRACE(line_mode);
    Listener listener;
    auto field = MakeField(listener, line_mode);
    int reads = 0;
    QGuiApplication::clipboard()->setMimeData(new CountedText(reads));
    EXPECT_TRUE(field->CanPerform(TextFieldCommand::kPaste));
    EXPECT_TRUE(platform::SystemClipboard().HasText());
    EXPECT_EQ(reads, 0);
    field->Perform(TextFieldCommand::kPaste);
    EXPECT_EQ(field->Text(), "12");
    EXPECT_EQ(reads, 1) << "the paste itself reads the text once";
    auto* no_text = new QMimeData;
    no_text->setData(QStringLiteral("application/octet-stream"), QByteArray("\x01\x02"));
    QGuiApplication::clipboard()->setMimeData(no_text);
    EXPECT_FALSE(field->CanPerform(TextFieldCommand::kPaste)) << "bytes, but no text";
    QGuiApplication::clipboard()->clear();
  }
}

TEST(QtTextField, SelectionCountsCharacters) {
  Listener listener;
  listener.digits_only = false;
  auto field = MakeField(listener);
  field->SetText("\xF0\x9F\x8E\xAD" "ab");  // a character outside the BMP, then a and b
  field->SetSelection({1, 1});
  EXPECT_EQ(field->Selection(), (platform::TextSelection{1, 1}));
  EXPECT_EQ(static_cast<QLineEdit*>(EditorOf(*field))->selectedText(), "a");
}

TEST(QtTextField, ScrollingSeveralLinesIsReported) {
  Listener listener;
  listener.digits_only = false;
  auto field = MakeField(listener, 1);
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += std::to_string(i) + "\n";
  field->SetText(lines);
  auto* editor = static_cast<QPlainTextEdit*>(EditorOf(*field));
  editor->resize(120, 40);
  QApplication::processEvents();
  ASSERT_GT(editor->verticalScrollBar()->maximum(), 0);
  listener.scrolls = 0;
  editor->verticalScrollBar()->setValue(3);
  EXPECT_GE(listener.scrolls, 1);
  EXPECT_GT(field->Scroll().y, 0);
}

// Ignores what its window reports.
class QuietWindow final : public platform::WindowListener {
 public:
  void OnWindowEvent(platform::WindowEvent) override {}
  platform::Size ConstrainContentSize(platform::Size proposed) override { return proposed; }
};

// Pixels darker than mid-grey in an area of a widget as it draws itself
// and its children: the field's text on its light background.
int DarkPixels(QWidget& widget, const QRect& area) {
  const QImage image = widget.grab(area).toImage();
  int dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return dark;
}

// A field placed over a window, shown and focused, takes keys or a paste at
// once (before the event loop turned): the field holds all of it, and the
// window shows text where the field lies, the caret's end of it in view.
TEST(QtTextField, TextTypedOrPastedIntoAFieldJustShownIsKeptWholeAndDrawn) {
  // Longer than a line edit keeps by default.
  const std::string long_text = "START" + std::string(size_t{1} << 17, 'W');
  struct Case {
    const char* name;
    uint32_t line_mode;
    bool paste;
    std::string text;
  };
  const Case cases[] = {
      {"typed, one line", 0, false, "light"},
      {"typed, several lines", 1, false, "light"},
      {"long paste, one line", 0, true, long_text},
      {"long paste, several lines", 1, true, long_text},
  };
  platform::qt::QtDesktop& system = platform::qt::SystemQtDesktop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuietWindow window_listener;
    platform::NativeWindowSpec desc;
    desc.kind = platform::kWindowKindModule;
    desc.style = platform::WindowStyle(6);
    desc.content = {100, 100, 400, 300};
    std::unique_ptr<platform::NativeWindow> window = system.CreateWindow(desc, nullptr, window_listener);
    system.SelectWindow(*window);
    QWidget& view = *static_cast<platform::qt::QtWindow&>(*window).Widget();
    Listener listener;
    listener.digits_only = false;
    platform::TextFieldSpec look;
    look.line_mode = c.line_mode;
    auto field = platform::SystemTextFields().CreateTextField(window.get(), look, listener);
    const platform::Rect frame{20, 30, 220, 60};
    field->SetFrame(frame, frame);
    field->SetVisible(true);
    field->Focus();
    if (c.paste) {
      QGuiApplication::clipboard()->setText(QString::fromStdString(c.text));
      field->Perform(TextFieldCommand::kPaste);
    } else {
      QTest::keyClicks(EditorOf(*field), QString::fromStdString(c.text));
    }
    QApplication::processEvents();
    EXPECT_TRUE(field->Text() == c.text) << "kept " << field->Text().size() << " of " << c.text.size() << " bytes";
    QWidget* editor = EditorOf(*field);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    const QRect shown(editor->mapTo(&view, QPoint(0, 0)), editor->size());
    EXPECT_EQ(shown.size(), QSize(static_cast<int>(frame.Width()), static_cast<int>(frame.Height())));
    EXPECT_GT(DarkPixels(view, shown), 20) << "the window shows no text where the field lies";
    if (auto* lines = qobject_cast<QPlainTextEdit*>(editor)) {
      EXPECT_TRUE(lines->viewport()->rect().intersects(lines->cursorRect())) << "the caret is out of view";
    }
    field.reset();
    window.reset();
    QApplication::processEvents();
  }
}

}  // namespace

}  // namespace native_text_field_qt_offscreen_test
