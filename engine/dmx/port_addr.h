// The address of a port of a DMX interface device, as flows store it.
// Text form: serial[.product][/[first][.i | .o | .last]] — the device's
// serial text, its four-digit product code ("0004" when none is given) and
// 0-based port numbers, with ".i" or ".o" for a port used as input or output,
// or ".last" for a range of ports. Parse reads fields with blanks around them
// ignored and blanks inside kept, stops at a line end, and never fails: what
// it cannot read keeps its fresh value (numbers that are no number read as
// 0). Format writes the shortest text that parses back to the same address.
// The label is the display form (ports counted from 1, no product code); it
// is never parsed back.
// Plain value type: any thread, one object per thread at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/lstr.h"

enum class CDmxPortKind : uint32_t {
  kRange = 0,   // a plain port, or the ports first..last
  kInput = 1,   // ".i"
  kOutput = 2,  // ".o"
};

inline constexpr std::string_view kDefaultDmxProduct = "0004";  // product code when the text names none

struct CDmxPortAddr {
  LStr product;
  LStr serial;
  uint32_t first = 0;
  uint32_t last = 0;  // equals first for a single port
  CDmxPortKind kind = CDmxPortKind::kRange;
  bool numbered = false;  // the text names a port number

  // Replaces every field with what `text` says.
  void Parse(std::string_view text);
  LStr Format() const;
  // Same device (product and serial), same first port and same use; `last`
  // and `numbered` take no part.
  bool Equals(const CDmxPortAddr& other) const noexcept;
  // serial, then "-" and the 1-based port when numbered, then a blank and
  // the input or output word, or "." and the 1-based last port of a range
  // ("S-1.2", "S-3 out").
  LStr Label(std::string_view input_word, std::string_view output_word) const;
};
