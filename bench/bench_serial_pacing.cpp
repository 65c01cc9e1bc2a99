// The serial controller's pacing on a real line: 200 one-byte lines with a
// hold of 10 ms go through socat's pty pair at 9600 bit/s (a gap of 13 ms
// each: the hold and the wire time of two characters), and a reader on the
// far side times each byte. The reported time is the p99 lateness of those
// gaps, beside a bare clock_nanosleep loop serving the same intervals in the
// same run. These machines lose the CPU for tens of milliseconds at a time:
// quote the ratio, not the figures.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "engine/serial/serial_port.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/serctlr/ser_sender.h"
#include "tests/support/socat_line.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 200;
constexpr float kHold = 0.01f;
constexpr uint32_t kBaud = 9600;
const uint32_t kGapMs = CPlomSerSender::LineDelayMs(kHold, 1, 1, kBaud);

double P99Seconds(std::vector<double> lateness_ns) {
  if (lateness_ns.empty()) return 0.0;
  std::sort(lateness_ns.begin(), lateness_ns.end());
  const size_t at = std::min(lateness_ns.size() - 1, lateness_ns.size() * 99 / 100);
  return std::max(lateness_ns[at], 0.0) / 1e9;
}

// Routes the port's completions to the sender, as the window's engine does.
class Router : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CSerialPort_Sent) && sender) sender->OnPortSent();
    return LMessage::Empty();
  }
  CPlomSerSender* sender = nullptr;
};

void SerialPacingLateness(benchmark::State& state) {
  serctlr_test::SocatLine line;
  if (!serctlr_test::HaveSocat() || !line.Start()) {
    state.SkipWithError("socat is not there");
    return;
  }
  LRunLoopThread worker;
  Router router;
  CPlomSerSender sender(&router, &worker);
  router.sender = &sender;
  std::unique_ptr<CSerialPort> port = CSerialPort::Create(&router, &worker);
  if (port->Open(CSerialPortSpec{LStr("qvA"), LStr(), LStr()}) != 0 || !port->SetSpeed(kBaud)) {
    state.SkipWithError("qvA does not open");
    return;
  }
  const int far = open(line.Far().c_str(), O_RDONLY | O_NOCTTY);
  std::string text;
  for (int k = 0; k < kLines; ++k) text += k ? "\nx" : "x";
  for (auto _ : state) {
    std::vector<Clock::time_point> arrivals;
    sender.Send(port.get(), kBaud, text, "\r", false, kHold);
    while (arrivals.size() < static_cast<size_t>(kLines)) {
      pollfd ready{far, POLLIN, 0};
      if (poll(&ready, 1, 5000) <= 0) break;
      char buffer[64];
      const ssize_t n = read(far, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == 'x') arrivals.push_back(Clock::now());
      }
    }
    std::vector<double> lateness;
    for (size_t k = 1; k < arrivals.size(); ++k) {
      const double gap = std::chrono::duration<double, std::nano>(arrivals[k] - arrivals[k - 1]).count();
      lateness.push_back(gap - kGapMs * 1e6);
    }
    state.SetIterationTime(P99Seconds(lateness));
    sender.Reset();
  }
  close(far);
  port->Close();
}
BENCHMARK(SerialPacingLateness)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same intervals slept by a bare relative clock_nanosleep loop.
void NanosleepPacingLateness(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> lateness;
    Clock::time_point last = Clock::now();
    for (int k = 1; k < kLines; ++k) {
      const timespec gap{0, static_cast<long>(kGapMs) * 1000000L};
      while (clock_nanosleep(CLOCK_MONOTONIC, 0, &gap, nullptr) != 0) {
      }
      const Clock::time_point now = Clock::now();
      lateness.push_back(std::chrono::duration<double, std::nano>(now - last).count() - kGapMs * 1e6);
      last = now;
    }
    state.SetIterationTime(P99Seconds(lateness));
  }
}
BENCHMARK(NanosleepPacingLateness)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"SerialPacingLateness/iterations:1/manual_time",
                                "NanosleepPacingLateness/iterations:1/manual_time",
                                "p99 line-gap lateness vs bare clock_nanosleep"}});
}
