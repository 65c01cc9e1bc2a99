// test-labels: tsan
// A recording pass is fed on one thread while its writes complete on the
// worker and its buffers go to disk on a pool thread: the writer touches a
// buffer only while it is not being written, and its state only under the
// work lock, so ThreadSanitizer must find no race.
// Real time, but nothing here asserts on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/files/file_async.h"
#include "foundation/files/file_temp.h"
#include "foundation/files/stream.h"
#include "foundation/threads/run_loop_thread.h"
#include "sequencing/recorder/rec_file.h"
#include "sequencing/recorder/rec_pass_writer.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_pass_writer_tsan_test {

namespace {

TEST(RecPassWriterThreads, FramesComeInWhileBuffersAreWritten) {
  file_test::TempTree cache;
  LScratchFile scratch("pass", cache.Root());
  ASSERT_TRUE(scratch.IsOpen());
  LRunLoopThread worker;
  auto file = std::make_unique<CMacAsyncPB>(&worker);
  CRecPassWriter writer(*file);
  {
    LHostLock lock(worker);
    ASSERT_EQ(file->OpenDescriptor(scratch.Descriptor(), CMacAsyncPB::kOpenForWriting), CMacAsyncPB::kOpened);
    ASSERT_TRUE(writer.Arm());
  }
  std::vector<uint8_t> frame(513);
  uint32_t state = 1;
  uint32_t taken = 0;
  for (uint32_t i = 0; i < 600; ++i) {
    for (uint32_t slot = 1; slot < frame.size(); ++slot) {
      state = state * 1664525u + 1013904223u;
      frame[slot] = static_cast<uint8_t>(state >> 24);
    }
    LHostLock lock(worker);
    if (writer.Add(frame, i * 23)) ++taken;
    if (i % 8 == 7) std::this_thread::yield();
  }
  {
    LHostLock lock(worker);
    writer.Finish();
  }
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
       std::chrono::steady_clock::now() < deadline;) {
    {
      LHostLock lock(worker);
      if (writer.IsIdle()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  LHostLock lock(worker);
  ASSERT_TRUE(writer.IsIdle());
  EXPECT_FALSE(writer.Failed());
  LForkStrm stream(scratch.Descriptor(), 0);
  CRecFileReader reader(stream);
  uint32_t read = 0;
  while (reader.Next()) ++read;
  EXPECT_EQ(read, taken);
  EXPECT_EQ(taken + writer.DroppedFrames(), 600u);
  file.reset();
}

}  // namespace

}  // namespace rec_pass_writer_tsan_test
