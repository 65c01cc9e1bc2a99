#include "ui/dialogs/message_dialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "foundation/files/file_problem.h"
#include "platform/system/clock.h"
#include "ui/layout/layout_calc.h"

namespace {

// Names; size; placement. Between the first and the second the dialog sets
// "nowrap".
constexpr std::array<std::string_view, 3> kLayout = {
    "okbtn = 1; cancelbtn = 2; msgtx = 3; icnpn = 4;",
    "tw = max(CalcTextBoxW(msgtx), CalcTextW(msgtx, 20), nowrap*wp(msgtx));"
    "cw = CalcStdIconR(icnpn) + max(tw, CalcTwoButtonW(okbtn, cancelbtn)) + kStdSpc;"
    "ch = kStdSpc + max(hp(msgtx, tw), hp(icnpn) - kGrpSpc) + kGrpSpc + hp(okbtn) + kStdSpc;"
    "pp(0, 40, 40, 40 + cw, 40 + ch);",
    "PlaceTwoButton(okbtn, cancelbtn);PlaceStdIcon(icnpn);"
    "PlaceTextBoxLTR(msgtx, GetStdIconR(icnpn), kStdSpc, w(0) -  kStdSpc);",
};

constexpr uint32_t kFileErrorText = 1;
constexpr uint32_t kFileOpenErrorText = 2;  // "%0": the file's path, "%1": why
constexpr uint32_t kNoDocumentReason = 3;
constexpr uint32_t kFileSaveErrorText = 4;  // "%0": the file's path
constexpr uint32_t kTooLargeReason = 5;     // "%0": the limit
constexpr uint32_t kForeignReason = 6;
constexpr uint32_t kDamagedReason = 7;  // "%0": the byte offset
constexpr uint32_t kPartReadText = 8;   // "%0": the file's path, "%1": the byte offset

// `text` with "%0" and then "%1" replaced.
std::string Fill(std::string_view text, std::string_view first, std::string_view second) {
  std::string out(text);
  if (const size_t at = out.find("%0"); at != std::string::npos) out.replace(at, 2, first);
  if (const size_t at = out.find("%1"); at != std::string::npos) out.replace(at, 2, second);
  return out;
}

LStr FileErrorString(uint32_t number) {
  LStrListResRef texts;
  texts.Open(LResKey(kFileErrorDialogName), nullptr, kResTypeStrings);
  return texts.GetString(number);
}

void ShowFileMessage(LHandler* owner, LPane* parent, std::string_view text) {
  CSimpleMessageDialog dialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle)));
  dialog.Run(text, 0, false);
}

// What the reader of a file that opened found.
std::string RefusalReason(const LReadRefusal& refusal) {
  switch (refusal.kind) {
    case LReadRefusal::Kind::kForeign:
      return std::string(FileErrorString(kForeignReason).View());
    case LReadRefusal::Kind::kDamaged:
      return Fill(FileErrorString(kDamagedReason).View(), std::to_string(refusal.offset), {});
    case LReadRefusal::Kind::kUnknown:
      break;
  }
  return std::string(FileErrorString(kNoDocumentReason).View());
}

}  // namespace

CSimpleMessageDialog::CSimpleMessageDialog(LHandler* owner, LPane* parent, const LWindowSpec& desc)
    : LModalDialog(owner, parent, desc), m_ok(this), m_cancel(this), m_message(this, this), m_icon(this, this) {
  LStrListResRef texts;
  texts.Open(LResKey(kMessageDialogName), nullptr, kResTypeStrings);
  SetTitle(texts.GetString(0).View());
  m_ok.SetTitle(texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(texts.GetString(LDialog::kCancelTitleIndex).View());
  m_message.SetLineMode(platform::TextLayoutMode::kWrapped);
  m_icon.SetPicture(AppPicture());
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_ok);
  SetLayout(kLayout, LLayoutMode::kPasses);
}

CSimpleMessageDialog::~CSimpleMessageDialog() = default;

void CSimpleMessageDialog::SetLayoutVars(LLayoutCalc& calc) { calc.SetVar("nowrap", m_wrap ? 0 : 1); }

void CSimpleMessageDialog::SetMessage(std::string_view text, bool with_cancel) {
  m_cancel.ChangeState(with_cancel ? LPaneState::kShow : LPaneState::kHide);
  SetCancelButton(with_cancel ? &m_cancel : &m_ok);
  m_message.SetLineMode(m_wrap ? platform::TextLayoutMode::kWrapped : platform::TextLayoutMode::kClipped);
  m_message.SetText(text);
  Reflow();
}

uint32_t CSimpleMessageDialog::Run(std::string_view text, uint32_t timeout_s, bool with_cancel) {
  SetMessage(text, with_cancel);
  const uint64_t start = platform::MonotonicMs();
  const uint64_t limit_ms = uint64_t{timeout_s} * 1000;
  for (;;) {
    uint32_t wait_ms = kNoTimeout;
    if (limit_ms > 0) {
      const uint64_t elapsed = platform::MonotonicMs() - start;
      if (elapsed >= limit_ms) return kAnswerOk;
      wait_ms = static_cast<uint32_t>(std::min<uint64_t>(limit_ms - elapsed, kNoTimeout));
    }
    const uint32_t result = RunOnce(wait_ms);
    if (result == kResultDefault) return kAnswerOk;
    if (result == kResultEscape) break;
  }
  return with_cancel ? kAnswerCancel : kAnswerOk;
}

void ShowFileErrorDialog(LHandler* owner, LPane* parent) {
  ShowFileMessage(owner, parent, FileErrorString(kFileErrorText).View());
}

std::string FileOpenErrorText(const LStr& location, uint64_t size_limit, const LReadRefusal& refusal) {
  std::string reason = ReadProblem(location);
  if (reason.empty() && size_limit > 0 && FileSize(location) > size_limit) {
    reason = FileTooLargeReason(size_limit);
  }
  if (reason.empty()) reason = RefusalReason(refusal);
  return Fill(FileErrorString(kFileOpenErrorText).View(), DisplayLocation(location), reason);
}

std::string FileTooLargeReason(uint64_t limit) {
  return Fill(FileErrorString(kTooLargeReason).View(), std::to_string(limit >> 20) + " MB", {});
}

std::string FilePartReadText(const LStr& location, uint64_t offset) {
  return Fill(FileErrorString(kPartReadText).View(), DisplayLocation(location), std::to_string(offset));
}

std::string FileSaveErrorText(const LStr& location) {
  return Fill(FileErrorString(kFileSaveErrorText).View(), DisplayLocation(location), {});
}

void ShowFileOpenError(LHandler* owner, LPane* parent, const LStr& location, uint64_t size_limit,
                       const LReadRefusal& refusal) {
  ShowFileMessage(owner, parent, FileOpenErrorText(location, size_limit, refusal));
}

void ShowFileSaveError(LHandler* owner, LPane* parent, const LStr& location) {
  ShowFileMessage(owner, parent, FileSaveErrorText(location));
}

void ShowFilePartRead(LHandler* owner, LPane* parent, const LStr& location, uint64_t offset) {
  ShowFileMessage(owner, parent, FilePartReadText(location, offset));
}
