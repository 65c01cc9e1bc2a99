#include "platform/text/native_text_field.h"

namespace platform {
namespace {

bool IsContinuation(char byte) noexcept { return (static_cast<uint8_t>(byte) & 0xC0) == 0x80; }

}  // namespace

size_t CountTextCharacters(std::string_view text) noexcept {
  size_t count = 0;
  for (char byte : text) {
    if (!IsContinuation(byte)) ++count;
  }
  return count;
}

size_t TextCharacterOffset(std::string_view text, size_t index) noexcept {
  size_t seen = 0;
  for (size_t offset = 0; offset < text.size(); ++offset) {
    if (IsContinuation(text[offset])) continue;
    if (seen == index) return offset;
    ++seen;
  }
  return text.size();
}

}  // namespace platform
