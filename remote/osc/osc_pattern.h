// OSC address patterns: an incoming message's address compiled once and
// matched against each listener's own address ("/scene", "/dmx").
// Language: "/" separates segments; "?" is one character but "/"; "*" is
// one or more characters, none of them "/" (never the empty run); "[...]"
// one character of a list of characters and ranges ("[1-4]"), "[!...]" one
// that is none of them; "{a,b,c}" exactly one of the alternatives (which
// hold no "/"); any other character (bytes 33-255, "-" outside brackets
// included) stands for itself. Bytes 1-32 are ignored anywhere ("/sc ene"
// is "/scene"); at the top level a ",", "!", "]", "}" or "#" ends the
// pattern and the rest is ignored. A "-" in a class not followed by a
// character, an unclosed class or brace, or a token a brace cannot hold is
// an error: such a pattern has no nodes and matches nothing. At most 65,535
// nodes and 256 nested braces.
// Matching explores every way at once (an NFA walk over the compiled
// nodes), so its cost is the text's length times the pattern's size.
// A match may stop half-way: when a text is used up exactly where the
// pattern has a "/" still to match, Match answers kPartial and the next
// Match continues from that "/", so that a listener can read the rest
// ("/dmx/12" against "/dmx", then NextLiteral gives "12").
// Compiling reuses the storage of earlier patterns: a steady stream of
// messages compiles without allocating.
// One thread at a time (the worker, under the engine lock).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class COscPattern {
 public:
  enum Result : int { kNoMatch = 0, kFull = 1, kPartial = 2 };
  enum class Kind : uint8_t { kEmpty, kLiteral, kSlash, kAny, kStar, kClass, kNegClass };
  static constexpr size_t kMaxNodes = 65535;
  static constexpr size_t kMaxBraceDepth = 256;

  struct Node {
    Kind kind = Kind::kEmpty;
    std::string literal;  // a literal run, or a class's single characters
    std::vector<std::pair<uint8_t, uint8_t>> ranges;  // a class's ranges
    uint16_t next = 0;
    uint16_t alt = 0;  // a second successor: branches and "*" (itself)
  };

  // Replaces the compiled form with that of `text` (up to a NUL or its end)
  // and resets the state; false for an erroneous pattern.
  bool Compile(std::string_view text);
  bool IsEmpty() const noexcept { return m_count == 0; }
  // The text last compiled (up to its NUL).
  const std::string& Text() const noexcept { return m_text; }
  size_t NodeCount() const noexcept { return m_count; }

  // Matches `text` from the current state (see the header comment). An
  // empty text, or a pattern without nodes, gives kNoMatch.
  Result Match(std::string_view text);
  // The whole text against the whole pattern.
  bool MatchAll(std::string_view text) {
    ResetState();
    return Match(text) == kFull;
  }
  void ResetState() noexcept { m_state_node = 0; }

  // From a "/" state, the segment after it: one literal run appends it to
  // `out`, moves the state to the next "/" (or onto the literal when the
  // pattern ends there) and answers 1; a segment holding anything else
  // answers 2 and keeps the state; an empty segment (or no "/" state) 0.
  int NextLiteral(std::string& out);
  bool AtSlash() const noexcept {
    return m_state_node < m_count && m_nodes[m_state_node].kind == Kind::kSlash;
  }
  uint16_t StateNode() const noexcept { return m_state_node; }
  void SetStateNode(uint16_t node) noexcept { m_state_node = node; }

 private:
  // Adds the matcher positions reached from (node, 0) without consuming.
  void Close(uint16_t node, std::vector<uint32_t>& into);
  void Reach(uint32_t position, std::vector<uint32_t>& into);
  bool Consumes(uint32_t position, uint8_t c, uint16_t& next_node, bool& stays) const;

  // The compiled nodes are the first m_count; those past it are kept, with
  // their storage, for the next Compile, so that compiling the addresses of
  // a steady stream of messages allocates nothing.
  std::vector<Node> m_nodes;
  size_t m_count = 0;
  std::string m_text;
  // The compiler's scratch lists, kept for the same reason.
  struct SLooseEnd {
    uint16_t node;
    bool alt_only;
  };
  std::vector<SLooseEnd> m_loose;
  std::vector<SLooseEnd> m_joins;
  std::vector<bool> m_branches;
  friend class COscPatternBuilder;
  uint16_t m_end = 0;  // the end node
  uint16_t m_state_node = 0;
  // Matcher positions: one per character of a literal, one per other node.
  std::vector<uint32_t> m_base;        // a node's first position
  std::vector<uint16_t> m_pos_node;    // a position's node
  std::vector<uint32_t> m_stamp;       // per position: the step that last added it
  uint32_t m_step = 0;
  bool m_end_reached = false;
  std::vector<uint32_t> m_current;
  std::vector<uint32_t> m_following;
  std::vector<uint32_t> m_work;
};
