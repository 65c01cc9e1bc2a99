#include "platform/qt/native_text_field_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/system/clipboard.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_draw_context.h"
#include "platform/qt/qt_input.h"
#include "platform/qt/qt_text_metrics.h"

namespace platform::qt {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Code points up to a UTF-16 index, and the UTF-16 index of a code point.
size_t CharactersBefore(const QString& text, qsizetype index) {
  index = std::clamp<qsizetype>(index, 0, text.size());
  size_t count = 0;
  for (qsizetype i = 0; i < index; ++i) {
    if (!text.at(i).isLowSurrogate()) ++count;
  }
  return count;
}

qsizetype Utf16Index(const QString& text, size_t characters) {
  qsizetype i = 0;
  for (size_t seen = 0; i < text.size(); ++i) {
    if (text.at(i).isLowSurrogate()) continue;
    if (seen == characters) return i;
    ++seen;
  }
  return text.size();
}

// The keys that go to the listener before the field may perform them.
bool IsCommandKey(QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return true;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return false;
    default: break;
  }
  if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) return false;
  // Undo and Redo are not among them: they are the Edit menu's, whose undo
  // queue holds what the field's typing changed, like every other change
  // in the window.
  for (QKeySequence::StandardKey own : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                        QKeySequence::SelectAll}) {
    if (event.matches(own)) return false;
  }
  return true;
}

// A key the Qt class would take for its own undo or redo, which the field
// never runs from a key (the platform's keys for them vary: Ctrl+Y, Alt+
// Backspace).
bool IsQtUndoKey(QKeyEvent& event) {
  return event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo);
}

// A key with Ctrl, Alt or Meta that Qt offers as a shortcut and the field
// does not take as one of its own editing shortcuts.
bool IsKeyEquivalent(const QKeyEvent& event) {
  if (event.isAccepted() || !IsCommandKey(const_cast<QKeyEvent&>(event))) return false;
  return (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

// Typed text that the field inserts (no control characters).
bool InsertsText(const QKeyEvent& event) {
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = event.text();
  return !text.isEmpty() && text.at(0).category() != QChar::Other_Control;
}

void ApplyHints(QWidget& widget, const TextFieldSpec& desc) {
  Qt::InputMethodHints hints = Qt::ImhNone;
  switch (desc.input) {
    case TextInputKind::kText: break;
    case TextInputKind::kLatin: hints |= Qt::ImhPreferLatin; break;
    case TextInputKind::kNumeric:
      hints |= Qt::ImhDigitsOnly;
      widget.setAttribute(Qt::WA_InputMethodEnabled, false);
      break;
  }
  if (desc.secure) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
  widget.setInputMethodHints(hints);
}

}  // namespace

// What every field widget does for its QtTextField.
class QtTextFieldWidget {
 public:
  QtTextFieldWidget(TextFieldListener& listener, const TextFieldSpec& desc) : m_listener(&listener), m_spec(desc) {}
  virtual ~QtTextFieldWidget() = default;

  virtual QWidget& Widget() = 0;
  virtual QString PlainText() const = 0;
  virtual void SetPlainText(const QString& text) = 0;
  virtual TextSelection Selection() const = 0;
  virtual void SetSelection(TextSelection selection) = 0;
  virtual Point Scroll() const = 0;
  virtual void SetScroll(Point position) = 0;
  virtual void PlaceCaret(QPoint where) = 0;
  virtual bool HasSelection() const = 0;
  virtual void Run(TextFieldCommand command) = 0;

  bool IsReadOnly() const noexcept { return m_spec.read_only; }
  virtual void SetReadOnly(bool read_only) { m_spec.read_only = read_only; }
  bool IsSecure() const noexcept { return m_spec.secure; }

  // The QtTextField is going: no report from now on.
  void Detach() noexcept { m_listener = nullptr; }
  bool InEvent() const noexcept { return m_event_depth > 0; }

 protected:
  // Offers an insertion to the listener; false when refused or left empty.
  bool Filter(QString& text) {
    if (!m_listener) return true;
    std::string bytes = text.toStdString();
    if (!m_listener->FilterInsertion(bytes) || bytes.empty()) return false;
    text = FromUtf8(bytes);
    return true;
  }

  // A command key through the listener; true when the field performs it.
  // The listener may destroy the field: `alive` tells.
  bool OfferKey(const QKeyEvent& event, const QPointer<QObject>& alive) {
    if (!m_listener) return false;
    KeyEvent key = ToKeyEvent(event);
    if (key.kind != KeyEvent::Kind::kDown) return true;
    const bool perform = m_listener->OnCommandKey(std::move(key));
    return perform && alive && m_listener;
  }

  // Qt offers a key as a shortcut before its press: the field claims every
  // key equivalent, so that the window's widget never sees it, and offers it
  // to the menus itself, outside the delivery of a key press (a menu command
  // may run a modal dialog whose fields need the keys). The press of a key a
  // menu took is dropped; any other press arrives as a command key.
  // The menu command may destroy the field (Close Window): `alive` tells.
  bool ClaimShortcut(QKeyEvent& event, const QPointer<QObject>& alive) {
    if (!IsKeyEquivalent(event)) return false;
    event.accept();
    m_taken_key = 0;
    if (!m_listener) return true;
    const KeyEvent key = ToKeyEvent(event);
    const bool taken = key.kind == KeyEvent::Kind::kDown && m_listener->OnKeyEquivalent(key);
    if (taken && alive) m_taken_key = event.key();
    return true;
  }
  // A field's events: a key press goes to its HandleKey, anything else to
  // the Qt class's own handling (`qt_event`), and a key equivalent offered
  // as a shortcut is claimed. A listener may destroy the field's window,
  // or the field, from inside: both stay until the event is over (the
  // window's scope and InEvent), and `alive` guards the field besides.
  template <typename QtEvent>
  bool RouteEvent(QEvent* event, QtEvent qt_event) {
    const QPointer<QObject> alive(&Widget());
    const WindowEventScope window_event(&Widget());
    ++m_event_depth;
    bool handled = false;
    if (event->type() == QEvent::KeyPress) {
      handled = HandleKey(static_cast<QKeyEvent&>(*event));
    } else {
      auto* const offer = event->type() == QEvent::ShortcutOverride ? static_cast<QKeyEvent*>(event) : nullptr;
      // The Qt class would claim its own undo and redo keys as shortcuts:
      // they are the menus'.
      if (offer && IsQtUndoKey(*offer)) {
        offer->ignore();
      } else {
        handled = qt_event(event);
      }
      if (offer && alive && ClaimShortcut(*offer, alive)) handled = true;
    }
    if (alive) --m_event_depth;
    return handled;
  }
  // A key press the field's class handles; true when it was taken.
  virtual bool HandleKey(QKeyEvent& event) = 0;

  // True for the press of the key a menu took (once).
  bool TakenByMenu(const QKeyEvent& event) {
    if (m_taken_key == 0 || event.key() != m_taken_key) return false;
    m_taken_key = 0;
    return true;
  }

  void ReportChange() {
    if (m_listener && !m_setting) m_listener->OnTextChanged();
  }
  void ReportScroll() {
    if (m_listener) m_listener->OnScrolled();
  }

  TextFieldListener* m_listener;
  TextFieldSpec m_spec;
  bool m_setting = false;  // the program sets the text
  int m_event_depth = 0;
  int m_taken_key = 0;  // the Qt key a menu took on its shortcut offer
};

namespace {

class LineField;

// Offers what a change of the line edit inserted to the filter.
class InsertionValidator final : public QValidator {
 public:
  using Decide = std::function<State(QString&, int&)>;
  InsertionValidator(QObject* parent, Decide decide) : QValidator(parent), m_decide(std::move(decide)) {}
  State validate(QString& input, int& position) const override { return m_decide(input, position); }

 private:
  Decide m_decide;
};

class LineField final : public QLineEdit, public QtTextFieldWidget {
 public:
  static constexpr int kLineEditTextIndent = 2;  // QLineEdit's own margin before the text

  LineField(QWidget* parent, TextFieldListener& listener, const TextFieldSpec& desc)
      : QLineEdit(parent), QtTextFieldWidget(listener, desc) {
    setFrame(false);
    // A line edit cuts its text at 32767 characters unless told otherwise: a
    // longer paste would lose its end without a word. The filter alone
    // decides what an insertion keeps.
    setMaxLength(std::numeric_limits<int>::max());
    // The line edit keeps 2 pixels before its text; the idle pane draws its
    // text at the text rectangle's left edge, so the text stays in place
    // when editing starts.
    setTextMargins(-kLineEditTextIndent, 0, 0, 0);
    setReadOnly(desc.read_only);
    if (desc.secure) setEchoMode(QLineEdit::Password);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setValidator(new InsertionValidator(this, [this](QString& input, int& position) { return Decide(input, position); }));
    connect(this, &QLineEdit::textEdited, this, [this] { ReportChange(); });
    // Whatever changed the text (an undo the filter would refuse included),
    // the next change is compared with what is there now.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) { m_before = now; });
  }

  QWidget& Widget() override { return *this; }
  QString PlainText() const override { return text(); }
  void SetPlainText(const QString& new_text) override {
    m_setting = true;
    setText(new_text);
    m_before = text();
    m_setting = false;
  }
  TextSelection Selection() const override {
    const QString all = text();
    if (!hasSelectedText()) return {CharactersBefore(all, cursorPosition()), 0};
    const qsizetype start = selectionStart();
    const size_t first = CharactersBefore(all, start);
    return {first, CharactersBefore(all, start + selectionLength()) - first};
  }
  void SetSelection(TextSelection selection) override {
    const QString all = text();
    const qsizetype start = Utf16Index(all, selection.start);
    const qsizetype end = Utf16Index(all, selection.start + selection.length);
    setSelection(static_cast<int>(start), static_cast<int>(end - start));
  }
  Point Scroll() const override { return {}; }
  void SetScroll(Point) override {}
  void PlaceCaret(QPoint where) override { setCursorPosition(cursorPositionAt(where)); }
  bool HasSelection() const override { return hasSelectedText(); }
  void SetReadOnly(bool read_only) override {
    QtTextFieldWidget::SetReadOnly(read_only);
    setReadOnly(read_only);
  }
  void Run(TextFieldCommand command) override {
    switch (command) {
      case TextFieldCommand::kCut: cut(); break;
      case TextFieldCommand::kCopy: copy(); break;
      case TextFieldCommand::kPaste: paste(); break;
      case TextFieldCommand::kDelete: del(); break;
      case TextFieldCommand::kSelectAll: selectAll(); break;
      case TextFieldCommand::kUndo: undo(); break;
      case TextFieldCommand::kRedo: redo(); break;
    }
  }

 protected:
  bool event(QEvent* event) override {
    return RouteEvent(event, [this](QEvent* other) { return QLineEdit::event(other); });
  }

 private:
  bool HandleKey(QKeyEvent& event) override {
    if (TakenByMenu(event)) {
      event.accept();
      return true;
    }
    if (!IsCommandKey(event)) return QLineEdit::event(&event);
    const QPointer<QObject> alive(this);
    if (OfferKey(event, alive) && !IsQtUndoKey(event)) QLineEdit::keyPressEvent(&event);
    event.accept();  // never again to the window's widget
    return true;
  }

  // The change from m_before to `input` inserted the text just before the
  // cursor; refusing it undoes the change.
  QValidator::State Decide(QString& input, int& position) {
    if (m_setting || !m_listener) {
      m_before = input;
      return QValidator::Acceptable;
    }
    const qsizetype cursor = std::clamp<qsizetype>(position, 0, input.size());
    qsizetype tail = input.size() - cursor;
    if (tail > m_before.size() || !m_before.endsWith(input.mid(cursor))) {
      // Not anchored at the cursor: the common ends decide.
      tail = 0;
      while (tail < input.size() && tail < m_before.size() &&
             input.at(input.size() - 1 - tail) == m_before.at(m_before.size() - 1 - tail)) {
        ++tail;
      }
    }
    const qsizetype end = input.size() - tail;
    qsizetype head = 0;
    while (head < end && head < m_before.size() - tail && input.at(head) == m_before.at(head)) ++head;
    QString inserted = input.mid(head, end - head);
    if (inserted.isEmpty()) {
      m_before = input;
      return QValidator::Acceptable;
    }
    const QString proposed = inserted;
    if (!Filter(inserted)) return QValidator::Invalid;
    if (inserted != proposed) {
      input = input.left(head) + inserted + input.mid(end);
      position = static_cast<int>(head + inserted.size());
    }
    m_before = input;
    return QValidator::Acceptable;
  }

  QString m_before;  // the text before the change being validated
};

// Plain or rich several-line fields share one implementation.
template <typename Base>
class MultiLineField final : public Base, public QtTextFieldWidget {
 public:
  static constexpr int kDocumentIndent = 3;

  MultiLineField(QWidget* parent, TextFieldListener& listener, const TextFieldSpec& desc)
      : Base(parent), QtTextFieldWidget(listener, desc) {
    this->setFrameShape(QFrame::NoFrame);
    // The document keeps a margin around its text (less one pixel of caret
    // room at the left); the idle pane draws its text at the text
    // rectangle's left edge, so the view starts that much further left.
    this->setViewportMargins(-kDocumentIndent, 0, 0, 0);
    // The pane shows its own scroll bars, when it has any.
    this->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    this->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    this->setReadOnly(desc.read_only);
    this->setLineWrapMode(desc.line_mode == 2 ? Base::WidgetWidth : Base::NoWrap);
    this->setTabChangesFocus(false);
    if constexpr (std::is_same_v<Base, QTextEdit>) this->setAcceptRichText(desc.rich_text);
    QObject::connect(this, &Base::textChanged, this, [this] { ReportChange(); });
    QObject::connect(this->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportScroll(); });
    QObject::connect(this->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportScroll(); });
  }

  QWidget& Widget() override { return *this; }
  QString PlainText() const override { return this->toPlainText(); }
  void SetPlainText(const QString& text) override {
    m_setting = true;
    this->setPlainText(text);
    m_setting = false;
  }
  TextSelection Selection() const override {
    const QTextCursor cursor = this->textCursor();
    const QString all = this->toPlainText();
    const size_t first = CharactersBefore(all, cursor.selectionStart());
    return {first, CharactersBefore(all, cursor.selectionEnd()) - first};
  }
  void SetSelection(TextSelection selection) override {
    const QString all = this->toPlainText();
    QTextCursor cursor = this->textCursor();
    cursor.setPosition(static_cast<int>(Utf16Index(all, selection.start)));
    cursor.setPosition(static_cast<int>(Utf16Index(all, selection.start + selection.length)), QTextCursor::KeepAnchor);
    this->setTextCursor(cursor);
  }
  // Pixels; a plain text edit scrolls its vertical bar by lines.
  Point Scroll() const override {
    return {this->horizontalScrollBar()->value(), this->verticalScrollBar()->value() * LineStep()};
  }
  void SetScroll(Point position) override {
    this->horizontalScrollBar()->setValue(position.x);
    this->verticalScrollBar()->setValue(position.y / LineStep());
  }
  void PlaceCaret(QPoint where) override { this->setTextCursor(this->cursorForPosition(where)); }
  bool HasSelection() const override { return this->textCursor().hasSelection(); }
  void SetReadOnly(bool read_only) override {
    QtTextFieldWidget::SetReadOnly(read_only);
    this->setReadOnly(read_only);
  }
  void Run(TextFieldCommand command) override {
    switch (command) {
      case TextFieldCommand::kCut: this->cut(); break;
      case TextFieldCommand::kCopy: this->copy(); break;
      case TextFieldCommand::kPaste: this->paste(); break;
      case TextFieldCommand::kDelete: this->textCursor().removeSelectedText(); break;
      case TextFieldCommand::kSelectAll: this->selectAll(); break;
      case TextFieldCommand::kUndo: this->undo(); break;
      case TextFieldCommand::kRedo: this->redo(); break;
    }
  }

 protected:
  bool event(QEvent* event) override {
    return RouteEvent(event, [this](QEvent* other) { return Base::event(other); });
  }

  void insertFromMimeData(const QMimeData* source) override {
    if (source == nullptr || !source->hasText() || this->isReadOnly()) return;
    QString text = source->text();
    if (!Filter(text)) return;
    this->textCursor().insertText(text);
    this->ensureCursorVisible();
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    QString commit = event->commitString();
    if (commit.isEmpty() || this->isReadOnly()) {
      Base::inputMethodEvent(event);
      return;
    }
    if (!Filter(commit)) commit.clear();
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(commit, event->replacementStart(), event->replacementLength());
    Base::inputMethodEvent(&filtered);
  }

 private:
  int LineStep() const {
    if constexpr (std::is_same_v<Base, QPlainTextEdit>) return std::max(1, this->fontMetrics().lineSpacing());
    return 1;
  }

  bool HandleKey(QKeyEvent& event) override {
    if (TakenByMenu(event)) {
      event.accept();
      return true;
    }
    if (IsCommandKey(event)) {
      const QPointer<QObject> alive(this);
      if (OfferKey(event, alive) && !IsQtUndoKey(event)) Base::keyPressEvent(&event);
      event.accept();
      return true;
    }
    if (InsertsText(event) && !this->isReadOnly()) {
      QString text = event.text();
      const QString proposed = text;
      if (Filter(text) && text == proposed) return Base::event(&event);
      if (text != proposed && !text.isEmpty()) {
        this->textCursor().insertText(text);
        this->ensureCursorVisible();
      }
      event.accept();
      return true;
    }
    return Base::event(&event);
  }
};

// While the field takes keys, a click into its window elsewhere (which gives
// the window's widget Qt's focus) gives the keys back to the field; the
// framework ends the field first when the click moved its focus.
class KeepFocus final : public QObject {
 public:
  KeepFocus(QWidget& window_widget, QWidget& editor) : QObject(&editor), m_editor(&editor) {
    window_widget.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && m_editor) {
      QMetaObject::invokeMethod(
          this,
          [editor = m_editor] {
            if (editor && editor->isEnabled() && editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> m_editor;
};

}  // namespace

QtTextField::QtTextField(NativeWindow* window, const TextFieldSpec& desc, TextFieldListener& listener) {
  auto* host = dynamic_cast<QtWindow*>(window);
  m_container = new QWidget(host ? host->Widget() : nullptr);
  m_container->hide();
  if (desc.line_mode == 1 || desc.line_mode == 2) {
    if (desc.rich_text) {
      m_field = new MultiLineField<QTextEdit>(m_container, listener, desc);
    } else {
      m_field = new MultiLineField<QPlainTextEdit>(m_container, listener, desc);
    }
  } else {
    m_field = new LineField(m_container, listener, desc);
  }
  m_editor = &m_field->Widget();
  m_editor->setFont(QtSystemTextMetrics().FontFor(desc.font));
  ApplyHints(*m_editor, desc);
  if (desc.mouse_to_pane) {
    // Presses, drags and the cursor fall through the container and the
    // editor in it to the window's widget, which hands them to the pane
    // under the mouse.
    m_container->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  if (host) new KeepFocus(*host->Widget(), *m_editor);  // owned by the editor
}

QtTextField::~QtTextField() {
  if (!m_container) return;
  if (m_editor) {
    m_field->Detach();
    if (m_editor->hasFocus() && m_container->parentWidget()) m_container->parentWidget()->setFocus();
  }
  m_container->hide();
  if (m_editor && m_field->InEvent()) {
    m_container->deleteLater();
  } else {
    delete m_container.data();
  }
}

QWidget* QtTextField::Editor() const noexcept { return m_editor.data(); }

void QtTextField::SetFrame(const Rect& field, const Rect& clip) {
  m_frame = field;
  m_clip = clip;
  Place();
}

void QtTextField::Place() {
  if (!m_container || !m_editor) return;
  const int width = static_cast<int>(std::clamp<int64_t>(m_clip.Width(), 0, QWIDGETSIZE_MAX));
  const int height = static_cast<int>(std::clamp<int64_t>(m_clip.Height(), 0, QWIDGETSIZE_MAX));
  // Below the window's menu bar, if one shows.
  const QPoint offset = ContentOffsetOf(m_container->parentWidget());
  m_container->setGeometry(m_clip.left + offset.x(), m_clip.top + offset.y(), width, height);
  m_editor->setGeometry(m_frame.left - m_clip.left, m_frame.top - m_clip.top,
                        static_cast<int>(std::clamp<int64_t>(m_frame.Width(), 0, QWIDGETSIZE_MAX)),
                        static_cast<int>(std::clamp<int64_t>(m_frame.Height(), 0, QWIDGETSIZE_MAX)));
  // An unattached field stays hidden: shown it would be a window of its own.
  m_container->setVisible(m_visible && !m_clip.IsEmpty() && m_container->parentWidget() != nullptr);
}

void QtTextField::SetVisible(bool visible) {
  m_visible = visible;
  Place();
}

void QtTextField::SetEnabled(bool enabled) {
  if (m_editor) m_editor->setEnabled(enabled);
}

void QtTextField::Focus() {
  if (m_editor && !m_editor->hasFocus()) m_editor->setFocus(Qt::OtherFocusReason);
}

void QtTextField::Click(Point where) {
  if (!m_editor) return;
  m_field->PlaceCaret(QPoint(where.x - m_frame.left, where.y - m_frame.top));
}

std::string QtTextField::Text() const { return m_editor ? m_field->PlainText().toStdString() : std::string(); }

void QtTextField::SetText(std::string_view text) {
  if (m_editor) m_field->SetPlainText(FromUtf8(text));
}

void QtTextField::SetFont(const FontSpec& font) {
  if (m_editor) m_editor->setFont(QtSystemTextMetrics().FontFor(font));
}

void QtTextField::SetBackgroundColor(const Color& color) {
  if (!m_editor) return;
  QPalette palette = m_editor->palette();
  palette.setColor(QPalette::Base, ResolveColor(color));
  m_editor->setPalette(palette);
}

void QtTextField::SetTextColor(const std::optional<Color>& color) {
  if (!m_editor) return;
  QPalette palette = m_editor->palette();
  palette.setColor(QPalette::Text, color ? ResolveColor(*color) : QGuiApplication::palette().color(QPalette::Text));
  m_editor->setPalette(palette);
}

void QtTextField::SetReadOnly(bool read_only) {
  if (m_editor) m_field->SetReadOnly(read_only);
}

bool QtTextField::IsReadOnly() const { return !m_editor || m_field->IsReadOnly(); }

TextSelection QtTextField::Selection() const { return m_editor ? m_field->Selection() : TextSelection{}; }

void QtTextField::SetSelection(TextSelection selection) {
  if (m_editor) m_field->SetSelection(selection);
}

void QtTextField::SelectAll() {
  if (m_editor) m_field->Run(TextFieldCommand::kSelectAll);
}

Point QtTextField::Scroll() const { return m_editor ? m_field->Scroll() : Point{}; }

void QtTextField::SetScroll(Point position) {
  if (m_editor) m_field->SetScroll(position);
}

bool QtTextField::CanPerform(TextFieldCommand command) const {
  if (!m_editor) return false;
  switch (command) {
    case TextFieldCommand::kPaste: return !m_field->IsReadOnly() && SystemClipboard().HasText();
    case TextFieldCommand::kCopy: return !m_field->IsSecure() && m_field->HasSelection();
    case TextFieldCommand::kCut: return !m_field->IsSecure() && !m_field->IsReadOnly() && m_field->HasSelection();
    case TextFieldCommand::kDelete: return !m_field->IsReadOnly() && m_field->HasSelection();
    case TextFieldCommand::kSelectAll: return !m_field->PlainText().isEmpty();
    case TextFieldCommand::kUndo:
    case TextFieldCommand::kRedo: return !m_field->IsReadOnly();
  }
  return false;
}

void QtTextField::Perform(TextFieldCommand command) {
  if (CanPerform(command)) m_field->Run(command);
}

namespace {

class QtTextFields final : public TextFieldFactory {
 public:
  std::unique_ptr<NativeTextField> CreateTextField(NativeWindow* window, const TextFieldSpec& desc,
                                                   TextFieldListener& listener) override {
    return std::make_unique<QtTextField>(window, desc, listener);
  }
};

}  // namespace

}  // namespace platform::qt

namespace platform {

TextFieldFactory& SystemTextFields() {
  static qt::QtTextFields fields;
  return fields;
}

}  // namespace platform
