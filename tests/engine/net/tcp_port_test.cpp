#include "engine/net/tcp_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace tcp_port_test {

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// The parent of ports: records every message with its origin, and lets a
// test react to them (on whichever thread they come).
class Owner : public LHandler {
 public:
  std::function<bool(const LMessage&)> on_message;  // true: consumed

  LMessage Handle(const LMessage& in) override {
    if (in.Is(LHandler_Destructing)) return LMessage::Empty();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_seen.emplace_back(in.Id());
    }
    if (on_message && !on_message(in)) return LHandler::Handle(in);
    return LMessage::Empty();
  }
  int Count(LEventId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const std::string& seen : m_seen) count += seen == id;
    return count;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_seen;
};

// The main loop on the headless backend and a worker connected to it.
struct Rig : ::testing::Test {
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  LRunLoopThread worker{&events};
  Owner owner;

  void TearDown() override { worker.DisconnectMainLoop(); }

  // Runs main-loop turns until `done` (main-thread messages arrive here).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + testutil::kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      events.RunOnce(20);
    }
    return true;
  }
  // A few more turns, for what must not happen.
  void PumpAWhile() {
    for (int turn = 0; turn < 10; ++turn) events.RunOnce(10);
  }
};

int ConnectClient(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(kLoopback);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  return fd;
}

using TcpPort = Rig;

TEST_F(TcpPort, PortZeroGetsAPortAndATakenPortAnswers3) {
  CBsdTCPPort listener(&owner, &worker);
  ASSERT_EQ(listener.Open(0, 4, 0), 0);
  EXPECT_NE(listener.LocalPort(), 0);
  EXPECT_EQ(listener.Open(0, 4, 0), 0);  // already open
  CBsdTCPPort second(&owner, &worker);
  EXPECT_EQ(second.Open(listener.LocalPort(), 4, 0), 3);
  EXPECT_FALSE(second.IsOpen());
  std::vector<uint32_t> addresses;
  listener.GetHostAddresses(&addresses);  // whatever the host name gives; must not fail
}

TEST_F(TcpPort, ConnectionsWaitForTheParentOneAtATime) {
  CBsdTCPPort listener(&owner, &worker);
  ASSERT_EQ(listener.Open(0, 4, 0), 0);
  const int first = ConnectClient(listener.LocalPort());
  const int second = ConnectClient(listener.LocalPort());
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(CTCPPort_Request) == 1; }));
  PumpAWhile();
  EXPECT_EQ(owner.Count(CTCPPort_Request), 1);  // the second waits for the decision

  std::unique_ptr<CTCPPort> taken;
  ASSERT_EQ(listener.Accept(&owner, &taken, 0), 0);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->State(), CTCPPort::kConnected);
  EXPECT_EQ(taken->GetLocalAddr().port, listener.LocalPort());
  EXPECT_EQ(taken->GetPeerAddr().IPv4Address(), kLoopback);
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(CTCPPort_Request) == 2; }));
  EXPECT_EQ(listener.Accept(&owner, nullptr, 0), 1);  // refused
  char byte;
  EXPECT_LE(read(second, &byte, 1), 0);              // the refused client sees the end
  EXPECT_EQ(listener.Accept(&owner, &taken, 0), 1);  // nothing waits now
  close(first);
  close(second);
}

TEST_F(TcpPort, RequestNobodyTakesIsRefusedAndTheNextOneComes) {
  CBsdTCPPort listener(&owner, &worker);
  ASSERT_EQ(listener.Open(0, 4, 0), 0);
  owner.on_message = [](const LMessage&) { return false; };  // lets everything pass
  const int first = ConnectClient(listener.LocalPort());
  const int second = ConnectClient(listener.LocalPort());
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(CTCPPort_Request) == 2; }));
  char byte;
  EXPECT_LE(read(first, &byte, 1), 0);
  close(first);
  close(second);
}

TEST_F(TcpPort, OutOfDescriptorsLogsOnceAndAcceptsWhenTheyComeBack) {
  CBsdTCPPort listener(&owner, &worker);
  ASSERT_EQ(listener.Open(0, 4, 0), 0);
  testutil::LogCapture log;
  // One connection accepted the ordinary way first: with the table full the
  // sanitizers' own checks cannot open anything, so every path the test then
  // runs has been run once before.
  const int earlier = ConnectClient(listener.LocalPort());
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(CTCPPort_Request) == 1; }));
  std::unique_ptr<CTCPPort> taken;
  ASSERT_EQ(listener.Accept(&owner, &taken, 0), 0);
  taken.reset();
  close(earlier);
  PumpAWhile();

  testutil::DescriptorFiller filler;
  if (!filler.IsFull()) GTEST_SKIP() << "cannot fill the descriptor table here";
  filler.FreeOne();
  const int client = ConnectClient(listener.LocalPort());  // takes the last free descriptor
  ASSERT_TRUE(testutil::WaitUntil([&] { return !log.Lines().empty(); }));
  // Several back-off rounds pass without another line or a request.
  for (int round = 0; round < 3; ++round) PumpAWhile();
  const size_t lines = log.Lines().size();
  const int requests = owner.Count(CTCPPort_Request);
  filler.Release();
  EXPECT_EQ(lines, 1u);
  EXPECT_EQ(requests, 1);  // only the earlier one

  ASSERT_TRUE(PumpUntil([&] { return owner.Count(CTCPPort_Request) == 2; }));
  ASSERT_EQ(listener.Accept(&owner, &taken, 0), 0);
  EXPECT_EQ(taken->State(), CTCPPort::kConnected);
  EXPECT_EQ(log.Lines().size(), 1u);
  close(client);
}

// An accepted connection served on the worker: answers one HTTP request
// with a fixed page and hangs up.
class TinyServer {
 public:
  TinyServer(Rig& rig, uint16_t* port) : m_rig(rig) {
    EXPECT_EQ(m_listener.Open(0, 4, 0), 0);
    *port = m_listener.LocalPort();
    rig.owner.on_message = [this](const LMessage& in) { return OnMessage(in); };
  }
  ~TinyServer() { m_rig.owner.on_message = nullptr; }
  int requests = 0;

 private:
  bool OnMessage(const LMessage& in) {
    if (in.Is(CTCPPort_Request)) {  // main thread
      ++requests;
      LHostLock lock(m_rig.worker);
      std::unique_ptr<CTCPPort> port;
      if (m_listener.Accept(&m_rig.owner, &port, 0) == 0) {
        m_connection = std::move(port);
        m_request.clear();
        m_connection->Receive(m_buffer);
      }
    } else if (in.Is(CTCPPort_Read) && m_connection &&
               in.Origin() == m_connection.get()) {  // worker
      m_request.append(reinterpret_cast<const char*>(m_buffer), m_connection->ReceivedLength());
      if (m_request.find("\r\n\r\n") == std::string::npos) {
        m_connection->Receive(m_buffer);
      } else {
        m_connection->Send({reinterpret_cast<const uint8_t*>(kPage), sizeof kPage - 1});
      }
    } else if (in.Is(CTCPPort_Sent) && m_connection &&
               in.Origin() == m_connection.get()) {  // worker
      m_connection->Disconnect();
    }
    return true;
  }

  static constexpr char kPage[] =
      "HTTP/1.0 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nblackout\n";
  Rig& m_rig;
  CBsdTCPPort m_listener{&m_rig.owner, &m_rig.worker};
  std::unique_ptr<CTCPPort> m_connection;
  uint8_t m_buffer[512] = {};
  std::string m_request;
};

TEST_F(TcpPort, CurlGetsAnAnswerThroughOneRequest) {
  if (std::system("command -v curl >/dev/null 2>&1") != 0) GTEST_SKIP() << "curl is not installed";
  uint16_t port = 0;
  TinyServer server(*this, &port);
  std::atomic<bool> done{false};
  std::string answer;
  std::thread client([&] {
    const std::string command =
        "curl -s --max-time 20 http://127.0.0.1:" + std::to_string(port) + "/";
    FILE* out = popen(command.c_str(), "r");
    char buffer[256];
    while (out && fgets(buffer, sizeof buffer, out)) answer += buffer;
    if (out) pclose(out);
    done = true;
  });
  const bool finished = PumpUntil([&] { return done.load(); });
  client.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(answer, "blackout\n");
  EXPECT_EQ(server.requests, 1);
  EXPECT_EQ(owner.Count(CTCPPort_Request), 1);
}

// An accepted connection and the raw client at its other end.
struct Connection {
  int client = -1;
  std::unique_ptr<CTCPPort> port;
  Connection(Rig& rig, CBsdTCPPort& listener) {
    client = ConnectClient(listener.LocalPort());
    EXPECT_TRUE(rig.PumpUntil([&] { return rig.owner.Count(CTCPPort_Request) > 0; }));
    EXPECT_EQ(listener.Accept(&rig.owner, &port, 0), 0);
  }
  ~Connection() {
    if (client >= 0) close(client);
  }
};

TEST_F(TcpPort, PeerCloseGivesCloseNotRead) {
  CBsdTCPPort listener(&owner, &worker);
  ASSERT_EQ(listener.Open(0, 4, 0), 0);
  Connection connection(*this, listener);
  uint8_t buffer[64];
  connection.port->Receive(buffer);
  close(connection.client);
  connection.client = -1;
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(CTCPPort_Close) == 1; }));
  EXPECT_EQ(owner.Count(CTCPPort_Read), 0);
  EXPECT_FALSE(connection.port->IsOpen());
}

TEST_F(TcpPort, SendThatWouldBlockCompletesWithOneSent) {
  CBsdTCPPort listener(&owner, &worker);
  ASSERT_EQ(listener.Open(0, 4, 0), 0);
  Connection connection(*this, listener);
  const std::vector<uint8_t> data(8 << 20, 0x33);  // far more than the socket buffers hold
  connection.port->Send(data);
  EXPECT_GT(connection.port->Unsent(), 0u);
  EXPECT_FALSE(connection.port->CanSend());
  size_t got = 0;
  std::vector<uint8_t> buffer(1 << 16);
  while (got < data.size()) {
    const ssize_t n = read(connection.client, buffer.data(), buffer.size());
    ASSERT_GT(n, 0);
    got += static_cast<size_t>(n);
  }
  ASSERT_TRUE(testutil::WaitUntil([&] { return owner.Count(CTCPPort_Sent) == 1; }));
  EXPECT_TRUE(connection.port->CanSend());
  // Data from the client is announced for RecvSome.
  uint8_t small[8];
  EXPECT_EQ(connection.port->RecvSome(small), 0);  // nothing yet: waits for readability
  ASSERT_EQ(write(connection.client, "ok", 2), 2);
  ASSERT_TRUE(testutil::WaitUntil([&] { return owner.Count(CTCPPort_RcvA) >= 1; }));
  EXPECT_EQ(connection.port->RecvSome(small), 2);
  EXPECT_EQ(owner.Count(CTCPPort_Sent), 1);
}

TEST_F(TcpPort, ConnectReportsConnectedOrClose) {
  CBsdTCPPort listener(&owner, &worker);
  ASSERT_EQ(listener.Open(0, 4, 0), 0);
  CBsdTCPPort out(&owner, &worker);
  ASSERT_EQ(out.Open(0, 0, 0), 0);
  out.Connect(CNetAddr::IPv4(kLoopback, listener.LocalPort()));
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(CTCPPort_Connected) == 1; }));
  EXPECT_EQ(out.State(), CTCPPort::kConnected);
  EXPECT_TRUE(out.GetPeerAddr().Equals(CNetAddr::IPv4(kLoopback, listener.LocalPort())));
  EXPECT_NE(out.GetLocalAddr().port, 0);

  // Nobody listens on a port just given back.
  CBsdTCPPort gone(&owner, &worker);
  ASSERT_EQ(gone.Open(0, 4, 0), 0);
  const uint16_t closed_port = gone.LocalPort();
  gone.Close();
  CBsdTCPPort refused(&owner, &worker);
  ASSERT_EQ(refused.Open(0, 0, 0), 0);
  refused.Connect(CNetAddr::IPv4(kLoopback, closed_port));
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(CTCPPort_Close) == 1; }));
  EXPECT_FALSE(refused.IsOpen());
  EXPECT_EQ(owner.Count(CTCPPort_Connected), 1);
}

}  // namespace

}  // namespace tcp_port_test
