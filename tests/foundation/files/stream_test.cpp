/*
 * Runs the byte streams over memory, over a file and through a block buffer, checking the data,
 * the position and the error code as they go. An error stays once it is set, and a failed stream
 * no longer transfers data. Growable memory is cut to its written length when its stream closes or
 * is destroyed, and buffered file data may reach the file only at Close, so results are checked
 * after that point. One test compares the buffered stream with a plain string over thousands of
 * random steps.
 */
#include "foundation/files/stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/file_async.h"
#include "foundation/files/location.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace stream_test {

namespace {

namespace fs = std::filesystem;
using file_test::TempFile;

TEST(MemStream, AFullFixedBufferFailsForGood) {
  uint8_t block[4] = {};
  LMemStrm stream(block, sizeof block);
  stream.SetPos(0);
  stream.WriteText("abcd");
  EXPECT_EQ(stream.Error(), 0u);
  stream.WriteText("e");
  EXPECT_EQ(stream.Error(), LStrm::kWriteFailed);
  EXPECT_EQ(std::string(block, block + 4), "abcd");
  stream.SetPos(0);
  uint8_t out[4] = {};
  EXPECT_EQ(stream.Read(out), 0u);  // a failed stream reads nothing
  EXPECT_EQ(stream.Pos(), 4u);      // and does not move
}

// The null pointer outweighs the stated size of 100, so the first byte already fails.
TEST(MemStream, ANullBlockHasNoRoom) {
  LMemStrm stream(nullptr, 100);
  stream.WriteText("x");
  EXPECT_EQ(stream.Error(), LStrm::kWriteFailed);
}

TEST(MemStream, ReadingPastTheEndGivesWhatIsThere) {
  const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A span of const bytes makes the stream read-only, which is why the write at the end gives
  // kReadOnly.
  LMemStrm stream{std::span<const uint8_t>(data)};
  stream.SetPos(5);
  uint8_t out[10] = {};
  // Eight bytes less position 5 leaves three, though ten were asked for.
  EXPECT_EQ(stream.Read(out), 3u);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(stream.Pos(), 8u);
  EXPECT_EQ(stream.Read(out), 0u);
  EXPECT_EQ(stream.Error(), 0u);  // the end is no error
  stream.WriteText("x");
  EXPECT_EQ(stream.Error(), LStrm::kReadOnly);
}

TEST(MemStream, AGrowableBufferEndsAtTheWrittenData) {
  LGrowBuffer<uint8_t> buffer(100);
  {
    LMemStrm stream(buffer);
    stream.WriteText("hello");
  }
  // Destroying the stream cut the buffer from its initial 100 to the five bytes written.
  EXPECT_EQ(buffer.Capacity(), 5u);
  EXPECT_EQ(std::memcmp(buffer.Data(), "hello", 5), 0);

  // A new stream on a used buffer starts out empty: "hel" is not kept but reads as zeros, and the
  // end is 3 + 1 = 4.
  LMemStrm stream(buffer);
  stream.SetPos(3);
  stream.WriteText("x");  // the gap before it reads as zeros
  EXPECT_EQ(stream.Close(), 0u);
  ASSERT_EQ(buffer.Capacity(), 4u);
  EXPECT_EQ(std::string(buffer.Data(), buffer.Data() + 4), std::string("\0\0\0x", 4));
}

TEST(MemStream, GrowthHalvesItsSlackWhenMemoryIsShort) {
  // Static so that the lambda can read it without a capture.
  static uint64_t refuse_above;
  SetGrowFailHook([](size_t bytes) { return bytes > refuse_above; });
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    refuse_above = 1500;  // 1000 + 1000 slack fails, 1000 + 500 fits
    stream.Write(std::vector<uint8_t>(1000, 7));
    EXPECT_EQ(stream.Error(), 0u);
    EXPECT_EQ(buffer.Capacity(), 1500u);
    refuse_above = 1999;
    stream.Write(std::vector<uint8_t>(1000, 7));  // needs 2000: nothing fits
    EXPECT_EQ(stream.Error(), LStrm::kWriteFailed);
    // A write that finds no room is dropped whole: the position stays where the first one ended.
    EXPECT_EQ(stream.Pos(), 1000u);
  }
  // The hook applies to all grow buffers, so it must be removed before other tests need memory.
  SetGrowFailHook(nullptr);
  EXPECT_EQ(buffer.Capacity(), 1500u);  // a failed stream leaves the buffer alone
}

TEST(ForkStream, ReadOnlyStreamsKeepTheirFirstError) {
  TempFile file("contents");
  // Flags of 0 open the file for reading only.
  LForkStrm stream(file.Location(), 0, 0);
  ASSERT_EQ(stream.Error(), 0u);
  stream.WriteText("x");
  EXPECT_EQ(stream.Error(), LStrm::kReadOnly);
  stream.SetEOF();
  EXPECT_EQ(stream.Error(), LStrm::kReadOnly);
  EXPECT_EQ(file.Contents(), "contents");

  // A read that fails (a folder cannot be read) sets 3 on a healthy stream but
  // does not replace an earlier error.
  const int folder = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  LForkStrm healthy(folder, 0);
  LForkStrm failed(folder, 0);
  // Puts an earlier error in place by hand, so that the failing read has something it could
  // wrongly replace.
  failed.SetError(LStrm::kReadOnly);
  uint8_t out[4];
  EXPECT_EQ(healthy.Read(out), 0u);
  EXPECT_EQ(healthy.Error(), LStrm::kReadFailed);
  EXPECT_EQ(failed.Read(out), 0u);
  EXPECT_EQ(failed.Error(), LStrm::kReadOnly);
  close(folder);
}

TEST(ForkStream, OpeningFailsWithErrorOne) {
  TempFile file;
  const LStr missing = LocationFromPath(file.Path() + "-missing");
  const LStr refused("file:///Root/tmp/%2E%2E/etc/passwd");
  // Three reasons for one error: no such file (kReadWrite does not create it), a location that
  // does not convert to a path, and a folder.
  for (const LStr& location : {missing, refused, LocationFromPath("/tmp")}) {
    LForkStrm stream(location, LStrm::kReadWrite, 0);
    EXPECT_EQ(stream.Error(), LStrm::kOpenFailed) << location.CStr();
    EXPECT_FALSE(stream.IsOpen());
  }
  // Refused although the file itself exists and opens otherwise.
  LForkStrm resource_fork(file.Location(), 0, LForkStrm::kResourceFork);
  EXPECT_EQ(resource_fork.Error(), LStrm::kOpenFailed);
}

// A plain open of a FIFO for reading waits until some process opens it for writing, so a mistake
// here would hang the test and not just fail it.
TEST(ForkStream, FileStreamsAndFileRequestsRefuseAFifoWithoutWaitingForAWriter) {
  char pattern[] = "/tmp/streams-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string fifo = std::string(pattern) + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    LForkStrm plain(LocationFromPath(fifo), 0, 0);
    EXPECT_EQ(plain.Error(), LStrm::kOpenFailed);
    EXPECT_FALSE(plain.IsOpen());
    LBufForkStrm buffered(LocationFromPath(fifo), LStrm::kReadWrite);
    EXPECT_EQ(buffered.Error(), LStrm::kOpenFailed);
    EXPECT_FALSE(buffered.IsOpen());
    LRunLoopThread worker;
    CMacAsyncPB file_requests(&worker);
    // Declared last, so the lock is released first, then the requests object goes, and only then
    // the worker it points to.
    LHostLock lock(worker);
    EXPECT_EQ(file_requests.Open(LocationFromPath(fifo), 0), CMacAsyncPB::kOpenFailed);
  }
  // The folder must be empty before rmdir can remove it.
  unlink(fifo.c_str());
  rmdir(pattern);
}

TEST(ForkStream, WritesTruncatesAndFindsTheEnd) {
  TempFile file("0123456789");
  LForkStrm stream(file.Location(), LStrm::kReadWrite, LForkStrm::kNoCache);
  EXPECT_EQ(stream.SeekToEnd(), 10u);
  stream.WriteText("ab");
  stream.SetPos(4);
  // Cuts the file at the current position: the 12 bytes become "0123", and a read from 2 then
  // finds only two.
  stream.SetEOF();
  stream.SetPos(2);
  uint8_t out[8] = {};
  EXPECT_EQ(stream.Read(out), 2u);
  EXPECT_EQ(std::string(out, out + 2), "23");
  EXPECT_EQ(stream.Close(), 0u);
  EXPECT_EQ(file.Contents(), "0123");
  stream.WriteText("late");  // a closed stream writes nothing
  EXPECT_EQ(stream.Error(), LStrm::kWriteFailed);
}

TEST(BufferedStream, AnAlignedRunGoesStraightToTheFileAndTheRestAtClose) {
  TempFile file;
  LBufForkStrm stream(file.Location(), LStrm::kReadWrite);
  std::string data(1000, '\0');
  // The letters repeat every 26 bytes, which does not divide 512, so a block written twice or at
  // the wrong place would show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  stream.WriteText(data);
  EXPECT_EQ(fs::file_size(file.Path()), 512u);  // one block written, 488 bytes buffered
  EXPECT_EQ(stream.Close(), 0u);
  EXPECT_EQ(file.Contents(), data);
}

TEST(BufferedStream, SetPosInsideTheBlockKeepsItAndPastItDropsIt) {
  // 600 bytes reach into a second block, so position 550 lies outside the buffered one.
  TempFile file(std::string(600, 'A'));
  LBufForkStrm stream(file.Location(), LStrm::kReadWrite);
  uint8_t out[4] = {};
  ASSERT_EQ(stream.Read(out), 4u);  // the first block is now buffered

  // Changes the file behind the stream's back: from here "AAAA" can come only from the buffer and
  // "BBBB" only from the file.
  const int other = open(file.Path().c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(pwrite(other, "BBBB", 4, 0), 4);
  close(other);

  stream.SetPos(0);
  ASSERT_EQ(stream.Read(out), 4u);
  EXPECT_EQ(std::string(out, out + 4), "AAAA");  // still the buffered block
  // The move alone drops the block; no read at 550 is needed.
  stream.SetPos(550);
  stream.SetPos(0);
  ASSERT_EQ(stream.Read(out), 4u);
  EXPECT_EQ(std::string(out, out + 4), "BBBB");  // read again from the file
}

TEST(BufferedStream, ReadingPastTheEndInventsNoBytes) {
  TempFile file("0123456789");
  LBufForkStrm stream(file.Location(), LStrm::kReadWrite);
  uint8_t out[8] = {};
  // Moving past the end is no error. The whole 512-byte block around it is within reach, but only
  // its first ten bytes exist, and a read must not hand out the rest.
  stream.SetPos(100);
  EXPECT_EQ(stream.Read(out), 0u);
  stream.SetPos(50);  // inside the block, past the end of the file
  EXPECT_EQ(stream.Read(out), 0u);
  stream.SetPos(8);
  EXPECT_EQ(stream.Read(out), 2u);
}

TEST(BufferedStream, BehavesLikeMemoryUnderRandomOperations) {
  TempFile file;
  LBufForkStrm stream(file.Location(), LStrm::kReadWrite);
  // The string holds what the file should contain and is updated beside the stream at each step,
  // with its own position.
  std::string model;
  uint64_t position = 0;
  std::mt19937 random(99);
  // Gives 0 to below - 1. The argument must not be 0, because the subtraction would wrap around.
  auto pick = [&](uint32_t below) { return std::uniform_int_distribution<uint32_t>(0, below - 1)(random); };

  for (int step = 0; step < 3000; ++step) {
    switch (pick(6)) {
      case 0: {  // write a short or block-sized run
        // A quarter of the writes are one to three whole blocks plus up to two bytes, to mix
        // direct and buffered writing; the rest are 0 to 39 bytes.
        const uint32_t length = pick(4) == 0 ? 512 * (1 + pick(3)) + pick(3) : pick(40);
        std::string bytes(length, '\0');
        for (char& c : bytes) c = static_cast<char>(pick(256));
        stream.WriteText(bytes);
        // Growing comes first, since replace throws when the position is past the end. With 10
        // bytes, position 50 and a length of 5, the string grows to 55 and bytes 10 to 49 become
        // zeros, as in the file.
        if (model.size() < position + length) model.resize(position + length, '\0');
        model.replace(position, length, bytes);
        position += length;
        break;
      }
      case 1: {
        std::vector<uint8_t> out(pick(4) == 0 ? 1024 + pick(600) : pick(50));
        const uint64_t got = stream.Read(out);
        // The test for the end keeps the unsigned subtraction from wrapping when the position is
        // past it.
        const uint64_t expected = position >= model.size() ? 0 : std::min<uint64_t>(out.size(), model.size() - position);
        ASSERT_EQ(got, expected) << "step " << step;
        if (got != 0) {
          ASSERT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(got)), model.substr(position, got));
        }
        position += got;
        break;
      }
      case 2:
      case 3:
        // Up to 699 bytes past the end, far enough to skip a whole block.
        position = pick(static_cast<uint32_t>(model.size()) + 700);
        stream.SetPos(position);
        break;
      case 4:
        if (pick(5) == 0) {
          stream.SetEOF();
          // SetEOF works both ways: it cuts a longer file and extends a shorter one with zeros.
          model.resize(position, '\0');
        }
        break;
      case 5:
        position = stream.SeekToEnd();
        ASSERT_EQ(position, model.size()) << "step " << step;
        break;
    }
    ASSERT_EQ(stream.Pos(), position);
    ASSERT_EQ(stream.Error(), 0u);
  }
  ASSERT_EQ(stream.Close(), 0u);
  EXPECT_EQ(file.Contents(), model);
}

// On Linux /dev/full opens normally, but each write to it fails for lack of space.
TEST(BufferedStream, AFullDiskShowsAtClose) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  LBufForkStrm stream(LocationFromPath("/dev/full"), LStrm::kReadWrite);
  ASSERT_EQ(stream.Error(), 0u);
  stream.WriteText("a short document");
  EXPECT_EQ(stream.Error(), 0u);  // still in the buffer
  // The 16 bytes do not fill a block, so the first real write happens here. A caller that ignores
  // this result would take the document for saved.
  EXPECT_EQ(stream.Close(), LStrm::kWriteFailed);
}

}  // namespace

}  // namespace stream_test
