#include "ui/panes/key_state.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/runtime/mouse_state.h"
#include "foundation/text/char_src.h"
#include "foundation/text/encoding.h"

static_assert(platform::kEventShift == kModifierShift && platform::kEventControl == kModifierControl &&
                  platform::kEventOption == kModifierOption &&
                  platform::kEventCommand == kModifierCommand,
              "key and mouse events carry the same modifier bits");

namespace {

LKeyState* g_key_state = nullptr;

uint8_t FirstByte(const std::string& text) noexcept {
  return text.empty() ? 0 : static_cast<uint8_t>(text.front());
}

}  // namespace

LKeyState::LKeyState() noexcept : LHandler(nullptr) {
  if (!g_key_state) g_key_state = this;
}

LKeyState::~LKeyState() {
  m_event.reset();
  if (g_key_state == this) g_key_state = nullptr;
}

LKeyState* LKeyState::Instance() noexcept { return g_key_state; }

void LKeyState::Update(platform::KeyEvent event) {
  m_modifiers = event.modifiers;
  m_character = FirstByte(event.characters);
  if (m_character == kBackTab && IsShiftDown()) m_character = kTab;
  m_key_code = event.key_code;
  m_unicode = 0;
  if (!event.characters.empty()) {
    LCharSrc source(event.characters);
    char32_t code_point = 0;
    if (DecodeUTF8Char(source, code_point) != kDecodeEnd) m_unicode = code_point;
  }
  m_char_ignoring_modifiers = FirstByte(event.characters_ignoring_modifiers);
  m_event = std::move(event.native);
  m_pass_through = true;
}

bool LKeyState::DeliverKeyDown(platform::KeyEvent event, LHandler* receiver, const void* source) {
  if (std::find(m_delivering.begin(), m_delivering.end(), source) != m_delivering.end()) return false;
  // A press inside another one's delivery: keep the outer record to put back.
  struct Record {
    uint8_t character;
    uint32_t key_code;
    uint32_t modifiers;
    bool pass_through;
    std::unique_ptr<platform::NativeEvent> event;
    char32_t unicode;
    uint8_t char_ignoring_modifiers;
  };
  std::optional<Record> outer;
  if (!m_delivering.empty()) {
    outer = Record{m_character, m_key_code, m_modifiers, m_pass_through, std::move(m_event), m_unicode,
                   m_char_ignoring_modifiers};
  }
  m_delivering.push_back(source);
  Update(std::move(event));
  LMessage(LKeyboard_Down, this, receiver).Send();
  if (!m_pass_through) {
    m_pass_through = true;
    LMessage(LKeyboard_Char, this, receiver).Send();
  }
  m_delivering.pop_back();
  if (outer) {
    m_character = outer->character;
    m_key_code = outer->key_code;
    m_modifiers = outer->modifiers;
    m_pass_through = outer->pass_through;
    m_event = std::move(outer->event);
    m_unicode = outer->unicode;
    m_char_ignoring_modifiers = outer->char_ignoring_modifiers;
  }
  return true;
}

void LKeyState::DeliverKeyUp(platform::KeyEvent event, LHandler* receiver) {
  Update(std::move(event));
  LMessage(LKeyboard_Up, this, receiver).Send();
}

LKeyNavigation LKeyState::Navigation() const noexcept {
  switch (m_unicode) {
    case platform::kUpArrowChar: return LKeyNavigation::kUp;
    case platform::kDownArrowChar: return LKeyNavigation::kDown;
    case platform::kLeftArrowChar: return LKeyNavigation::kLeft;
    case platform::kRightArrowChar: return LKeyNavigation::kRight;
    default: break;
  }
  if (m_character == 3 || m_character == 10 || m_character == 13) return LKeyNavigation::kEnter;
  return LKeyNavigation::kNone;
}
