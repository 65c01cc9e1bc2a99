// The byte-level pieces of the HTTP/1.1 server's request parsing: header
// lines (with folded continuation lines), URL-encoded form fields (WHATWG
// application/x-www-form-urlencoded), request targets, Content-Length and the
// status lines the server answers with.
// Header lines: a line is complete only when the first byte of the next one
// shows it is not continued (a line beginning with a blank continues the
// value after one space); a completed line with an empty name ends the head.
// Nothing here bounds its own texts: the server counts every byte of a head
// against its caps before it hands the byte over.
// One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Status indexes and the texts of the answers' status lines. Every text ends
// in "."; 3 and 4 (and 8 and 11) share a text, as the index tells the cause.
enum HttpStatus : uint8_t {
  kHttpOk = 0,
  kHttpNoContent = 1,
  kHttpRedirect = 2,
  kHttpBadRequest = 3,
  kHttpNoLength = 4,
  kHttpUnauthorized = 5,
  kHttpForbidden = 6,
  kHttpNotFound = 7,
  kHttpServerError = 8,
  kHttpNotImplemented = 9,
  kHttpUnavailable = 10,
  kHttpBadVersion = 11,
};
std::string_view HttpStatusText(uint8_t status);

class CHttpHeaderTokenizer {
 public:
  void Reset();
  // True when a whole line is complete: Name() and Value() hold it until the
  // next Feed.
  bool Feed(uint8_t byte);
  const std::string& Name() const noexcept { return m_name; }
  const std::string& Value() const noexcept { return m_value; }

 private:
  std::string m_name;
  std::string m_value;
  bool m_clear_next = false;
  int m_pending = -1;     // a byte that opened the next line's name
  bool m_bare_cr = false;  // state 4 was reached by a CR at a line's start
  uint8_t m_state = 0;
};

// Decodes name=value pairs separated by "&": "+" is a space, "%XX" a byte
// (a "%" without two hexadecimal digits is dropped with the character that
// broke it), a second "=" in a pair is dropped.
class CUrlFormDecoder {
 public:
  // True when a pair is complete ("&"): Name() and Value() hold it until the
  // next Feed. Feed a final "&" to complete the last pair.
  bool Feed(uint8_t byte);
  const std::string& Name() const noexcept { return m_name; }
  const std::string& Value() const noexcept { return m_value; }

 private:
  void Append(uint8_t byte) { (m_in_value ? m_value : m_name).push_back(static_cast<char>(byte)); }

  std::string m_name;
  std::string m_value;
  bool m_in_value = false;
  bool m_start = true;
  uint8_t m_escape = 0;  // hexadecimal digits still expected after "%"
  uint8_t m_escaped = 0;
};

// "%XX" decoded; a "%" without two hexadecimal digits stays as it is.
std::string PercentDecode(std::string_view text);

// The path and query of a request target: origin form ("/a/b?q") or
// absolute form ("http://host:port/a/b?q"). Nothing for any other form.
struct SHttpTarget {
  std::string path;  // percent-decoded, begins with "/"
  std::string query;
};
std::optional<SHttpTarget> ParseHttpTarget(std::string_view target);

// The value of a Content-Length header: decimal digits with optional blanks
// around them, or a comma-separated list of one value repeated (as a proxy
// joins repeated headers). Nothing for any other text (a sign, a second
// number, a value that differs, an empty value: the body's end would be a
// guess that a proxy in front may guess differently) and for a value above
// `limit` (a body the server will not take).
std::optional<uint32_t> ParseContentLength(std::string_view value, uint32_t limit);

// The first word of a text (up to a blank or ";"), and the value of a
// parameter ("name=value" or name="value") among the ";"-separated ones.
std::string_view FirstWord(std::string_view text);
std::string HeaderParameter(std::string_view text, std::string_view name);
bool EqualsNoCase(std::string_view a, std::string_view b);
