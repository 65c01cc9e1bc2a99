// The running copy's lock and hand-over, on the headless loop: the first
// claim runs here and serves; a later claim, made on a thread of its own as
// a second process would make it, hands over its documents made absolute and
// is answered while the loop turns; a stalled peer holds nobody up, and
// loses its place after a while; a peer of another user is refused; a claim
// waiting on a copy that does not answer ends when its stop descriptor
// turns readable; a socket left by a dead copy is replaced; another display
// keeps its own copy.
#include "app/running_copy.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_loop.h"
#include "platform/system/clock.h"
#include "tests/support/file_support.h"
#include "tests/support/socket_support.h"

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

  sockaddr_un SocketAddress(std::string_view display) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (m_folder / (CRunningCopy::BaseName(display) + ".sock")).string();
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return address;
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

TEST_F(RunningCopy, APeerThatNeverFinishesLosesItsPlaceAfterAWhile) {
  platform::ManualClock clock(1000);
  CRunningCopy first;
  std::string error;
  ASSERT_EQ(first.Claim(m_folder.string(), ":0", {}, error), Start::kRunHere) << error;
  std::vector<std::vector<std::string>> requests;
  first.Serve(m_loop, [&](std::vector<std::string> paths) { requests.push_back(std::move(paths)); });

  // Peers that connect and send part of a request fill every place.
  const sockaddr_un address = SocketAddress(":0");
  std::vector<int> stalled;
  for (size_t index = 0; index < CRunningCopy::kMaxConnections; ++index) {
    stalled.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(connect(stalled.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(stalled.back(), "QVOP", 4, MSG_NOSIGNAL), 4);
  }
  m_loop.RunOnce(0);
  clock.Advance(CRunningCopy::kRequestWaitMs - 1);
  m_loop.RunOnce(0);
  char byte = 0;
  EXPECT_LT(recv(stalled.front(), &byte, 1, MSG_DONTWAIT), 0) << "a peer lost its place too early";

  clock.Advance(1);
  m_loop.RunOnce(0);
  for (const int fd : stalled) {
    EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "a stalled peer keeps its place";
    close(fd);
  }
  if (HasFailure()) return;  // a later start would wait its whole minute
  std::future<Start> later = ClaimElsewhere(":0", {"/show.dmq"});
  EXPECT_EQ(TurnUntil(later), Start::kHandedOver);
  EXPECT_EQ(requests, (std::vector<std::vector<std::string>>{{"/show.dmq"}}));
}

// The suite runs as root: a child that becomes another user connects to a
// socket the folder lets it reach, and sends a whole request.
TEST_F(RunningCopy, APeerOfAnotherUserIsRefused) {
  constexpr uid_t kNobody = 65534;
  if (geteuid() == kNobody) GTEST_SKIP() << "runs as the other user already";
  CRunningCopy first;
  std::string error;
  ASSERT_EQ(first.Claim(m_folder.string(), ":0", {}, error), Start::kRunHere) << error;
  std::vector<std::vector<std::string>> requests;
  first.Serve(m_loop, [&](std::vector<std::string> paths) { requests.push_back(std::move(paths)); });
  const sockaddr_un address = SocketAddress(":0");
  ASSERT_EQ(chmod(m_folder.c_str(), 0711), 0);
  ASSERT_EQ(chmod(address.sun_path, 0666), 0);
  const std::string request = CRunningCopy::EncodeRequest(std::vector<std::string>{"/show.dmq"});

  const pid_t child = fork();
  if (child == 0) {
    // Only system calls from here on. 0: no answer came; 2 and 3: the
    // request could not be made; 4: the running copy answered.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      _exit(testutil::kCannotSwitchUser);
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(2);
    const ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) _exit(0);
    if (sent != static_cast<ssize_t>(request.size())) _exit(3);
    shutdown(fd, SHUT_WR);
    uint8_t answer = 0;
    const ssize_t got = read(fd, &answer, 1);
    _exit(got == 1 ? 4 : 0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the other user's peer never heard an end";
    }
    m_loop.RunOnce(50);
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == testutil::kCannotSwitchUser) GTEST_SKIP() << "may not switch user here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the running copy answered another user";
  m_loop.RunOnce(0);
  EXPECT_TRUE(requests.empty());
}

TEST_F(RunningCopy, AClaimWaitingOnACopyThatDoesNotAnswerEndsOnItsStopDescriptor) {
  // The copy holds the lock and listens, but its loop never turns (a
  // stopped process).
  CRunningCopy stopped;
  std::string error;
  ASSERT_EQ(stopped.Claim(m_folder.string(), ":0", {}, error), Start::kRunHere) << error;
  const int stop_fd = eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(stop_fd, 0);
  std::future<Start> later = std::async(std::launch::async, [&] {
    CRunningCopy copy;
    std::string later_error;
    return copy.Claim(m_folder.string(), ":0", std::vector<std::string>{"/show.dmq"}, later_error, stop_fd);
  });
  // The signal may come before the claim waits or while it waits: either way
  // it ends the claim.
  const uint64_t one = 1;
  ASSERT_EQ(write(stop_fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  const bool ended = later.wait_for(std::chrono::milliseconds(CRunningCopy::kHandOverWaitMs / 2)) ==
                     std::future_status::ready;
  EXPECT_TRUE(ended) << "the claim waits on in spite of its stop descriptor";
  EXPECT_EQ(later.get(), Start::kStopped);
  close(stop_fd);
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
