/*
 * Runs a pass writer over a real asynchronous file and compares what reaches the disk with the
 * frames it accepted. A test opens the file, adds frames and calls Finish with the worker's lock
 * held, then lets the lock go so that the worker can hear of completed writes, and polls until the
 * writer is idle. Only then is the file read back. Refused frames, a full disk and a second pass
 * over the same file are covered as well.
 */
#include "sequencing/recorder/rec_pass_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "foundation/files/file_async.h"
#include "foundation/files/file_temp.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/threads/run_loop_thread.h"
#include "sequencing/recorder/rec_file.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_pass_writer_test {

namespace {

using Bytes = std::vector<uint8_t>;

struct STimed {
  uint32_t time;
  Bytes frame;
  bool operator==(const STimed&) const = default;
};

// Frames whose every slot moves unevenly: each record takes about 520
// bytes, so the buffers fill fast.
STimed DenseFrame(uint32_t i) {
  Bytes frame(513);
  // Seeded by the index, so a frame can be made again from its number alone.
  uint32_t state = i * 2654435761u + 1;
  for (uint32_t slot = 1; slot < 513; ++slot) {
    // Unsigned arithmetic wraps here by design. The slot takes the top byte, as the low bits of
    // such a sequence repeat after a few steps.
    state = state * 1664525u + 1013904223u;
    frame[slot] = static_cast<uint8_t>(state >> 24);
  }
  return {i * 23, frame};
}

// Waits (the transfers run on real threads) until the writer is idle.
bool WaitIdle(LRunLoopThread& worker, const CRecPassWriter& writer) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      // The lock is held for the question only and released before the sleep; held throughout, it
      // would keep the worker from reporting the writes waited for.
      LHostLock lock(worker);
      if (writer.IsIdle()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::vector<STimed> ReadBack(int descriptor) {
  LForkStrm stream(descriptor, 0);
  std::vector<STimed> frames;
  CRecFileReader reader(stream);
  while (reader.Next()) frames.push_back({reader.Time(), Bytes(reader.Frame().begin(), reader.Frame().end())});
  // Next also ends the loop when it returns false on an error, so a short list is accepted only if
  // the reader did not fail.
  EXPECT_FALSE(reader.Failed());
  return frames;
}

std::vector<STimed> ReadBackPath(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(descriptor, 0);
  std::vector<STimed> frames = ReadBack(descriptor);
  close(descriptor);
  return frames;
}

// Holds every transfer on the pool thread until released. The state is
// shared with the hook: a transfer released by the destructor may still be
// leaving the hook after the gate has gone.
class TransferGate {
 public:
  TransferGate() : m_state(std::make_shared<State>()) {
    CMacAsyncPB::SetTransferHookForTesting([state = m_state] {
      std::unique_lock lock(state->mutex);
      // The condition lets transfers that arrive after Open pass without waiting, and sends a
      // thread woken by chance back to sleep.
      state->open_changed.wait(lock, [&state] { return state->open; });
    });
  }
  ~TransferGate() {
    // Opening comes first: removing the hook does not wake a transfer already waiting inside it.
    Open();
    CMacAsyncPB::SetTransferHookForTesting(nullptr);
  }
  void Open() {
    // The flag changes under the mutex, so a waiter cannot test it and then miss the notification.
    std::lock_guard lock(m_state->mutex);
    m_state->open = true;
    m_state->open_changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable open_changed;
    bool open = false;
  };
  std::shared_ptr<State> m_state;
};

TEST(RecPassWriter, TheFileHoldsEveryFrameTakenAndTheOthersAreCounted) {
  file_test::TempTree cache;
  LScratchFile scratch("pass", cache.Root());
  ASSERT_TRUE(scratch.IsOpen());
  LRunLoopThread worker;
  auto file = std::make_unique<CMacAsyncPB>(&worker);
  std::vector<STimed> taken;
  uint32_t refused = 0;
  {
    LHostLock lock(worker);
    ASSERT_EQ(file->OpenDescriptor(scratch.Descriptor(), CMacAsyncPB::kOpenForWriting), CMacAsyncPB::kOpened);
  }
  CRecPassWriter writer(*file);
  {
    LHostLock lock(worker);
    ASSERT_TRUE(writer.Arm());
  }
  // Frames come in bursts under one hold of the lock, as input does; after
  // every other burst the writes catch up (the worker needs the lock to hear
  // of them), so the buffers go round, and the other bursts may find both
  // buffers busy.
  for (uint32_t burst = 0; burst < 20; ++burst) {
    {
      LHostLock lock(worker);
      // A burst is about 40 * 520 = 20800 bytes, more than one buffer of 16384; two bursts without
      // a pause exceed both.
      for (uint32_t k = 0; k < 40; ++k) {
        const STimed frame = DenseFrame(burst * 40 + k);
        if (writer.Add(frame.frame, frame.time)) {
          taken.push_back(frame);
        } else {
          ++refused;
        }
      }
    }
    // The condition on burst makes this loop run after odd bursts only. It ends when no write is
    // in flight or after 60 s.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         burst % 2 == 1 && std::chrono::steady_clock::now() < deadline;) {
      {
        LHostLock lock(worker);
        if (!writer.WriteInFlight()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  {
    LHostLock lock(worker);
    writer.Finish();
  }
  ASSERT_TRUE(WaitIdle(worker, writer));
  LHostLock lock(worker);
  EXPECT_FALSE(writer.Failed());
  EXPECT_EQ(writer.DroppedFrames(), refused);
  // About 416000 bytes are offered in all, against the 65536 asked for here, so many frames may be
  // refused and this still holds.
  EXPECT_GT(writer.BytesWritten(), 4u * CRecPassWriter::kBufferBytes) << "buffers went round several times";
  EXPECT_EQ(file->Size(), writer.BytesWritten());
  EXPECT_EQ(ReadBack(scratch.Descriptor()), taken);
  // Reset by hand while the lock is held; at the end of the scope the lock, declared later, would
  // go before the file.
  file.reset();
}

TEST(RecPassWriter, AFrameWaitingForABufferDropsTheNextOnes) {
  file_test::TempFile target;
  LRunLoopThread worker;
  auto file = std::make_unique<CMacAsyncPB>(&worker);
  CRecPassWriter writer(*file);
  std::vector<STimed> taken;
  {
    // Declared before the lock, so it goes after it: the lock is released first, then the held
    // transfers run.
    TransferGate gate;
    LHostLock lock(worker);
    ASSERT_EQ(file->Open(target.Location(), CMacAsyncPB::kOpenForWriting), CMacAsyncPB::kOpened);
    ASSERT_TRUE(writer.Arm());
    uint32_t i = 0;
    for (; i < 1000; ++i) {
      const STimed frame = DenseFrame(i);
      if (!writer.Add(frame.frame, frame.time)) break;
      taken.push_back(frame);
    }
    // Two buffers of 16384 bytes take a little over 60 records of ~520 bytes.
    EXPECT_GT(taken.size(), 55u);
    EXPECT_LT(taken.size(), 70u);
    for (uint32_t k = 1; k <= 4; ++k) EXPECT_FALSE(writer.Add(DenseFrame(i + k).frame, (i + k) * 23));
    // The refusal that ended the loop and the four after it.
    EXPECT_EQ(writer.DroppedFrames(), 5u);
    EXPECT_FALSE(writer.IsIdle());
    // Finish comes while the writes are still held, so what is buffered must reach the file after
    // the gate opens.
    writer.Finish();
  }
  ASSERT_TRUE(WaitIdle(worker, writer));
  LHostLock lock(worker);
  EXPECT_FALSE(writer.Failed());
  EXPECT_EQ(ReadBackPath(target.Path()), taken);
  file.reset();
}

TEST(RecPassWriter, AFullDiskFailsThePassInsteadOfShorteningIt) {
  LRunLoopThread worker;
  auto file = std::make_unique<CMacAsyncPB>(&worker);
  CRecPassWriter writer(*file);
  {
    LHostLock lock(worker);
    // /dev/full opens normally but answers writes with "no space left", so the failure cannot show
    // at opening.
    ASSERT_EQ(file->Open(LocationFromPath("/dev/full"), CMacAsyncPB::kOpenForWriting), CMacAsyncPB::kOpened);
    for (uint32_t i = 0; i < 40; ++i) writer.Add(DenseFrame(i).frame, i * 23);
    writer.Finish();
  }
  ASSERT_TRUE(WaitIdle(worker, writer));
  LHostLock lock(worker);
  EXPECT_TRUE(writer.Failed());
  EXPECT_EQ(writer.BytesWritten(), 0u);
  EXPECT_FALSE(writer.Add(DenseFrame(50).frame, 50 * 23)) << "a failed pass takes no more frames";
  file.reset();
}

TEST(RecPassWriter, ArmingStartsANewPassWithAKeyFrame) {
  file_test::TempFile target;
  LRunLoopThread worker;
  auto file = std::make_unique<CMacAsyncPB>(&worker);
  CRecPassWriter writer(*file);
  {
    LHostLock lock(worker);
    ASSERT_EQ(file->Open(target.Location(), CMacAsyncPB::kOpenForWriting), CMacAsyncPB::kOpened);
    ASSERT_TRUE(writer.Arm());
    // A longer first pass, so that leftovers of it would show behind the two frames of the second.
    for (uint32_t i = 0; i < 100; ++i) writer.Add(Bytes{0, static_cast<uint8_t>(i), 1}, i * 23);
    writer.Finish();
  }
  ASSERT_TRUE(WaitIdle(worker, writer));
  const std::vector<STimed> second = {{5000, {0, 9, 9}}, {5023, {0, 8, 9}}};
  {
    LHostLock lock(worker);
    ASSERT_TRUE(writer.Arm());
    for (const STimed& f : second) writer.Add(f.frame, f.time);
    writer.Finish();
  }
  ASSERT_TRUE(WaitIdle(worker, writer));
  LHostLock lock(worker);
  // Holds only if the second pass starts its count afresh and the file keeps nothing of the first.
  EXPECT_EQ(file->Size(), writer.BytesWritten());
  const std::string contents = target.Contents();
  ASSERT_GT(contents.size(), 4u);
  // The top three bits of the fourth byte are 0 for a key frame; the size check above makes the
  // index valid.
  EXPECT_EQ(static_cast<uint8_t>(contents[3]) >> 5, 0) << "the first record is a key frame";
  EXPECT_EQ(ReadBackPath(target.Path()), second);
  file.reset();
}

}  // namespace

}  // namespace rec_pass_writer_test
