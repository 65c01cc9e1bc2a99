// The About box: which parts it shows for a given web address and version,
// and its link button, which hands the address to the desktop.
// tests/ui/dialogs/about_dialog.png is a picture of the box for review, made
// with: quorvane-shot scene about tests/ui/dialogs/about_dialog.png
#include "ui/dialogs/about_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "platform/headless/url_opener_headless.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace about_dialog_test {

namespace {

class AboutDialogTest : public window_support::WindowTest {
 protected:
  AboutDialogTest() {
    layout_support::UseAppResources();
    platform::headless::HeadlessUrlOpener().Reset();
  }
  LHandler owner;
};

TEST_F(AboutDialogTest, TheLinkButtonOpensTheGivenAddressAndTheBoxStaysOpen) {
  CAboutDialog about(&owner, "https://quorvane.example/", "0.1");
  about.SelectWindow();
  EXPECT_TRUE(about.LinkButton().IsVisible());
  about.LinkButton().SendSelected();
  EXPECT_EQ(platform::headless::HeadlessUrlOpener().OpenedUrls(),
            (std::vector<std::string>{"https://quorvane.example/"}));
  EXPECT_EQ(about.Result(), 0u) << "the press is the link's own";
  about.OkButton().SendSelected();
  EXPECT_EQ(about.Result(), LModalDialog::kResultDefault);
}

TEST_F(AboutDialogTest, WithoutAddressOrVersionTheirPartsAreHidden) {
  LStrListResRef texts;
  texts.Open(LResKey(kAboutDialogName), nullptr, kResTypeStrings);
  ASSERT_EQ(texts.Count(), 7u);
  ASSERT_TRUE(texts.GetString(4).IsEmpty()) << "the application has no web address of its own yet";

  CAboutDialog plain(&owner, "", "");
  EXPECT_FALSE(plain.LinkButton().IsVisible());
  EXPECT_FALSE(plain.VersionText().IsVisible());
  EXPECT_TRUE(plain.NameText().IsVisible());
  EXPECT_EQ(plain.NameText().Text(), texts.GetString(6).ToString());

  CAboutDialog versioned(&owner, "", "0.1");
  EXPECT_TRUE(versioned.VersionText().IsVisible());
  EXPECT_EQ(versioned.VersionText().Text(), texts.GetString(5).ToString() + "0.1");
  EXPECT_GT(versioned.Frame().Height(), plain.Frame().Height()) << "the version line takes room";
  EXPECT_GE(versioned.Frame().Width(), versioned.OkButton().Frame().right);
}

}  // namespace

}  // namespace about_dialog_test
