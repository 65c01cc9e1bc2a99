#include "ui/panes/key_state.h"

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

bool LKeyState::DeliverKeyDown(platform::KeyEvent event, LHandler* receiver) {
  if (m_delivering) return false;
  m_delivering = true;
  Update(std::move(event));
  LMessage(LKeyboard_Down, this, receiver).Send();
  if (!m_pass_through) {
    m_pass_through = true;
    LMessage(LKeyboard_Char, this, receiver).Send();
  }
  m_delivering = false;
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
