// Serial controller test helpers: a pseudo-terminal whose far side the test
// reads (the port opens the near side by its path), and a rig that moves the
// manual clock one millisecond at a time, running the worker's turn, the
// events noted for the main thread and the main thread's due timers, as the
// application would (and socat_line.h, the pty pair behind a fake sysfs
// tree).
// The test's thread only.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/socat_line.h"

namespace serctlr_test {

struct Pty {
  int master = -1;
  std::string path;
  Pty() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    path = name;
    close(slave);  // only the port holds the near side
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // What has arrived on the far side so far.
  std::string Drain() {
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    return got;
  }
  // Waits (real time, at most two seconds) until `count` bytes have arrived
  // in all; the line discipline hands bytes over a moment after the write.
  std::string Expect(size_t count) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      got += Drain();
      if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
  }
  // What arrives within a short real-time moment (nothing, when the test
  // expects silence).
  std::string Quiet() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Drain();
  }
};

struct Rig {
  engine_test::ManualHost host;
  // ms of the worker and the main thread together.
  void Advance(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      Settle();
    }
  }
  // What is due now, without time passing.
  void Settle() {
    host.RunTurn();
    host.DeliverEvents();
    module_test::RunDueTimers();
  }
};

}  // namespace serctlr_test
