/*
 * Drives the writer call by call into a memory stream, first comparing the text with literal
 * markup, then feeding it to LXmlReader to recover an attribute value. Markup comes out in the
 * order of the calls, so each test opens, names and closes its tags itself.
 */
#include "foundation/text/xml_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/xml_reader.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace xml_writer_test {

namespace {

TEST(XmlWriter, WritesExactlyWhatEachCallAppends) {
  LInlineTextStream out;
  LXmlWriter writer(out);
  writer.WriteProlog();
  writer.BeginStartTag();
  writer.WriteName("a");
  writer.WriteName("n");
  writer.WriteAttrValue("x\"<y");
  writer.EndEmptyTag();
  writer.NewLine();
  writer.BeginStartTag();
  writer.WriteName("t");
  writer.EndTag();
  // The explicit length of 24 carries the NUL into the call: output stops there and "gone" is
  // dropped, while byte 1 before it becomes "&#1;".
  writer.WriteEscaped(std::string_view("tab\there & > ' \xC3\xA9\x7F\x01\0gone", 24));
  writer.BeginEndTag();
  writer.WriteName("t");
  writer.EndTag();
  EXPECT_EQ(out.View(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<a n=\"x&quot;&lt;y\"/>\n"
            "<t>tab&#9;here &amp; > ' \xC3\xA9\x7F&#1;</t>");
}

TEST(XmlWriter, WrittenValuesReadBack) {
  std::string all_bytes;
  // Starts at 1 because a NUL ends the text, as above.
  for (int byte = 1; byte < 256; ++byte) all_bytes.push_back(static_cast<char>(byte));
  LInlineTextStream out;
  LXmlWriter writer(out);
  writer.BeginStartTag();
  writer.WriteName("e");
  writer.WriteName("v");
  writer.WriteAttrValue(all_bytes);
  writer.EndEmptyTag();
  LCharSrc source(out.View());
  LXmlReader reader(source);
  ASSERT_EQ(reader.Next(), LXmlReader::kStartElement);
  ASSERT_EQ(reader.Next(), LXmlReader::kAttribute);
  EXPECT_EQ(reader.GetAttrValue().View(), all_bytes);
}

}  // namespace

}  // namespace xml_writer_test
