#include "ui/menus/menu_key_dialog.h"

#include "foundation/text/numbers.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_key_reg.h"
#include "ui/panes/key_state.h"

namespace {


constexpr uint32_t kTitleText = 0;
constexpr uint32_t kPromptText = 3;

}  // namespace

CMenuKeyDlg::CMenuKeyDlg(LHandler* owner, LPane* parent, std::string_view item_title)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_prompt(this, this),
      m_key(this, this) {
  m_texts.Open(LResKey(kMenuKeyDialogName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kMenuKeyDialogName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(kTitleText).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_prompt.SetLineMode(platform::TextLayoutMode::kWrapped);
  const LStr prompt_template = m_texts.GetString(kPromptText);
  LStr prompt;
  FormatText(prompt, prompt_template.CStr(), {item_title});
  m_prompt.SetText(prompt.View());
  m_key.SetAlignment(platform::TextAlign::kCenter);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CMenuKeyDlg::~CMenuKeyDlg() = default;

LMessage CMenuKeyDlg::Handle(const LMessage& in) {
  if (in.Is(LKeyboard_Down)) {
    if (const auto* keys = dynamic_cast<const LKeyState*>(in.Origin())) {
      // The character as typed without Control or Command, so that Ctrl+K
      // reads as K and not as a control character.
      LStr display;
      if (MenuKeyForDialog(keys->CharIgnoringModifiers(), keys->Modifiers(), m_key_text, display)) {
        m_key.SetText(display.View());
        return LMessage::Empty();
      }
    }
  }
  return LModalDialog::Handle(in);
}

bool RunMenuKeyDialog(LHandler* owner, std::string_view item_title, LStr& key_text) {
  CMenuKeyDlg dialog(owner, nullptr, item_title);
  if (dialog.DoModal() != LModalDialog::kResultDefault) return false;
  key_text = dialog.KeyText();
  return true;
}

void ShowMenuKeyMessage(LHandler* owner, uint32_t message) {
  LStrListResRef texts;
  texts.Open(LResKey(kMenuKeyRegTextsName), nullptr, kResTypeStrings);
  CSimpleMessageDialog box(owner, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle)));
  box.Run(texts.GetString(message).View(), 0, false);
}

void UseMenuKeyDialogs(CMenuKeyReg& registry, LHandler* owner) {
  registry.SetKeyAsker(
      [owner](LMenuItem& item, LStr& key_text) { return RunMenuKeyDialog(owner, item.Title().View(), key_text); });
  registry.SetMessageShower([owner](uint32_t message) { ShowMenuKeyMessage(owner, message); });
}
