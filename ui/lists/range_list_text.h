// Typed selections of numbered items, such as "1-8, 12/21": single numbers
// and ranges, optionally a slash and a second list. Each side becomes a set
// of 0-based indices held as a one-row region (number n is the cell
// (n - 1, 0)), so a list can select it directly, and a kind saying whether
// the side named one number or more.
// Tokens: the end of the text, a number, a word (letters), "-" and "/";
// blanks are skipped, and so is any other character (commas, semicolons), so
// "1,3" and "1 3" read alike. A side is a run of numbers and ranges ("a-b"
// in either order; a "-" with no number after it leaves the single number);
// reading stops at the first word or at anything after the second side.
// A number that names no item is ignored: 0 (no item 0 exists; a range
// starting at 0 starts at 1), and runs of digits saturate at 2147483647 rather
// than wrap. A side whose set stays empty reports kind 0, so a caller never
// acts on an empty "single" set.
// Any thread; a value is used by one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/text/char_src.h"
#include "foundation/text/lstr.h"
#include "ui/geometry/region.h"

class LRangeListSpec {
 public:
  enum Kind : int32_t {
    kNothing = 0,  // no number read
    kSingle = 1,   // exactly one number
    kSeveral = 2,  // a range, a dangling "-", or more than one item
  };
  enum Token : int32_t {
    kEnd = 0,
    kNumber = 1,
    kWord = 2,
    kDash = '-',
    kSlash = '/',
  };

  LRangeListSpec() = default;

  // Reads a selection text from `src`; both sets are cleared first.
  void Parse(LCharSrc& src);

  const CLRegion& First() const noexcept { return m_first; }
  const CLRegion& Second() const noexcept { return m_second; }
  int32_t FirstKind() const noexcept { return m_first_kind; }
  int32_t SecondKind() const noexcept { return m_second_kind; }

 private:
  void NextToken(LCharSrc& src);
  int32_t RangesInto(LCharSrc& src, CLRegion& set);

  CLRegion m_first;
  CLRegion m_second;
  int32_t m_first_kind = kNothing;
  int32_t m_second_kind = kNothing;
  int32_t m_token = kEnd;
  int32_t m_number = 0;
  LStr m_word;
};
