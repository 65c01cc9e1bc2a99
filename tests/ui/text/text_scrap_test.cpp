#include "ui/text/text_scrap.h"

#include <gtest/gtest.h>

#include "platform/headless/clipboard_headless.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_scrap_test {

namespace {

// A scrap of another kind that happens to hold a string.
class OtherScrap final : public LTextScrap {
 public:
  using LTextScrap::LTextScrap;
  std::string_view TypeId() const override { return "CCueScrap"; }
};

TEST(TextScrap, TakesTheStringOnlyFromAScrapOfItsType) {
  LTextScrap scrap("old");
  EXPECT_TRUE(scrap.Accept(LTextScrap("Dimmer 1")));
  EXPECT_EQ(scrap.Text(), "Dimmer 1");
  EXPECT_FALSE(scrap.Accept(OtherScrap("cue")));
  EXPECT_EQ(scrap.Text(), "Dimmer 1");
}

TEST(TextScrap, EmptyTextLeavesTheClipboardAsItWas) {
  platform::headless::MemoryClipboard clipboard;
  clipboard.SetContent({.entries = {{"application/x-quorvane-CUE", {0, 0, 0, 0}}}, .text = "kept"});
  LTextScrap().PutToClipboard(clipboard);
  EXPECT_EQ(clipboard.Text(), "kept");
  EXPECT_EQ(clipboard.Formats().size(), 2u);

  LTextScrap("Scene 4").PutToClipboard(clipboard);
  EXPECT_EQ(clipboard.Text(), "Scene 4");
  EXPECT_TRUE(LTextScrap::HasClipboardText(clipboard));
  EXPECT_FALSE(clipboard.Data("application/x-quorvane-CUE")) << "the text replaced everything";
  clipboard.Clear();
  EXPECT_FALSE(LTextScrap::HasClipboardText(clipboard));
}

}  // namespace

}  // namespace text_scrap_test
