// The server over real loopback sockets, on an injected clock: connection
// limits, slow clients, refused connections, and descriptors given back.
#include "remote/http/http_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "platform/system/clock.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace http_server_test {

namespace {

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

// A blocking client socket from 127.0.0.<host>.
int Connect(uint16_t port, uint8_t host = 1) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7F000000u | host);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(0x7F000001u);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  return fd;
}

void Send(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

// What has arrived, without waiting.
std::string ReadReady(int fd, bool* closed = nullptr) {
  std::string out;
  char buffer[4096];
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      if (closed) *closed = true;
      break;
    }
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

struct HttpServer : ::testing::Test {
  platform::ManualClock clock{0xFFFFFFFFull - 20000};  // the tick wraps during the tests
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  LRunLoopThread worker{&events};
  std::unique_ptr<CFormServer> form;
  uint16_t port = 0;

  void SetUp() override {
    form = std::make_unique<CFormServer>(&root, &worker);
    form->AddPageProvider([](const SHttpTarget& target, std::unique_ptr<CHttpBody>* body, std::string*) {
      if (target.path != "/1/.mon") return false;
      *body = std::make_unique<CHttpMemBody>("0 ff 10 ");
      return true;
    });
    form->AddPostHandler("/1/.Cmd", [](std::string_view, std::string_view) {});
    ASSERT_EQ(form->Server().Start(0), 0);
    port = static_cast<uint16_t>(form->Server().Port());
  }
  void TearDown() override {
    form.reset();
    events.RunOnce(0);
    worker.DisconnectMainLoop();
  }

  // Runs main-loop turns (connections arrive and go there) until `done`.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + testutil::kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      events.RunOnce(5);
    }
    return true;
  }
  // Moves the clock on and lets the worker look at its deadlines.
  void Advance(uint32_t ms) {
    clock.Advance(ms);
    worker.Wake();
  }
  // Reads from `fd` until `text` has come (or the patience runs out).
  std::string AwaitText(int fd, std::string_view text, bool* closed = nullptr) {
    std::string got;
    PumpUntil([&] {
      got += ReadReady(fd, closed);
      return got.find(text) != std::string::npos || (closed && *closed);
    });
    return got;
  }
  bool AwaitClose(int fd) {
    bool closed = false;
    PumpUntil([&] {
      ReadReady(fd, &closed);
      return closed;
    });
    return closed;
  }
  size_t Connections() { return form->Server().ConnectionCount(); }
  // Connects `clients` (appended) until the server holds them all, each
  // from 127.0.0.2-5 in runs of kMaxPerClient, one after another.
  void Fill(std::vector<int>& clients) {
    for (uint32_t i = 0; clients.size() < CHttpServer::kMaxConnections; ++i) {
      clients.push_back(Connect(port, static_cast<uint8_t>(2 + i / CHttpServer::kMaxPerClient)));
      const size_t held = clients.size();
      ASSERT_TRUE(PumpUntil([&] { return Connections() == held; }));
    }
  }
};

constexpr std::string_view kPoll = "GET /1/.mon HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
constexpr std::string_view kPollAnswer = "Content-Length:8\r\n\r\n0 ff 10 ";

TEST_F(HttpServer, KeptConnectionAnswersRequestsInTurn) {
  const int client = Connect(port);
  for (int round = 0; round < 3; ++round) {
    Send(client, kPoll);
    EXPECT_NE(AwaitText(client, kPollAnswer).find("HTTP/1.1 200 OK.\r\n"), std::string::npos) << round;
  }
  close(client);
  EXPECT_TRUE(PumpUntil([&] { return Connections() == 0; }));
}

TEST_F(HttpServer, SlowAndSilentClientsAreClosedTenSecondsAfterTheAccept) {
  std::vector<int> slow;
  for (int i = 0; i < 20; ++i) slow.push_back(Connect(port, static_cast<uint8_t>(2 + i % 4)));
  std::vector<int> silent;  // never send a byte
  for (int i = 0; i < 4; ++i) silent.push_back(Connect(port, 6));
  ASSERT_TRUE(PumpUntil([&] { return Connections() == 24; }));
  for (int step = 0; step < 2; ++step) {
    const uint64_t received = form->Server().BytesReceived();
    for (int fd : slow) Send(fd, "G");
    ASSERT_TRUE(PumpUntil([&] { return form->Server().BytesReceived() == received + slow.size(); }));
    Advance(step == 0 ? 5000 : 4999);
    const int quick = Connect(port);
    Send(quick, kPoll);
    EXPECT_NE(AwaitText(quick, kPollAnswer).find("200 OK."), std::string::npos);
    close(quick);
  }
  slow.insert(slow.end(), silent.begin(), silent.end());
  for (int fd : slow) EXPECT_EQ(ReadReady(fd), "");  // 9.999 s: all still open
  Advance(1 + CHttpServer::kSweepMs);
  for (int fd : slow) {
    EXPECT_TRUE(AwaitClose(fd));
    close(fd);
  }
  EXPECT_TRUE(PumpUntil([&] { return Connections() == 0; }));
}

TEST_F(HttpServer, NewcomerClosesTheOldestUnfinishedConnectionOrGets503) {
  // 64 connections from four addresses, each sending part of a head.
  std::vector<int> clients;
  ASSERT_NO_FATAL_FAILURE(Fill(clients));
  const int newcomer = Connect(port, 9);
  EXPECT_TRUE(AwaitClose(clients[0]));  // the oldest one went
  Send(newcomer, kPoll);
  EXPECT_NE(AwaitText(newcomer, kPollAnswer).find("200 OK."), std::string::npos);
  close(clients[0]);
  clients[0] = newcomer;

  // Now every connection is busy reading a body: a newcomer is refused.
  const std::string_view part = "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 10\r\n\r\nmod";
  const uint64_t received = form->Server().BytesReceived();
  for (int fd : clients) Send(fd, part);
  ASSERT_TRUE(PumpUntil([&] { return form->Server().BytesReceived() == received + clients.size() * part.size(); }));
  const int refused = Connect(port, 10);
  bool closed = false;
  EXPECT_EQ(AwaitText(refused, "\r\n\r\n", &closed),
            "HTTP/1.1 503 Service Unavailable.\r\nConnection: close\r\nContent-Length:0\r\n\r\n");
  EXPECT_TRUE(AwaitClose(refused));
  close(refused);
  for (int fd : clients) close(fd);
  EXPECT_TRUE(PumpUntil([&] { return Connections() == 0; }));
}

TEST_F(HttpServer, ACrowdFromOtherAddressesClosesItsOwnConnectionsNotALoneClients) {
  std::vector<int> clients{Connect(port, 9)};  // the lone client, oldest of all
  ASSERT_TRUE(PumpUntil([&] { return Connections() == 1; }));
  ASSERT_NO_FATAL_FAILURE(Fill(clients));
  const int newcomer = Connect(port, 6);
  EXPECT_TRUE(AwaitClose(clients[1]));  // the oldest of an address holding the most
  Send(clients[0], kPoll);
  EXPECT_NE(AwaitText(clients[0], kPollAnswer).find("200 OK."), std::string::npos);
  close(newcomer);
  for (int fd : clients) close(fd);
  EXPECT_TRUE(PumpUntil([&] { return Connections() == 0; }));
}

// A newcomer arrives while the worker has yet to read a request that came in
// whole (a crowd of newcomers on a loaded machine): that connection is no
// slow client, and the next unfinished one goes in its place.
TEST_F(HttpServer, ANewcomerPassesOverAConnectionWhoseRequestWaitsUnread) {
  std::vector<int> clients;
  ASSERT_NO_FATAL_FAILURE(Fill(clients));
  events.RunOnce(0);
  pollfd told{worker.MainDeliveryFd(), POLLIN, 0};
  ASSERT_EQ(poll(&told, 1, 0), 0);
  const int newcomer = Connect(port, 9);
  // The worker has taken the newcomer once the main thread is told of it.
  const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(testutil::kPatience);
  ASSERT_EQ(poll(&told, 1, static_cast<int>(patience.count())), 1);
  {
    // The worker waits while the request arrives and the newcomer is let in.
    LHostLock hold(worker);
    Send(clients[0], kPoll);
    events.RunOnce(0);
  }
  EXPECT_NE(AwaitText(clients[0], kPollAnswer).find("200 OK."), std::string::npos);
  EXPECT_TRUE(AwaitClose(clients[1]));
  close(newcomer);
  for (int fd : clients) close(fd);
  EXPECT_TRUE(PumpUntil([&] { return Connections() == 0; }));
}

TEST_F(HttpServer, SeventeenthConnectionFromOneAddressIsRefused) {
  std::vector<int> clients;
  for (uint32_t i = 0; i < CHttpServer::kMaxPerClient; ++i) {
    clients.push_back(Connect(port, 7));
    ASSERT_TRUE(PumpUntil([&] { return Connections() == i + 1; }));
  }
  const int extra = Connect(port, 7);
  EXPECT_NE(AwaitText(extra, "\r\n\r\n").find("503 Service Unavailable."), std::string::npos);
  EXPECT_TRUE(AwaitClose(extra));
  // Another address is still served.
  const int other = Connect(port, 8);
  Send(other, kPoll);
  EXPECT_NE(AwaitText(other, kPollAnswer).find("200 OK."), std::string::npos);
  close(extra);
  close(other);
  for (int fd : clients) close(fd);
}

TEST_F(HttpServer, MalformedRequestsLeaveNoDescriptorBehind) {
  const std::string oversized_line = "GET /" + std::string(100000, 'a') + " HTTP/1.1\r\n\r\n";
  const std::string_view requests[] = {
      "BREW /pot HTTP/1.1\r\n\r\n",
      "GET\r\n\r\n",
      "GET / HTTP/9.9\r\n\r\n",
      "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
      "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 50\r\n\r\nshort",  // then the client closes
      oversized_line,
  };
  // Warm up: what the sockets and the sanitizers open once is open before counting.
  for (std::string_view request : requests) {
    const int fd = Connect(port);
    Send(fd, request);
    close(fd);
  }
  ASSERT_TRUE(PumpUntil([&] { return Connections() == 0; }));
  const int before = OpenDescriptors();
  for (int i = 0; i < 1000; ++i) {
    const int fd = Connect(port, static_cast<uint8_t>(2 + i % 8));
    Send(fd, requests[i % std::size(requests)]);
    if (i % std::size(requests) != 4) AwaitText(fd, "\r\n\r\n");
    close(fd);
    if (i % 50 == 49) {
      ASSERT_TRUE(PumpUntil([&] { return Connections() == 0; })) << i;
    }
  }
  ASSERT_TRUE(PumpUntil([&] { return Connections() == 0; }));
  EXPECT_LE(OpenDescriptors(), before);
  // Every connection held at most its input buffer, its head and its answer.
  EXPECT_LE(form->Server().PeakBufferBytes(), CHttpConnection::kInputBytes + 2 * CHttpConnection::kHeadBytes);
  // And the next client is served.
  const int client = Connect(port);
  Send(client, kPoll);
  EXPECT_NE(AwaitText(client, kPollAnswer).find("200 OK."), std::string::npos);
  close(client);
}

TEST_F(HttpServer, OversizedInputIsAnswered400BeforeTheClose) {
  struct Case {
    const char* name;
    std::string request;
  };
  const Case cases[] = {
      {"100 KB request line", "GET /" + std::string(100000, 'a') + " HTTP/1.1\r\n\r\n"},
      {"1 MB of headers", "GET /1/.mon HTTP/1.1\r\n" + std::string(1u << 20, 'h') + "\r\n\r\n"},
      {"Content-Length 2 MiB", "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 2097152\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const int fd = Connect(port);
    std::thread sender([&] { Send(fd, c.request); });
    bool closed = false;
    const std::string answer = AwaitText(fd, "\r\n\r\n", &closed);
    EXPECT_EQ(answer, "HTTP/1.1 400 Bad Request.\r\nConnection: close\r\nContent-Length:0\r\n\r\n") << c.name;
    EXPECT_TRUE(AwaitClose(fd)) << c.name;
    shutdown(fd, SHUT_RDWR);
    sender.join();
    close(fd);
  }
  EXPECT_LE(form->Server().PeakBufferBytes(), CHttpConnection::kInputBytes + 2 * CHttpConnection::kHeadBytes);
}

TEST_F(HttpServer, StoppedServerClosesItsPortAndStartsAgain) {
  EXPECT_TRUE(form->Server().IsListening());
  form->Server().Stop();
  EXPECT_FALSE(form->Server().IsListening());
  EXPECT_EQ(form->Server().Port(), -1);
  // The old socket goes once the descriptor watcher has let go of it.
  ASSERT_TRUE(PumpUntil([&] { return form->Server().Start(port) == 0; }));
  EXPECT_EQ(form->Server().Start(port), 0);  // already listening there
  CFormServer second(&root, &worker);
  EXPECT_EQ(second.Server().Start(port), 3);  // in use
  EXPECT_FALSE(second.Server().IsListening());
}

}  // namespace

}  // namespace http_server_test
