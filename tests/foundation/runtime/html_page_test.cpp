// HTML print-out pages: the escaping every inserted text goes through, and
// the private, uniquely named file the desktop is asked to open.
#include "foundation/runtime/html_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "foundation/files/file_temp.h"
#include "foundation/files/location.h"
#include "foundation/text/text_stream.h"
#include "platform/headless/url_opener_headless.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace html_page_test {

namespace {

std::string Escaped(std::string_view text) {
  LInlineTextStream out;
  WriteHtmlEscaped(out, text);
  return std::string(out.View());
}

TEST(HtmlPage, MarkupCharactersAreEscapedAndEverythingElseKept) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"Open", "Open"},
      {"<b>&\"x", "&lt;b&gt;&amp;&quot;x"},
      {"&amp;", "&amp;amp;"},  // an entity typed by the user reads as typed
      {"it's B\xC3\xBChne", "it's B\xC3\xBChne"},
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Escaped(c.text), c.escaped);
  }
}

TEST(HtmlPage, EachPageIsANewPrivateFileHandedToTheDesktop) {
  platform::headless::RecordingUrlOpener& opener = platform::headless::HeadlessUrlOpener();
  opener.Reset();
  const LStr first = WriteAndOpenHtmlPage("print.htm", "<html>one</html>\n");
  const LStr second = WriteAndOpenHtmlPage("print.htm", "<html>two</html>\n");
  ASSERT_FALSE(first.IsEmpty());
  ASSERT_FALSE(second.IsEmpty());
  EXPECT_NE(first, second);
  const std::string folder = PrivateTempFolderPath().value_or("?");
  for (const auto& [location, text] : {std::pair{&first, "<html>one</html>\n"}, {&second, "<html>two</html>\n"}}) {
    const std::string path = LocationToPath(*location).value_or("");
    EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
    EXPECT_NE(path.find(".htm"), std::string::npos) << path;
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(file_test::ReadFile(path), text);
  }
  EXPECT_EQ(opener.OpenedUrls().size(), 2u);

  // A desktop that cannot open the page: the caller hears of it.
  opener.SetRefusing(true);
  EXPECT_TRUE(WriteAndOpenHtmlPage("print.htm", "<html></html>\n").IsEmpty());
  opener.Reset();
}

}  // namespace

}  // namespace html_page_test
