/*
 * Decodes command text one byte at a time as a three-state machine, keeping the open escape in
 * members between calls. An escape may thus be split over several Feed calls.
 */
#include "remote/serctlr/ser_esc_decoder.h"

#include "foundation/text/numbers.h"

uint32_t CSerEscDecoder::Feed(uint8_t byte, uint8_t out[2]) noexcept {
  switch (m_state) {
    case State::kPlain:
      if (byte == '\\') {
        m_state = State::kBackslash;
        return 0;
      }
      out[0] = byte;
      return 1;
    case State::kBackslash:
      if (byte == 'x') {
        m_value = 0;
        m_digits = 0;
        m_state = State::kHex;
        return 0;
      }
      m_state = State::kPlain;
      out[0] = byte;
      return 1;
    case State::kHex:
      if (IsHexDigit(static_cast<char>(byte))) {
        m_value = m_value * 16 + HexDigitValue(static_cast<char>(byte));
        if (++m_digits < 2) return 0;
        m_state = State::kPlain;
        out[0] = static_cast<uint8_t>(m_value);
        return 1;
      }
      // The byte that ends a short escape is handled here too: in "\x7\x8" the second backslash
      // releases 0x07 and opens the next escape.
      out[0] = static_cast<uint8_t>(m_value);
      if (byte == '\\') {
        m_state = State::kBackslash;
        return 1;
      }
      m_state = State::kPlain;
      out[1] = byte;
      return 2;
  }
  return 0;
}
