// The lengthy tasks' progress box on the Qt desktop, driven through the
// progress hook with a task held by a latch (the one-second threshold before
// the hook is called is the lengthy task runner's own, tested with it). Work
// going on shows as Qt's busy indicator, never as text.
// tests/ui/dialogs/progress_dialog.png is a picture of the box for review,
// made with: quorvane-shot scene progress tests/ui/dialogs/progress_dialog.png
#include "ui/dialogs/progress_dialog.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QProgressBar>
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

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace progress_dialog_offscreen_test {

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
      QWidget* widget = static_cast<platform::qt::QtWindow*>(window->Native())->Widget();
      picture = widget->grab().toImage();
      if (dialog) {
        marquee_rect = dialog->MarqueePane().Frame();
        indeterminate = dialog->Bar().IsIndeterminate();
      }
      for (const QProgressBar* bar : widget->findChildren<QProgressBar*>()) {
        if (bar->isVisible()) qt_busy_bars += bar->minimum() == 0 && bar->maximum() == 0 ? 1 : 0;
      }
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
  CLRect marquee_rect;
  bool indeterminate = false;
  int qt_busy_bars = 0;  // shown QProgressBars in Qt's busy mode (range 0 to 0)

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
  ASSERT_FALSE(watcher.picture.isNull());
  EXPECT_TRUE(watcher.indeterminate);
  EXPECT_EQ(watcher.qt_busy_bars, 1) << "the platform's busy indicator";
  // Where the marquee text is laid out, nothing is drawn: one colour only.
  const CLRect& text = watcher.marquee_rect;
  ASSERT_GT(text.right - text.left, 0);
  ASSERT_GT(text.bottom - text.top, 0);
  const QColor ground = watcher.picture.pixelColor(text.left, text.top);
  int drawn = 0;
  for (int32_t y = text.top; y < text.bottom; ++y) {
    for (int32_t x = text.left; x < text.right; ++x) drawn += watcher.picture.pixelColor(x, y) != ground ? 1 : 0;
  }
  EXPECT_EQ(drawn, 0) << "no text marquee";
  EXPECT_EQ(LWindow::FindByKind(LWindowSpec::kDialog), nullptr) << "the box closed with the task";
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(wait.IsDone());
  SetLengthyTaskProgressHook({});
  loop.SetModalWindowQuery({});
}

}  // namespace

}  // namespace progress_dialog_offscreen_test
