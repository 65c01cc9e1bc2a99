// The headless text fields: the text, selection, scroll position, frame and
// look of each field kept in memory, with the edits a test makes as a user
// would: typing and pasting go through the listener's filter, command keys
// through the listener first, and a scroll is reported. Command keys the
// listener lets through do the basic editing: Backspace and Delete remove the
// selection or one character, the left and right arrows move the caret,
// Return inserts a line break in a field of several lines, Tab a tab.
// Every live field is listed, oldest first, so a test can find the one a
// pane made.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/native_text_field.h"

namespace platform::headless {

class HeadlessTextField final : public NativeTextField {
 public:
  HeadlessTextField(NativeWindow* window, const TextFieldSpec& desc, TextFieldListener& listener);
  ~HeadlessTextField() override;

  void SetFrame(const Rect& field, const Rect& clip) override;
  void SetVisible(bool visible) override { m_visible = visible; }
  void SetEnabled(bool enabled) override { m_enabled = enabled; }
  void Focus() override { ++m_focus_count; }
  void Click(Point where) override;
  std::string Text() const override { return m_text; }
  void SetText(std::string_view text) override;
  void SetFont(const FontSpec& font) override { m_spec.font = font; }
  void SetBackgroundColor(const Color& color) override { m_background = color; }
  void SetTextColor(const std::optional<Color>& color) override { m_text_color = color; }
  void SetReadOnly(bool read_only) override { m_spec.read_only = read_only; }
  bool IsReadOnly() const override { return m_spec.read_only; }
  TextSelection Selection() const override { return m_selection; }
  void SetSelection(TextSelection selection) override;
  void SelectAll() override;
  Point Scroll() const override { return m_scroll; }
  void SetScroll(Point position) override { m_scroll = position; }
  bool CanPerform(TextFieldCommand command) const override;
  void Perform(TextFieldCommand command) override;

  // A user's actions. Type and Paste answer whether anything was inserted.
  bool Type(std::string_view text);
  bool Paste();
  // Offers the key to the listener; answers whether the field performed it.
  bool PressKey(KeyEvent event);
  // The user scrolled the view.
  void ScrollBy(int32_t dx, int32_t dy);

  NativeWindow* Window() const noexcept { return m_window; }
  const TextFieldSpec& Spec() const noexcept { return m_spec; }
  const Rect& FieldRect() const noexcept { return m_field; }
  const Rect& ClipRect() const noexcept { return m_clip; }
  bool IsVisible() const noexcept { return m_visible; }
  bool IsEnabled() const noexcept { return m_enabled; }
  int FocusCount() const noexcept { return m_focus_count; }
  const std::optional<Point>& LastClick() const noexcept { return m_last_click; }
  const std::optional<Color>& Background() const noexcept { return m_background; }
  const std::optional<Color>& TextColor() const noexcept { return m_text_color; }

 private:
  // Replaces the selection by `text` after the filter; true when inserted.
  bool Insert(std::string text);
  void ReplaceSelection(std::string_view text);

  NativeWindow* const m_window;
  TextFieldSpec m_spec;
  TextFieldListener& m_listener;
  std::string m_text;
  TextSelection m_selection;
  Point m_scroll;
  Rect m_field;
  Rect m_clip;
  bool m_visible = false;
  bool m_enabled = true;
  int m_focus_count = 0;
  std::optional<Point> m_last_click;
  std::optional<Color> m_background;
  std::optional<Color> m_text_color;
};

class HeadlessTextFields final : public TextFieldFactory {
 public:
  std::unique_ptr<NativeTextField> CreateTextField(NativeWindow* window, const TextFieldSpec& desc,
                                                   TextFieldListener& listener) override;

  // The live fields, oldest first; the newest, or null.
  const std::vector<HeadlessTextField*>& Fields() const noexcept { return m_fields; }
  HeadlessTextField* Newest() const noexcept { return m_fields.empty() ? nullptr : m_fields.back(); }
  // How many fields were made since the program started.
  size_t CreatedCount() const noexcept { return m_created; }

 private:
  friend class HeadlessTextField;
  std::vector<HeadlessTextField*> m_fields;
  size_t m_created = 0;
};

// The instance SystemTextFields() answers with in headless builds.
HeadlessTextFields& SystemHeadlessTextFields();

}  // namespace platform::headless
