// Finds the boundary lines of a multipart request body (RFC 2046 section
// 5.1.1, RFC 7578) one byte at a time, without lookahead, so that the HTTP
// server can split a body as it arrives, whatever its reads look like.
// Bytes that may begin a boundary line (CR, LF, "-", "-", the boundary text)
// are held back; when the line turns out to be part data, the held bytes are
// handed back at once. The CR LF in front of a boundary line belongs to the
// line, not to the part before it.
// Scan's results: 0 the byte is part data; 1 nothing to pass on (held, or
// taken by a boundary line); 2 pass every byte of Pending() on, in order; 3 a
// boundary line ended (the part is complete, a new one begins); 4 the closing
// boundary line ended (the body is over; a later boundary line also gives 4).
// The held bytes never exceed the boundary's length plus four.
// One thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CMultipartScanner {
 public:
  enum Result : int { kData = 0, kHeld = 1, kFlush = 2, kPartEnd = 3, kBodyEnd = 4 };

  CMultipartScanner() = default;

  // The boundary without its two leading hyphens; starts over at a line start.
  // With an empty boundary every byte is part data.
  void SetBoundary(std::string_view boundary);
  int Scan(uint8_t byte);
  // The bytes to pass on after result 2 (valid until the next Scan).
  std::span<const uint8_t> Pending() const noexcept { return m_pending; }
  bool Closing() const noexcept { return m_closing; }
  uint8_t State() const noexcept { return m_state; }

 private:
  int Match(uint8_t byte);

  std::string m_boundary;
  std::vector<uint8_t> m_pending;
  bool m_start_with_cr = false;
  bool m_clear_pending = false;
  bool m_closing = false;
  uint8_t m_state = 2;
};
