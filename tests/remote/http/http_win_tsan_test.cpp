// test-labels: tsan
// The HTTP module's remote mode across threads: posts arrive on the worker
// through real sockets and restart the worker's remote timer, while the main
// thread reads the module and takes its status notes; then the module goes
// while posts still come, with nothing sleeping.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "remote/http/http_win.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace http_win_tsan_test {

namespace {

// Posts "mod=rmt" and a fader level over one kept connection until told to
// stop; the answers are read and dropped.
void Poster(uint16_t port, std::atomic<bool>& stop, std::atomic<int>& answered) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(0x7F000001u);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return;
  }
  timeval timeout{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  const std::string post = "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 17\r\n\r\nfdr=1+200&mod=rmt";
  char buffer[512];
  while (!stop.load()) {
    if (send(fd, post.data(), post.size(), MSG_NOSIGNAL) <= 0) break;
    if (recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    ++answered;
  }
  close(fd);
}

TEST(HttpWinThreads, RemotePostsOnTheWorkerAndTheWindowOnTheMainThread) {
  layout_support::UseAppResources();
  CAppSettings settings;
  LParamList::SetInt(settings.Root()->GetNested(kSetHttp), nullptr, "port", 0);
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop(&root, events);
  LRunLoopThread worker(&events);
  window_support::WindowOwner owner;
  CNetDriver driver(nullptr, &worker);
  auto window = std::make_unique<CHttpWin>(&owner, nullptr, &worker, &driver);
  window->SetModuleName("HTTP #1", "HTTP", "HTTP", 0);
  window->SetKindNumber(1);
  const int32_t port = CHttpWin::Server()->Server().Port();
  ASSERT_GT(port, 0);

  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::thread poster(Poster, static_cast<uint16_t>(port), std::ref(stop), std::ref(answered));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (answered.load() < 200 && std::chrono::steady_clock::now() < deadline) {
    events.RunOnce(2);
    (void)window->IsRemote();
    (void)window->GetStatus();
  }
  EXPECT_GE(answered.load(), 200);
  EXPECT_TRUE(window->IsRemote());
  window.reset();  // while posts still come
  stop = true;
  poster.join();
  for (int turn = 0; turn < 5; ++turn) events.RunOnce(2);
  worker.DisconnectMainLoop();
}

}  // namespace

}  // namespace http_win_tsan_test
