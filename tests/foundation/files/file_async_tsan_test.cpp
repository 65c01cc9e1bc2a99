// test-labels: tsan
// Asynchronous file requests under ThreadSanitizer: callbacks that queue the
// next request from the worker, synchronous calls from the main thread under
// the work lock, and destruction while a transfer is in flight.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/files/file_async.h"
#include "foundation/files/location.h"
#include "foundation/threads/run_loop_thread.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_async_tsan_test {

namespace {

struct Chain {
  CMacAsyncPB* file = nullptr;
  LAsyncFileRequest request;
  uint8_t buffer[64] = {};
  std::atomic<int> completed{0};
  int wanted = 0;
  bool all_done = true;

  static void Next(void* context, LAsyncFileRequest* request) {
    auto* chain = static_cast<Chain*>(context);
    chain->all_done = chain->all_done && request->done;
    const int step = ++chain->completed;
    if (step >= chain->wanted) return;
    const uint64_t offset = static_cast<uint64_t>(step % 16) * 64;
    if (step % 2 == 0) {
      chain->file->QueueWrite(chain->request, chain->buffer, offset, 64, Next, chain);
    } else {
      chain->file->QueueRead(chain->request, chain->buffer, offset, 64, Next, chain);
    }
  }
};

TEST(AsyncFileThreads, ChainedRequestsAndMainThreadCallsDoNotRace) {
  char path[] = "/tmp/streams-tsan-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string zeros(1024, '\0');
  ASSERT_EQ(write(fd, zeros.data(), zeros.size()), 1024);
  close(fd);

  LRunLoopThread worker;
  auto file = std::make_unique<CMacAsyncPB>(&worker);
  Chain chain;
  chain.file = file.get();
  chain.wanted = 400;
  {
    LHostLock lock(worker);
    ASSERT_EQ(file->Open(LocationFromPath(path), CMacAsyncPB::kOpenForWriting), CMacAsyncPB::kOpened);
    file->QueueRead(chain.request, chain.buffer, 0, 64, Chain::Next, &chain);
  }
  while (chain.completed < chain.wanted) {
    LHostLock lock(worker);
    uint8_t peek[8];
    uint32_t count = sizeof peek;
    EXPECT_TRUE(file->Read(0, peek, count));
    EXPECT_EQ(file->Size(), 1024u);
  }
  EXPECT_TRUE(chain.all_done);

  // Destroy while the last request may still be in flight.
  {
    // The last callback may still be reading the target: change it under the lock.
    LHostLock lock(worker);
    chain.wanted = 1 << 30;
    file->QueueRead(chain.request, chain.buffer, 0, 64, Chain::Next, &chain);
  }
  while (chain.completed < 410) std::this_thread::yield();
  {
    LHostLock lock(worker);
    file.reset();
  }
  unlink(path);
}

}  // namespace

}  // namespace file_async_tsan_test
