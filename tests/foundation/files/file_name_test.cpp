/*
 * Checks the helpers that split a name at its separators and find, read or replace its extension.
 * The tables give expected positions as offsets, since the helpers answer with pointers into the
 * text they were given.
 */
#include "foundation/files/file_name.h"

#include <gtest/gtest.h>

#include <cstddef>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_name_test {

namespace {

TEST(FileName, ComponentsSplitAtSeparators) {
  struct Case {
    const char* text;
    size_t after_separators;  // offset SkipPathSeparators answers
    size_t last_component;    // offset LastPathComponent answers
  };
  // Colon, slash and backslash all separate. The first helper passes the first run of separators,
  // so a::b gives 3, or ends at the terminator without one; the second answers the start of the
  // text when there is none.
  const Case cases[] = {
      {"a::b", 3, 3},           {"abc", 3, 0}, {"x:y\\z", 2, 4},
      {"/home/show.dms", 1, 6}, {"", 0, 0},    {"dir/", 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SkipPathSeparators(c.text) - c.text, static_cast<ptrdiff_t>(c.after_separators))
        << c.text;
    EXPECT_EQ(LastPathComponent(c.text) - c.text, static_cast<ptrdiff_t>(c.last_component))
        << c.text;
  }
}

TEST(FileName, ExtensionIsTheLastPointNotFollowedByMoreWords) {
  struct Case {
    const char* name;
    long dot;  // offset of the extension's '.', -1 for none
    const char* lower;
    const char* replaced;  // with the extension "xml"
  };
  // Spaces after an extension are ignored and dropped on replacement, but a further word or a
  // separator after the point means there is no extension.
  const Case cases[] = {
      {"x:y.dmx ", 3, "dmx", "x:y.xml"},
      {"Show.DMS", 4, "dms", "Show.xml"},
      {"a.b c", -1, "", "a.b c.xml"},
      {"a .B  ", 2, "b", "a .xml"},
      {"show.v2.dms", 7, "dms", "show.v2.xml"},
      {"v1.5/show", -1, "", "v1.5/show.xml"},
      {"noext", -1, "", "noext.xml"},
      {"trail.", 5, "", "trail.xml"},
      {"", -1, "", ".xml"},
  };
  for (const Case& c : cases) {
    const char* dot = FindExtension(c.name);
    if (c.dot < 0) {
      // Without an extension the answer points at the terminating zero, so it can be read without
      // a null check.
      EXPECT_EQ(*dot, 0) << c.name;
    } else {
      EXPECT_EQ(dot - c.name, c.dot) << c.name;
    }
    LStr text;
    GetExtensionLower(text, c.name);
    EXPECT_EQ(text.View(), c.lower) << c.name;
    ReplaceExtension(text, c.name, "xml");
    EXPECT_EQ(text.View(), c.replaced) << c.name;
  }
  LStr text;
  // An empty new extension takes the point away too.
  ReplaceExtension(text, "show.dms", "");
  EXPECT_EQ(text.View(), "show");
  // A null name empties the text, which still held the last result.
  GetExtensionLower(text, nullptr);
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace

}  // namespace file_name_test
