#include "ui/dialogs/progress_dialog.h"

#include <string_view>

#include "foundation/res/str_list_res.h"
#include "foundation/runtime/main_loop.h"
#include "ui/dialogs/app_icon.h"
#include "ui/draw/picture.h"
#include "ui/layout/layout_calc.h"

namespace {

constexpr std::string_view kMarqueeStrip = "--->---";
constexpr uint32_t kMarqueeChars = 4;

}  // namespace

CSimpleProgressDialog::CSimpleProgressDialog(LHandler* owner)
    : LModalDialog(owner, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_message(this, this),
      m_icon(this, this),
      m_marquee(this, this),
      m_button(this),
      m_bar(this) {
  m_icon.SetPicture(AppPicture());
  m_marquee.SetText(MarqueeText(0).View());
  m_marquee.ChangeState(LPaneState::kHide);  // the busy bar shows that work goes on
  m_texts.Open(LResKey(kProgressDialogName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kProgressDialogName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_button.SetTitle(m_texts.GetString(1).View());
  SetDefaultButton(&m_button);
  SetCancelButton(&m_button);
  m_bar.SetMaximum(0);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CSimpleProgressDialog::~CSimpleProgressDialog() = default;

LStr CSimpleProgressDialog::MarqueeText(uint32_t step) {
  const size_t start = 3 - step % 4;
  return LStr(kMarqueeStrip.substr(start, kMarqueeChars));
}

void CSimpleProgressDialog::SetMessage(std::string_view text) {
  m_message.SetText(text);
  if (!Window() || !Window()->IsVisible()) Reflow();
}

void CSimpleProgressDialog::SetLayoutVars(LLayoutCalc& calc) {
  calc.SetVar("msgchars", static_cast<int32_t>(m_message_chars));
}

void ShowLengthyTaskProgress(LLengthyTaskWait& task) {
  LHandler* root = CMainLoopBase::AppRoot();
  if (!CMainLoopBase::Current() || !root) {
    while (!task.WaitFor(kProgressDelayMs)) {
    }
    return;
  }
  LStrListResRef texts;
  texts.Open(LResKey(kLengthyTaskTextsName), nullptr, kResTypeStrings);
  CSimpleProgressDialog dialog(root);
  dialog.SetMessage(texts.GetString(1).View());
  // The end of the task wakes the main loop, so each step returns at once.
  while (!task.IsDone()) dialog.RunOnce(LModalDialog::kNoTimeout);
}

void InstallLengthyTaskProgressDialog() { SetLengthyTaskProgressHook(&ShowLengthyTaskProgress); }
