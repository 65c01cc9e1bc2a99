// The message box: the application's icon, a message and an OK button, with
// an optional Cancel button and an optional time-out, and the file-error
// message every document open and save path shows after a failure.
// Texts: the 'CST#' list "CSIMPLEMESSAGEDIALOG" gives the window title
// (string 0), OK's title (1) and Cancel's title (2); the file-error message
// is string 1 of "CFILEERRDIALOG", and the messages that name their file are
// strings 2 (could not be opened, and why), 3 (the reason for a file that
// opens but is no document of the kind, or is damaged, when its reader cannot
// tell which), 4 (could not be written), 5 (the reason for a file past the
// size a window reads), 6 (not a document of the kind) and 7 (damaged at a
// byte offset). The layout is the program's own: the
// message is at most 50 characters wide (at least 20) unless wrapping is off,
// right of the icon, above the two buttons at the bottom right.
// OK is the default button; Escape and the close box press Cancel when it is
// shown, else OK. Run answers 1 for OK (and for the time-out) and 0 for
// Cancel. Each modal step waits at most until the time-out is due, so the
// time-out ends the run even when no event comes.
// Layout panes: 1 OK, 2 Cancel, 3 the message, 4 the icon.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/records/read_faults.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/app_icon.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/text_pane.h"

inline constexpr char kMessageDialogName[] = "CSIMPLEMESSAGEDIALOG";
inline constexpr char kFileErrorDialogName[] = "CFILEERRDIALOG";

class CSimpleMessageDialog : public LModalDialog {
 public:
  static constexpr uint32_t kAnswerOk = 1;
  static constexpr uint32_t kAnswerCancel = 0;

  CSimpleMessageDialog(LHandler* owner, LPane* parent, const LWindowSpec& desc);
  ~CSimpleMessageDialog() override;

  // Shows `text` and runs until OK, Cancel or `timeout_s` seconds (0: no
  // time-out); see the header comment for the answers.
  uint32_t Run(std::string_view text, uint32_t timeout_s, bool with_cancel);
  // What Run does before it runs: shows `text`, shows or hides Cancel and
  // lays the dialog out.
  void SetMessage(std::string_view text, bool with_cancel);

  // Wrapping on (the default) keeps the message at most 50 characters wide;
  // off lets it take its natural width.
  void SetWrap(bool wrap) noexcept { m_wrap = wrap; }
  bool Wraps() const noexcept { return m_wrap; }
  const std::string& Message() const noexcept { return m_message.Text(); }
  LStdButton& OkButton() noexcept { return m_ok; }
  LStdButton& CancelButtonPane() noexcept { return m_cancel; }

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;

 private:
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_message;
  LPicturePane m_icon;
  bool m_wrap = true;
};

// Shows string 1 of "CFILEERRDIALOG" in a message box (a dialog window of
// style 0 inside `parent`'s window when given), without time-out and without
// Cancel, and closes it.
void ShowFileErrorDialog(LHandler* owner, LPane* parent);
// The message for a document at `location` that could not be opened: its
// path and the reason (foundation/files/file_problem.h); for a file that
// opens, that it is larger than `size_limit` bytes (string 5; 0: no limit),
// or else what its reader found (`refusal`): not a document of this kind,
// damaged at byte N, or when the reader cannot tell, either.
std::string FileOpenErrorText(const LStr& location, uint64_t size_limit = 0, const LReadRefusal& refusal = {});
// The reason a file larger than `limit` bytes gives: string 5, naming the
// limit in MB.
std::string FileTooLargeReason(uint64_t limit);
// The message for a document at `location` that was read only up to the
// fault at byte `offset`: what came before it is open.
std::string FilePartReadText(const LStr& location, uint64_t offset);
// The message for a document that could not be written to `location`.
std::string FileSaveErrorText(const LStr& location);
// FileOpenErrorText and FileSaveErrorText shown as ShowFileErrorDialog shows
// its message.
void ShowFileOpenError(LHandler* owner, LPane* parent, const LStr& location, uint64_t size_limit = 0,
                       const LReadRefusal& refusal = {});
void ShowFileSaveError(LHandler* owner, LPane* parent, const LStr& location);
void ShowFilePartRead(LHandler* owner, LPane* parent, const LStr& location, uint64_t offset);
