/*
 * Decodes Base64 as a bit queue: Feed shifts 6 bits in for an alphabet character, and TakeByte
 * takes the oldest 8 out. DecodeBase64 alternates the two so the 32-bit accumulator cannot
 * overflow, and SplitBasicCredentials cuts its result at the colon.
 */
#include "remote/http/base64_decoder.h"

namespace {

// The value of a Base64 alphabet character, -1 for any other.
int AlphabetValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

uint32_t CBase64Decoder::Feed(const char* chars, uint32_t count) noexcept {
  for (uint32_t i = 0; i < count; ++i) {
    const char c = chars[i];
    const int value = AlphabetValue(c);
    if (value >= 0) {
      if (m_padding != 0) return count - i;
      m_accumulator = (m_accumulator << 6) | static_cast<uint32_t>(value);
      // Saturates: a caller that never takes bytes gets zeros, not a wild shift.
      m_bits = static_cast<uint8_t>(m_bits <= 249 ? m_bits + 6 : 255);
    } else if (c == '=') {
      // 12 stands for two "=" already seen.
      if (m_padding == 12) return count - i;
      m_padding = static_cast<uint8_t>(m_padding + 6);
    } else {
      return count - i;
    }
  }
  return 0;
}

uint8_t CBase64Decoder::TakeByte() noexcept {
  if (m_bits < 8) return 0;
  m_bits = static_cast<uint8_t>(m_bits - 8);
  if (m_bits >= 32) return 0;  // those bits are no longer held
  // "TW" is 19 and 22, so the accumulator holds 1238 in 12 bits; shifting by the 4 left over gives
  // 77, "M". The cast drops older bits, already taken.
  return static_cast<uint8_t>(m_accumulator >> m_bits);
}

std::string DecodeBase64(std::string_view text) {
  std::string out;
  CBase64Decoder decoder;
  for (const char& c : text) {
    // At most 6 bits wait here, so one character completes at most one byte.
    if (decoder.Feed(&c, 1) != 0) break;
    while (decoder.PendingBits() >= 8) out.push_back(static_cast<char>(decoder.TakeByte()));
  }
  return out;
}

void SplitBasicCredentials(std::string_view token, std::string* user, std::string* password) {
  const std::string decoded = DecodeBase64(token);
  const size_t colon = decoded.find(':');
  if (colon == std::string::npos) {
    user->assign(decoded);
    password->clear();
    return;
  }
  user->assign(decoded, 0, colon);
  // With the colon last, the start equals the size, which assign accepts: the password is empty.
  password->assign(decoded, colon + 1);
}
