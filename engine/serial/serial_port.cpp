#include "engine/serial/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/serial/line_rate.h"
#include "engine/serial/serial_enum.h"
#include "foundation/log.h"
#include "foundation/threads/lengthy_task.h"

namespace {

// The device path of a port name: a name with a '/' is a path already.
bool ResolveDevice(std::string_view name, std::string* path) {
  if (name.empty()) return false;
  if (name.find('/') != std::string_view::npos) {
    *path = name;
    return true;
  }
  return FindSerialDevice(name, path);
}

bool ChangeLine(int fd, void (*change)(termios*, uint32_t), uint32_t value) {
  termios line;
  if (fd < 0 || tcgetattr(fd, &line) != 0) return false;
  change(&line, value);
  return tcsetattr(fd, TCSANOW, &line) == 0;
}

void ApplyStopBits(termios* line, uint32_t stop_bits) {
  if (stop_bits == 2) {
    line->c_cflag |= CSTOPB;
  } else {
    line->c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  }
}

void ApplyFlowControl(termios* line, uint32_t mode) {
  line->c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  if (mode == 1 || mode == 2) line->c_cflag |= CRTSCTS;
}

}  // namespace

void MakeRawLine(termios* settings) noexcept {
  settings->c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                             ICRNL | IXON | IXOFF | IXANY | IMAXBEL);
  settings->c_iflag |= IGNBRK;
  settings->c_oflag = 0;
  settings->c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | HUPCL | CRTSCTS);
  settings->c_cflag |= CS8 | CREAD | CLOCAL;
  settings->c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  settings->c_cc[VMIN] = 0;
  settings->c_cc[VTIME] = 0;
}

int OpenSerialLine(const std::string& path, int* fd_out) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY ? 2 : 1;
  if (ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return 2;
  }
  termios line;
  if (tcgetattr(fd, &line) != 0) {
    close(fd);
    return 1;
  }
  MakeRawLine(&line);
  if (tcsetattr(fd, TCSANOW, &line) != 0) {
    close(fd);
    return 1;
  }
  *fd_out = fd;
  return 0;
}

bool SetLineSpeed(int fd, uint32_t baud) {
  // No real rate is below 50; 0 would hang the line up.
  constexpr uint32_t kSlowestRate = 50;
  if (baud < kSlowestRate) return false;
  return SetLineRate(fd, baud);
}

bool SetLineStopBits(int fd, uint32_t stop_bits) {
  return ChangeLine(fd, &ApplyStopBits, stop_bits);
}

bool SetLineFlowControl(int fd, uint32_t mode) { return ChangeLine(fd, &ApplyFlowControl, mode); }

// --- CSerialPort -------------------------------------------------------------

std::unique_ptr<CSerialPort> CSerialPort::Create(LHandler* owner, LAsyncHost* host) {
  return std::make_unique<CSerialPort>(owner, host);
}

CSerialPort::CSerialPort(LHandler* owner, LAsyncHost* host)
    : LHandler(owner),
      m_host(host),
      m_watcher(LFdWatcher::Acquire(host)),
      m_sent_timer(this, host),
      m_read_timer(this, host),
      m_reopened(this, host) {}

CSerialPort::~CSerialPort() {
  Close();
}

bool CSerialPort::IsOpen() const {
  LHostLock lock(*m_host);
  return m_open;
}

bool CSerialPort::SendDone() const {
  LHostLock lock(*m_host);
  return m_open && !m_send.pending;
}

bool CSerialPort::ReceiveDone() const {
  LHostLock lock(*m_host);
  return m_open && !m_receive.pending;
}

uint32_t CSerialPort::ReceivedLength() const {
  LHostLock lock(*m_host);
  return static_cast<uint32_t>(m_receive.done);
}

bool CSerialPort::HasFailed() const {
  LHostLock lock(*m_host);
  return m_error;
}

int CSerialPort::Descriptor() const {
  LHostLock lock(*m_host);
  return m_fd;
}

int CSerialPort::Open(const CSerialPortSpec& desc) {
  if (IsOpen()) return 0;
  std::string path;
  if (!ResolveDevice(desc.device.View(), &path)) return 1;
  int fd = -1;
  const int result = RunLengthyTask([&] { return OpenSerialLine(path, &fd); });
  if (result == 2) {
    LogLine("serial port " + path + " is busy: another program holds it");
    return 2;
  }
  if (result != 0) {
    if (access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
      LogLine("serial port " + path + ": permission denied (is the user in the dialout group?)");
    }
    return 1;
  }
  LHostLock lock(*m_host);
  if (m_open) {  // opened meanwhile by another caller
    close(fd);
    return 0;
  }
  m_spec = desc;
  m_path = path;
  m_fd = fd;
  m_open = true;
  m_error = false;
  m_baud = 0;
  RememberLine();
  Register(fd);
  return 0;
}

void CSerialPort::Register(int fd) {
  m_watcher->AddFd(fd, [this](LFdDirection direction) { OnReady(direction); });
}

void CSerialPort::Close() {
  int line = -1;
  {
    LHostLock lock(*m_host);
    if (!m_open) return;
    StopReopen();
    if (m_fd >= 0) {
      m_watcher->RemoveFd(m_fd);
      line = m_fd;
      m_fd = -1;
    }
    const int reopened = m_reopened_fd.exchange(-1);
    if (reopened >= 0) close(reopened);
    m_host->RemoveSignal(&m_reopened);
    m_sent_timer.Stop();
    m_read_timer.Stop();
    m_open = false;
    m_error = false;
    m_send.End();
    m_receive.End();
  }
  // Closing a tty waits until its output has drained (up to the driver's
  // closing time, 30 s by default): at a low rate, or while the device holds
  // CTS low, that is seconds. Off the watcher already, the line is closed
  // without the work lock, so the engine goes on meanwhile.
  if (line >= 0) close(line);
}

bool CSerialPort::SetSpeed(uint32_t baud) {
  LHostLock lock(*m_host);
  if (!SetLineSpeed(m_fd, baud)) return false;
  m_baud = baud;
  RememberLine();
  return true;
}

bool CSerialPort::SetStopBits(uint32_t stop_bits) {
  LHostLock lock(*m_host);
  if (!SetLineStopBits(m_fd, stop_bits)) return false;
  RememberLine();
  return true;
}

bool CSerialPort::SetFlowControl(uint32_t mode) {
  LHostLock lock(*m_host);
  if (!SetLineFlowControl(m_fd, mode)) return false;
  RememberLine();
  return true;
}

void CSerialPort::RememberLine() {
  if (m_fd >= 0) tcgetattr(m_fd, &m_line);
}

void CSerialPort::Send(std::span<const uint8_t> bytes) {
  LHostLock lock(*m_host);
  if (!m_open || m_send.pending) return;
  m_send.Start(bytes);
  if (ContinueSend()) m_sent_timer.Start(0);
}

void CSerialPort::Receive(std::span<uint8_t> buffer) {
  LHostLock lock(*m_host);
  if (!m_open || m_receive.pending) return;
  m_receive.Start(buffer);
  if (ContinueReceive(false)) m_read_timer.Start(0);
}

bool CSerialPort::ContinueSend() {
  if (m_error || m_fd < 0) return false;
  while (m_send.Left() > 0) {
    const ssize_t written = write(m_fd, m_send.Next(), m_send.Left());
    if (written > 0) {
      m_send.done += static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      m_watcher->Arm(m_fd, LFdDirection::kWritable);
      return false;
    }
    Fail();
    return false;
  }
  m_send.End();
  return true;
}

bool CSerialPort::ContinueReceive(bool after_readiness) {
  if (m_error || m_fd < 0) return false;
  bool failed = false;
  bool first = true;
  while (m_receive.Left() > 0) {
    const ssize_t got = read(m_fd, m_receive.Next(), m_receive.Left());
    if (got > 0) {
      m_receive.done += static_cast<size_t>(got);
      first = false;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // With VMIN = VTIME = 0 a read answers 0 whenever nothing waits. Right
    // after the watcher reported the line readable it means a hang-up (a
    // pulled adapter): the line would stay readable for ever, so it counts as
    // an error, like EIO.
    if (got == 0 && !(after_readiness && first)) break;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    failed = true;
    break;
  }
  const bool complete = m_receive.done > 0 || m_receive.bytes.empty();
  if (complete) {
    m_receive.End();
  } else if (!failed) {
    m_watcher->Arm(m_fd, LFdDirection::kReadable);
  }
  if (failed) Fail();
  return complete;
}

void CSerialPort::OnReady(LFdDirection direction) {
  if (direction == LFdDirection::kWritable) {
    if (m_send.pending && ContinueSend()) LMessage(CSerialPort_Sent, this, Parent()).Send();
  } else if (m_receive.pending && ContinueReceive(true)) {
    LMessage(CSerialPort_Read, this, Parent()).Send();
  }
}

// The line failed: pending operations wait, the descriptor goes (off the
// watcher first, so that its number, once reused, is never reported here),
// and the reopen thread starts looking for the device.
void CSerialPort::Fail() {
  if (m_error) return;
  m_error = true;
  LogLine("serial port " + m_path + " failed; trying to reopen it every second");
  if (m_fd >= 0) {
    m_watcher->RemoveFd(m_fd);
    close(m_fd);
    m_fd = -1;
  }
  StartReopen();
}

void CSerialPort::StartReopen() {
  if (m_reopen_thread.IsRunning()) return;
  m_reopen_stop.store(false, std::memory_order_release);
  if (!m_reopen_thread.Start([this, name = m_spec.device.ToString()] { ReopenLoop(name); }, -1)) {
    LogLine("serial port " + m_path + ": cannot start the reopen thread");
  }
}

void CSerialPort::StopReopen() {
  m_reopen_stop.store(true, std::memory_order_release);
  m_reopen_wake.Set();
  m_reopen_thread.Join();
  m_reopen_wake.WaitFor(0);  // lowers a wake nobody took
}

// The reopen thread: no lock of the runtime; it only looks for the device,
// opens it, and hands the descriptor over through a signal.
void CSerialPort::ReopenLoop(const std::string& name) {
  while (!m_reopen_stop.load(std::memory_order_acquire)) {
    m_reopen_wake.WaitFor(m_reopen_interval_ms);
    if (m_reopen_stop.load(std::memory_order_acquire)) return;
    std::string path;
    int fd = -1;
    if (ResolveDevice(name, &path) && OpenSerialLine(path, &fd) == 0) {
      m_reopened_fd.store(fd, std::memory_order_release);
      m_reopened.Post();
      return;
    }
  }
}

// Worker: the reopen thread found the device again.
void CSerialPort::TakeReopened() {
  const int fd = m_reopened_fd.exchange(-1);
  m_reopen_thread.Join();
  if (fd < 0) return;
  if (!m_open) {
    close(fd);
    return;
  }
  LogLine("serial port " + m_path + " is back");
  // The framing the owner chose, and its speed: a rate outside the C
  // library's table travels only in termios2, which tcsetattr does not carry.
  tcsetattr(fd, TCSANOW, &m_line);
  if (m_baud != 0) SetLineRate(fd, m_baud);
  m_fd = fd;
  m_error = false;
  Register(fd);
  if (m_send.pending) m_sent_timer.Start(0);
  if (m_receive.pending) m_read_timer.Start(0);
}

LMessage CSerialPort::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_sent_timer) {
    if (!m_send.pending || ContinueSend()) return {CSerialPort_Sent, this, Parent()};
    return LMessage::Empty();
  }
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_read_timer) {
    if (!m_receive.pending || ContinueReceive(false)) return {CSerialPort_Read, this, Parent()};
    return LMessage::Empty();
  }
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_reopened) {
    TakeReopened();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
