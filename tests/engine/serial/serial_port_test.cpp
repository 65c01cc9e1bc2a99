#include "engine/serial/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/serial/line_rate.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace serial_port_test {

namespace {

namespace fs = std::filesystem;

// A pseudo-terminal: the port opens the slave side by its path, the test
// plays the device on the master side.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;
  Pty() {
    char name[256] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
    // The test's own slave descriptor would keep the line up after the port
    // lets go; only the port holds it.
    close(slave);
    slave = -1;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  std::string Drain() {
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0)
      got.append(buffer, static_cast<size_t>(n));
    return got;
  }
};

TEST(SerialLine, OpensRaw8N1AndExclusively) {
  Pty pty;
  int fd = -1;
  ASSERT_EQ(OpenSerialLine(pty.path, &fd), 0);
  termios line;
  ASSERT_EQ(tcgetattr(fd, &line), 0);
  EXPECT_FALSE(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_FALSE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL));
  EXPECT_FALSE(line.c_iflag & (ICRNL | IXON | ISTRIP));
  EXPECT_EQ(line.c_oflag, 0u);
  EXPECT_EQ(line.c_cc[VMIN], 0);
  EXPECT_EQ(line.c_cc[VTIME], 0);

  int second = -1;
  EXPECT_EQ(OpenSerialLine(pty.path, &second), 2);  // busy
  EXPECT_EQ(OpenSerialLine("/nonexistent/ttyUSB9", &second), 1);

  // What a technician sees with stty (root may look past the exclusive use).
  if (geteuid() == 0 && access("/bin/stty", X_OK) == 0) {
    const std::string command = "stty -a -F " + pty.path;
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, out)) text += buffer;
    pclose(out);
    for (const char* flag :
         {"-icanon", "-echo ", " cs8", " clocal", " cread", "-parenb", "-cstopb"}) {
      EXPECT_NE(text.find(flag), std::string::npos) << flag << " in " << text;
    }
  }
  close(fd);
}

TEST(SerialLine, SettingsChangeOnlyWhatTheyNameAndSpeedsFrom50Up) {
  Pty pty;
  int fd = -1;
  ASSERT_EQ(OpenSerialLine(pty.path, &fd), 0);
  termios line;

  // Rates outside the C library's table reach the line as numbers; the
  // pseudo-terminal keeps what it is given, as a UART driver would.
  for (const uint32_t baud : {250000u, 50u, 31250u, 9600u, 1000000u, 4000001u}) {
    EXPECT_TRUE(SetLineSpeed(fd, baud)) << baud;
    EXPECT_EQ(LineRate(fd), baud);
  }
  ASSERT_TRUE(SetLineSpeed(fd, 9600));
  ASSERT_EQ(tcgetattr(fd, &line), 0);
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B9600));  // a table rate keeps its code
  EXPECT_FALSE(SetLineSpeed(fd, 0));                           // would hang the line up
  EXPECT_FALSE(SetLineSpeed(fd, 13));  // the C library's code for 9600, not a rate
  EXPECT_FALSE(SetLineSpeed(fd, 49));
  EXPECT_EQ(LineRate(fd), 9600u);  // unchanged
  ASSERT_TRUE(SetLineSpeed(fd, 250000));

  struct Case {
    uint32_t mode;
    bool hardware;
  };
  for (const Case& c : {Case{2, true}, Case{0, false}, Case{1, true}, Case{7, false}}) {
    ASSERT_TRUE(SetLineFlowControl(fd, c.mode));
    ASSERT_EQ(tcgetattr(fd, &line), 0);
    EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, c.hardware) << c.mode;
  }
  ASSERT_TRUE(SetLineStopBits(fd, 2));
  ASSERT_EQ(tcgetattr(fd, &line), 0);
  EXPECT_TRUE(line.c_cflag & CSTOPB);
  ASSERT_TRUE(SetLineStopBits(fd, 1));
  ASSERT_EQ(tcgetattr(fd, &line), 0);
  EXPECT_FALSE(line.c_cflag & CSTOPB);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(LineRate(fd), 250000u);  // the other settings leave the rate alone
  close(fd);
  EXPECT_FALSE(SetLineSpeed(-1, 9600));
  EXPECT_EQ(LineRate(-1), 0u);
}

using Recorder = testutil::SendReadRecorder<CSerialPort_Sent, CSerialPort_Read>;

CSerialPortSpec SpecOf(const std::string& device) { return {LStr(device), LStr(), LStr()}; }

struct PortFixture : ::testing::Test {
  LRunLoopThread worker;
  Recorder owner;
  std::unique_ptr<CSerialPort> port = CSerialPort::Create(&owner, &worker);
};

using SerialPort = PortFixture;

TEST_F(SerialPort, ReceiveCompletesWithWhatIsWaiting) {
  Pty pty;
  ASSERT_EQ(port->Open(SpecOf(pty.path)), 0);
  EXPECT_EQ(port->Open(SpecOf(pty.path)), 0);  // already open
  EXPECT_EQ(port->Spec().device.View(), pty.path);
  ASSERT_EQ(write(pty.master, "abc", 3), 3);
  uint8_t buffer[10];
  ASSERT_TRUE(testutil::WaitUntil([&] {
    // The line discipline hands the bytes over a moment after the write.
    int waiting = 0;
    return ioctl(port->Descriptor(), FIONREAD, &waiting) == 0 && waiting == 3;
  }));
  {
    // Under the work lock, as its callers are: the report can only come once
    // the call has returned and the lock is free.
    LHostLock lock(worker);
    port->Receive(buffer);
    EXPECT_EQ(owner.Read(), 0);  // reported after the call, never in it
  }
  ASSERT_TRUE(owner.WaitRead(1));
  EXPECT_EQ(port->ReceivedLength(), 3u);
  EXPECT_EQ(std::memcmp(buffer, "abc", 3), 0);
  EXPECT_TRUE(port->ReceiveDone());

  // Nothing waiting: the receive completes when bytes come.
  {
    LHostLock lock(worker);
    port->Receive(buffer);
    EXPECT_FALSE(port->ReceiveDone());
  }
  ASSERT_EQ(write(pty.master, "z", 1), 1);
  ASSERT_TRUE(owner.WaitRead(2));
  EXPECT_EQ(port->ReceivedLength(), 1u);
}

TEST_F(SerialPort, LargeSendCompletesWithOneSent) {
  Pty pty;
  ASSERT_EQ(port->Open(SpecOf(pty.path)), 0);
  std::vector<uint8_t> data(100 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  port->Send(data);
  std::string got;
  ASSERT_TRUE(testutil::WaitUntil([&] {
    got += pty.Drain();  // the far end reads, so the line drains
    return got.size() == data.size() && owner.Sent() == 1;
  }));
  EXPECT_EQ(std::memcmp(got.data(), data.data(), data.size()), 0);
  EXPECT_TRUE(port->SendDone());
  EXPECT_EQ(owner.Sent(), 1);
}

TEST_F(SerialPort, SpeedFrom50UpReachesTheLine) {
  Pty pty;
  ASSERT_EQ(port->Open(SpecOf(pty.path)), 0);
  EXPECT_TRUE(port->SetSpeed(250000));
  EXPECT_EQ(LineRate(port->Descriptor()), 250000u);
  EXPECT_FALSE(port->SetSpeed(49));
  EXPECT_EQ(LineRate(port->Descriptor()), 250000u);
  port->Close();
  EXPECT_FALSE(port->SetSpeed(250000));  // no line
}

TEST_F(SerialPort, SecondPortOnTheSameLineIsBusy) {
  Pty pty;
  ASSERT_EQ(port->Open(SpecOf(pty.path)), 0);
  std::unique_ptr<CSerialPort> other = CSerialPort::Create(&owner, &worker);
  EXPECT_EQ(other->Open(SpecOf(pty.path)), 2);
  EXPECT_EQ(other->Open(SpecOf("ttyNoSuchPort")), 1);
  port->Close();
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(other->Open(SpecOf(pty.path)), 0);
}

// socat's pty pair with fixed link names: killing socat hangs both lines up
// (like pulling a USB adapter), starting it again brings them back.
class SocatPair {
 public:
  SocatPair() {
    char pattern[] = "/tmp/quorvane-serial-XXXXXX";
    m_folder = mkdtemp(pattern);
  }
  ~SocatPair() {
    Stop();
    fs::remove_all(m_folder);
  }
  std::string Port() const { return m_folder + "/port"; }
  std::string Far() const { return m_folder + "/far"; }

  bool Start() {
    m_pid = fork();
    if (m_pid == 0) {
      const std::string a = "pty,raw,echo=0,link=" + Port();
      const std::string b = "pty,raw,echo=0,link=" + Far();
      execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return m_pid > 0 &&
           testutil::WaitUntil([&] { return fs::exists(Port()) && fs::exists(Far()); });
  }
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    testutil::WaitChild(m_pid);
    m_pid = -1;
    fs::remove(Port());
    fs::remove(Far());
  }

 private:
  std::string m_folder;
  pid_t m_pid = -1;
};

bool HaveSocat() { return std::system("command -v socat >/dev/null 2>&1") == 0; }

TEST_F(SerialPort, HungUpLineIsReopenedAndThePendingReceiveGoesOn) {
  if (!HaveSocat()) GTEST_SKIP() << "socat is not installed";
  SocatPair pair;
  ASSERT_TRUE(pair.Start());
  ASSERT_EQ(port->Open(SpecOf(pair.Port())), 0);
  ASSERT_TRUE(port->SetSpeed(250000));
  ASSERT_TRUE(port->SetStopBits(2));
  uint8_t buffer[16];
  port->Receive(buffer);

  pair.Stop();  // the adapter is pulled
  ASSERT_TRUE(testutil::WaitUntil([&] { return port->HasFailed(); }));
  EXPECT_EQ(port->Descriptor(), -1);  // off the watcher and closed
  EXPECT_TRUE(port->IsOpen());
  EXPECT_EQ(owner.Read(), 0);

  ASSERT_TRUE(pair.Start());  // and plugged back in
  ASSERT_TRUE(testutil::WaitUntil([&] { return !port->HasFailed(); }));
  // The owner's settings came back, the rate outside the table included.
  EXPECT_EQ(LineRate(port->Descriptor()), 250000u);
  termios line;
  ASSERT_EQ(tcgetattr(port->Descriptor(), &line), 0);
  EXPECT_TRUE(line.c_cflag & CSTOPB);
  const int far = open(pair.Far().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(far, 0);
  ASSERT_EQ(write(far, "back", 4), 4);
  ASSERT_TRUE(owner.WaitRead(1));
  EXPECT_EQ(port->ReceivedLength(), 4u);
  close(far);
  port->Close();
}

TEST_F(SerialPort, CloseStopsAReopenInProgress) {
  if (!HaveSocat()) GTEST_SKIP() << "socat is not installed";
  SocatPair pair;
  ASSERT_TRUE(pair.Start());
  ASSERT_EQ(port->Open(SpecOf(pair.Port())), 0);
  uint8_t buffer[4];
  port->Receive(buffer);
  pair.Stop();
  ASSERT_TRUE(testutil::WaitUntil([&] { return port->HasFailed(); }));
  port->Close();
  EXPECT_FALSE(port->IsOpen());
  EXPECT_FALSE(port->HasFailed());
  EXPECT_EQ(owner.Read(), 0);
}

}  // namespace

}  // namespace serial_port_test
