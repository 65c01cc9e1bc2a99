#include "ui/dialogs/about_dialog.h"

#include "foundation/runtime/open_url.h"
#include "ui/controls/std_ctl.h"
#include "ui/draw/font.h"

namespace {

constexpr int32_t kNameSizePercent = 200;

enum : uint32_t {
  kWindowTitle = 0,
  kOkTitle = 1,
  kLinkTitle = 2,
  kMainText = 3,
  kWebAddress = 4,
  kVersionPrefix = 5,
  kNameText = 6,
};

}  // namespace

CAboutDialog::CAboutDialog(LHandler* owner, std::string_view web_address, std::string_view version)
    : LModalDialog(owner, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_link(this),
      m_main(this, this),
      m_icon(this, this),
      m_version(this, this),
      m_name(this, this) {
  m_texts.Open(LResKey(kAboutDialogName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kAboutDialogName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(kWindowTitle).View());
  m_ok.SetTitle(m_texts.GetString(kOkTitle).View());
  m_link.SetTitle(m_texts.GetString(kLinkTitle).View());

  m_main.SetLineMode(platform::TextLayoutMode::kClipped);
  m_main.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_main.SetText(m_texts.GetString(kMainText).View());
  m_icon.SetPicture(AppPicture());

  m_version.SetFont(LFont(platform::FontKind::kSmallSystem));
  if (version.empty()) {
    m_version.ChangeState(LPaneState::kHide);
  } else {
    m_version.SetText(std::string(m_texts.GetString(kVersionPrefix).View()) + std::string(version));
  }

  LFont large(platform::FontKind::kSystem);
  large.WithRelativeSize(kNameSizePercent);
  m_name.SetFont(large);
  const LStr name = m_texts.GetString(kNameText);
  if (name.IsEmpty()) m_name.ChangeState(LPaneState::kHide);
  m_name.SetText(name.View());

  m_web_address = web_address.empty() ? m_texts.GetString(kWebAddress).ToString() : std::string(web_address);
  if (m_web_address.empty()) m_link.ChangeState(LPaneState::kHide);

  SetDefaultButton(&m_ok);
  SetCancelButton(&m_ok);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CAboutDialog::~CAboutDialog() = default;

LMessage CAboutDialog::Handle(const LMessage& in) {
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_link) {
    OpenURLText(m_web_address);
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}

void RunAboutDialog(LHandler* owner, std::string_view version) {
  CAboutDialog about(owner, "", version);
  about.DoModal();
}
