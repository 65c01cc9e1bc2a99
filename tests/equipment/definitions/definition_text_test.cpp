/*
 * Checks that ParseDefinitionText turns the brace form and the XML form of a definition into the
 * same LNodeTree, compared through the text that Shape makes of each tree, and that malformed
 * input is refused.
 */
#include "equipment/definitions/definition_text.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/brace_text.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace definition_text_test {

namespace {

// The tree as "name=value;name{...}{...}".
std::string Shape(const LNodeTree& tree) {
  // A node with blocks is written as its blocks alone, each by recursion; only a node without
  // blocks shows its value.
  std::string text;
  for (const auto& node : tree.Nodes()) {
    text += node->Name().ToString();
    if (node->Blocks().empty()) {
      text += "=" + node->Value().ToString() + ";";
      continue;
    }
    for (const auto& block : node->Blocks()) text += "{" + Shape(*block) + "}";
  }
  return text;
}

TEST(DefinitionText, BothFormsGiveTheSameTree) {
  const char* brace = "name: Par; controls: { name: Red; channel: 2 }, { name: Wheel; items: { text: A; value: 1 } };";
  // The root and the c and i element names leave no trace in the tree. Attributes and child
  // elements both become named nodes, and the spaces around Par are trimmed.
  const char* xml = R"(
    <?xml version="1.0"?>
    <def>
      <!-- a comment -->
      <name> Par </name>
      <controls>
        <c name="Red"><channel>2</channel></c>
        <c><name>Wheel</name><items><i text="A" value="1"/></items></c>
      </controls>
    </def>)";
  LNodeTree from_brace;
  LNodeTree from_xml;
  ASSERT_TRUE(ParseDefinitionText(brace, from_brace));
  ASSERT_TRUE(ParseDefinitionText(xml, from_xml));
  EXPECT_EQ(Shape(from_brace), "name=Par;controls{name=Red;channel=2;}{name=Wheel;items{text=A;value=1;}}");
  EXPECT_EQ(Shape(from_xml), Shape(from_brace));
}

TEST(DefinitionText, WhatDoesNotParseIsRefused) {
  // In turn: a missing colon, an unclosed quote, a lone angle bracket, and a comment with no
  // element after it.
  for (const char* text : {"name Par;", "a: \"open", "   <", "<!-- only a comment -->"}) {
    SCOPED_TRACE(text);
    LNodeTree tree;
    EXPECT_FALSE(ParseDefinitionText(text, tree));
  }
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  LNodeTree tree;
  EXPECT_FALSE(ParseDefinitionText(deep, tree)) << "nesting is capped as in the brace form";
  // Empty text is valid and gives an empty tree, unlike text holding only a comment.
  LNodeTree empty;
  EXPECT_TRUE(ParseDefinitionText("", empty));
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace

}  // namespace definition_text_test
