#include "platform/headless/native_text_field_headless.h"

#include <algorithm>

#include "platform/system/clipboard.h"

namespace platform {
namespace headless {

HeadlessTextField::HeadlessTextField(NativeWindow* window, const TextFieldSpec& desc, TextFieldListener& listener)
    : m_window(window), m_spec(desc), m_listener(listener) {
  SystemHeadlessTextFields().m_fields.push_back(this);
  ++SystemHeadlessTextFields().m_created;
}

HeadlessTextField::~HeadlessTextField() { std::erase(SystemHeadlessTextFields().m_fields, this); }

void HeadlessTextField::SetFrame(const Rect& field, const Rect& clip) {
  m_field = field;
  m_clip = clip;
}

void HeadlessTextField::Click(Point where) {
  m_last_click = where;
  // The fixed metrics: 7 pixels a character.
  constexpr int32_t kCharWidth = 7;
  const int64_t column = std::max<int64_t>(0, (int64_t{where.x} - m_field.left + kCharWidth / 2) / kCharWidth);
  SetSelection({static_cast<size_t>(column), 0});
}

void HeadlessTextField::SetText(std::string_view text) {
  m_text = text;
  SetSelection({CountTextCharacters(m_text), 0});
}

void HeadlessTextField::SetSelection(TextSelection selection) {
  const size_t count = CountTextCharacters(m_text);
  selection.start = std::min(selection.start, count);
  selection.length = std::min(selection.length, count - selection.start);
  m_selection = selection;
}

void HeadlessTextField::SelectAll() { m_selection = {0, CountTextCharacters(m_text)}; }

bool HeadlessTextField::CanPerform(TextFieldCommand command) const {
  switch (command) {
    case TextFieldCommand::kPaste: return !m_spec.read_only && SystemClipboard().Text().has_value();
    case TextFieldCommand::kCopy: return m_selection.length > 0;
    case TextFieldCommand::kCut:
    case TextFieldCommand::kDelete: return !m_spec.read_only && m_selection.length > 0;
    case TextFieldCommand::kSelectAll: return !m_text.empty();
    case TextFieldCommand::kUndo:
    case TextFieldCommand::kRedo: return false;
  }
  return false;
}

void HeadlessTextField::Perform(TextFieldCommand command) {
  if (!CanPerform(command)) return;
  const size_t begin = TextCharacterOffset(m_text, m_selection.start);
  const size_t end = TextCharacterOffset(m_text, m_selection.start + m_selection.length);
  switch (command) {
    case TextFieldCommand::kPaste: Paste(); break;
    case TextFieldCommand::kCopy:
    case TextFieldCommand::kCut:
      SystemClipboard().SetContent({.entries = {}, .text = m_text.substr(begin, end - begin)});
      if (command == TextFieldCommand::kCopy) break;
      [[fallthrough]];
    case TextFieldCommand::kDelete:
      ReplaceSelection("");
      m_listener.OnTextChanged();
      break;
    case TextFieldCommand::kSelectAll: SelectAll(); break;
    case TextFieldCommand::kUndo:
    case TextFieldCommand::kRedo: break;
  }
}

bool HeadlessTextField::Type(std::string_view text) {
  if (!m_enabled || m_spec.read_only) return false;
  return Insert(std::string(text));
}

bool HeadlessTextField::Paste() {
  if (!m_enabled || m_spec.read_only) return false;
  const std::optional<std::string> text = SystemClipboard().Text();
  return text && Insert(*text);
}

bool HeadlessTextField::PressKey(KeyEvent event) {
  if (!m_enabled) return false;
  const uint8_t character = event.characters.empty() ? 0 : static_cast<uint8_t>(event.characters.front());
  const std::string characters = event.characters;
  if (!m_listener.OnCommandKey(std::move(event))) return false;
  const size_t count = CountTextCharacters(m_text);
  if (characters == "\xEF\x9C\x82") {  // left arrow
    const size_t caret = m_selection.length > 0 ? m_selection.start : (m_selection.start > 0 ? m_selection.start - 1 : 0);
    m_selection = {caret, 0};
  } else if (characters == "\xEF\x9C\x83") {  // right arrow
    const size_t caret = m_selection.start + m_selection.length + (m_selection.length > 0 ? 0 : 1);
    m_selection = {std::min(caret, count), 0};
  } else if (!m_spec.read_only && (character == 8 || character == 127)) {
    if (m_selection.length == 0) {
      if (character == 8 && m_selection.start == 0) return true;
      if (character == 127 && m_selection.start == count) return true;
      m_selection = {character == 8 ? m_selection.start - 1 : m_selection.start, 1};
    }
    ReplaceSelection("");
    m_listener.OnTextChanged();
  } else if (!m_spec.read_only && (character == 9 || ((character == 13 || character == 10) && m_spec.line_mode != 0 &&
                                                      m_spec.line_mode <= 2))) {
    ReplaceSelection(character == 9 ? "\t" : "\n");
    m_listener.OnTextChanged();
  }
  return true;
}

void HeadlessTextField::ScrollBy(int32_t dx, int32_t dy) {
  m_scroll = {m_scroll.x + dx, m_scroll.y + dy};
  m_listener.OnScrolled();
}

bool HeadlessTextField::Insert(std::string text) {
  if (text.empty()) return false;
  if (!m_listener.FilterInsertion(text) || text.empty()) return false;
  ReplaceSelection(text);
  m_listener.OnTextChanged();
  return true;
}

void HeadlessTextField::ReplaceSelection(std::string_view text) {
  const size_t begin = TextCharacterOffset(m_text, m_selection.start);
  const size_t end = TextCharacterOffset(m_text, m_selection.start + m_selection.length);
  m_text.replace(begin, end - begin, text);
  m_selection = {m_selection.start + CountTextCharacters(text), 0};
}

std::unique_ptr<NativeTextField> HeadlessTextFields::CreateTextField(NativeWindow* window, const TextFieldSpec& desc,
                                                                     TextFieldListener& listener) {
  return std::make_unique<HeadlessTextField>(window, desc, listener);
}

HeadlessTextFields& SystemHeadlessTextFields() {
  static HeadlessTextFields fields;
  return fields;
}

}  // namespace headless

TextFieldFactory& SystemTextFields() { return headless::SystemHeadlessTextFields(); }

}  // namespace platform
