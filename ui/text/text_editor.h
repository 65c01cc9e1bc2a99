// The text editor: the bridge between an edit-text pane and the native text
// field (platform/text/native_text_field.h) it edits in while it has the focus.
// It places the field over the pane's text rectangle (converted into window
// coordinates, clipped to what the pane shows), runs every proposed
// insertion through the pane's filter, reports the user's changes and the
// field's scrolling to the pane as "CEditText_Change" and "CEditText_Scroll"
// (origin the editor), and routes the field's command keys through the
// keyboard state (ui/panes/key_state.h): the key goes as "LKeyboard_Down" to
// the focus target of the pane's window, and the field performs it only when
// the pass-through flag is false at the end. A key with Ctrl, Alt or Meta is
// first offered to the menus as a key equivalent, as the window offers it.
// The pane hands the editor every message first (Handle): it takes each
// "LKeyboard_Char" except Escape (27), clearing the pass-through flag so
// that the key reaches the field; Escape is left to the pane. It takes
// "LMouse_Cursor", setting the I-beam.
// Edit commands: CanPerform answers the enabling the menus show (Paste only
// for an editable field with text on the clipboard; Copy with a selection;
// Cut and Delete editable with a selection); Perform runs one. On the menus'
// ready pass ("LMenuBar_Ready") the editor enables those it can run and lets
// the message go on; a chosen Cut, Copy, Paste or Delete
// ("LMenuItem_Selected") it runs and takes.
// Without a field (the platform made none) every operation does nothing or
// answers empty values; GetText answers the text it was made with.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/containers/handle.h"
#include "foundation/runtime/message.h"
#include "platform/text/native_text_field.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/font.h"
#include "ui/geometry/rect.h"

class LPane;

QV_EVENT(CEditText_Change);
QV_EVENT(CEditText_Scroll);

class LTextEditor final : public LHandler, private platform::TextFieldListener {
 public:
  // Called with each proposed insertion; may rewrite it, false refuses.
  using Filter = std::function<bool(std::string& text)>;

  struct Options {
    uint32_t line_mode = 0;
    LFont font;
    bool secure = false;
    bool read_only = false;
    bool rich_text = false;
    platform::TextInputKind input = platform::TextInputKind::kText;
    bool mouse_to_pane = false;  // the field lets the mouse through to the pane
  };

  // A hidden field over `text_rect` (the owner's parent coordinates, like
  // its frame) in the owner's window.
  LTextEditor(LPane& owner, const CLRect& edit_area, const CLRect& text_rect, Filter filter, const Options& options);
  ~LTextEditor() override;

  // True when it consumed the message (see the header comment).
  bool HandleFirst(const LMessage& in);

  std::string GetText();
  void SetText(std::string_view text);
  // Set by every change the user made, cleared when the text is read or set.
  bool IsChanged() const noexcept { return m_changed; }

  void SetFrame(const CLRect& edit_area, const CLRect& text_rect);
  const CLRect& EditArea() const noexcept { return m_edit_area; }
  const CLRect& TextRect() const noexcept { return m_text_rect; }
  void Show();
  void SetEnabled(bool enabled);
  // Gives the field the keys of its window.
  void Focus();
  // The click that started editing: the mouse state's point.
  void Click();

  void SelectAll();
  void SetSelection(size_t start, size_t length);
  platform::TextSelection GetSelection() const;
  bool HasSelection() const { return GetSelection().length > 0; }
  bool IsAllSelected() const;

  CLPoint GetScroll();
  void SetScroll(CLPoint position);

  void SetFont(const LFont& font);
  void SetBackgroundColor(const LHandle<LColorSpec>& color);
  // Null: the platform's text colour.
  void SetTextColor(const LHandle<LColorSpec>& color);
  void SetReadOnly(bool read_only);

  bool CanPerform(platform::TextFieldCommand command) const;
  void Perform(platform::TextFieldCommand command);

  platform::NativeTextField* Field() const noexcept { return m_field.get(); }

 private:
  bool FilterInsertion(std::string& text) override;
  bool OnCommandKey(platform::KeyEvent event) override;
  bool OnKeyEquivalent(const platform::KeyEvent& event) override;
  void OnTextChanged() override;
  void OnScrolled() override;

  // The field's rectangle and clip in window coordinates.
  void PlaceField();

  LPane& m_owner;
  Filter m_filter;
  CLRect m_edit_area;
  CLRect m_text_rect;
  CLPoint m_scroll;
  bool m_changed = false;
  std::unique_ptr<platform::NativeTextField> m_field;
};
