// Backslash escapes in serial controller command lines: "\xHH" gives the
// byte 0xHH (one or two hexadecimal digits, either case), a backslash before
// any other byte gives that byte ("\\" one backslash, "\n" the letter n).
// A hex escape ends after its second digit or at the first byte that is no
// digit (that byte then follows: "\x7Z" gives 0x07 and "Z"); an escape still
// open when the line ends gives nothing, as the decoder is reset per line.
// Each byte fed gives at most two bytes.
// Any thread; one decoder per line being decoded.
#pragma once

#include <cstdint>

class CSerEscDecoder {
 public:
  void Reset() noexcept {
    m_state = State::kPlain;
    m_digits = 0;
    m_value = 0;
  }
  // Takes one byte; writes 0 to 2 bytes to `out` and answers how many.
  uint32_t Feed(uint8_t byte, uint8_t out[2]) noexcept;

 private:
  enum class State : uint8_t { kPlain, kBackslash, kHex };
  State m_state = State::kPlain;
  uint8_t m_digits = 0;
  uint32_t m_value = 0;
};
