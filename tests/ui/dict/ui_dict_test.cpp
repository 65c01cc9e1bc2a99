/*
 * Checks a dictionary of named values and nested blocks in two ways. The first test writes it as
 * text, compares that text exactly and has the brace parser rebuild it as a node tree, so quoting
 * and nesting must survive the round trip. The second tries lookups and front removals at and
 * beyond their limits on one shrinking dictionary, so its later steps rest on the earlier ones.
 */
#include "ui/dict/ui_dict.h"

#include <gtest/gtest.h>

#include "foundation/text/brace_text.h"
#include "foundation/text/char_src.h"
#include "foundation/text/text_stream.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ui_dict_test {

namespace {

std::string Written(const CUIDict& dict) {
  LInlineTextStream out;
  dict.WriteText(out);
  return std::string(out.View());
}

TEST(UIDict, WrittenTextReadsBackThroughTheBraceParser) {
  CUIDict dict;
  dict.Add("title", "say \"hi\" \\o/");
  CUIDictEntry& items = dict.Add("items");
  items.AddChild().Add("name", "first");
  CUIDict& second = items.AddChild();
  second.Add("name", "second");
  // An entry added with a name alone is written without quotes, as a bare colon and semicolon, and
  // must still be found after parsing.
  second.Add("empty");
  dict.Add("last", "x");

  const std::string text = Written(dict);
  EXPECT_EQ(text,
            "title:\"say \\\"hi\\\" \\\\o/\";\n"
            "items:\n{\nname:\"first\";\n},\n{\nname:\"second\";\nempty:;\n};\n"
            "last:\"x\";\n");

  LNodeTree tree;
  LNodeParser parser;
  LCharSrc source(text);
  ASSERT_EQ(parser.Parse(source, tree), LNodeParser::kDone);
  EXPECT_FALSE(parser.StoppedEarly());
  ASSERT_EQ(tree.Count(), 3u);
  EXPECT_EQ(tree.At(0)->Name().View(), "title");
  EXPECT_EQ(tree.At(0)->Value().View(), "say \"hi\" \\o/");
  const LNode& list = *tree.At(1);
  EXPECT_EQ(list.Name().View(), "items");
  ASSERT_EQ(list.Blocks().size(), 2u);
  EXPECT_EQ(LNode::GetChildValue(*list.Blocks()[0], "name").View(), "first");
  EXPECT_EQ(LNode::GetChildValue(*list.Blocks()[1], "name").View(), "second");
  ASSERT_NE(LNode::FindChild(*list.Blocks()[1], "empty"), nullptr);
  EXPECT_EQ(LNode::GetChildValue(*list.Blocks()[1], "empty").View(), "");
  EXPECT_EQ(tree.At(2)->Value().View(), "x");
}

TEST(UIDict, FindLooksAtTheFirstNEntriesOnly) {
  CUIDict dict;
  dict.Add("a", "1");
  dict.Add("b", "2");
  dict.Add("c", "3");
  dict.Add("c", "4");
  // The entries named c sit at 2 and 3: a limit of 2 stops before both, a limit of 3 reaches the
  // first.
  EXPECT_EQ(dict.Find("c", 2), nullptr);
  ASSERT_NE(dict.Find("c", 3), nullptr);
  EXPECT_EQ(dict.Find("c")->Value().View(), "3");
  EXPECT_EQ(dict.Find("a", 0), nullptr);
  EXPECT_EQ(dict.Find("a", -1), nullptr);

  // Zero and negative counts remove nothing; a count past the end, as below, empties the
  // dictionary.
  dict.DropFront(0);
  dict.DropFront(-3);
  EXPECT_EQ(dict.Entries().Count(), 4u);
  dict.DropFront(3);
  ASSERT_EQ(dict.Entries().Count(), 1u);
  EXPECT_EQ(dict.Find("c")->Value().View(), "4");
  dict.DropFront(10);
  EXPECT_TRUE(dict.Entries().IsEmpty());
}

}  // namespace

}  // namespace ui_dict_test
