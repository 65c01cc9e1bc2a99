// Decodes Base64 (RFC 4648, the standard alphabet with "+" and "/") one
// character at a time, for the credentials of a "Basic" Authorization header
// (RFC 7617): user name and password split at the first ":".
// Feed stops at the first character it does not take (white space, a line
// break, anything outside the alphabet, an alphabet character after "=", a
// third "=") and returns how many characters are left from there. Bits after
// the last whole byte are dropped; "=" only marks the end.
// The accumulator keeps 32 bits: take bytes whenever 8 bits are pending.
// One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CBase64Decoder {
 public:
  void Reset() noexcept { *this = CBase64Decoder(); }
  // Characters not consumed, counted from the one Feed stopped at (0: all).
  uint32_t Feed(const char* chars, uint32_t count) noexcept;
  // The oldest 8 pending bits; with fewer than 8 pending, 0 and no change.
  uint8_t TakeByte() noexcept;
  uint32_t PendingBits() const noexcept { return m_bits; }

 private:
  uint32_t m_accumulator = 0;
  uint8_t m_bits = 0;
  uint8_t m_padding = 0;  // 6 for each "=" seen
};

// The bytes the whole text decodes to, up to the first character Feed refuses.
std::string DecodeBase64(std::string_view text);

// Splits the decoded credentials of a "Basic" header value's token: the user
// name before the first ":", the password after it (a later ":" belongs to
// the password). Without any ":" everything is the user name.
void SplitBasicCredentials(std::string_view token, std::string* user, std::string* password);
