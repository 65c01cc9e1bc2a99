/*
 * Turns a character stream into XML events through a token queue that is filled on demand. Next
 * and GetAttrValue take tokens from the front; when the queue is empty, FillTokens reads bytes and
 * passes them singly to PreScan, which finds section delimiters and releases the other bytes
 * through SectionText to Scan. All progress is kept in members, so a construct may be split across
 * input blocks and calls. Collected text has to be flushed before another token is queued, because
 * queue order is event order.
 */
#include "foundation/text/xml_reader.h"

#include <array>

#include "foundation/text/encoding.h"

namespace {

// Values of m_section. The header starts that member at a literal 0, so content must stay 0, as
// must kInContent for m_state.
constexpr int kContent = 0;
constexpr int kComment = 2;
constexpr int kInstruction = 4;
constexpr int kCData = 6;
constexpr int kEnded = 8;

// Scanner states.
constexpr int kInContent = 0;
constexpr int kInTagName = 1;
constexpr int kInTag = 2;
constexpr int kAfterAttrName = 3;
constexpr int kInValue = 4;

enum CharClass {
  kOther,
  kBlank,
  kLess,
  kGreater,
  kSlash,
  kEquals,
  kApostrophe,
  kQuote,
  kAmpersand
};

CharClass Classify(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
      return kBlank;
    case '<':
      return kLess;
    case '>':
      return kGreater;
    case '/':
      return kSlash;
    case '=':
      return kEquals;
    case '\'':
      return kApostrophe;
    case '"':
      return kQuote;
    case '&':
      return kAmpersand;
    default:
      return kOther;
  }
}

struct Delimiter {
  std::string_view text;
  int from;  // the section it is recognised in
  int to;    // the section it leads to
};
// PreScan takes the first full match, which works because no entry is a prefix of another one in
// the same section.
constexpr std::array<Delimiter, 6> kDelimiters = {{
    {"<!--", kContent, kComment},
    {"<?", kContent, kInstruction},
    {"<![CDATA[", kContent, kCData},
    {"-->", kComment, kContent},
    {"?>", kInstruction, kContent},
    {"]]>", kCData, kContent},
}};

// Characters that may stand in an entity between "&" and ";".
bool IsEntityChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
         c == '_' || c == '-' || c == '.' || c == ':' || static_cast<uint8_t>(c) >= 0x80;
}

int DigitValue(char c, int base) {
  // 36 lies above both bases in use, so a character that is no digit gives -1; "a" is 10, valid in
  // base 16 but -1 in base 10.
  int value = 36;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The text an entity stands for: a named character, a numeric reference as
// UTF-8, or one blank for anything else.
std::string DecodeEntity(std::string_view name) {
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name.size() >= 2 && name[0] == '#') {
    int base = 10;
    std::string_view digits = name.substr(1);
    if (digits[0] == 'x' || digits[0] == 'X') {
      base = 16;
      digits.remove_prefix(1);
    }
    char32_t code_point = 0;
    bool valid = !digits.empty();
    for (const char c : digits) {
      const int digit = DigitValue(c, base);
      if (digit < 0) valid = false;
      if (!valid) break;
      // "#x41" gives 4, then 4 * 16 + 1 = 65, an "A". The limit is tested after each digit, so a
      // long run of digits stops before the value can wrap.
      code_point = code_point * base + static_cast<char32_t>(digit);
      if (code_point > kMaxCodePoint) valid = false;
    }
    std::string text;
    // A reference to zero appends nothing and falls through to the blank, which keeps NUL bytes
    // out of the text.
    if (valid && code_point != 0) AppendUTF8Char(text, code_point);
    if (!text.empty() && IsStrictUTF8(text)) return text;
  }
  return " ";
}

}  // namespace

// ---- Events ------------------------------------------------------------------

int LXmlReader::Next() {
  for (;;) {
    if (m_tokens.empty() && !FillTokens()) return kEnd;
    Token token = std::move(m_tokens.front());
    m_tokens.pop_front();
    // Without this skip, the pieces of a value the caller passed over would come out as element
    // text.
    if (m_value_waiting && token.kind == TokenKind::kText) continue;  // an unread value
    if (token.kind == TokenKind::kValueEnd) {
      m_value_waiting = false;
      continue;
    }
    m_value_waiting = false;
    switch (token.kind) {
      case TokenKind::kStart:
        m_element_name = std::move(token.text);
        return kStartElement;
      case TokenKind::kAttr:
        m_attr_name = std::move(token.text);
        m_value_waiting = true;
        return kAttribute;
      case TokenKind::kText:
        m_text = std::move(token.text);
        return kText;
      case TokenKind::kEndElement:
        return kEndElement;
      case TokenKind::kInputEnd:
        m_tokens.push_front(std::move(token));  // stays the answer
        return kEnd;
      case TokenKind::kValueEnd:
        break;
    }
  }
}

// Joins text tokens up to kValueEnd, refilling the queue when the value reaches past what has been
// scanned: "R&amp;D" arrives as "R", "&" and "D". If the input ends first, the part read so far is
// returned and kInputEnd stays queued for Next.
LStr LXmlReader::GetAttrValue() {
  if (!m_value_waiting) return LStr();
  m_value_waiting = false;
  std::string value;
  for (;;) {
    if (m_tokens.empty() && !FillTokens()) break;
    Token& token = m_tokens.front();
    if (token.kind == TokenKind::kText) {
      value += token.text;
    } else if (token.kind != TokenKind::kValueEnd) {
      break;  // the input ended inside the value
    }
    // Noted before pop_front destroys the token that the reference names.
    const bool done = token.kind == TokenKind::kValueEnd;
    m_tokens.pop_front();
    if (done) break;
  }
  return LStr(value);
}

// ---- Pre-scanner -------------------------------------------------------------

bool LXmlReader::FillTokens() {
  // A byte may yield no token or several, so bytes are fed until something is queued.
  while (m_tokens.empty()) {
    if (m_section == kEnded) return false;
    if (m_input_at == m_input_length) {
      m_input_at = 0;
      m_input_length = m_source.Read(m_input, sizeof m_input);
      if (m_input_length == 0) {
        EndInput();
        continue;
      }
    }
    const char c = m_input[m_input_at++];
    if (c == '\0') {
      EndInput();  // a NUL ends the input for good
      continue;
    }
    // The CR has already gone on as LF. The flag is a member because a CR LF pair may be split
    // between two blocks.
    if (c == '\n' && m_after_cr) {
      m_after_cr = false;
      continue;
    }
    m_after_cr = c == '\r';
    PreScan(c == '\r' ? '\n' : c);
  }
  return true;
}

// Between calls m_delimiter is empty or holds an unfinished delimiter of the current section. On a
// mismatch only its first byte is released and the rest is tried again: when a comment ends in
// "--->", the third "-" releases the first, and the remaining "--" still completes "-->".
void LXmlReader::PreScan(char c) {
  m_delimiter.push_back(c);
  while (!m_delimiter.empty()) {
    bool prefix = false;
    for (const Delimiter& delimiter : kDelimiters) {
      if (delimiter.from != m_section || !delimiter.text.starts_with(m_delimiter)) continue;
      if (delimiter.text.size() == m_delimiter.size()) {
        m_delimiter.clear();
        // Neither text nor an entity continues across a delimiter: "a<!--x-->b" gives two text
        // tokens.
        EndRun();
        m_section = delimiter.to;
        return;
      }
      prefix = true;
    }
    if (prefix) return;
    // The first byte begins no delimiter: it is text; look again at the rest.
    SectionText(m_delimiter.front());
    m_delimiter.erase(0, 1);
  }
}

// Bytes of comments and instructions match neither branch and are dropped, as is CDATA that stands
// inside a tag or value.
void LXmlReader::SectionText(char c) {
  if (m_section == kContent) {
    Scan(c);
  } else if (m_section == kCData && m_state == kInContent) {
    AppendText(c);  // verbatim
  }
}

void LXmlReader::EndInput() {
  const std::string held = std::move(m_delimiter);
  m_delimiter.clear();
  // Held bytes proved to be no delimiter, so an unfinished CDATA section in content keeps its
  // final "]]". This must precede kEnded, where SectionText drops everything.
  for (const char c : held) SectionText(c);
  EndRun();
  m_section = kEnded;
  Emit(TokenKind::kInputEnd);
}

// ---- Scanner -----------------------------------------------------------------

void LXmlReader::Emit(TokenKind kind, std::string text) {
  m_tokens.push_back(Token{kind, std::move(text)});
}

void LXmlReader::AppendText(char c) {
  m_pending.push_back(c);
  if (m_pending.size() >= kTextPiece) FlushText();
}

void LXmlReader::FlushText() {
  if (m_pending.empty()) return;
  Emit(TokenKind::kText, std::move(m_pending));
  // A moved-from string has no promised content, so it is emptied before collecting resumes.
  m_pending.clear();
}

void LXmlReader::AppendName(char c) {
  if (m_name.size() < kMaxName) m_name.push_back(c);
}

void LXmlReader::EndRun() {
  if (m_in_entity) AbortEntity();
  FlushText();
}

// The "&" already flushed the text before it, so the result is queued directly. It bypasses Scan,
// so a decoded "<" opens no tag.
void LXmlReader::EndEntity() {
  m_in_entity = false;
  Emit(TokenKind::kText, DecodeEntity(m_entity));
  m_entity.clear();
}

void LXmlReader::AbortEntity() {
  m_in_entity = false;
  AppendText('&');
  for (const char c : m_entity) AppendText(c);
  m_entity.clear();
}

void LXmlReader::EndValue() {
  FlushText();
  Emit(TokenKind::kValueEnd);
  m_state = kInTag;
}

void LXmlReader::CloseTag() {
  // Covers "<a/>" and also "</a >", where the blank ended the name without emitting anything.
  if (m_closing) Emit(TokenKind::kEndElement);
  m_name.clear();
  m_state = kInContent;
}

void LXmlReader::Scan(char c) {
  if (m_in_entity) {
    if (c == ';') {
      EndEntity();
      return;
    }
    if (IsEntityChar(c) && m_entity.size() < kMaxEntity) {
      m_entity.push_back(c);
      return;
    }
    AbortEntity();  // not an entity: "&" and what followed it are text
  }
  // The character that broke off an entity still has its own meaning: in "R&D<b>" the "<" first
  // returns "&D" to the text, then opens the tag.
  ScanInState(c);
}

void LXmlReader::ScanInState(char c) {
  const CharClass char_class = Classify(c);
  switch (m_state) {
    case kInContent:
      if (char_class == kLess) {  // open a tag
        FlushText();
        m_name.clear();
        m_closing = false;
        m_state = kInTagName;
      } else if (char_class == kAmpersand) {
        FlushText();
        m_in_entity = true;
      } else {
        AppendText(c);
      }
      return;

    case kInTagName:
      if (char_class == kOther) {
        AppendName(c);
      } else if (char_class == kSlash) {
        if (!m_name.empty() && !m_closing) {  // <a/>: the start, then the end at ">"
          Emit(TokenKind::kStart, std::move(m_name));
          m_name.clear();
          m_state = kInTag;
        }
        // In "</a>" the slash comes before the name and only sets this flag; the name is then
        // collected but not emitted.
        m_closing = true;
      } else if (m_name.empty()) {  // "<" not followed by a name is text
        m_state = kInContent;
        // The "<" was consumed on entering this state and is put back here: "a < b" gives the text
        // pieces "a " and "< b".
        AppendText('<');
        if (m_closing) AppendText('/');
        AppendText(c);
      } else if (char_class == kGreater) {
        Emit(m_closing ? TokenKind::kEndElement : TokenKind::kStart,
             m_closing ? std::string() : std::move(m_name));
        m_name.clear();
        m_state = kInContent;
      } else {  // the name ends
        if (!m_closing) Emit(TokenKind::kStart, std::move(m_name));
        m_name.clear();
        m_state = kInTag;
      }
      return;

    case kInTag:
      if (char_class == kOther) {
        AppendName(c);
      } else if (char_class == kGreater) {
        CloseTag();
      } else if (char_class == kSlash) {
        m_closing = true;
        // A name still being collected has no value, so "b" in "<a b/>" yields no attribute.
        m_name.clear();
      } else if (!m_name.empty()) {  // an attribute name ends
        m_state = kAfterAttrName;
        m_saw_equals = char_class == kEquals;
      }
      return;

    case kAfterAttrName:
      if (char_class == kBlank) return;
      if (char_class == kEquals && !m_saw_equals) {
        m_saw_equals = true;
        return;
      }
      if (char_class == kApostrophe || char_class == kQuote) {
        Emit(TokenKind::kAttr, std::move(m_name));
        m_name.clear();
        m_terminator = c;
        m_state = kInValue;
        return;
      }
      if (char_class == kGreater) {  // a name without a value is dropped
        CloseTag();
        return;
      }
      if (!m_saw_equals) {  // likewise; the character begins the next name
        m_name.clear();
        m_state = kInTag;
        // The character may also be a "/", which has to reach kInTag to set m_closing, as in "<a b
        // />".
        ScanInState(c);
        return;
      }
      Emit(TokenKind::kAttr, std::move(m_name));
      m_name.clear();
      // kInValue tests this blank by class, so a tab, LF or ">" ends the value too. A "/" does not
      // and joins the value.
      m_terminator = ' ';
      m_state = kInValue;
      ScanInState(c);  // the unquoted value begins here
      return;

    case kInValue:
      if (char_class == kAmpersand) {
        FlushText();
        m_in_entity = true;
      } else if (m_terminator == ' ' && (char_class == kBlank || char_class == kGreater)) {
        EndValue();
        // Follows EndValue because kValueEnd must be queued before any end element, and because
        // both set m_state and kInContent has to win.
        if (char_class == kGreater) CloseTag();
      } else if (c == m_terminator) {
        EndValue();
      } else {
        AppendText(c);
      }
      return;

    default:
      return;
  }
}
