// The view-preferences window: a row's family opens the font panel, a font
// chosen there is stored for the row, clearing the family resets the font,
// and the panel follows the list's focus.
#include "ui/dialogs/view_prefs_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/records/param_list.h"
#include "platform/headless/font_panel_headless.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/view_prefs.h"
#include "ui/draw/font.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace view_prefs_dlg_test {

namespace {

using platform::PanelFont;

class ViewPrefsDlg : public window_support::WindowTest {
 protected:
  ViewPrefsDlg() {
    layout_support::UseAppResources();
    RegisterParamListSchemas();
    panel.Reset();
    CViewPrefs::Instance().SetStore(list.get());
  }
  ~ViewPrefsDlg() override {
    CViewPrefs::Instance().SetStore(nullptr);
    panel.Reset();
  }

  CVPFontCell& Row(CVPFontList& fonts, int32_t row) {
    return static_cast<CVPFontCell&>(*CCellListPane::CellRef(fonts, {0, row}, false).Frame());
  }
  // Focuses a row's family as a click on it would, in a key window.
  void Focus(CViewPrefsDlg& dialog, int32_t row) {
    dialog.SelectWindow();
    dialog.List().FocusCellAt({0, row});
  }

  platform::headless::RecordingFontPanel& panel = platform::headless::HeadlessFontPanel();
  LRecPtr list = LParamList::NewList();
  CUIRootHandler root;
};

TEST_F(ViewPrefsDlg, AFontChosenForTheFocusedRowIsStoredShownAndKeepsTheFocus) {
  CViewPrefsDlg dialog(&root, nullptr);
  Focus(dialog, 1);
  ASSERT_FALSE(panel.Openings().empty()) << "focusing a row's family in the key window opens the panel";
  const auto& opening = panel.Openings().back();
  EXPECT_FALSE(opening.modal);
  EXPECT_EQ(opening.attributes, platform::kFontPanelSize);
  const LFont user(platform::FontKind::kUser);
  EXPECT_EQ(opening.font.family, user.FamilyName()) << "no choice yet: the font as it is drawn";
  EXPECT_FLOAT_EQ(opening.font.size, static_cast<float>(user.PointSize()));

  panel.Pick({"DejaVu Serif Bold", "DejaVu Serif", 16.0f, true, false});
  PanelFont stored;
  ASSERT_TRUE(CViewPrefs::Instance().GetFont(1, stored));
  EXPECT_EQ(stored.family, "DejaVu Serif");
  EXPECT_FLOAT_EQ(stored.size, 16.0f);
  EXPECT_FALSE(CViewPrefs::Instance().GetFont(0, stored)) << "only the focused row";
  CLPoint focused;
  ASSERT_TRUE(dialog.List().GetFocusCell(focused));
  EXPECT_EQ(focused, (CLPoint{0, 1}));
  EXPECT_EQ(Row(dialog.List(), 1).Family().Text(), "DejaVu Serif 16");
  EXPECT_TRUE(panel.IsVisible()) << "the panel stays up";

  // Reopened, the panel shows the stored choice.
  dialog.List().OpenPanel();
  EXPECT_EQ(panel.Openings().back().font.family, "DejaVu Serif");
  EXPECT_FLOAT_EQ(panel.Openings().back().font.size, 16.0f);
}

TEST_F(ViewPrefsDlg, AFontChosenWhileADialogIsInFrontIsIgnored) {
  CViewPrefsDlg dialog(&root, nullptr);
  Focus(dialog, 2);
  LFrame message(&root, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
  message.SelectWindow();
  panel.Pick({"", "DejaVu Serif", 16.0f, false, false});
  PanelFont stored;
  EXPECT_FALSE(CViewPrefs::Instance().GetFont(2, stored));
}

TEST_F(ViewPrefsDlg, ClearingARowsFamilyResetsItsFont) {
  CViewPrefs::Instance().SetFont(3, {"", "DejaVu Sans Mono", 9.0f, false, false});
  CViewPrefsDlg dialog(&root, nullptr);
  Focus(dialog, 3);
  CTextSlot& family = Row(dialog.List(), 3).Family();
  EXPECT_EQ(family.Text(), "DejaVu Sans Mono 9");
  ASSERT_TRUE(family.Perform(platform::TextFieldCommand::kDelete));
  PanelFont stored;
  EXPECT_FALSE(CViewPrefs::Instance().GetFont(3, stored));
  const LFont fixed(platform::FontKind::kUserFixedPitch);
  EXPECT_NE(fixed.FamilyName(), "DejaVu Sans Mono");
  EXPECT_EQ(Row(dialog.List(), 3).Family().Text(),
            CVPFontCell::FontText({"", fixed.FamilyName(), static_cast<float>(fixed.PointSize()), false, false}))
      << "the default in use shows again";

  // Clearing a row that keeps its default stores nothing and shows it again.
  Focus(dialog, 0);
  const std::string system_font = Row(dialog.List(), 0).Family().Text();
  ASSERT_TRUE(Row(dialog.List(), 0).Family().Perform(platform::TextFieldCommand::kDelete));
  EXPECT_EQ(LParamList::GetSublist(LParamList::GetSublist(list.get(), "fonts"), "0"), nullptr);
  EXPECT_EQ(Row(dialog.List(), 0).Family().Text(), system_font);
}

// Each row shows the font in use, its family and size, and draws it in that
// font; a font the user chose shows as chosen.
TEST_F(ViewPrefsDlg, EachRowShowsItsFontInUseInThatFont) {
  CViewPrefs::Instance().SetFont(1, {"", "DejaVu Serif", 16.5f, false, false});
  CViewPrefsDlg dialog(&root, nullptr);
  for (int32_t row = 0; row < CViewPrefs::kFontCount; ++row) {
    SCOPED_TRACE(row);
    const LFont standard(static_cast<platform::FontKind>(row));
    Focus(dialog, row);  // a live row
    CTextSlot& family = Row(dialog.List(), row).Family();
    EXPECT_EQ(family.Font(), standard);
    const std::string in_use = row == 1 ? "DejaVu Serif 16.5"
                                        : CVPFontCell::FontText({"", standard.FamilyName(),
                                                                 static_cast<float>(standard.PointSize()), false, false});
    EXPECT_EQ(family.Text(), in_use);
    EXPECT_FALSE(family.Text().empty());
  }
}

TEST_F(ViewPrefsDlg, ThePanelClosesWhenTheListLosesTheFocusGoesOrItsWindowIsClosed) {
  {
    CViewPrefsDlg dialog(&root, nullptr);
    Focus(dialog, 0);
    ASSERT_TRUE(panel.IsVisible());
    dialog.List().ChangeState(LPaneState::kUnfocus);
    EXPECT_FALSE(panel.IsVisible()) << "the focus left the list";
    Focus(dialog, 0);
    ASSERT_TRUE(panel.IsVisible());
  }
  EXPECT_FALSE(panel.IsVisible()) << "the list went";

  CViewPrefsDlg dialog(&root, nullptr);
  Focus(dialog, 0);
  ASSERT_TRUE(panel.IsVisible());
  window_support::Headless(dialog).Report(platform::WindowEvent::kClose);
  EXPECT_FALSE(dialog.Window()->IsVisible()) << "the close box hides the window, which has no buttons";
  EXPECT_FALSE(panel.IsVisible()) << "the window left the screen";
}

// The window has no buttons: Close Window is how the keyboard or the menu
// closes it, whether the list, a row's family or nothing has the focus.
TEST_F(ViewPrefsDlg, CloseWindowIsOfferedAndHidesTheWindow) {
  LMenuBar bar(&root);
  auto window_menu = std::make_unique<LMenu>(&bar, "Window");
  LMenu* const menu = window_menu.get();
  bar.AddMenu(std::move(window_menu));
  LMenuItem* const close = menu->AddItem(std::make_unique<LMenuItem>(menu, "Close Window", LStdCmd_Close));
  CViewPrefsDlg dialog(&root, nullptr);
  const struct {
    const char* name;
    int32_t focused_row;  // -1: nothing focused
  } kFocus[] = {{"nothing focused", -1}, {"a row's family focused", 2}};
  for (const auto& c : kFocus) {
    SCOPED_TRACE(c.name);
    dialog.SelectWindow();
    if (c.focused_row >= 0) dialog.List().FocusCellAt({0, c.focused_row});
    ASSERT_TRUE(dialog.Window()->IsVisible());
    LHandler* const target = LWindow::CommandTarget(dialog.Window()->Native());
    ASSERT_NE(target, nullptr);
    RunMenuReadyPass(target);
    EXPECT_TRUE(close->IsEnabled());
    LMessage(LMenuItem_Selected, close, target).Send();
    EXPECT_FALSE(dialog.Window()->IsVisible());
    EXPECT_FALSE(panel.IsVisible());
  }
}

}  // namespace

}  // namespace view_prefs_dlg_test
