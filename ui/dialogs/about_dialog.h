// The About box: the application's icon, its name in large type, its
// version, a short description, OK (default and cancel button) and a link
// button that opens the application's web address in the user's browser.
// Texts: the 'CST#' list "ABOUT" gives the window title (string 0), OK's
// title (1), the link button's title (2), the description (3), the web
// address used when the caller gives none (4), the text before the version
// (5) and the name shown large (6). An empty name hides it; no web address
// hides the link button; no version string hides the version line.
// The layout is the 'LAYO' resource "ABOUT": name, version and description
// stacked right of the icon, OK at the bottom right with the link button
// left of it.
// Layout panes: 1 OK, 2 the link button, 3 the description, 4 the icon,
// 5 the version, 6 the name.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/app_icon.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/text_pane.h"

inline constexpr char kAboutDialogName[] = "ABOUT";

class CAboutDialog : public LModalDialog {
 public:
  // `web_address` empty: string 4's. `version` empty: no version line.
  CAboutDialog(LHandler* owner, std::string_view web_address, std::string_view version);
  ~CAboutDialog() override;

  const std::string& WebAddress() const noexcept { return m_web_address; }
  LTextPane& VersionText() noexcept { return m_version; }
  LStdButton& OkButton() noexcept { return m_ok; }
  LStdButton& LinkButton() noexcept { return m_link; }
  LTextPane& NameText() noexcept { return m_name; }

  // A press of the link button opens the web address and is consumed.
  LMessage Handle(const LMessage& in) override;

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_link;
  LTextPane m_main;
  LPicturePane m_icon;
  LTextPane m_version;
  LTextPane m_name;
  std::string m_web_address;
};

// Shows the About box for the application's `version` (with string 4's web
// address) and runs it until OK, then closes it: what the About command does.
void RunAboutDialog(LHandler* owner, std::string_view version);
