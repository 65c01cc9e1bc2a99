// The lengthy tasks' progress box on the Qt desktop, driven through the
// progress hook with a task held by a latch (the one-second threshold before
// the hook is called is the lengthy task runner's own, tested with it).
// tests/ui/dialogs/progress_dialog.png is a picture of the box for review,
// made with: quorvane-shot scene progress tests/ui/dialogs/progress_dialog.png
#include "ui/dialogs/progress_dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <latch>
#include <string>
#include <thread>

#include "foundation/res/str_list_res.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/timer.h"
#include "foundation/threads/cond_event.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/layout_support.h"
#include "ui/panes/ui_root_handler.h"
#include "ui/windows/window.h"

namespace {

// While the box is up: looks at it once, then lets the task finish.
class Watcher : public LHandler {
 public:
  explicit Watcher(std::latch& release) : m_release(release) {}

  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LTimer_Expire)) return LMessage::Empty();
    if (LWindow* window = LWindow::FindByKind(LWindowSpec::kDialog)) {
      auto* dialog = dynamic_cast<CSimpleProgressDialog*>(window->GetFrame());
      if (dialog) message = dialog->Message();
      if (dialog) marquee = dialog->Marquee();
      title = window->GetTitle().ToString();
      visible = window->IsVisible();
      modal = CMainLoopBase::Current()->TopHandler() == dialog;
      picture = static_cast<platform::qt::QtWindow*>(window->Native())->Widget()->grab().toImage();
    }
    m_release.count_down();
    return LMessage::Empty();
  }

  std::string message;
  std::string marquee;
  std::string title;
  bool visible = false;
  bool modal = false;
  QImage picture;

 private:
  std::latch& m_release;
};

TEST(QtProgressDialog, ALongTaskShowsItsMessageUntilItEndsAndItsResultComesBack) {
  layout_support::UseAppResources();
  platform::qt::QtEventLoop events;
  CUIRootHandler root;
  CMainLoopBase loop(&root, events);
  LWindow::InstallModalWindowQuery(loop);
  InstallLengthyTaskProgressDialog();

  // The task: held until the watcher has seen the box.
  std::latch release(1);
  LCondEvent done(LCondEvent::Reset::kManual);
  int32_t result = 0;
  std::thread task([&] {
    release.wait();
    result = 42;
    done.Set();
    events.Wake();
  });
  Watcher watcher(release);
  LTimer look(&watcher);
  look.Start(50);

  LLengthyTaskWait wait(done);
  ShowLengthyTaskProgress(wait);
  task.join();

  LStrListResRef texts;
  texts.Open(kLengthyTaskTextsName, nullptr, kResTypeStrings);
  ASSERT_FALSE(texts.GetString(1).IsEmpty());
  EXPECT_EQ(watcher.message, texts.GetString(1).ToString());
  EXPECT_EQ(watcher.marquee, ">---");
  EXPECT_EQ(watcher.title, "Progress");
  EXPECT_TRUE(watcher.visible);
  EXPECT_TRUE(watcher.modal) << "the box ran modal steps";
  EXPECT_FALSE(watcher.picture.isNull());
  EXPECT_EQ(LWindow::FindByKind(LWindowSpec::kDialog), nullptr) << "the box closed with the task";
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(wait.IsDone());
  SetLengthyTaskProgressHook({});
  loop.SetModalWindowQuery({});
}

}  // namespace
