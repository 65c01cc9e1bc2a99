// The Qt text fields: a one-line field is a QLineEdit, a field of several
// lines a QPlainTextEdit (a QTextEdit when it carries text attributes), each
// a subclass that keeps the program's rules of platform/text/native_text_field.h:
// - Insertions: the line edit's validator compares each change with the
//   text before it and offers the inserted part (anchored at the cursor) to
//   the filter, so typing, paste, input-method commits and drops all pass
//   it; a refusal makes the line edit undo the change, a rewrite replaces the
//   insertion. The multi-line fields filter typed text, input-method commits
//   and insertFromMimeData (paste and drop).
// - Keys: arrows, Return, Enter, Tab, back-tab, Escape, Backspace, Delete and
//   keys with Ctrl, Alt or Meta other than the field's standard editing
//   shortcuts (copy, cut, paste, undo, redo, select all) go to the listener
//   first, and the field performs one only when the listener answers true;
//   such a key never travels on to the window's widget. When Qt offers a key
//   with Ctrl, Alt or Meta as a shortcut, the field claims it and offers it
//   to the listener as a menu key equivalent (outside any key delivery, so a
//   modal dialog that a menu command runs gets its keys); the press of a
//   key a menu took is dropped. Other keys (text, Home,
//   End, page keys) go to the field, and one it ignores travels on to the
//   window as usual.
// - Changes the user made (not the program's SetText) and scroll bar moves
//   are reported. The multi-line fields show no scroll bars of their own
//   (the pane shows its own, when it has any).
// The field widget lies in a container widget, a child of the window's
// widget placed over the clip rectangle, so that it shows only inside the
// pane's visible area. Input hints: kLatin Qt::ImhPreferLatin, kNumeric
// Qt::ImhDigitsOnly with input methods off, secure Qt::ImhHiddenText (and
// no predictive text). Copy and Cut are never offered for a secure field.
// While the field is enabled it keeps the keys of its window: when the
// window's widget takes Qt's focus (a click beside the field), the field
// takes it back on the next turn of the event loop. Destroying a field from
// inside one of its own key events hides it and leaves the deletion to Qt's
// event loop.
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/text/native_text_field.h"

namespace platform::qt {

class QtTextFieldWidget;

class QtTextField final : public NativeTextField {
 public:
  QtTextField(NativeWindow* window, const TextFieldSpec& desc, TextFieldListener& listener);
  ~QtTextField() override;

  void SetFrame(const Rect& field, const Rect& clip) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void Focus() override;
  void Click(Point where) override;
  std::string Text() const override;
  void SetText(std::string_view text) override;
  void SetFont(const FontSpec& font) override;
  void SetBackgroundColor(const Color& color) override;
  void SetTextColor(const std::optional<Color>& color) override;
  void SetReadOnly(bool read_only) override;
  bool IsReadOnly() const override;
  TextSelection Selection() const override;
  void SetSelection(TextSelection selection) override;
  void SelectAll() override;
  Point Scroll() const override;
  void SetScroll(Point position) override;
  bool CanPerform(TextFieldCommand command) const override;
  void Perform(TextFieldCommand command) override;

  // The editing widget (QLineEdit, QPlainTextEdit or QTextEdit) and the
  // clipping container around it; null once Qt took them away.
  QWidget* Editor() const noexcept;
  QWidget* Container() const noexcept { return m_container.data(); }

 private:
  void Place();

  QPointer<QWidget> m_container;
  QtTextFieldWidget* m_field = nullptr;  // owned through the container
  QPointer<QWidget> m_editor;            // the same widget, as Qt sees it
  Rect m_frame;
  Rect m_clip;
  bool m_visible = false;
};

}  // namespace platform::qt
