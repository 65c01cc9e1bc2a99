// The running copy's lock and hand-over, on the headless loop: the first
// claim runs here and serves; a later claim, made on a thread of its own as
// a second process would make it, hands over its documents made absolute and
// is answered while the loop turns; a stalled peer holds nobody up; a socket
// left by a dead copy is replaced; another display keeps its own copy.
#include "app/running_copy.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_loop.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace running_copy_test {

namespace {

namespace fs = std::filesystem;
using Start = CRunningCopy::Start;

class RunningCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() / ("quorvane-running-copy-" + std::to_string(getpid()));
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    chmod(m_folder.c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(m_folder); }

  // A claim as a later start makes it, on a thread of its own.
  std::future<Start> ClaimElsewhere(std::string display, std::vector<std::string> paths) {
    return std::async(std::launch::async, [this, display, paths] {
      CRunningCopy later;
      std::string error;
      return later.Claim(m_folder.string(), display, paths, error);
    });
  }

  // Turns the loop until `claim` ended (bounded); its answer.
  std::optional<Start> TurnUntil(std::future<Start>& claim) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CRunningCopy::kHandOverWaitMs);
    while (claim.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      m_loop.RunOnce(50);
    }
    return claim.get();
  }

  fs::path m_folder;
  platform::headless::HeadlessLoop m_loop;
};

TEST_F(RunningCopy, ALaterStartHandsItsDocumentsMadeAbsoluteToTheRunningCopy) {
  CRunningCopy first;
  std::string error;
  ASSERT_EQ(first.Claim(m_folder.string(), ":0", {}, error), Start::kRunHere) << error;
  ASSERT_TRUE(first.IsServing());
  std::vector<std::vector<std::string>> requests;
  first.Serve(m_loop, [&](std::vector<std::string> paths) { requests.push_back(std::move(paths)); });

  // A peer that connects, sends part of a request and stalls holds up neither
  // the loop nor the next start.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (m_folder / (CRunningCopy::BaseName(":0") + ".sock")).string();
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
  const int stalled = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(stalled, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(send(stalled, "QVOP", 4, MSG_NOSIGNAL), 4);
  m_loop.RunOnce(0);

  const std::string here = fs::current_path().string();
  std::future<Start> with_documents = ClaimElsewhere(":0", {"show.dmq", "/shows/patch one.dmp"});
  EXPECT_EQ(TurnUntil(with_documents), Start::kHandedOver);
  std::future<Start> without = ClaimElsewhere(":0", {});
  EXPECT_EQ(TurnUntil(without), Start::kHandedOver);
  close(stalled);

  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], (std::vector<std::string>{here + "/show.dmq", "/shows/patch one.dmp"}));
  EXPECT_TRUE(requests[1].empty());

  // A copy that stops serving takes its socket's name away (a start then
  // waits for the lock).
  first.StopServing();
  EXPECT_FALSE(fs::exists(socket_path));
}

TEST_F(RunningCopy, ASocketLeftByADeadCopyIsReplacedAndEachDisplayKeepsItsOwnCopy) {
  // What a killed copy leaves: the lock file, unlocked, and a socket nobody
  // listens on.
  const fs::path base = m_folder / CRunningCopy::BaseName(":0");
  { CRunningCopy dead; std::string error; ASSERT_EQ(dead.Claim(m_folder.string(), ":0", {}, error), Start::kRunHere); }
  const int left = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = base.string() + ".sock";
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
  ASSERT_EQ(bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(left);
  ASSERT_TRUE(fs::exists(base.string() + ".lock"));

  CRunningCopy next;
  std::string error;
  ASSERT_EQ(next.Claim(m_folder.string(), ":0", {}, error), Start::kRunHere) << error;
  EXPECT_TRUE(next.IsServing()) << error;
  std::vector<std::vector<std::string>> requests;
  next.Serve(m_loop, [&](std::vector<std::string> paths) { requests.push_back(std::move(paths)); });

  // Another display runs a copy of its own; the screens of one display share
  // theirs.
  std::future<Start> other_display = ClaimElsewhere(":1", {"/a.dmq"});
  EXPECT_EQ(TurnUntil(other_display), Start::kRunHere);
  EXPECT_TRUE(requests.empty());
  file_test::ScopedEnv env;
  env.Unset("WAYLAND_DISPLAY");
  env.Set("DISPLAY", ":1.0");
  EXPECT_EQ(CRunningCopy::CurrentDisplay(), ":1");
  EXPECT_EQ(CRunningCopy::BaseName(CRunningCopy::CurrentDisplay()), "quorvane-%3A1");
  env.Set("WAYLAND_DISPLAY", "wayland-0");
  EXPECT_EQ(CRunningCopy::CurrentDisplay(), "wayland-0");
}

TEST(RunningCopyRequest, OnlyWholeRequestsOfAbsolutePathsAreTaken) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    bool whole;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {CRunningCopy::EncodeRequest(std::vector<std::string>{"/a b.dmq", "relative.dmp", "", "/c"}), true, {"/a b.dmq", "/c"}},
      {"QVOPEN1\0"s, true, {}},
      {"QVOPEN1\0/a.dmq\0\0/b\0"s, true, {"/a.dmq", "/b"}},
      {"QVOPEN1\0/a.dm"s, false, {}},  // cut short
      {"QVOPEN1"s, false, {}},
      {"QVOPEN2\0/a\0"s, false, {}},
      {""s, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> paths{"left over"};
    EXPECT_EQ(CRunningCopy::DecodeRequest(c.bytes, paths), c.whole) << testing::PrintToString(c.bytes);
    if (c.whole) {
      EXPECT_EQ(paths, c.paths) << testing::PrintToString(c.bytes);
    }
  }
}

}  // namespace

}  // namespace running_copy_test
