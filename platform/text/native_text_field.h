// The native text field an edit-text pane edits in while it has the focus.
// The platform's field does the typing, selection and clipboard commands;
// the program keeps four things to itself:
// - Every insertion (a typed character, a paste, an input-method commit, a
//   drop) is first offered to the listener's filter, which may rewrite it or
//   refuse it; a rewritten insertion replaces the proposed one, an empty one
//   inserts nothing. Deletions are not offered. Texts the program sets are
//   not filtered.
// - The keys the field would perform as commands (arrows, Return, Enter,
//   Tab, Escape, Backspace, Delete, and keys with Ctrl, Alt or Meta that are
//   not the field's standard editing shortcuts) are first handed to the
//   listener, and the field performs one only when the listener answers
//   true; such a key with Ctrl, Alt or Meta is first offered as a menu key
//   equivalent, and one a menu took goes no further. Keys that insert text,
//   and the field's own moves (Home, End, page keys), go straight to the
//   field.
// - Changes the user made and scrolling are reported to the listener.
// - Undo and Redo are the Edit menu's (the window's undo queue holds what
//   the typing changed): their keys (Ctrl+Z, Ctrl+Shift+Z) are menu key
//   equivalents like any other, and the field never runs an undo of its own
//   from a key.
// Positions (selection) count characters (Unicode code points), not bytes.
// The field lies over `field` (window content coordinates) and shows only
// inside `clip` (the pane's visible area, same coordinates). A read-only
// field is selectable but takes no insertion and no paste. Input hints tell
// a platform input method what to offer (no input-source switching).
// The linked platform backend provides the one factory of a program: the Qt
// backend makes QLineEdit, QPlainTextEdit or QTextEdit children of the
// window's widget inside a clipping container; the headless backend keeps
// the text in memory and lets tests type, paste, press keys and scroll.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drawing/draw_types.h"
#include "platform/drawing/geometry.h"
#include "platform/input/key_event.h"
#include "platform/windows/native_window.h"
#include "platform/text/text_metrics.h"

namespace platform {

// What an input method should offer while the field has the keys.
enum class TextInputKind : uint8_t {
  kText,     // anything
  kLatin,    // prefer Latin letters
  kNumeric,  // digits; input methods off
};

// The standard edit commands of a field.
enum class TextFieldCommand : uint8_t { kCut, kCopy, kPaste, kDelete, kSelectAll, kUndo, kRedo };

struct TextFieldSpec {
  uint32_t line_mode = 0;  // 1 several lines, 2 several lines wrapped, else one line
  FontSpec font;
  bool secure = false;      // shows no characters (password)
  bool read_only = false;
  bool rich_text = false;   // the field may carry text attributes
  TextInputKind input = TextInputKind::kText;
  // The mouse goes through the field to its window, whose pane takes the
  // clicks, drags and cursor (a number field steps on a click): the field
  // never sees a button, and the pane places the caret itself (Click).
  bool mouse_to_pane = false;
};

class TextFieldListener {
 public:
  // A proposed insertion (UTF-8): rewrite it in place; false refuses it.
  virtual bool FilterInsertion(std::string& text) = 0;
  // A command key: true lets the field perform it.
  virtual bool OnCommandKey(KeyEvent event) = 0;
  // A key with Ctrl, Alt or Meta offered as a menu key equivalent before it
  // is pressed: true when a menu took it (the field then drops its press).
  virtual bool OnKeyEquivalent(const KeyEvent& event) = 0;
  // The user changed the text.
  virtual void OnTextChanged() = 0;
  // The field's view scrolled.
  virtual void OnScrolled() = 0;

 protected:
  ~TextFieldListener() = default;
};

struct TextSelection {
  size_t start = 0;
  size_t length = 0;
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

class NativeTextField {
 public:
  NativeTextField() = default;
  virtual ~NativeTextField() = default;
  NativeTextField(const NativeTextField&) = delete;
  NativeTextField& operator=(const NativeTextField&) = delete;

  // Places the field and its clip (window content coordinates).
  virtual void SetFrame(const Rect& field, const Rect& clip) = 0;
  virtual void SetVisible(bool visible) = 0;
  // A disabled field takes no keys and no clicks.
  virtual void SetEnabled(bool enabled) = 0;
  // Gives the field the keyboard focus of its window.
  virtual void Focus() = 0;
  // A click at a point (window content coordinates) that started the
  // editing: puts the caret there.
  virtual void Click(Point where) = 0;

  virtual std::string Text() const = 0;
  // Not filtered and not reported as a change.
  virtual void SetText(std::string_view text) = 0;
  virtual void SetFont(const FontSpec& font) = 0;
  virtual void SetBackgroundColor(const Color& color) = 0;
  // None: the platform's text colour.
  virtual void SetTextColor(const std::optional<Color>& color) = 0;
  virtual void SetReadOnly(bool read_only) = 0;
  virtual bool IsReadOnly() const = 0;

  virtual TextSelection Selection() const = 0;
  // Clipped to the text.
  virtual void SetSelection(TextSelection selection) = 0;
  virtual void SelectAll() = 0;

  // The scroll position of the field's view, in pixels.
  virtual Point Scroll() const = 0;
  virtual void SetScroll(Point position) = 0;

  // Whether the command can run now (Paste: editable and text on the
  // clipboard; Copy: a selection; Cut, Delete: editable and a selection).
  virtual bool CanPerform(TextFieldCommand command) const = 0;
  // Runs it (a paste through the filter); nothing when it cannot run.
  virtual void Perform(TextFieldCommand command) = 0;
};

class TextFieldFactory {
 public:
  TextFieldFactory() = default;
  virtual ~TextFieldFactory() = default;
  TextFieldFactory(const TextFieldFactory&) = delete;
  TextFieldFactory& operator=(const TextFieldFactory&) = delete;

  // A hidden field in `window` (unattached when null) reporting to
  // `listener`, which must outlive it. Null when the platform made none.
  virtual std::unique_ptr<NativeTextField> CreateTextField(NativeWindow* window, const TextFieldSpec& desc,
                                                           TextFieldListener& listener) = 0;
};

// The backend's factory (defined by the platform backend linked in).
TextFieldFactory& SystemTextFields();

// The characters of a UTF-8 text: its bytes that are no continuation bytes.
size_t CountTextCharacters(std::string_view text) noexcept;
// The byte offset of character `index` (the size when past the end).
size_t TextCharacterOffset(std::string_view text, size_t index) noexcept;

}  // namespace platform
