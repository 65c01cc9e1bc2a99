// The application's link to Qt's application object, wired as the
// application wires it: singletons made at launch, the launch's open
// commands, activation, quit requests from outside and the end of the loop.
#include "platform/qt/app_bridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/ext_cmd.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/root_handler.h"
#include "platform/qt/qt_event_loop.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace app_bridge_offscreen_test {

namespace {

// The application's root: keeps the locations of each "CExtCmd_Open" and
// answers quit requests as the test says.
class RecordingRoot : public CAppRootHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CExtCmd_Open)) {
      const auto* command = static_cast<const CExtCmd*>(in.Origin());
      std::vector<std::string>& paths = opened.emplace_back();
      LStr location;
      for (uint32_t i = 0; command->GetPath(i, location); ++i) paths.push_back(location.ToString());
      return LMessage::Empty();
    }
    return CAppRootHandler::Handle(in);
  }
  std::vector<std::vector<std::string>> opened;
  bool refuse_quit = false;
  int quit_questions = 0;

 protected:
  bool MayQuit() override {
    ++quit_questions;
    return !refuse_quit;
  }
};

struct App {
  platform::qt::QtEventLoop events;
  std::unique_ptr<RecordingRoot> root;
  std::unique_ptr<CMainLoopBase> main_loop;
  int created = 0;
  int deleted = 0;
  platform::qt::AppBridge bridge{{
      .create_singletons =
          [this] {
            ++created;
            root = std::make_unique<RecordingRoot>();
            main_loop = std::make_unique<CMainLoopBase>(root.get(), events);
          },
      .finish_launching =
          [this](const std::vector<std::string>& paths) {
            SendLaunchOpenCommands(main_loop.get(), paths);
          },
      .set_active = [this](bool active) { main_loop->SetActive(active); },
      .request_quit = [this] { main_loop->RequestQuit(); },
      .delete_singletons =
          [this] {
            ++deleted;
            main_loop.reset();
            root.reset();
          },
  }};
};

TEST(AppBridge, LaunchWithoutDocumentsSendsOneOpenWithAnEmptyList) {
  App app;
  app.bridge.Launch({});
  EXPECT_EQ(app.created, 1);
  EXPECT_TRUE(app.root->opened.empty());  // comes from the loop's first turn
  app.events.RunOnce(0);
  ASSERT_EQ(app.root->opened.size(), 1u);
  EXPECT_TRUE(app.root->opened[0].empty());
  app.bridge.Launch({"/again.qvs"});  // launching is once
  app.events.RunOnce(0);
  EXPECT_EQ(app.root->opened.size(), 1u);
  EXPECT_EQ(app.created, 1);
}

TEST(AppBridge, LaunchWithTwoDocumentsSendsTwoOpensOfOneEach) {
  App app;
  app.bridge.Launch({"/shows/Gala.qvs", "/shows/Matinee.qvs"});
  app.events.RunOnce(0);
  EXPECT_EQ(app.root->opened, (std::vector<std::vector<std::string>>{
                                  {"file:///Root/shows/Gala.qvs"}, {"file:///Root/shows/Matinee.qvs"}}));
}

TEST(AppBridge, QuitFromOutsideIsARequestTheApplicationMayRefuse) {
  App app;
  app.bridge.Launch({});
  app.events.RunOnce(0);
  app.root->refuse_quit = true;
  QEvent close_all(QEvent::Quit);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &close_all);
  EXPECT_EQ(app.root->quit_questions, 1);
  EXPECT_TRUE(app.main_loop->IsQuitPending());

  // Accepted: the loop ends, and the singletons go with it, once.
  app.root->refuse_quit = false;
  QCoreApplication::sendEvent(QCoreApplication::instance(), &close_all);
  EXPECT_EQ(app.events.Run(), 0);
  EXPECT_EQ(app.deleted, 1);
  EXPECT_EQ(app.main_loop, nullptr);
}

TEST(AppBridge, ApplicationStateSetsTheActiveFlag) {
  App app;
  app.bridge.Launch({});
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  ASSERT_NE(gui, nullptr);
  emit gui->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(app.main_loop->IsActive());
  emit gui->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(app.main_loop->IsActive());
}

TEST(AppBridge, SingletonsGoWithTheBridgeWhenTheLoopNeverRan) {
  int deleted = 0;
  {
    platform::qt::AppHooks hooks;
    hooks.delete_singletons = [&] { ++deleted; };
    platform::qt::AppBridge bridge(hooks);
    bridge.Launch({});
  }
  EXPECT_EQ(deleted, 1);
  {
    platform::qt::AppHooks hooks;
    hooks.delete_singletons = [&] { ++deleted; };
    platform::qt::AppBridge never_launched(hooks);
  }
  EXPECT_EQ(deleted, 1);
}

}  // namespace

}  // namespace app_bridge_offscreen_test
