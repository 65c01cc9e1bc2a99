// The highlight-colour dialog over the recording colour panel: the colour
// is stored as soon as it is picked, and the panel closes with the swatch's
// focus and with the dialog.
#include "console/dialogs/highlight_color_dlg.h"

#include <gtest/gtest.h>

#include "foundation/prefs/app_settings.h"
#include "platform/headless/color_panel_headless.h"
#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace highlight_color_dlg_test {

namespace {

using Root = modal_support::ModalRoot<CHighlightColorDlg>;
using platform::headless::HeadlessColorPanel;

// Red sits in the lowest byte, as in the stored setting. Green and blue are widened before the
// shift; red 255, green 0, blue 127 gives 255 + 127 * 65536.
uint32_t Packed(LRGB rgb) { return rgb.red | uint32_t{rgb.green} << 8 | uint32_t{rgb.blue} << 16; }

// The colour panel is shared and not owned by the fixture, so it is reset before and after each
// test; otherwise recorded openings or an owner from one test could reach the next. Tests open it
// through Click, play the user with Pick, and compare the swatch with settings.
class HighlightColorDialog : public window_support::WindowTest {
 protected:
  HighlightColorDialog() {
    layout_support::UseAppResources();
    HeadlessColorPanel().Reset();
  }
  ~HighlightColorDialog() override { HeadlessColorPanel().Reset(); }

  // Sends the dialog the message of a selected swatch directly, without going through mouse
  // handling.
  static void Click(CHighlightColorDlg& dialog) { LMessage(CColorBtn_rSelected, &dialog.Swatch(), &dialog).Send(); }

  Root root;
  CAppSettings settings;
};

TEST_F(HighlightColorDialog, APickedColourIsStoredAtOnce) {
  root.on_step = [&](CHighlightColorDlg& dialog, int) {
    EXPECT_EQ(Packed(dialog.Swatch().Color()), CAppSettings::kDefaultColor);
    Click(dialog);
    // Has to stop the script on failure, because the next line takes a reference to the first
    // opening.
    ASSERT_EQ(HeadlessColorPanel().Openings().size(), 1u);
    const auto& opening = HeadlessColorPanel().Openings()[0];
    EXPECT_FALSE(opening.modal);
    EXPECT_EQ(opening.color, (platform::PanelColor{128 / 255.0f, 1.0f, 128 / 255.0f, 1.0f}));
    // Parts outside 0 to 1 are clamped, so 1.2 becomes 255 and -0.1 becomes 0. The rest is cut,
    // not rounded: 0.5 * 255 is 127.5 and is stored as 127.
    HeadlessColorPanel().Pick({1.2f, -0.1f, 0.5f, 1.0f});
    EXPECT_EQ(settings.GetColor(), 255u | 0u << 8 | 127u << 16) << "stored before the dialog ends";
    EXPECT_EQ(Packed(dialog.Swatch().Color()), settings.GetColor());
    Root::Cancel(dialog);
  };
  RunHighlightColorDialog(&root, nullptr, settings);
  EXPECT_EQ(settings.GetColor(), 255u | 0u << 8 | 127u << 16) << "Cancel takes nothing back";
  EXPECT_FALSE(HeadlessColorPanel().IsVisible()) << "the panel goes with the dialog";
  HeadlessColorPanel().Pick({0.0f, 0.0f, 0.0f, 1.0f});  // reaches nobody
  EXPECT_EQ(settings.GetColor(), 255u | 0u << 8 | 127u << 16);

  CHighlightColorDlg reopened(&root, nullptr, settings);
  EXPECT_EQ(Packed(reopened.Swatch().Color()), settings.GetColor());
}

TEST_F(HighlightColorDialog, TheSwatchLosingTheFocusClosesOnlyItsOwnPanel) {
  CHighlightColorDlg dialog(&root, nullptr, settings);
  Click(dialog);
  ASSERT_TRUE(dialog.OwnsPanel());
  LMessage(LPane_Unfocus, &dialog.Swatch(), &dialog).Send();
  EXPECT_FALSE(HeadlessColorPanel().IsVisible());

  Click(dialog);
  // Just the address matters: it identifies another owner, which takes the panel over from the
  // dialog.
  int other_owner = 0;
  platform::PanelColor color;
  platform::SystemColorPanel().Open(
      false, color, &other_owner, [](void*, const platform::PanelColor&, int) {}, false);
  LMessage(LPane_Unfocus, &dialog.Swatch(), &dialog).Send();
  EXPECT_TRUE(HeadlessColorPanel().IsVisible()) << "the panel works for someone else now";
  // The pick goes to the other owner's empty callback, so the setting still holds its default.
  HeadlessColorPanel().Pick({0.0f, 0.0f, 1.0f, 1.0f});
  EXPECT_EQ(settings.GetColor(), CAppSettings::kDefaultColor);
}

}  // namespace

}  // namespace highlight_color_dlg_test
