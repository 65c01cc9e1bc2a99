#include "ui/dialogs/save_changes_dialog.h"

#include <array>

#include "foundation/text/numbers.h"
#include "ui/controls/std_ctl.h"

namespace {

constexpr int32_t kSaveChangesStyle = 11;
constexpr uint32_t kFirstQuestion = 3;
constexpr char kUntitled[] = "untitled";

}  // namespace

CSaveChangesDialog::CSaveChangesDialog(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(kSaveChangesStyle))),
      m_save(this),
      m_cancel(this),
      m_dont_save(this),
      m_message(this, this),
      m_icon(this, this) {
  m_texts.Open(LResKey(kSaveChangesDialogName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kSaveChangesDialogName), nullptr, kResTypeLayout);
  m_save.SetTitle(m_texts.GetString(0).View());
  m_cancel.SetTitle(m_texts.GetString(1).View());
  m_dont_save.SetTitle(m_texts.GetString(2).View());
  m_message.SetLineMode(platform::TextLayoutMode::kWrapped);
  m_icon.SetPicture(AppPicture());
  SetDefaultButton(&m_save);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
}

CSaveChangesDialog::~CSaveChangesDialog() = default;

void CSaveChangesDialog::SetQuestion(uint32_t question) {
  const LStr question_text = m_texts.GetString(question + kFirstQuestion);
  const std::array<LStr, 1> names = {LStr(m_document.empty() ? std::string_view(kUntitled) : m_document)};
  LStr message;
  FormatTextList(message, question_text.CStr(), names);
  m_message.SetText(message.View());
  SetTitle(m_title);
  Reflow();
}

uint32_t CSaveChangesDialog::Ask(uint32_t question) {
  SetQuestion(question);
  for (;;) {
    switch (RunOnce(kNoTimeout)) {
      case kResultDefault:
        return kAnswerSave;
      case kResultEscape:
        return kAnswerCancel;
      case kResultDontSave:
        return kAnswerDontSave;
      default:
        break;
    }
  }
}

LMessage CSaveChangesDialog::Handle(const LMessage& in) {
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_dont_save) {
    SetResult(kResultDontSave);
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}
