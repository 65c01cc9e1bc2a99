// The progress box of lengthy tasks: a modal dialog with the application's
// icon, a one-line message, a progress bar, a marquee text and one button
// (both its default and its cancel button), shown while a task that took
// longer than a second runs (foundation/threads/lengthy_task.h).
// Texts: the 'CST#' list "CSIMPLEPROGRESSDIALOG" gives the window title
// (string 0) and the button's title (string 1); the lengthy tasks' message is
// string 1 of "CLENGTHYTASK". The layout is the 'LAYO' resource
// "CSIMPLEPROGRESSDIALOG"; before it runs, its variable "msgchars" holds the
// message width in characters (20 unless set).
// The marquee text holds 4 characters of "--->---" from index 3 - step:
// ">---" for step 0, which the dialog keeps. It sizes the button row but is
// never shown: the progress bar is the platform's busy indicator (it knows
// no share done) and says that work goes on. The picture is the 'TPNG' "APP".
// Layout panes: 1 the message, 2 the icon, 3 the marquee, 4 the button, 5
// the progress bar.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "foundation/threads/lengthy_task.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/text_pane.h"

inline constexpr char kProgressDialogName[] = "CSIMPLEPROGRESSDIALOG";
inline constexpr char kLengthyTaskTextsName[] = "CLENGTHYTASK";

class CSimpleProgressDialog : public LModalDialog {
 public:
  static constexpr uint32_t kDefaultMessageChars = 20;

  // A dialog window owned by `owner` (the application root for lengthy
  // tasks), hidden until it runs.
  explicit CSimpleProgressDialog(LHandler* owner);
  ~CSimpleProgressDialog() override;

  // Sets the message; lays the dialog out again while it is not on screen.
  void SetMessage(std::string_view text);
  const std::string& Message() const noexcept { return m_message.Text(); }
  void SetMessageChars(uint32_t chars) noexcept { m_message_chars = chars; }
  const std::string& Marquee() const noexcept { return m_marquee.Text(); }
  const LTextPane& MarqueePane() const noexcept { return m_marquee; }
  const LProgressBar& Bar() const noexcept { return m_bar; }

  // The 4 characters of "--->---" from index 3 - step (step taken modulo 4).
  static LStr MarqueeText(uint32_t step);

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LTextPane m_message;
  LPicturePane m_icon;
  LTextPane m_marquee;
  LStdButton m_button;
  LProgressBar m_bar;
  uint32_t m_message_chars = kDefaultMessageChars;
};

// The lengthy tasks' progress hook: shows a progress dialog with string 1 of
// "CLENGTHYTASK" as its message, owned by the application root, and runs it
// one modal step at a time until the task is done; then it closes. Without
// a main loop it waits for the task.
void ShowLengthyTaskProgress(LLengthyTaskWait& task);
// Installs ShowLengthyTaskProgress as the lengthy tasks' progress hook.
void InstallLengthyTaskProgressDialog();
