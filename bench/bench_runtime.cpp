// The worker thread keeps time and carries work between threads. Each figure
// is measured beside a plain-library baseline in the same run:
// - 1,000 worker timers of 1 to 50 ms: the reported time is the median
//   lateness of one batch (each against the moment its due tick begins),
//   beside a std::condition_variable timer loop and a
//   bare clock_nanosleep loop serving the same deadlines;
// - 10^6 signals posted from 4 threads (each poster its own signal): time
//   until the last post has been delivered, beside four flags under a
//   std::mutex and a std::condition_variable served by one thread;
// - one main-thread event round trip (main posts a signal, the worker posts an
//   event, the main loop notes it), beside a condition-variable ping-pong.
// These machines lose the CPU for tens of milliseconds at a time: quote the
// ratios, not the absolute figures.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "bench/ratio.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "foundation/threads/cond_event.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/threads/run_loop_thread.h"
#include "foundation/runtime/ticks.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimers = 1000;
constexpr int kPosters = 4;
constexpr uint64_t kPostsEach = 250000;  // 10^6 in all

uint32_t DelayOf(int k) { return 1 + static_cast<uint32_t>((k * 7919) % 50); }

double MedianSeconds(std::vector<double>& lateness_ns) {
  std::nth_element(lateness_ns.begin(), lateness_ns.begin() + lateness_ns.size() / 2,
                   lateness_ns.end());
  return std::max(lateness_ns[lateness_ns.size() / 2], 1.0) * 1e-9;
}

// Worker timers: every timer records how late it fired against its exact
// deadline in nanoseconds.
// Worker thread only: the due tick of the timer that fired last, and how many
// fired before a timer due earlier.
uint32_t g_last_due = 0;
uint64_t g_out_of_order = 0;

class LateTimer : public LHandler {
 public:
  LateTimer(LAsyncHost* host, std::vector<double>* lateness, std::atomic<int>* left,
            LCondEvent* all_fired)
      : timer(this, host), m_lateness(lateness), m_left(left), m_all_fired(all_fired) {}
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LAsyncTimer_Expire)) return LHandler::Handle(in);
    (*m_lateness)[index] = std::chrono::duration<double, std::nano>(Clock::now() - deadline).count();
    if (static_cast<int32_t>(timer.Due() - g_last_due) < 0) ++g_out_of_order;
    g_last_due = timer.Due();
    if (m_left->fetch_sub(1) == 1) m_all_fired->Set();
    return LMessage::Empty();
  }
  LAsyncTimer timer;
  Clock::time_point deadline;
  size_t index = 0;

 private:
  std::vector<double>* m_lateness;
  std::atomic<int>* m_left;
  LCondEvent* m_all_fired;
};

void WorkerTimerLateness(benchmark::State& state) {
  LRunLoopThread worker;
  std::vector<double> lateness(kTimers);
  std::atomic<int> left{0};
  LCondEvent all_fired;
  std::vector<std::unique_ptr<LateTimer>> timers;
  for (int k = 0; k < kTimers; ++k) {
    timers.push_back(std::make_unique<LateTimer>(&worker, &lateness, &left, &all_fired));
    timers.back()->index = static_cast<size_t>(k);
  }
  for (auto _ : state) {
    left = kTimers;
    {
      LHostLock lock(worker);
      g_last_due = LTicks::Now().ms;
      // A worker timer is due when the millisecond tick reaches its due
      // tick: that boundary of CLOCK_MONOTONIC (the steady clock's source
      // here) is its exact deadline.
      const uint64_t start_ms = platform::MonotonicMs();
      for (int k = 0; k < kTimers; ++k) {
        timers[k]->timer.Start(DelayOf(k));
        const int32_t ahead = static_cast<int32_t>(timers[k]->timer.Due() - static_cast<uint32_t>(start_ms));
        timers[k]->deadline = Clock::time_point(std::chrono::milliseconds(start_ms + ahead));
      }
    }
    all_fired.Wait();
    state.SetIterationTime(MedianSeconds(lateness));
  }
  LHostLock lock(worker);
  state.counters["out of order"] = static_cast<double>(g_out_of_order);
}
BENCHMARK(WorkerTimerLateness)->Iterations(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same deadlines served by one thread waiting on a condition variable.
void CondVarTimerLateness(benchmark::State& state) {
  using Deadline = std::pair<Clock::time_point, size_t>;
  std::vector<double> lateness(kTimers);
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable changed;
    std::priority_queue<Deadline, std::vector<Deadline>, std::greater<>> queue;
    bool loaded = false;
    std::thread loop([&] {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return loaded; });
      while (!queue.empty()) {
        const Deadline next = queue.top();
        if (Clock::now() < next.first) {
          changed.wait_until(lock, next.first);
          continue;
        }
        queue.pop();
        lateness[next.second] =
            std::chrono::duration<double, std::nano>(Clock::now() - next.first).count();
      }
    });
    {
      std::lock_guard lock(mutex);
      const Clock::time_point start = Clock::now();
      for (int k = 0; k < kTimers; ++k) {
        queue.emplace(start + std::chrono::milliseconds(DelayOf(k)), static_cast<size_t>(k));
      }
      loaded = true;
    }
    changed.notify_one();
    loop.join();
    state.SetIterationTime(MedianSeconds(lateness));
  }
}
BENCHMARK(CondVarTimerLateness)->Iterations(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same deadlines met by a bare absolute clock_nanosleep loop.
void NanosleepTimerLateness(benchmark::State& state) {
  std::vector<double> lateness(kTimers);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::vector<std::pair<Clock::time_point, size_t>> deadlines;
    for (int k = 0; k < kTimers; ++k) {
      deadlines.emplace_back(start + std::chrono::milliseconds(DelayOf(k)), static_cast<size_t>(k));
    }
    std::sort(deadlines.begin(), deadlines.end());
    for (const auto& [deadline, index] : deadlines) {
      const auto since_epoch = deadline.time_since_epoch();
      timespec at{};
      at.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
      at.tv_nsec = (std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch) %
                    std::chrono::seconds(1))
                       .count();
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
      }
      lateness[index] = std::chrono::duration<double, std::nano>(Clock::now() - deadline).count();
    }
    state.SetIterationTime(MedianSeconds(lateness));
  }
}
BENCHMARK(NanosleepTimerLateness)->Iterations(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Signals: each poster publishes its count before posting; the burst ends
// when every handler has seen its poster's last count.
class BurstCounter : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LAsyncSignal_X)) return LHandler::Handle(in);
    ++deliveries;
    if (published.load(std::memory_order_relaxed) == target) caught_up.Set();
    return LMessage::Empty();
  }
  std::atomic<uint64_t> published{0};
  uint64_t target = 0;      // under the work lock
  uint64_t deliveries = 0;  // worker only
  LCondEvent caught_up;
};

void SignalBurst(benchmark::State& state) {
  LRunLoopThread worker;
  BurstCounter counters[kPosters];
  std::vector<std::unique_ptr<LAsyncSignal>> signals;
  for (BurstCounter& counter : counters) {
    signals.push_back(std::make_unique<LAsyncSignal>(&counter, &worker));
  }
  uint64_t round = 0;
  uint64_t posts = 0;
  for (auto _ : state) {
    ++round;
    {
      // A delivery of the last burst may have seen its final count twice:
      // forget that before the new burst starts.
      LHostLock lock(worker);
      for (BurstCounter& counter : counters) {
        counter.target = round * kPostsEach;
        counter.caught_up.WaitFor(0);
      }
    }
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosters; ++t) {
      posters.emplace_back([&, t] {
        for (uint64_t k = 1; k <= kPostsEach; ++k) {
          counters[t].published.store((round - 1) * kPostsEach + k, std::memory_order_relaxed);
          signals[t]->Post();
        }
      });
    }
    for (std::thread& poster : posters) poster.join();
    for (BurstCounter& counter : counters) counter.caught_up.Wait();
    posts += kPosters * kPostsEach;
  }
  LHostLock lock(worker);
  uint64_t deliveries = 0;
  for (const BurstCounter& counter : counters) deliveries += counter.deliveries;
  state.counters["deliveries/s"] =
      benchmark::Counter(static_cast<double>(deliveries), benchmark::Counter::kIsRate);
  state.counters["posts per delivery"] = static_cast<double>(posts) / static_cast<double>(deliveries);
}
BENCHMARK(SignalBurst)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same bursts through four flags under one mutex and condition variable.
void CondVarFlagBurst(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable raised;
  bool flags[kPosters] = {};
  std::atomic<uint64_t> published[kPosters] = {};
  uint64_t seen[kPosters] = {};
  bool stop = false;
  uint64_t target = 0;
  std::condition_variable caught_up;
  uint64_t deliveries = 0;
  std::thread server([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      raised.wait(lock, [&] { return stop || std::any_of(std::begin(flags), std::end(flags), [](bool f) { return f; }); });
      if (stop) return;
      for (int t = 0; t < kPosters; ++t) {
        if (!flags[t]) continue;
        flags[t] = false;
        ++deliveries;
        seen[t] = published[t].load(std::memory_order_relaxed);
      }
      caught_up.notify_all();
    }
  });
  uint64_t round = 0;
  for (auto _ : state) {
    ++round;
    {
      std::lock_guard lock(mutex);
      target = round * kPostsEach;
    }
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosters; ++t) {
      posters.emplace_back([&, t] {
        for (uint64_t k = 1; k <= kPostsEach; ++k) {
          published[t].store((round - 1) * kPostsEach + k, std::memory_order_relaxed);
          bool wake = false;
          {
            std::lock_guard lock(mutex);
            wake = !flags[t];
            flags[t] = true;
          }
          if (wake) raised.notify_one();
        }
      });
    }
    for (std::thread& poster : posters) poster.join();
    std::unique_lock lock(mutex);
    caught_up.wait(lock, [&] {
      return std::all_of(std::begin(seen), std::end(seen), [&](uint64_t s) { return s == target; });
    });
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  raised.notify_one();
  server.join();
  state.counters["deliveries/s"] =
      benchmark::Counter(static_cast<double>(deliveries), benchmark::Counter::kIsRate);
}
BENCHMARK(CondVarFlagBurst)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Round trip: the main thread posts a signal; its handler on the worker posts
// an event; the main loop notes it.
class Bouncer : public LHandler {
 public:
  explicit Bouncer(LAsyncEvent* event) : m_event(event) {}
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LAsyncSignal_X)) return LHandler::Handle(in);
    m_event->Post();
    return LMessage::Empty();
  }

 private:
  LAsyncEvent* m_event;
};

class NoteCounter : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LAsyncEvent_Note)) return LHandler::Handle(in);
    ++notes;
    return LMessage::Empty();
  }
  uint64_t notes = 0;
};

void EventRoundTrip(benchmark::State& state) {
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop(&root, events);
  LRunLoopThread worker(&events);
  NoteCounter counter;
  LAsyncEvent event(&counter, &worker);
  Bouncer bouncer(&event);
  LAsyncSignal signal(&bouncer, &worker);
  for (auto _ : state) {
    const uint64_t before = counter.notes;
    signal.Post();
    while (counter.notes == before) events.RunOnce(1000);
  }
  worker.DisconnectMainLoop();
}
BENCHMARK(EventRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void CondVarPingPong(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t ping = 0;
  uint64_t pong = 0;
  bool stop = false;
  std::thread peer([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || ping != pong; });
      if (stop) return;
      pong = ping;
      changed.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock lock(mutex);
    ++ping;
    changed.notify_all();
    changed.wait(lock, [&] { return pong == ping; });
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  peer.join();
}
BENCHMARK(CondVarPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {
          {"WorkerTimerLateness/iterations:8/manual_time",
           "CondVarTimerLateness/iterations:8/manual_time",
           "median lateness, 1,000 worker timers / condition-variable loop"},
          {"WorkerTimerLateness/iterations:8/manual_time",
           "NanosleepTimerLateness/iterations:8/manual_time",
           "median lateness, 1,000 worker timers / bare clock_nanosleep"},
          {"SignalBurst/iterations:5/real_time", "CondVarFlagBurst/iterations:5/real_time",
           "10^6 signals from 4 threads / mutex and condition-variable flags"},
          {"EventRoundTrip/real_time", "CondVarPingPong/real_time",
           "main-thread event round trip / condition-variable ping-pong"},
      });
}
