/*
 * Compiles an address pattern into a graph of nodes and matches text against it one character at a
 * time. Compile runs the Scanner and COscPatternBuilder over the text, then numbers the positions
 * a match can stand on. Match holds the set of all positions still possible, so it never
 * backtracks: Consumes tests a position against the character, Close follows empty nodes onward,
 * and Reach keeps duplicates out. m_state_node carries the place between calls, so a caller can
 * match an address and then read on with NextLiteral or Match.
 */
#include "remote/osc/osc_pattern.h"

#include <algorithm>
#include <cstddef>

namespace {

enum class Tok : uint8_t {
  kEnd,
  kLiteral,
  kSlash,
  kQuestion,
  kStar,
  kComma,
  kDash,
  kBang,
  kHash,
  kOpenClass,
  kCloseClass,
  kOpenBrace,
  kCloseBrace,
};

// Reads the pattern text token by token.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : m_text(text) {}

  Tok Peek() {
    // Characters 1 to 32 are skipped wherever they stand, even inside a literal, so "a b" reads as
    // "ab". A zero byte ends the text.
    while (m_pos < m_text.size()) {
      const uint8_t c = static_cast<uint8_t>(m_text[m_pos]);
      if (c == 0) break;
      if (c > 32) return Classify(c);
      ++m_pos;
    }
    m_pos = m_text.size();
    return Tok::kEnd;
  }
  // The character of the token Peek answered.
  uint8_t Char() const { return static_cast<uint8_t>(m_text[m_pos]); }
  void Skip() { ++m_pos; }

 private:
  static Tok Classify(uint8_t c) {
    switch (c) {
      case '/':
        return Tok::kSlash;
      case '?':
        return Tok::kQuestion;
      case '*':
        return Tok::kStar;
      case ',':
        return Tok::kComma;
      case '-':
        return Tok::kDash;
      case '!':
        return Tok::kBang;
      case '#':
        return Tok::kHash;
      case '[':
        return Tok::kOpenClass;
      case ']':
        return Tok::kCloseClass;
      case '{':
        return Tok::kOpenBrace;
      case '}':
        return Tok::kCloseBrace;
      default:
        return Tok::kLiteral;
    }
  }

  std::string_view m_text;
  size_t m_pos = 0;
};

using Node = COscPattern::Node;
using Kind = COscPattern::Kind;

}  // namespace

// Builds the node list; each new node becomes the successor of the loose
// ends left by the nodes before it.
class COscPatternBuilder {
 public:
  explicit COscPatternBuilder(COscPattern& pattern)
      : m_nodes(pattern.m_nodes),
        m_count(pattern.m_count),
        m_loose(pattern.m_loose),
        m_joins(pattern.m_joins),
        m_branches(pattern.m_branches) {
    m_count = 0;
    m_loose.clear();
    m_joins.clear();
    m_branches.clear();
  }

  bool Top(Scanner& scan) {
    if (!Add(Kind::kEmpty)) return false;  // the start
    for (;;) {
      const Tok tok = scan.Peek();
      switch (tok) {
        case Tok::kEnd:
        case Tok::kComma:
        case Tok::kBang:
        case Tok::kCloseClass:
        case Tok::kCloseBrace:
        case Tok::kHash:
          // A stray comma, "!", "#" or closing bracket ends the pattern as the end of the text
          // does: "/a,b" compiles as "/a".
          return Add(Kind::kEmpty);  // the end node
        case Tok::kSlash:
          scan.Skip();
          if (!Add(Kind::kSlash)) return false;
          break;
        default:
          if (!Element(scan, tok, 0)) return false;
      }
    }
  }

 private:
  using LooseEnd = COscPattern::SLooseEnd;

  Node& Back() { return m_nodes[m_count - 1]; }

  bool Add(Kind kind, bool branch = false) {
    if (m_count >= COscPattern::kMaxNodes) return false;
    const auto index = static_cast<uint16_t>(m_count);
    // Every loose end is pointed at the new node. Ordinary nodes get next and alt alike, so Close
    // sees two ways only where the two differ.
    for (const LooseEnd& end : m_loose) {
      Node& from = m_nodes[end.node];
      if (!end.alt_only) from.next = index;
      // A branch's and a star's second successor is set on its own.
      if (end.alt_only || (from.kind != Kind::kStar && !m_branches[end.node])) from.alt = index;
    }
    m_loose.assign(1, LooseEnd{index, false});
    if (m_count == m_nodes.size()) m_nodes.emplace_back();
    // Growing the vector can move the nodes, so this reference is taken afterwards and holds only
    // until the next Add.
    Node& node = m_nodes[m_count++];
    node.kind = kind;
    node.literal.clear();
    node.ranges.clear();
    node.next = 0;
    node.alt = kind == Kind::kStar ? index : 0;
    m_branches.push_back(branch);
    return true;
  }

  // One element of a sequence (not "/"): false on an error.
  bool Element(Scanner& scan, Tok tok, size_t depth) {
    switch (tok) {
      case Tok::kStar:
        scan.Skip();
        return Add(Kind::kStar);
      case Tok::kQuestion:
        scan.Skip();
        return Add(Kind::kAny);
      case Tok::kLiteral:
      case Tok::kDash: {
        if (!Add(Kind::kLiteral)) return false;
        std::string& literal = Back().literal;
        for (Tok next = tok; next == Tok::kLiteral || next == Tok::kDash; next = scan.Peek()) {
          literal.push_back(static_cast<char>(scan.Char()));
          scan.Skip();
        }
        return true;
      }
      case Tok::kOpenClass:
        return Class(scan);
      case Tok::kOpenBrace:
        return Braces(scan, depth + 1);
      default:
        // A "/" comes here only from inside braces, where it is an error, as is text that ends
        // before the "}".
        return false;
    }
  }

  // Fills a single node: "[a-cx]" gives the range a to c and the literal "x". A "!" negates only
  // right after the "[". A reversed range such as "[c-a]" compiles but holds no character.
  bool Class(Scanner& scan) {
    scan.Skip();
    Kind kind = Kind::kClass;
    if (scan.Peek() == Tok::kBang) {
      scan.Skip();
      kind = Kind::kNegClass;
    }
    if (!Add(kind)) return false;
    Node& node = Back();
    for (;;) {
      const Tok tok = scan.Peek();
      if (tok == Tok::kCloseClass) {
        scan.Skip();
        return true;
      }
      if (tok != Tok::kLiteral) return false;  // unclosed, or a "-" without a low end
      const uint8_t low = scan.Char();
      scan.Skip();
      if (scan.Peek() != Tok::kDash) {
        node.literal.push_back(static_cast<char>(low));
        continue;
      }
      scan.Skip();
      if (scan.Peek() != Tok::kLiteral) return false;
      node.ranges.emplace_back(low, scan.Char());
      scan.Skip();
    }
  }

  // The loose ends of each alternative wait on m_joins above `first` until
  // the join node takes them.
  bool Braces(Scanner& scan, size_t depth) {
    if (depth > COscPattern::kMaxBraceDepth) return false;
    scan.Skip();
    // Nested braces use m_joins as a stack, and each level takes back only what lies above its own
    // mark.
    const size_t first = m_joins.size();
    for (;;) {
      // With "{ab,c}" right after start node 0, branch 1 has next on "ab" (node 2) and alt on
      // branch 3, whose next and alt both go to "c" (node 4). The ends of nodes 2 and 4 then lead
      // to the join, node 5.
      if (!Add(Kind::kEmpty, true)) return false;
      const auto branch = static_cast<uint16_t>(m_count - 1);
      for (Tok tok = scan.Peek(); tok != Tok::kComma && tok != Tok::kCloseBrace; tok = scan.Peek()) {
        if (!Element(scan, tok, depth)) return false;
      }
      const bool empty = m_count == static_cast<size_t>(branch) + 1;
      m_joins.insert(m_joins.end(), m_loose.begin(), m_loose.end());
      const bool last = scan.Peek() == Tok::kCloseBrace;
      scan.Skip();
      if (last) {
        // The last alternative's branch has one way only.
        if (empty) {
          // With an empty last alternative, as in "{a,}", both ways of the branch must lead to the
          // join. The entry already on m_joins sets only next, as Add leaves a branch's alt alone.
          m_joins.push_back({branch, true});
        } else {
          m_nodes[branch].alt = m_nodes[branch].next;
        }
        m_loose.assign(m_joins.begin() + static_cast<ptrdiff_t>(first), m_joins.end());
        m_joins.resize(first);
        return Add(Kind::kEmpty);  // the join
      }
      m_loose.assign(1, LooseEnd{branch, true});  // the next alternative's branch
    }
  }

  std::vector<Node>& m_nodes;
  size_t& m_count;
  std::vector<LooseEnd>& m_loose;
  std::vector<LooseEnd>& m_joins;
  std::vector<bool>& m_branches;  // per node
};

bool COscPattern::Compile(std::string_view text) {
  m_state_node = 0;
  m_text.assign(text.substr(0, text.find('\0')));
  Scanner scan(text);
  COscPatternBuilder builder(*this);
  if (!builder.Top(scan)) {
    m_count = 0;
    return false;
  }
  m_end = static_cast<uint16_t>(m_count - 1);
  m_base.resize(m_count);
  m_pos_node.clear();
  for (size_t node = 0; node < m_count; ++node) {
    m_base[node] = static_cast<uint32_t>(m_pos_node.size());
    // A literal takes one position per character, other nodes one each: "/ab*" has the nodes
    // start, "/", "ab", "*" and end, with bases 0, 1, 2, 4 and 5.
    const size_t count = m_nodes[node].kind == Kind::kLiteral ? m_nodes[node].literal.size() : 1;
    m_pos_node.insert(m_pos_node.end(), count, static_cast<uint16_t>(node));
  }
  // Stamp 0 means not reached yet, as Match raises m_step to 1 before its first look.
  m_stamp.assign(m_pos_node.size(), 0);
  m_step = 0;
  m_current.reserve(m_pos_node.size());
  m_following.reserve(m_pos_node.size());
  m_work.reserve(m_count * 2);
  return true;
}

void COscPattern::Reach(uint32_t position, std::vector<uint32_t>& into) {
  if (m_stamp[position] == m_step) return;
  m_stamp[position] = m_step;
  into.push_back(position);
}

// Follows empty nodes from start, with a work list in place of recursion, and adds the first node
// on each path that can take a character. The end node is not added; it only sets m_end_reached.
void COscPattern::Close(uint16_t start, std::vector<uint32_t>& into) {
  m_work.clear();
  m_work.push_back(start);
  while (!m_work.empty()) {
    const auto node = static_cast<uint16_t>(m_work.back());
    m_work.pop_back();
    const Node& n = m_nodes[node];
    if (n.kind != Kind::kEmpty) {
      Reach(m_base[node], into);
      continue;
    }
    if (node == m_end) {
      m_end_reached = true;
      continue;
    }
    // An empty node holds one position too: it keeps a loop of empty nodes
    // from being walked twice in one step.
    if (m_stamp[m_base[node]] == m_step) continue;
    m_stamp[m_base[node]] = m_step;
    m_work.push_back(n.next);
    if (n.alt != n.next) m_work.push_back(n.alt);
  }
}

bool COscPattern::Consumes(uint32_t position, uint8_t c, uint16_t& next_node, bool& stays) const {
  const uint16_t node = m_pos_node[position];
  const Node& n = m_nodes[node];
  stays = false;
  next_node = n.next;
  switch (n.kind) {
    case Kind::kLiteral: {
      const uint32_t offset = position - m_base[node];
      if (static_cast<uint8_t>(n.literal[offset]) != c) return false;
      stays = offset + 1 < n.literal.size();  // the literal goes on
      return true;
    }
    case Kind::kSlash:
      return c == '/';
    case Kind::kAny:
      return c != '/';
    case Kind::kStar:
      return c != '/';
    case Kind::kClass:
    case Kind::kNegClass: {
      // Tested before the negation, so that even "[!a]" stays inside its segment.
      if (c == '/') return false;
      bool listed = n.literal.find(static_cast<char>(c)) != std::string::npos;
      for (const auto& [low, high] : n.ranges) listed |= c >= low && c <= high;
      return listed == (n.kind == Kind::kClass);
    }
    case Kind::kEmpty:
      return false;
  }
  return false;
}

COscPattern::Result COscPattern::Match(std::string_view text) {
  if (m_count == 0 || text.empty() || m_state_node >= m_count) return kNoMatch;
  auto next_step = [&] {
    // Raising m_step empties the visited set without touching the stamps. When the counter wraps,
    // old stamps could match again, so they are wiped and 0 stays reserved.
    if (++m_step == 0) {
      std::fill(m_stamp.begin(), m_stamp.end(), 0);
      m_step = 1;
    }
    m_end_reached = false;
  };
  next_step();
  m_current.clear();
  // After a kPartial the state is a "/" node, so the text of the next call must begin with "/".
  Close(m_state_node, m_current);
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    next_step();
    m_following.clear();
    for (const uint32_t position : m_current) {
      uint16_t next_node = 0;
      bool stays = false;
      if (!Consumes(position, c, next_node, stays)) continue;
      if (stays) {
        Reach(position + 1, m_following);
        continue;
      }
      const uint16_t node = m_pos_node[position];
      // A star keeps its own position and also opens what follows it, so both readings of the next
      // character stay possible.
      if (m_nodes[node].kind == Kind::kStar) Reach(m_base[node], m_following);
      Close(next_node, m_following);
    }
    m_current.swap(m_following);
    // The set may be empty while the end is reached: that is a full match if the text stops here,
    // and one more character fails.
    if (m_current.empty() && !m_end_reached) return kNoMatch;
  }
  if (m_end_reached) return kFull;
  for (const uint32_t position : m_current) {
    const uint16_t node = m_pos_node[position];
    if (m_nodes[node].kind == Kind::kSlash) {
      // Only kPartial moves the state; the other results leave it where the call began.
      m_state_node = node;
      return kPartial;
    }
  }
  return kNoMatch;
}

// Answers 0 when no segment follows, 1 after appending a plain segment to out, and 2 when the
// segment is not plain text, leaving the state and out untouched so the caller can Match from the
// same "/".
int COscPattern::NextLiteral(std::string& out) {
  if (!AtSlash()) return 0;
  const uint16_t first = m_nodes[m_state_node].next;
  const Node& segment = m_nodes[first];
  if (first == m_end || segment.kind == Kind::kSlash) return 0;
  if (segment.kind != Kind::kLiteral) return 2;
  const uint16_t after = segment.next;
  if (after != m_end && m_nodes[after].kind != Kind::kSlash) return 2;
  out += segment.literal;
  // For "/5/x" the state comes to rest on the second "/", for "/5" on the literal itself, which is
  // how OscToDmx tells the two apart.
  m_state_node = after == m_end ? first : after;
  return 1;
}
