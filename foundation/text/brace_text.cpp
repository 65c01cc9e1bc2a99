#include "foundation/text/brace_text.h"

#include <new>

#include "foundation/text/encoding.h"
#include "foundation/text/numbers.h"

namespace {

// Letters and digits as the C locale classes them, and every byte of 128 or
// more (UTF-8 and legacy text alike).
bool IsWordChar(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

// The C locale's white space.
bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool SurvivesLegacyEncoding(std::string_view text) {
  return LegacyToUTF8(UTF8ToLegacy(text)) == text;
}

}  // namespace

// ---- LNode -------------------------------------------------------------------

void LNode::AddValue(const LStr& value) {
  m_values.push_back(value);
  if (m_values.size() == 1) {
    m_first_value = value;
    m_value = value;
  } else if (SurvivesLegacyEncoding(value.View())) {
    m_value = value;
  }
}

LNodeTree& LNode::AppendItem() {
  m_blocks.push_back(std::make_unique<LNodeTree>());
  return *m_blocks.back();
}

LNode& LNode::AddChild(LNodeTree& tree) {
  tree.m_nodes.push_back(std::make_unique<LNode>());
  return *tree.m_nodes.back();
}

LNode& LNode::AddPair(LNodeTree& tree, const LStr& name, const LStr& value) {
  LNode& node = AddChild(tree);
  node.SetName(name);
  node.AddValue(value);
  return node;
}

LNode* LNode::FindChild(const LNodeTree& tree, std::string_view name) {
  for (const auto& node : tree.Nodes()) {
    if (node->Name().View() == name) return node.get();
  }
  return nullptr;
}

LStr LNode::GetChildValue(const LNodeTree& tree, std::string_view name) {
  const LNode* node = FindChild(tree, name);
  return node ? node->Value() : LStr();
}

// ---- LNodeParser: characters -------------------------------------------------

int LNodeParser::Peek() {
  if (m_peeked == -2) {
    char c = 0;
    m_peeked = m_source && m_source->GetChar(c) ? static_cast<uint8_t>(c) : -1;
  }
  return m_peeked;
}

void LNodeParser::Take() {
  const int c = Peek();
  if (c < 0) return;
  m_peeked = -2;
  if (c == '\r' || (c == '\n' && !m_after_cr)) {
    ++m_line;
    m_column = 1;
  } else if (c != '\n' && (c & 0xC0) != 0x80) {
    ++m_column;  // UTF-8 continuation bytes belong to the character before
  }
  m_after_cr = c == '\r';
}

// ---- LNodeParser: tokens -----------------------------------------------------

int LNodeParser::ReadQuoted(char quote) {
  Take();  // the opening quote
  for (;;) {
    int c = Peek();
    if (c < 0) return kSyntax;
    Take();
    if (c == quote) return kDone;
    if (c == '\\') {
      c = Peek();
      if (c < 0) return kSyntax;
      Take();
    }
    m_token.AppendChar(static_cast<char>(c));
  }
}

void LNodeParser::ReadBareWord() {
  size_t spaces = 0;  // written only when another word character follows
  for (;;) {
    const int c = Peek();
    if (IsWordChar(c)) {
      for (; spaces > 0; --spaces) m_token.AppendChar(' ');
      m_token.AppendChar(static_cast<char>(c));
    } else if (c == ' ') {
      ++spaces;
    } else if (c != '\t' && c != '\n' && c != '\r') {
      return;
    }
    Take();
  }
}

int LNodeParser::NextToken() {
  m_token.Clear();
  m_kind = kTokenEnd;
  for (;;) {
    const int c = Peek();
    if (IsBlank(c)) {
      Take();
    } else if (c == '#') {
      while (Peek() >= 0 && Peek() != '\n' && Peek() != '\r') Take();
    } else {
      break;
    }
  }
  m_token_line = m_line;
  m_token_column = m_column;
  const int c = Peek();
  if (c < 0) return kDone;
  switch (c) {
    case '{':
    case '}':
    case ':':
    case ';':
    case ',':
      Take();
      m_kind = c;
      return kDone;
    case '"':
    case '\'': {
      const int result = ReadQuoted(static_cast<char>(c));
      if (result != kDone) return result;
      m_kind = kTokenWord;
      return m_token.Error() ? kNoMemory : kDone;
    }
    default:
      break;
  }
  if (!IsWordChar(c)) return kBadChar;
  ReadBareWord();
  m_kind = kTokenWord;
  return m_token.Error() ? kNoMemory : kDone;
}

// ---- LNodeParser: grammar ----------------------------------------------------

int LNodeParser::Fail(int code) {
  m_stop_line = m_token_line;
  m_stop_column = m_token_column;
  return code;
}

int LNodeParser::ParseBlocks(LNode& node, uint32_t depth) {
  if (depth >= kMaxDepth) return Fail(kSyntax);
  for (;;) {
    // At "{".
    LNodeTree& block = node.AppendItem();
    if (int result = NextToken(); result != kDone) return Fail(result);
    if (int result = ParseMembers(block, depth + 1); result != kDone) return result;
    if (m_kind != '}') return Fail(kSyntax);
    if (int result = NextToken(); result != kDone) return Fail(result);
    if (m_kind != ',') return kDone;
    if (int result = NextToken(); result != kDone) return Fail(result);
    if (m_kind != '{') return Fail(kSyntax);
  }
}

int LNodeParser::ParseMembers(LNodeTree& tree, uint32_t depth) {
  for (;;) {
    if (m_kind == kTokenWord) {
      LNode& node = LNode::AddChild(tree);
      node.SetName(m_token.ToStr());
      if (int result = NextToken(); result != kDone) return Fail(result);
      if (m_kind != ':') return Fail(kSyntax);
      if (int result = NextToken(); result != kDone) return Fail(result);
      if (m_kind == kTokenWord) {
        for (;;) {
          node.AddValue(m_token.ToStr());
          if (int result = NextToken(); result != kDone) return Fail(result);
          if (m_kind != ',') break;
          if (int result = NextToken(); result != kDone) return Fail(result);
          if (m_kind != kTokenWord) return Fail(kSyntax);
        }
      } else if (m_kind == '{') {
        if (int result = ParseBlocks(node, depth); result != kDone) return result;
      }
    }
    // After a member (or an empty one) only ";" goes on.
    if (m_kind != ';') return kDone;
    if (int result = NextToken(); result != kDone) return Fail(result);
  }
}

void LNodeParser::SetSource(LCharSrc& source) {
  m_source = &source;
  m_peeked = -2;
  m_after_cr = false;
  m_line = m_column = 1;
  m_kind = kTokenEnd;
  m_token.Clear();
}

int LNodeParser::Parse(LCharSrc& source, LNodeTree& root) {
  SetSource(source);
  m_stopped_early = false;
  m_stop_line = m_stop_column = 0;
  int result = kDone;
  try {
    result = NextToken();
    if (result != kDone) {
      result = Fail(result);
    } else {
      result = ParseMembers(root, 0);
    }
    if (result == kDone && m_kind != kTokenEnd) {
      // What follows the members is not read, as ever; only a last "}" (a
      // text wrapped in braces by hand) counts as a clean end.
      const uint32_t line = m_token_line;
      const uint32_t column = m_token_column;
      const bool closing = m_kind == '}';
      if (!closing || NextToken() != kDone || m_kind != kTokenEnd) {
        m_stopped_early = true;
        m_stop_line = line;
        m_stop_column = column;
      }
    }
  } catch (const std::bad_alloc&) {
    result = Fail(kNoMemory);
  }
  m_source = nullptr;
  m_peeked = -2;
  return result;
}

LStr LNodeParser::Warning() const {
  if (!m_stopped_early) return LStr();
  LStr text;
  FormatText(text, "stopped early at line %0, column %1",
             {FormatULong(m_stop_line).View(), FormatULong(m_stop_column).View()});
  return text;
}
