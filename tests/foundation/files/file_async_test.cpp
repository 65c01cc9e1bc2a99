/*
 * Drives CMacAsyncPB on real temporary files, with a run loop thread as its host. Requests are
 * queued under the host's work lock; the test then lets go of the lock and waits, because
 * completions run on the worker with that lock held. Requests and buffers belong to the test and
 * have to outlive their transfers. Requests that cannot start are called back inside the queueing
 * call itself.
 */
#include "foundation/files/file_async.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_async_test {

namespace {

using file_test::TempFile;

// Collects completions from the worker and lets the test wait for them.
struct Completions {
  // Guards the order and the worker flag, which callbacks write and WaitFor reads. It is separate
  // from the host's work lock.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<LAsyncFileRequest*> order;
  bool all_on_worker = true;
  // Null when a test does not check the thread; every callback then counts as being on the worker.
  LRunLoopThread* worker = nullptr;

  static void Record(void* context, LAsyncFileRequest* request) {
    auto* self = static_cast<Completions*>(context);
    const bool on_worker = self->worker == nullptr || self->worker->IsWorkerThread();
    std::lock_guard lock(self->mutex);
    // Once false it stays false, so a single callback on a wrong thread is remembered to the end.
    self->all_on_worker = self->all_on_worker && on_worker;
    self->order.push_back(request);
    self->changed.notify_all();
  }

  // Call it without the work lock, or the completions it waits for cannot run. Returns false after
  // 60 seconds, so a lost callback fails the test instead of hanging it.
  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return order.size() >= count; });
  }
};

TEST(AsyncFile, QueuedReadsCompleteInOrderOnTheWorker) {
  std::string contents;
  // Block i is 16 copies of one letter, so data read from a wrong offset shows: block 27 starts at
  // byte 432 and holds B.
  for (int i = 0; i < 100; ++i) contents += std::string(16, static_cast<char>('A' + i % 26));
  TempFile file(contents);
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  Completions completions;
  completions.worker = &worker;
  auto file_requests = std::make_unique<CMacAsyncPB>(&worker);
  // Sized once and never grown: queued requests are used by address, so the elements must not
  // move.
  std::vector<LAsyncFileRequest> requests(100);
  std::vector<std::array<uint8_t, 16>> buffers(100);

  // The first callback checks that the work lock is held while it runs.
  static std::atomic<int> lock_held{-1};
  // The probe's state is static because check_lock is passed as a plain function and cannot
  // capture. Being static, it is set again for each run; -1 means not probed yet.
  lock_held = -1;
  static LRunLoopThread* checked_worker;
  checked_worker = &worker;
  auto check_lock = [](void* context, LAsyncFileRequest* request) {
    if (lock_held.load() < 0) {
      // The attempt needs another thread: on the thread that holds the lock, try_lock is undefined
      // for a std::mutex and succeeds for a recursive one.
      std::thread probe([] {
        const bool free = checked_worker->WorkMutex().try_lock();
        if (free) checked_worker->WorkMutex().unlock();
        lock_held = free ? 0 : 1;
      });
      // Joined before the callback goes on, so the probe looks at the lock while the callback is
      // still running.
      probe.join();
    }
    Completions::Record(context, request);
  };
  {
    LHostLock lock(worker);
    ASSERT_EQ(file_requests->Open(file.Location(), 0), CMacAsyncPB::kOpened);
    for (size_t i = 0; i < requests.size(); ++i) {
      file_requests->QueueRead(requests[i], buffers[i].data(), i * 16, 16, check_lock, &completions);
    }
  }
  ASSERT_TRUE(completions.WaitFor(100));
  EXPECT_EQ(lock_held.load(), 1);
  EXPECT_TRUE(completions.all_on_worker);
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(completions.order[i], &requests[i]);
    EXPECT_TRUE(requests[i].done);
    EXPECT_EQ(requests[i].transferred, 16u);
    // The request's buffer pointer moves on by the number of bytes transferred.
    EXPECT_EQ(requests[i].buffer, buffers[i].data() + 16);
    EXPECT_EQ(std::string(buffers[i].begin(), buffers[i].end()), contents.substr(i * 16, 16));
  }
  // The object is destroyed under the work lock, as in the tests below that own one through a
  // pointer.
  LHostLock lock(worker);
  file_requests.reset();
}

TEST(AsyncFile, AReadAtTheEndCompletesWithTheRealCount) {
  TempFile file(std::string(100, 'x'));
  LRunLoopThread worker;
  Completions completions;
  auto file_requests = std::make_unique<CMacAsyncPB>(&worker);
  LAsyncFileRequest near_end, past_end;
  uint8_t buffer[50] = {};
  uint8_t other[10] = {};
  {
    LHostLock lock(worker);
    ASSERT_EQ(file_requests->Open(file.Location(), 0), CMacAsyncPB::kOpened);
    // The file has 100 bytes, so a read of 50 at offset 80 gets 20. Coming up short still counts
    // as done.
    file_requests->QueueRead(near_end, buffer, 80, 50, Completions::Record, &completions);
    file_requests->QueueRead(past_end, other, 500, 10, Completions::Record, &completions);
  }
  ASSERT_TRUE(completions.WaitFor(2));
  EXPECT_TRUE(near_end.done);
  EXPECT_EQ(near_end.transferred, 20u);
  EXPECT_EQ(near_end.buffer, buffer + 20);
  EXPECT_TRUE(past_end.done);
  EXPECT_EQ(past_end.transferred, 0u);
  LHostLock lock(worker);
  file_requests.reset();
}

TEST(AsyncFile, WritesAndSynchronousCalls) {
  TempFile file;
  LRunLoopThread worker;
  Completions completions;
  auto file_requests = std::make_unique<CMacAsyncPB>(&worker);
  LAsyncFileRequest write_request;
  const std::string text = "recorded levels";
  {
    LHostLock lock(worker);
    ASSERT_EQ(file_requests->Open(file.Location(), CMacAsyncPB::kOpenForWriting), CMacAsyncPB::kOpened);
    // Starts at offset 4 of an empty file, so the 15 characters give a size of 19, with a gap in
    // front.
    file_requests->QueueWrite(write_request, text.data(), 4, static_cast<uint32_t>(text.size()), Completions::Record,
                              &completions);
  }
  ASSERT_TRUE(completions.WaitFor(1));
  EXPECT_TRUE(write_request.done);
  LHostLock lock(worker);
  EXPECT_EQ(file_requests->Size(), 4 + text.size());
  char back[32] = {};
  // Goes in as the room in the buffer and comes back as the number of bytes read, here 15.
  uint32_t count = sizeof back;
  EXPECT_TRUE(file_requests->Read(4, back, count));
  EXPECT_EQ(std::string(back, count), text);
  EXPECT_TRUE(file_requests->Write(0, "head", 4));
  // Cuts the file to the four bytes of head and the first four of the recorded text.
  EXPECT_TRUE(file_requests->SetSize(8));
  EXPECT_EQ(file.Contents(), "headreco");
  file_requests.reset();
}

TEST(AsyncFile, RequestsThatCannotStartAreCalledBackAtOnce) {
  TempFile file("data");
  LRunLoopThread worker;
  Completions completions;
  CMacAsyncPB file_requests(&worker);
  LHostLock lock(worker);
  LAsyncFileRequest closed_read, read_only_write;
  uint8_t buffer[4];
  file_requests.QueueRead(closed_read, buffer, 0, 4, Completions::Record, &completions);
  ASSERT_EQ(completions.order.size(), 1u);  // before QueueRead returned
  EXPECT_FALSE(closed_read.done);

  EXPECT_EQ(file_requests.Open(LocationFromPath(file.Path() + "-missing"), 0), CMacAsyncPB::kMissing);
  // The escapes spell two dots; such a location is answered as missing.
  EXPECT_EQ(file_requests.Open(LStr("file:///Root/tmp/%2E%2E/etc/passwd"), 0), CMacAsyncPB::kMissing);
  ASSERT_EQ(file_requests.Open(file.Location(), 0), CMacAsyncPB::kOpened);
  // Opened without kOpenForWriting, so both the queued write and the synchronous one below are
  // refused and the file keeps its contents.
  file_requests.QueueWrite(read_only_write, "x", 0, 1, Completions::Record, &completions);
  ASSERT_EQ(completions.order.size(), 2u);
  EXPECT_FALSE(read_only_write.done);
  EXPECT_FALSE(file_requests.Write(0, "x", 1));
  EXPECT_EQ(file.Contents(), "data");
}

// Sets a flag when destruction begins, before the base waits.
class ProbedFileRequests final : public CMacAsyncPB {
 public:
  ProbedFileRequests(LAsyncHost* host, std::atomic<bool>& destroying) : CMacAsyncPB(host), m_destroying(destroying) {}
  // A derived destructor's body runs before the base destructor, so the flag is up before the base
  // starts to wait.
  ~ProbedFileRequests() override { m_destroying = true; }

 private:
  std::atomic<bool>& m_destroying;
};

TEST(AsyncFile, DestructionWaitsForTheTransferInFlight) {
  TempFile file(std::string(64, 'z'));
  LRunLoopThread worker;
  std::atomic<bool> destroying{false};
  std::atomic<bool> transfer_started{false};
  std::atomic<bool> transfer_finished{false};
  // The hook is set for the class, not for one object, and it refers to locals of this test. It
  // must therefore be cleared before they go out of scope.
  CMacAsyncPB::SetTransferHookForTesting([&] {
    transfer_started = true;
    while (!destroying) std::this_thread::yield();  // hold the transfer until destruction has begun
  });
  // Request and buffer are declared before the object that uses them, so they are still there
  // while its destructor waits.
  LAsyncFileRequest request;
  uint8_t buffer[64];
  auto file_requests = std::make_unique<ProbedFileRequests>(&worker, destroying);
  {
    LHostLock lock(worker);
    ASSERT_EQ(file_requests->Open(file.Location(), 0), CMacAsyncPB::kOpened);
    file_requests->QueueRead(request, buffer, 0, 64, [](void* finished, LAsyncFileRequest*) {
      static_cast<std::atomic<bool>*>(finished)->store(true);
    }, &transfer_finished);
  }
  while (!transfer_started) std::this_thread::yield();
  {
    LHostLock lock(worker);
    file_requests.reset();  // returns only after the transfer has ended
  }
  CMacAsyncPB::SetTransferHookForTesting(nullptr);
  EXPECT_TRUE(destroying);
  EXPECT_FALSE(transfer_finished);  // a destroyed object calls nothing back
}

}  // namespace

}  // namespace file_async_test
