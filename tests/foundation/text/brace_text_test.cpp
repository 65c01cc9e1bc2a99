#include "foundation/text/brace_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace brace_text_test {

namespace {

struct Parsed {
  int result = -1;
  LNodeTree tree;
  LNodeParser parser;
};

std::unique_ptr<Parsed> Parse(std::string_view text) {
  auto parsed = std::make_unique<Parsed>();
  LCharSrc source(text);
  parsed->result = parsed->parser.Parse(source, parsed->tree);
  return parsed;
}

std::vector<std::string> Values(const LNode& node) {
  std::vector<std::string> values;
  for (const LStr& value : node.Values()) values.push_back(value.ToString());
  return values;
}

// The members of a tree as "name=value" texts, blocks as "name{...}{...}".
std::string Shape(const LNodeTree& tree) {
  std::string out;
  for (const auto& node : tree.Nodes()) {
    if (!out.empty()) out += ';';
    out += node->Name().ToString();
    if (node->Blocks().empty()) {
      out += '=' + node->Value().ToString();
    }
    for (const auto& block : node->Blocks()) out += '{' + Shape(*block) + '}';
  }
  return out;
}

TEST(NodeParser, TextsGiveTheirTrees) {
  struct Case {
    const char* text;
    const char* shape;
  };
  const Case cases[] = {
      {"a: 1; b: \"x;y\"", "a=1;b=x;y"},     // a quoted ";" is text
      {"a: \"1.5\"", "a=1.5"},               // quoting allows any character
      {"a: {b: 1}, {b: 2}", "a{b=1}{b=2}"},  // a list of blocks
      {"a b: 1", "a b=1"},                   // inner spaces stay
      {"a  : 1", "a=1"},                     // trailing spaces go
      {"a: x\ty\r\nz  ;", "a=xyz"},          // tabs and line ends are dropped inside a word
      {"a: 'it\\'s'", "a=it's"},
      {"a: \"say \\\"hi\\\" \\\\o/\"", "a=say \"hi\" \\o/"},   // backslash takes the next character
      {"# note: x\na: \"#1\"; # trailing\nb: 2", "a=#1;b=2"},  // comments, and "#" inside a string
      {"a:; b: 2", "a=;b=2"},                                  // an empty value
      {";;a: 1;;", "a=1"},                                     // empty members
      {"a: {}, {b: {c: 1}}", "a{}{b{c=1}}"},                   // empty and nested blocks
      {"", ""},
      {"a: 1}", "a=1"},  // a last "}" is a clean end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Parse(c.text);
    EXPECT_EQ(parsed->result, LNodeParser::kDone);
    EXPECT_EQ(Shape(parsed->tree), c.shape);
    EXPECT_FALSE(parsed->parser.StoppedEarly());
    EXPECT_EQ(parsed->parser.Warning().View(), "");
  }
}

TEST(NodeParser, ErrorsNameTheirCodeAndPlace) {
  struct Case {
    const char* text;
    int result;
    uint32_t line;
    uint32_t column;
  };
  const Case cases[] = {
      {"a: 1.5", LNodeParser::kBadChar, 1, 5},  // bare "." is not allowed
      {"a: 1;\nb-c: 2", LNodeParser::kBadChar, 2, 2},
      {"a \"b\": 1", LNodeParser::kSyntax, 1, 3},  // a name without its colon
      {"a: \"open", LNodeParser::kSyntax, 1, 4},   // an unterminated string, at its quote
      {"a: 'x\\", LNodeParser::kSyntax, 1, 4},
      {"a: 1,;", LNodeParser::kSyntax, 1, 6},         // "," without a word after it
      {"a: {b: 1", LNodeParser::kSyntax, 1, 9},       // a block without its "}"
      {"a: {b: 1}, c", LNodeParser::kSyntax, 1, 12},  // "," between blocks wants a "{"
      // Columns count characters, not bytes; CR LF is one line end.
      {"ä: 1;\r\nö: 2;\r\n\"ä\" y", LNodeParser::kSyntax, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Parse(c.text);
    EXPECT_EQ(parsed->result, c.result);
    EXPECT_EQ(parsed->parser.Line(), c.line);
    EXPECT_EQ(parsed->parser.Column(), c.column);
  }
  // The nodes built before the error stay in the tree.
  auto parsed = Parse("a: 1; b: {c: 2; d: 3.0}");
  EXPECT_EQ(parsed->result, LNodeParser::kBadChar);
  EXPECT_EQ(Shape(parsed->tree), "a=1;b{c=2;d=3}");
}

TEST(NodeParser, MissingSemicolonGluesTheLinesAndWarnsWhereItStopped) {
  auto parsed = Parse("a: 1\nb: 2");
  EXPECT_EQ(parsed->result, LNodeParser::kDone);  // accepted, as it always was
  EXPECT_EQ(Shape(parsed->tree), "a=1b");
  EXPECT_TRUE(parsed->parser.StoppedEarly());
  EXPECT_EQ(parsed->parser.Warning().View(), "stopped early at line 2, column 2");

  const std::pair<const char*, const char*> early[] = {
      {"a: 1; b: 2 {", "stopped early at line 1, column 12"},  // a stray token
      {"a: 1}\nb: 2", "stopped early at line 1, column 5"},    // "}" with more after it
      {"{a: 1}", "stopped early at line 1, column 1"},
  };
  for (const auto& [text, warning] : early) {
    SCOPED_TRACE(text);
    auto stopped = Parse(text);
    EXPECT_EQ(stopped->result, LNodeParser::kDone);
    EXPECT_EQ(stopped->parser.Warning().View(), warning);
  }
}

TEST(NodeParser, DisplayValueIsTheLastTheLegacyEncodingHolds) {
  auto parsed = Parse(
      "a: 1, 2, 3;"
      "name: Dimmer, 調光;"  // Japanese is beyond Mac OS Roman
      "colour: Colour, Couleur, カラー;"
      "one: 調光");
  ASSERT_EQ(parsed->result, LNodeParser::kDone);
  const LNode* a = LNode::FindChild(parsed->tree, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Values(*a), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(a->FirstValue().View(), "1");
  EXPECT_EQ(a->Value().View(), "3");
  EXPECT_EQ(LNode::GetChildValue(parsed->tree, "name").View(), "Dimmer");
  EXPECT_EQ(LNode::GetChildValue(parsed->tree, "colour").View(), "Couleur");
  // The first value shows whatever it is.
  EXPECT_EQ(LNode::GetChildValue(parsed->tree, "one").View(), "調光");
  EXPECT_EQ(LNode::GetChildValue(parsed->tree, "absent").View(), "");
  EXPECT_EQ(LNode::FindChild(parsed->tree, "Name"), nullptr);  // names compare exactly
}

TEST(NodeParser, NestingIsCapped) {
  auto nested = [](size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "a: {";
    text += "b: 1";
    for (size_t i = 0; i < depth; ++i) text += "}";
    return text;
  };
  auto deep_enough = Parse(nested(LNodeParser::kMaxDepth));
  EXPECT_EQ(deep_enough->result, LNodeParser::kDone);
  EXPECT_FALSE(deep_enough->parser.StoppedEarly());

  auto too_deep = Parse(nested(1000));
  EXPECT_EQ(too_deep->result, LNodeParser::kSyntax);
  EXPECT_EQ(too_deep->parser.Line(), 1u);
  EXPECT_EQ(too_deep->parser.Column(), 4u * LNodeParser::kMaxDepth + 4);  // the first "{" too many
}

TEST(NodeParser, TokensComeOneByOne) {
  LNodeParser parser;
  LCharSrc source(std::string_view("a b : {x},'y'"));
  parser.SetSource(source);
  std::vector<std::string> tokens;
  while (parser.NextToken() == LNodeParser::kDone && parser.TokenKind() != LNodeParser::kTokenEnd) {
    tokens.push_back(parser.TokenKind() == LNodeParser::kTokenWord
                         ? "w:" + std::string(parser.TokenText())
                         : std::string(1, static_cast<char>(parser.TokenKind())));
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"w:a b", ":", "{", "w:x", "}", ",", "w:y"}));
}

TEST(NodeParser, PairsAndChildrenBuiltInCode) {
  LNodeTree tree;
  LNode::AddPair(tree, "name", "Pan");
  LNode& items = LNode::AddChild(tree);
  items.SetName("items");
  LNode::AddPair(items.AppendItem(), "value", "1");
  EXPECT_EQ(Shape(tree), "name=Pan;items{value=1}");
}

// The definitions shipped as samples parse cleanly.
TEST(NodeParser, SampleDefinitionsParseWithoutWarnings) {
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  const std::filesystem::path folder =
      std::filesystem::path(source_dir) / "resources" / "Equipments";
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".qvdef") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = Parse(text.str());
    EXPECT_EQ(parsed->result, LNodeParser::kDone)
        << "error " << parsed->result << " at line " << parsed->parser.Line() << ", column "
        << parsed->parser.Column();
    EXPECT_EQ(parsed->parser.Warning().View(), "");
    const LNode* controls = LNode::FindChild(parsed->tree, "controls");
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(controls->Blocks().empty());
    for (const auto& control : controls->Blocks()) {
      const bool separator = LNode::GetChildValue(*control, "type").View() == "separator";
      EXPECT_TRUE(separator || !LNode::GetChildValue(*control, "name").IsEmpty());
    }
    ++count;
  }
  EXPECT_GE(count, 4u);
}

}  // namespace

}  // namespace brace_text_test
