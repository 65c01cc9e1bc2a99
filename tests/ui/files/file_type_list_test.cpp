/*
 * Reads file types from string list resources and turns them into the name filters a file panel
 * shows. Each list goes through ListOf, which stores the strings in an in-memory source and opens
 * them again. A string that is too short makes no type, so an index counts the types kept and not
 * the strings given.
 */
#include "ui/files/file_type_list.h"

#include <gtest/gtest.h>

#include <string_view>

#include "foundation/res/res_chain.h"
#include "platform/panels/name_filter.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_type_list_test {

namespace {

// The source belongs to the caller, who declares it before the list so that it outlives what is
// opened from it.
LStrListResRef ListOf(LResMemSource& source, std::initializer_list<std::string_view> strings) {
  source.Add(kResTypeStrings, "TESTFFLT", MakeStrListBytes(std::vector<std::string_view>(strings)));
  LStrListResRef list;
  list.Open("TESTFFLT", &source, kResTypeStrings);
  return list;
}

TEST(FileTypeList, ReadsFourLinesPerTypeAndSkipsShorterEntries) {
  LResMemSource source;
  const CFileTypeList list(ListOf(source, {
                                              "abcd\nTEXT\ntxt\nPlain text",
                                              "abcd\nTEXT\ncsv",            // three lines: skipped
                                              "AB\r\nQVSL\r\n\r\nSelection set",  // short codes, no extension
                                              "\n\n*\nAny file",
                                          }));
  // Four strings give three types. The csv entry is dropped, so index 1 is the one that starts
  // with AB.
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.CreatorAt(0), FourCC("abcd"));
  EXPECT_EQ(list.TypeAt(0), FourCC("TEXT"));
  EXPECT_EQ(list.NameAt(0).View(), "txt");
  EXPECT_EQ(list.TextAt(0).View(), "Plain text");
  // A short code is filled up with spaces to four characters, and the return before the line feed
  // is not part of it. An empty code becomes 0 and not four spaces, as index 2 shows.
  EXPECT_EQ(list.CreatorAt(1), FourCC("AB  "));
  EXPECT_EQ(list.AllowedType(1).View(), "*") << "an empty extension is none: the type code is no extension";
  EXPECT_EQ(list.CreatorAt(2), 0u);
  EXPECT_EQ(list.AllowedType(2).View(), "*");

  // Index 5 is past the end of the three types. The getters then answer fixed defaults, so a stale
  // index does no harm.
  EXPECT_EQ(list.NameAt(5).View(), "");
  EXPECT_EQ(list.TextAt(5).View(), "");
  EXPECT_EQ(list.CreatorAt(5), FourCC("????"));
  EXPECT_EQ(list.TypeAt(5), FourCC("TEXT"));
}

TEST(FileTypeList, EachTypeBecomesThePanelsNameFilter) {
  LResMemSource source;
  const CFileTypeList list(ListOf(source, {"abcd\nTEXT\ntxt\nPlain text", "\n\n*\nAny file", "x\nQVSL\n\n\n",
                                           "ZOZO\nDMXS\ndms\nConsole Scenes (*.dms)", "ZOZO\nTEXT\ncsv\nTable (*.cms)"}));
  struct Case {
    uint32_t index;
    std::string_view filter;
  };
  const Case cases[] = {{0, "Plain text (*.txt)"},
                        {1, "Any file (*)"},
                        {2, "(*)"},  // no extension: never the type code
                        {3, "Console Scenes (*.dms)"},  // a text naming its own pattern keeps it once
                        {4, "Table (*.cms) (*.csv)"}};
  for (const Case& c : cases) {
    // The pattern is added in brackets after the text unless the text already holds it. Entry 3
    // has *.dms and is left alone; entry 4 names *.cms while its extension is csv, so both appear.
    EXPECT_EQ(platform::NameFilter(list.TextAt(c.index).View(), list.AllowedType(c.index).View()), c.filter);
  }
  // Spaces and brackets are dropped from the extension, since a bracket inside the pattern would
  // end it early.
  EXPECT_EQ(platform::NameFilter("Odd", "a b(c)"), "Odd (*.abc)");
}

}  // namespace

}  // namespace file_type_list_test
