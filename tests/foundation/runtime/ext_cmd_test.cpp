// Launch requests: the documents named on the command line reach the main
// loop as one "CExtCmd_Open" each, or one with no document when none is.
#include "foundation/runtime/ext_cmd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/files/location.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ext_cmd_test {

namespace {

// Keeps the locations of every "CExtCmd_Open" it gets.
class OpenRecorder : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CExtCmd_Open)) {
      const auto* command = static_cast<const CExtCmd*>(in.Origin());
      std::vector<std::string>& paths = opened.emplace_back();
      LStr location;
      for (uint32_t i = 0; command->GetPath(i, location); ++i) paths.push_back(location.ToString());
      EXPECT_FALSE(command->GetPath(command->PathCount(), location));
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  std::vector<std::vector<std::string>> opened;
};

TEST(ExtCmd, LaunchWithoutDocumentsSendsOneEmptyOpen) {
  OpenRecorder main_loop;
  SendLaunchOpenCommands(&main_loop, {});
  ASSERT_EQ(main_loop.opened.size(), 1u);
  EXPECT_TRUE(main_loop.opened[0].empty());
}

TEST(ExtCmd, LaunchWithDocumentsSendsOneOpenForEach) {
  OpenRecorder main_loop;
  const std::vector<std::string> paths = {"/shows/Gala.qvs", "rehearsal.qvs"};
  SendLaunchOpenCommands(&main_loop, paths);
  ASSERT_EQ(main_loop.opened.size(), 2u);
  EXPECT_EQ(main_loop.opened[0], std::vector<std::string>{"file:///Root/shows/Gala.qvs"});
  // A relative path is taken from the current folder.
  EXPECT_EQ(main_loop.opened[1],
            std::vector<std::string>{LocationFromPath("rehearsal.qvs").ToString()});
  EXPECT_NE(main_loop.opened[1][0], "rehearsal.qvs");
}

TEST(ExtCmd, GetPathPastTheEndLeavesTheOutputAlone) {
  CExtCmd command("open");
  command.AddPath(LStr("file:///Root/a"));
  LStr location("unchanged");
  EXPECT_TRUE(command.GetPath(0, location));
  EXPECT_EQ(location.View(), "file:///Root/a");
  location = LStr("unchanged");
  EXPECT_FALSE(command.GetPath(1, location));
  EXPECT_EQ(location.View(), "unchanged");
  EXPECT_EQ(command.Text().View(), "open");
}

}  // namespace

}  // namespace ext_cmd_test
