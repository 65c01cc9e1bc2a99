/*
 * Turns raw request bytes and header texts into the pieces a server needs, and maps status indexes
 * to reply texts. The two Feed methods are byte-driven state machines: the caller pushes a byte,
 * and on true reads Name() and Value() before pushing another, since the next call clears them.
 * The remaining functions take a whole text and keep nothing between calls. Where a wrong guess
 * could matter, the target and length parsers return an empty optional instead of a partial
 * result.
 */
#include "remote/http/http_request.h"

#include "foundation/text/numbers.h"

// An index past the table, such as kHttpBadVersion (11) with its 11 entries, takes the fallback
// text. The order of the entries must follow HttpStatus.
std::string_view HttpStatusText(uint8_t status) {
  static constexpr std::string_view kTexts[] = {
      "200 OK.",
      "204 No Content.",
      "302 Moved Temporarily.",
      "400 Bad Request.",
      "400 Bad Request.",
      "401 Unauthorized.",
      "403 Forbidden.",
      "404 Not Found.",
      "500 Internal Server Error.",
      "501 Not Implemented.",
      "503 Service Unavailable.",
  };
  return status < std::size(kTexts) ? kTexts[status] : std::string_view("500 Internal Server Error.");
}

namespace {

// kLine reports a finished line; kLineAndName does so too, but the byte that proved the line
// finished is already the first of the next name and must be kept.
enum class HeaderAction : uint8_t { kNone, kName, kValue, kFold, kLine, kLineAndName };

// One table cell: the state to enter and what to do with the byte. For "A: b", CR, LF, CR, LF the
// states run 1, 2, 2, 3, 4, 5, 0, 0: the second CR reports A with "b", and the last LF reports the
// empty name that ends the head.
struct HeaderStep {
  uint8_t next;
  HeaderAction action;
};

// Columns: other, ":", LF, CR, blank (space or tab). Rows: 0 line start,
// 1 name, 2 before the value, 3 value, 4 after CR, 5 after LF, 6 folded line.
constexpr HeaderStep kHeaderSteps[7][5] = {
    {{1, HeaderAction::kName}, {2, HeaderAction::kNone}, {0, HeaderAction::kLine}, {4, HeaderAction::kNone}, {0, HeaderAction::kNone}},
    {{1, HeaderAction::kName}, {2, HeaderAction::kNone}, {0, HeaderAction::kLine}, {0, HeaderAction::kNone}, {2, HeaderAction::kNone}},
    {{3, HeaderAction::kValue}, {2, HeaderAction::kNone}, {5, HeaderAction::kNone}, {4, HeaderAction::kNone}, {2, HeaderAction::kNone}},
    {{3, HeaderAction::kValue}, {3, HeaderAction::kValue}, {5, HeaderAction::kNone}, {4, HeaderAction::kNone}, {3, HeaderAction::kValue}},
    {{1, HeaderAction::kLineAndName}, {2, HeaderAction::kLine}, {5, HeaderAction::kNone}, {4, HeaderAction::kLine}, {6, HeaderAction::kNone}},
    {{1, HeaderAction::kLineAndName}, {2, HeaderAction::kLine}, {0, HeaderAction::kLine}, {0, HeaderAction::kLine}, {6, HeaderAction::kNone}},
    {{3, HeaderAction::kFold}, {3, HeaderAction::kFold}, {5, HeaderAction::kNone}, {4, HeaderAction::kNone}, {6, HeaderAction::kNone}},
};

int HeaderClass(uint8_t byte) {
  switch (byte) {
    case ':': return 1;
    case '\n': return 2;
    case '\r': return 3;
    case ' ':
    case '\t': return 4;
    default: return 0;
  }
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Assigning a fresh object also drops a held-over byte and a pending clear, which emptying the two
// strings would leave behind.
void CHttpHeaderTokenizer::Reset() { *this = CHttpHeaderTokenizer(); }

bool CHttpHeaderTokenizer::Feed(uint8_t byte) {
  // Clearing is put off to this call so that the caller can read the finished line. The held byte,
  // if there is one, then becomes the start of the new name.
  if (m_clear_next) {
    m_clear_next = false;
    m_name.clear();
    m_value.clear();
    if (m_pending >= 0) m_name.push_back(static_cast<char>(m_pending));
    m_pending = -1;
  }
  const int byte_class = HeaderClass(byte);
  // A line end right after a CR that began a line: the empty line that ends
  // the head, also when it follows the request line directly (a request
  // without any header would otherwise wait for a byte that never comes).
  if (byte_class == 2 && m_state == 4 && m_bare_cr) {
    m_state = 0;
    m_bare_cr = false;
    m_clear_next = true;
    return true;
  }
  const HeaderStep step = kHeaderSteps[m_state][byte_class];
  // Must be worked out before m_state changes. A CR after a value leads to state 4 as well, but
  // there the LF has to go on to state 5, because a folded line may still follow.
  m_bare_cr = m_state == 0 && byte_class == 3;
  m_state = step.next;
  switch (step.action) {
    case HeaderAction::kNone: return false;
    case HeaderAction::kName: m_name.push_back(static_cast<char>(byte)); return false;
    case HeaderAction::kValue: m_value.push_back(static_cast<char>(byte)); return false;
    // The blanks that open a continuation line are skipped in state 6, so "b" continued by "   c"
    // gives "b c".
    case HeaderAction::kFold:
      if (!m_value.empty()) m_value.push_back(' ');
      m_value.push_back(static_cast<char>(byte));
      return false;
    case HeaderAction::kLine: m_clear_next = true; return true;
    case HeaderAction::kLineAndName:
      m_clear_next = true;
      m_pending = byte;
      return true;
  }
  return false;
}

// The last pair is reported by a closing "&", so the caller has to feed one at the end of the
// input.
bool CUrlFormDecoder::Feed(uint8_t byte) {
  if (m_start) {
    m_start = false;
    m_name.clear();
    m_value.clear();
    m_in_value = false;
    m_escape = 0;
  }
  // Tested before the switch, so a byte inside an escape has no separator meaning. "%26" counts up
  // 2, then 2 * 16 + 6 = 38, and the resulting "&" is appended as data without ending the pair.
  if (m_escape > 0) {
    if (!IsHexDigit(static_cast<char>(byte))) {
      m_escape = 0;  // the escape and this character are dropped
      return false;
    }
    m_escaped = static_cast<uint8_t>(m_escaped * 16 + HexDigitValue(static_cast<char>(byte)));
    if (--m_escape == 0) Append(m_escaped);
    return false;
  }
  switch (byte) {
    case '&': m_start = true; return true;
    case '=':
      m_in_value = true;  // a later "=" is dropped
      return false;
    case '+': Append(' '); return false;
    case '%':
      m_escape = 2;
      m_escaped = 0;
      return false;
    default: Append(byte); return false;
  }
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%4" at the end is copied unchanged. "+" is not turned
    // into a space here, unlike in the form decoder.
    if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
      out.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::optional<SHttpTarget> ParseHttpTarget(std::string_view target) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (target.size() >= scheme.size() && EqualsNoCase(target.substr(0, scheme.size()), scheme)) {
      target.remove_prefix(scheme.size());
      const size_t slash = target.find_first_of("/?#");
      target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
      if (target.front() != '/') return std::nullopt;
      break;
    }
  }
  if (target.empty() || target.front() != '/') return std::nullopt;
  // The fragment is cut before the query is looked for, so a "?" behind "#" does not count as one.
  const size_t fragment = target.find('#');
  if (fragment != std::string_view::npos) target = target.substr(0, fragment);
  SHttpTarget out;
  const size_t question = target.find('?');
  if (question != std::string_view::npos) {
    out.query.assign(target.substr(question + 1));
    target = target.substr(0, question);
  }
  // Decoding comes after the splits, so "%3F" becomes a "?" within the path and does not start a
  // query. The query is handed on still encoded.
  out.path = PercentDecode(target);
  return out;
}

std::optional<uint32_t> ParseContentLength(std::string_view value, uint32_t limit) {
  auto skip_blanks = [&value] {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  };
  std::optional<uint32_t> length;
  while (true) {
    skip_blanks();
    uint64_t item = 0;
    size_t digits = 0;
    for (; digits < value.size() && value[digits] >= '0' && value[digits] <= '9'; ++digits) {
      item = item * 10 + static_cast<uint64_t>(value[digits] - '0');
      // Checking after each digit keeps item at or below a 32-bit limit before the next
      // multiplication, so the 64-bit sum cannot wrap however many digits come.
      if (item > limit) return std::nullopt;
    }
    // No digits covers an empty value, a sign and a trailing comma. "5, 5" gives 5, but "5, 6" and
    // "5," give nothing.
    if (digits == 0 || (length && *length != item)) return std::nullopt;
    length = static_cast<uint32_t>(item);
    value.remove_prefix(digits);
    skip_blanks();
    if (value.empty()) return length;
    if (value.front() != ',') return std::nullopt;
    value.remove_prefix(1);
  }
}

// The result is a view into the caller's text and lives no longer than it. A text of blanks gives
// an empty view.
std::string_view FirstWord(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return text.substr(0, text.find_first_of(" \t;"));
}

// The search starts at the first ";", so whatever stands before it is not considered. A missing
// parameter and an empty one both give an empty string.
std::string HeaderParameter(std::string_view text, std::string_view name) {
  size_t at = text.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = text.substr(at + 1);
    const size_t end = rest.find(';');
    std::string_view item = rest.substr(0, end);
    const size_t equals = item.find('=');
    if (equals != std::string_view::npos) {
      std::string_view key = item.substr(0, equals);
      while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
      while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
      if (EqualsNoCase(key, name)) {
        std::string_view value = item.substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        if (!value.empty() && value.front() == '"') {
          value.remove_prefix(1);
          const size_t quote = value.find('"');
          if (quote != std::string_view::npos) return std::string(value.substr(0, quote));
          // No closing quote inside this item: a ";" may sit inside the quotes.
          std::string_view whole = text.substr(at + 1 + equals + 1);
          // Reads on from the opening quote in the full text. For form-data; name="a;b" the item
          // stops at "a", yet the result is a;b. Without a closing quote the rest of the text is
          // taken.
          whole.remove_prefix(whole.find('"') + 1);
          return std::string(whole.substr(0, whole.find('"')));
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        return std::string(value);
      }
    }
    // end counts from the byte after the current ";", hence the added at + 1.
    at = end == std::string_view::npos ? std::string_view::npos : at + 1 + end;
  }
  return {};
}

// Folds ASCII letters independently of the locale; other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}
