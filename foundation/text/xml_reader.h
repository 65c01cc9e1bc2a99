// A tolerant pull reader of XML: it never fails. It hands out start-element,
// attribute, text and end-element events; there is no tree, no namespace, no
// validation and no DTD.
// Input is pulled from a character source 1,024 bytes at a time and passes
// two stages:
// - a pre-scanner folds CR and CR LF into LF, ends the input at a NUL byte,
//   drops comments and processing instructions (the prolog too), and passes
//   CDATA sections through verbatim as text; its delimiters ("<!--", "-->",
//   "<?", "?>", "<![CDATA[", "]]>") are found across refills;
// - a scanner with five states (content, tag name, inside a tag, after an
//   attribute name, attribute value) and nine character classes turns the
//   rest into tokens, and decodes the five predefined entities and numeric
//   character references.
// Malformed markup becomes text ("< " stays "< ", an empty "<>" stays text),
// an unknown entity becomes one blank, end tags are not matched against
// start tags, and a truncated document simply ends.
// Bounds: an entity is at most kMaxEntity characters between "&" and ";"; a
// longer run, or one ended by anything but ";", is plain text beginning with
// "&" (so "R&D" survives). Names longer than kMaxName bytes are cut. Text
// comes in pieces of at most about kTextPiece bytes (and is cut at every
// entity and section), so a consumer joins consecutive text events.
// An unquoted attribute value (b=c) runs to the next blank or ">"; a name
// with no "=" and no value is dropped.
// A reader is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "foundation/text/char_src.h"
#include "foundation/text/lstr.h"
#include "foundation/text/text_stream.h"

class LXmlReader {
 public:
  static constexpr int kEnd = 0;           // events of Next
  static constexpr int kStartElement = 1;  // name in ElementName()
  static constexpr int kAttribute = 3;     // name in AttrName(); the value waits for GetAttrValue
  static constexpr int kEndElement = 4;    // end elements carry no name
  static constexpr int kText = 5;          // read with GetText or Text

  static constexpr size_t kMaxEntity = 32;
  static constexpr size_t kMaxName = 1024;
  static constexpr size_t kTextPiece = 1024;
  static constexpr size_t kInputBlock = 1024;

  explicit LXmlReader(LCharSrc& source) noexcept : m_source(source) {}
  LXmlReader(const LXmlReader&) = delete;
  LXmlReader& operator=(const LXmlReader&) = delete;

  // The next event. A value not read with GetAttrValue is skipped. After the
  // end of the input every call answers kEnd.
  int Next();

  // The name of the last start element (kept until the next one).
  std::string_view ElementName() const noexcept { return m_element_name; }
  std::string_view AttrName() const noexcept { return m_attr_name; }
  // The value of the attribute just reported, entities decoded and pieces
  // joined; the empty string when no value is waiting.
  LStr GetAttrValue();
  // The bytes of the current text event.
  void GetText(LTextWriter& out) const { out.WriteText(m_text); }
  std::string_view Text() const noexcept { return m_text; }

 private:
  enum class TokenKind { kStart, kAttr, kText, kEndElement, kValueEnd, kInputEnd };
  struct Token {
    TokenKind kind;
    std::string text;
  };

  // Pre-scanner.
  bool FillTokens();
  void PreScan(char c);
  void SectionText(char c);
  void EndInput();

  // Scanner.
  void Scan(char c);
  void ScanInState(char c);
  void EndRun();
  void AppendText(char c);
  void FlushText();
  void AppendName(char c);
  void Emit(TokenKind kind, std::string text = {});
  void EndValue();
  void CloseTag();
  void EndEntity();
  void AbortEntity();

  LCharSrc& m_source;
  char m_input[kInputBlock];
  size_t m_input_at = 0;
  size_t m_input_length = 0;

  int m_section = 0;  // 0 content, 2 comment, 4 processing instruction, 6 CDATA, 8 input ended
  bool m_after_cr = false;
  std::string m_delimiter;  // bytes that may begin a delimiter of the current section

  int m_state = 0;  // 0 content, 1 tag name, 2 inside a tag, 3 after an attribute name, 4 value
  bool m_closing = false;
  bool m_saw_equals = false;
  char m_terminator = '"';  // a quote, or ' ' for an unquoted value
  bool m_in_entity = false;
  std::string m_entity;
  std::string m_name;     // the tag or attribute name being collected
  std::string m_pending;  // text being collected

  std::deque<Token> m_tokens;
  std::string m_element_name;
  std::string m_attr_name;
  std::string m_text;
  bool m_value_waiting = false;
};
