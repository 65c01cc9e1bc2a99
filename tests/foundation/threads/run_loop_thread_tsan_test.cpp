// test-labels: tsan
// The worker asked for its own thread while its host is destroyed; run under
// ThreadSanitizer, which reports any unguarded access.
#include "foundation/threads/run_loop_thread.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/threads/async.h"
#include "foundation/threads/cond_event.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace run_loop_thread_tsan_test {

namespace {

// A handler on the worker asks whether it runs on the worker while the host
// is being destroyed.
class AsksForItsThread : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LAsyncSignal_X)) return LHandler::Handle(in);
    signal.reset();  // clients go before their host
    entered.Set();
    while (!destroying.load(std::memory_order_acquire)) {
    }
    for (int k = 0; k < 10000; ++k) always_on_worker = always_on_worker && worker->IsWorkerThread();
    return LMessage::Empty();
  }
  LRunLoopThread* worker = nullptr;
  std::unique_ptr<LAsyncSignal> signal;
  LCondEvent entered;
  std::atomic<bool> destroying{false};
  bool always_on_worker = true;
};

TEST(RuntimeStress, WorkerKnowsItselfWhileItsHostIsDestroyed) {
  AsksForItsThread asker;
  auto worker = std::make_unique<LRunLoopThread>();
  asker.worker = worker.get();
  asker.signal = std::make_unique<LAsyncSignal>(&asker, worker.get());
  asker.signal->Post();
  asker.entered.Wait();
  asker.destroying.store(true, std::memory_order_release);
  worker.reset();
  EXPECT_TRUE(asker.always_on_worker);
}

}  // namespace

}  // namespace run_loop_thread_tsan_test
