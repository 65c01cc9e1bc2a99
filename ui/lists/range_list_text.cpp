#include "ui/lists/range_list_text.h"

#include <algorithm>
#include <limits>
#include <string>

#include "foundation/text/text_read.h"

namespace {

constexpr bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Adds the items first..last (1-based numbers, first <= last) to `set`.
void AddItems(CLRegion& set, int32_t first, int32_t last) {
  first = std::max(first, 1);
  if (last < first) return;
  set.Union(CLRect{first - 1, 0, last, 1});
}

}  // namespace

void LRangeListSpec::Parse(LCharSrc& src) {
  m_first.SetNull();
  m_second.SetNull();
  m_first_kind = kNothing;
  m_second_kind = kNothing;
  NextToken(src);
  m_first_kind = RangesInto(src, m_first);
  if (m_token == kSlash) {
    NextToken(src);
    m_second_kind = RangesInto(src, m_second);
  }
}

void LRangeListSpec::NextToken(LCharSrc& src) {
  char c = 0;
  for (;;) {
    if (!src.GetChar(c)) {
      m_token = kEnd;
      return;
    }
    if (c == '-' || c == '/') {
      m_token = c;
      return;
    }
    if (IsDigitChar(c)) {
      int64_t value = c - '0';
      while (src.GetChar(c)) {
        if (!IsDigitChar(c)) {
          src.UngetChar();
          break;
        }
        value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
      }
      m_number = static_cast<int32_t>(value);
      m_token = kNumber;
      return;
    }
    if (IsLetter(c)) {
      std::string word(1, c);
      while (src.GetChar(c)) {
        if (!IsLetter(c)) {
          src.UngetChar();
          break;
        }
        word.push_back(c);
      }
      m_word = LStr(word);
      m_token = kWord;
      return;
    }
    // Blanks, commas, semicolons and the like separate items.
  }
}

int32_t LRangeListSpec::RangesInto(LCharSrc& src, CLRegion& set) {
  if (m_token != kNumber) return kNothing;
  int32_t kind = kSingle;
  bool first_item = true;
  while (m_token == kNumber) {
    const int32_t a = m_number;
    NextToken(src);
    bool single = true;
    if (m_token == kDash) {
      single = false;
      NextToken(src);
      if (m_token == kNumber) {
        AddItems(set, std::min(a, m_number), std::max(a, m_number));
        NextToken(src);
      } else {
        AddItems(set, a, a);
      }
    } else {
      AddItems(set, a, a);
    }
    if (!first_item || !single) kind = kSeveral;
    first_item = false;
  }
  return set.IsNull() ? kNothing : kind;
}
