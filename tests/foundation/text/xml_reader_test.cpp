#include "foundation/text/xml_reader.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace xml_reader_test {

namespace {

// Every event of a document in one line: "<name" a start, "@name=value" an
// attribute, 'text' a text piece, "/" an end.
std::string Events(std::string_view xml, bool read_values = true) {
  LCharSrc source(xml);
  LXmlReader reader(source);
  std::string out;
  for (int guard = 0; guard < 100000; ++guard) {
    const int event = reader.Next();
    if (event == LXmlReader::kEnd) break;
    if (!out.empty()) out += ' ';
    switch (event) {
      case LXmlReader::kStartElement:
        out += "<" + std::string(reader.ElementName());
        break;
      case LXmlReader::kAttribute:
        out += "@" + std::string(reader.AttrName());
        if (read_values) out += "=" + reader.GetAttrValue().ToString();
        break;
      case LXmlReader::kText:
        out += "'" + std::string(reader.Text()) + "'";
        break;
      case LXmlReader::kEndElement:
        out += "/";
        break;
      default:
        out += "?";
    }
  }
  return out;
}

struct Case {
  const char* xml;
  const char* events;
};

void ExpectEvents(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(Events(c.xml), c.events);
  }
}

TEST(XmlReader, ScannerActionsInEveryState) {
  const Case cases[] = {
      // content: text (T), open a tag (O), entity (E)
      {"ab c", "'ab c'"},
      {"x<a>", "'x' <a"},
      {"x &amp; y", "'x ' '&' ' y'"},
      {"> / = ' \"", "'> / = ' \"'"},
      // tag name: append (A), slash (S), name end (N), greater-than (G)
      {"<abc>", "<abc"},
      {"<a/>", "<a /"},
      {"</a>", "/"},
      {"<a b='1'>", "<a @b=1"},
      {"</a >", "/"},
      {"< x", "'< x'"},
      {"<=x", "'<=x'"},
      {"<>", "'<>'"},
      {"</>", "'</>'"},
      {"<<a>", "'<<a>'"},
      // inside a tag: append (A), attribute name end (R), closing (C), slash (S)
      {"<a >", "<a"},
      {"<a />", "<a /"},
      {"<a b=\"1\"/>", "<a @b=1 /"},
      {"<a b =\"1\" c= '2'>", "<a @b=1 @c=2"},
      {"<a b>", "<a"},  // a name without a value is dropped
      {"<a b c='3'>", "<a @c=3"},
      // after the attribute name: value start (Q), quote in a value (V)
      {"<a b='x\"y'>", "<a @b=x\"y"},
      {"<a b=\"it's\">", "<a @b=it's"},
      {"<a b=''>", "<a @b="},
      {"<a b='<>/='>", "<a @b=<>/="},
      {"<a b='1 &lt;2&#x263A;'>", "<a @b=1 <2\xE2\x98\xBA"},
      // unquoted values run to a blank or ">"
      {"<a b=c d=e>x", "<a @b=c @d=e 'x'"},
      {"<a b=c/>", "<a @b=c/"},
  };
  ExpectEvents(cases);
}

TEST(XmlReader, EntitiesAreBounded) {
  const Case cases[] = {
      {"&quot;&apos;&amp;&lt;&gt;", "'\"' ''' '&' '<' '>'"},
      {"&#65;&#x41;&#X41;", "'A' 'A' 'A'"},
      {"&#x1F600;", "'\xF0\x9F\x98\x80'"},
      {"&bogus;&;&#;&#x;&#12a;", "' ' ' ' ' ' ' ' ' '"},  // unknown or malformed: one blank
      {"&#0;&#xD800;&#x110000;&#99999999999999;", "' ' ' ' ' ' ' '"},  // not a character
      {"<a>R&D</a><b>x</b>", "<a 'R' '&D' / <b 'x' /"},                // a bare "&" is text
      {"a & b;", "'a ' '& b;'"},
      {"&abcdefghijklmnopqrstuvwxyz0123456789;",
       "'&abcdefghijklmnopqrstuvwxyz0123456789;'"},  // too long
      {"&amp", "'&amp'"},                            // the input ends first
      {"&a&lt;", "'&a' '<'"},
      {"&am<!-- x -->p;", "'&am' 'p;'"},
  };
  ExpectEvents(cases);
}

TEST(XmlReader, SectionsLineEndsAndEnd) {
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- note <x> -->\n<a b=\"1\">x &amp; y</a>",
       "'\n' '\n' <a @b=1 'x ' '&' ' y' /"},
      {"<a><![CDATA[<b>&amp;]]></a>", "<a '<b>&amp;' /"},
      {"ab<![CDATA[cd]]>ef", "'ab' 'cd' 'ef'"},
      {"<a b='<![CDATA[x]]>'>", "<a @b="},         // CDATA outside content is dropped
      {"x --> y ?> z ]]>", "'x --> y ?> z ]]>'"},  // closing delimiters outside their section
      {"a<!-- - -- --->b", "'a' 'b'"},
      {"<!-- never closed <a>", ""},
      {"a\r\nb\rc\n\rd", "'a\nb\nc\n\nd'"},
      {"<a b='x", "<a @b=x"},  // a truncated document simply ends
      {"<a", ""},
  };
  ExpectEvents(cases);
  EXPECT_EQ(Events(std::string_view("<a>x</a>\0<b>y</b>", 17)), "<a 'x' /");  // NUL ends the input
}

TEST(XmlReader, DelimitersAndTextCrossInputBlocks) {
  for (const size_t shift : {0, 1, 2, 5, 8}) {
    SCOPED_TRACE(shift);
    std::string xml(LXmlReader::kInputBlock - 3 - shift, 'x');
    xml += "<![CDATA[" + std::string(3000, 'c') + "]]><!-- y -->&amp;<a b='&#65;'/>";
    LCharSrc source(xml);
    LXmlReader reader(source);
    std::string text;
    std::vector<int> events;
    for (int event = reader.Next(); event != LXmlReader::kEnd; event = reader.Next()) {
      if (event == LXmlReader::kText) {
        text += reader.Text();
        EXPECT_LE(reader.Text().size(), LXmlReader::kTextPiece);
        continue;
      }
      events.push_back(event);
      if (event == LXmlReader::kAttribute) {
        EXPECT_EQ(reader.GetAttrValue().View(), "A");
      }
    }
    EXPECT_EQ(text,
              std::string(LXmlReader::kInputBlock - 3 - shift, 'x') + std::string(3000, 'c') + "&");
    EXPECT_EQ(events, (std::vector<int>{LXmlReader::kStartElement, LXmlReader::kAttribute,
                                        LXmlReader::kEndElement}));
  }
}

TEST(XmlReader, UnreadValuesAreSkippedAndTheEndRepeats) {
  EXPECT_EQ(Events("<a b='x'>t</a>", false), "<a @b 't' /");
  LCharSrc source(std::string_view("<a b='1'>"));
  LXmlReader reader(source);
  EXPECT_EQ(reader.GetAttrValue().View(), "");  // nothing waiting yet
  EXPECT_EQ(reader.Next(), LXmlReader::kStartElement);
  EXPECT_EQ(reader.Next(), LXmlReader::kAttribute);
  EXPECT_EQ(reader.Next(), LXmlReader::kEnd);
  EXPECT_EQ(reader.Next(), LXmlReader::kEnd);
  EXPECT_EQ(reader.ElementName(), "a");  // kept until the next start
}

TEST(XmlReader, LongNamesAreCut) {
  const std::string name(3000, 'n');
  const std::string xml = "<" + name + ">";
  LCharSrc source(xml);
  LXmlReader reader(source);
  ASSERT_EQ(reader.Next(), LXmlReader::kStartElement);
  EXPECT_EQ(reader.ElementName(), name.substr(0, LXmlReader::kMaxName));
}

}  // namespace

}  // namespace xml_reader_test
