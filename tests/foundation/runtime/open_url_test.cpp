#include "foundation/runtime/open_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/files/location.h"
#include "platform/headless/url_opener_headless.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace open_url_test {

namespace {

TEST(WebAddress, OpenURLTextHandsTheTextToThePlatform) {
  platform::headless::RecordingUrlOpener& opener = platform::headless::HeadlessUrlOpener();
  opener.Reset();
  EXPECT_TRUE(OpenURLText("https://quorvane.example/help?topic=a b"));
  EXPECT_FALSE(OpenURLText(""));  // nothing to open: the platform is not asked
  opener.SetRefusing(true);
  EXPECT_FALSE(OpenURLText("mailto:desk@example.org"));
  EXPECT_EQ(opener.OpenedUrls(),
            (std::vector<std::string>{"https://quorvane.example/help?topic=a b", "mailto:desk@example.org"}));
  opener.Reset();
}

TEST(WebAddress, OpenFileInWorkspaceHandsOverAnEscapedFileUrl) {
  platform::headless::RecordingUrlOpener& opener = platform::headless::HeadlessUrlOpener();
  opener.Reset();
  EXPECT_TRUE(OpenFileInWorkspace(LocationFromPath("/tmp/Show files/Bühne #2.dmq")));
  EXPECT_FALSE(OpenFileInWorkspace(LStr("file:///Root/tmp/%2E%2E/etc/passwd")));  // refused segment
  EXPECT_FALSE(OpenFileInWorkspace(LStr()));
  EXPECT_EQ(opener.OpenedUrls(), (std::vector<std::string>{"file:///tmp/Show%20files/B%C3%BChne%20%232.dmq"}));
  opener.Reset();
}

}  // namespace

}  // namespace open_url_test
