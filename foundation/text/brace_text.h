// Brace-structured definition texts: equipment definitions, control
// descriptions and layout placement descriptions.
// The language: members separated by ";", each "name: value-part"; a value
// part is a list of words separated by "," or a list of braced blocks of
// members separated by ",". A word is a quoted string (either quote; a
// backslash takes the next character literally) or a bare word of letters,
// digits and bytes of 128 or more whose inner spaces are kept and whose tabs
// and line ends are dropped. "#" starts a comment to the end of the line.
// Line ends separate nothing: a missing ";" glues the next line's first word
// onto the value before it.
// Localisation: a member may list several values; its display value is the
// last one that the application's legacy text encoding can represent.
// A parse that ends before the end of the text (a stray token where ";" was
// due) still succeeds, as it always has, but records where it stopped, so the
// loaders can log "stopped early at line L, column C". Nesting is capped at
// kMaxDepth blocks, so a hostile text cannot exhaust the stack.
// A tree and a parser are used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/text/char_src.h"
#include "foundation/text/lstr.h"
#include "foundation/text/text_stream.h"

class LNode;

// A block: the members in text order, owned.
class LNodeTree {
 public:
  LNodeTree() = default;
  LNodeTree(const LNodeTree&) = delete;
  LNodeTree& operator=(const LNodeTree&) = delete;

  size_t Count() const noexcept { return m_nodes.size(); }
  bool IsEmpty() const noexcept { return m_nodes.empty(); }
  // Member `index` (from 0), or null.
  LNode* At(size_t index) const noexcept {
    return index < m_nodes.size() ? m_nodes[index].get() : nullptr;
  }
  const std::vector<std::unique_ptr<LNode>>& Nodes() const noexcept { return m_nodes; }
  void Clear() noexcept { m_nodes.clear(); }

 private:
  friend class LNode;
  std::vector<std::unique_ptr<LNode>> m_nodes;
};

// A member: its name, its values as written, its display value and its blocks.
class LNode {
 public:
  LNode() = default;
  LNode(const LNode&) = delete;
  LNode& operator=(const LNode&) = delete;

  const LStr& Name() const noexcept { return m_name; }
  // The display value (see the localisation rule above).
  const LStr& Value() const noexcept { return m_value; }
  const LStr& FirstValue() const noexcept { return m_first_value; }
  std::span<const LStr> Values() const noexcept { return m_values; }
  const std::vector<std::unique_ptr<LNodeTree>>& Blocks() const noexcept { return m_blocks; }

  void SetName(const LStr& name) { m_name = name; }
  // Appends a value as written: the first also becomes the first and the
  // display value; a later one becomes the display value when it survives
  // conversion to the legacy encoding and back unchanged.
  void AddValue(const LStr& value);
  // A new empty block at the end of the blocks.
  LNodeTree& AppendItem();

  // A new empty member at the end of the tree.
  static LNode& AddChild(LNodeTree& tree);
  // A new member with that name and (single) value.
  static LNode& AddPair(LNodeTree& tree, const LStr& name, const LStr& value);
  // The first member named exactly `name` (bytes compared), or null.
  static LNode* FindChild(const LNodeTree& tree, std::string_view name);
  // The display value of FindChild, or the empty string.
  static LStr GetChildValue(const LNodeTree& tree, std::string_view name);

 private:
  LStr m_name;
  LStr m_value;
  LStr m_first_value;
  std::vector<std::unique_ptr<LNodeTree>> m_blocks;
  std::vector<LStr> m_values;
};

class LNodeParser {
 public:
  static constexpr int kDone = 0;
  static constexpr int kNoMemory = 1;  // a node could not be created
  static constexpr int kBadChar = 2;   // a character that may not appear outside a string
  static constexpr int kSyntax = 3;  // a syntax error, an unterminated string, or nesting too deep
  static constexpr int kTokenEnd = 0;  // token kinds; punctuation tokens are their own character
  static constexpr int kTokenWord = 1;
  static constexpr uint32_t kMaxDepth = 256;  // nested blocks deeper than this are a syntax error

  LNodeParser() = default;
  LNodeParser(const LNodeParser&) = delete;
  LNodeParser& operator=(const LNodeParser&) = delete;

  // Parses the text into `root` (appending to what it holds). The nodes built
  // before an error stay in the tree.
  int Parse(LCharSrc& source, LNodeTree& root);

  // Reads tokens from the start of `source` (Parse does this itself).
  void SetSource(LCharSrc& source);
  // Reads the next token of the source.
  int NextToken();
  int TokenKind() const noexcept { return m_kind; }
  std::string_view TokenText() const noexcept { return m_token.View(); }

  // After Parse: true when it succeeded but did not reach the end of the
  // text (nor a last "}").
  bool StoppedEarly() const noexcept { return m_stopped_early; }
  // Where the parse ended with an error, or where it stopped early (lines
  // and columns from 1; a column counts characters, not UTF-8 bytes); 0
  // after a clean parse.
  uint32_t Line() const noexcept { return m_stop_line; }
  uint32_t Column() const noexcept { return m_stop_column; }
  // "stopped early at line L, column C", or the empty string.
  LStr Warning() const;

 private:
  int ParseMembers(LNodeTree& tree, uint32_t depth);
  int ParseBlocks(LNode& node, uint32_t depth);
  int Fail(int code);
  int Peek();  // the next byte, or -1 at the end of the text
  void Take();
  int ReadQuoted(char quote);
  void ReadBareWord();

  LCharSrc* m_source = nullptr;
  int m_peeked = -2;  // -2: nothing read ahead
  bool m_after_cr = false;
  uint32_t m_line = 1;
  uint32_t m_column = 1;
  uint32_t m_token_line = 1;
  uint32_t m_token_column = 1;
  int m_kind = kTokenEnd;
  LInlineTextStream m_token;
  bool m_stopped_early = false;
  uint32_t m_stop_line = 0;
  uint32_t m_stop_column = 0;
};
