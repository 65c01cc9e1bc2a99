// Serial lines for the serial controller: raw, non-blocking, one pending send
// and one pending receive, reported to the parent as "CSerialPort_Sent" and
// "CSerialPort_Read", always after the call that started them.
// A port is named by its tty name (found through the serial enumerator) or,
// when the name holds a '/', by a device path. Opening takes the line
// exclusively (TIOCEXCL plus flock: another holder makes it busy, result 2)
// and sets raw 8N1 with receiver on and modem lines ignored. When the line
// fails (an I/O error, or a hang-up when a USB adapter is pulled) the port
// keeps its pending operations, takes the descriptor off the watcher and
// closes it, and a reopen thread looks for the device once a second; when it
// opens again the pending operations continue on the new descriptor, with no
// new Open.
// Threads: calls from any thread (each takes the worker's work lock); the
// messages come on the worker. Open runs the device opening as a lengthy task
// and must be called on the main thread. Close may wait for the line's output
// to drain, but without the work lock, so the engine is not held up.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/port_transfer.h"
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "foundation/threads/async.h"
#include "foundation/threads/cond_event.h"
#include "foundation/threads/fd_watcher.h"
#include "foundation/threads/thread.h"

QV_EVENT(CSerialPort_Read);
QV_EVENT(CSerialPort_Sent);

// What names a serial port: its device (tty) name, and two texts that belong
// to the caller. A successful Open keeps all three as the port's Spec(); the
// port itself never reads the caller's texts.
struct CSerialPortSpec {
  LStr device;
  LStr caller_label;
  LStr caller_detail;
};

// Line settings, usable on any terminal descriptor.
// Raw 8N1: no input or output processing, no echo, no signals, 8 data bits,
// receiver on, modem control lines ignored, no hang-up on close, reads that
// never wait (VMIN = VTIME = 0).
void MakeRawLine(termios* settings) noexcept;
// Opens `path` for the port: 0 with `*fd` set, 1 not there or failed, 2
// busy (held exclusively elsewhere; logged once per call).
int OpenSerialLine(const std::string& path, int* fd);
// Any rate in bits per second from 50 up (DMX's 250000 included), through
// termios2 (engine/serial/line_rate.h); false below 50 or when the settings
// fail, and the line then keeps its speed.
bool SetLineSpeed(int fd, uint32_t baud);
bool SetLineStopBits(int fd, uint32_t stop_bits);
// 0 none; 1 and 2 hardware flow control (RTS/CTS: Linux has no CTS-only
// mode); other values none.
bool SetLineFlowControl(int fd, uint32_t mode);

class CSerialPort : public LHandler {
 public:
  static constexpr uint32_t kReopenIntervalMs =
      1000;  // how often a failed line looks for its device

  // `owner` receives the messages; `host` is the worker.
  static std::unique_ptr<CSerialPort> Create(LHandler* owner, LAsyncHost* host);
  CSerialPort(LHandler* owner, LAsyncHost* host);
  ~CSerialPort() override;

  bool IsOpen() const;
  // Open, and the last send (receive) is complete.
  bool SendDone() const;
  bool ReceiveDone() const;
  uint32_t ReceivedLength() const;
  // A hard line error is being recovered from.
  bool HasFailed() const;
  const CSerialPortSpec& Spec() const noexcept { return m_spec; }
  // The line's descriptor, -1 while closed or failed (diagnostics, tests).
  int Descriptor() const;

  // 0 opened (or already open), 1 not found or failed, 2 busy. Main thread.
  int Open(const CSerialPortSpec& desc);
  void Close();
  bool SetSpeed(uint32_t baud);
  bool SetStopBits(uint32_t stop_bits);
  bool SetFlowControl(uint32_t mode);
  // The bytes must stay put until "CSerialPort_Sent".
  void Send(std::span<const uint8_t> bytes);
  // Completes with what one round of reading gets (at least one byte, at
  // most the capacity); the buffer must stay put until "CSerialPort_Read".
  void Receive(std::span<uint8_t> buffer);

  LMessage Handle(const LMessage& in) override;

  // Tests: the reopen thread's interval.
  void SetReopenIntervalForTesting(uint32_t ms) noexcept { m_reopen_interval_ms = ms; }

 private:
  void Register(int fd);
  void OnReady(LFdDirection direction);
  // Each answers true when its operation completed.
  bool ContinueSend();
  bool ContinueReceive(bool after_readiness);
  void Fail();
  void StartReopen();
  void StopReopen();
  void ReopenLoop(const std::string& name);
  void RememberLine();
  void TakeReopened();

  LAsyncHost* const m_host;
  const std::shared_ptr<LFdWatcher> m_watcher;
  CSerialPortSpec m_spec;
  std::string m_path;  // the device the port opened
  int m_fd = -1;
  termios m_line{};     // the line's settings, given again to a reopened line
  uint32_t m_baud = 0;  // the rate SetSpeed set (0: none), likewise
  bool m_open = false;  // stays true while a failed line is reopened
  bool m_error = false;
  PortSend m_send;
  PortReceive m_receive;
  LAsyncTimer m_sent_timer;
  LAsyncTimer m_read_timer;
  LAsyncSignal m_reopened;

  // Shared with the reopen thread.
  uint32_t m_reopen_interval_ms = kReopenIntervalMs;
  std::atomic<bool> m_reopen_stop{false};
  LCondEvent m_reopen_wake;
  std::atomic<int> m_reopened_fd{-1};
  LThread m_reopen_thread;
};
