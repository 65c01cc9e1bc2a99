// The recorder's streaming to and from its scratch file in the cache folder:
// dense 513-byte frames recorded through the pass writer (two 16384-byte
// buffers written asynchronously) as fast as the writes let them in, and the
// file read back in 16384-byte asynchronous reads and decoded. Printed as
// frames per second and as a multiple of the DMX wire rate (44 frames a
// second). The longest time one frame took (taking the work lock included)
// shows that recording never waits on the disk.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/ratio.h"
#include "bench/rec_frames.h"
#include "foundation/files/file_async.h"
#include "foundation/files/file_temp.h"
#include "foundation/threads/run_loop_thread.h"
#include "sequencing/recorder/rec_coding.h"
#include "sequencing/recorder/rec_pass_writer.h"

namespace {

constexpr uint32_t kPassFrames = 2000;  // one pass: about 45 s of wire time
constexpr double kWireFramesPerSecond = 44.0;

struct SStream {
  SStream() : scratch("dmxr", CacheFolderPath().value_or(std::string())) {
    file = std::make_unique<CMacAsyncPB>(&worker);
    LHostLock lock(worker);
    file->OpenDescriptor(scratch.Descriptor(), CMacAsyncPB::kOpenForWriting);
    writer = std::make_unique<CRecPassWriter>(*file);
  }
  ~SStream() {
    LHostLock lock(worker);
    writer.reset();
    file.reset();
  }
  bool Idle() {
    LHostLock lock(worker);
    return writer->IsIdle();
  }

  LScratchFile scratch;
  LRunLoopThread worker;
  std::unique_ptr<CMacAsyncPB> file;
  std::unique_ptr<CRecPassWriter> writer;
};

SStream& Stream() {
  static SStream stream;
  return stream;
}

double g_longest_add_us = 0;

void BM_RecordPass(benchmark::State& state) {
  const std::vector<bench::RecFrame> frames = bench::RecFrames(bench::RecChange::kDense);
  SStream& stream = Stream();
  for (auto _ : state) {
    {
      LHostLock lock(stream.worker);
      stream.writer->Arm();
    }
    for (uint32_t i = 0; i < kPassFrames;) {
      const auto start = std::chrono::steady_clock::now();
      bool taken = false;
      {
        LHostLock lock(stream.worker);
        taken = stream.writer->Add(frames[i % frames.size()], i * 23);
      }
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      g_longest_add_us = std::max(g_longest_add_us, us);
      if (taken) {
        ++i;
      } else {
        std::this_thread::yield();  // both buffers are being written: the frame would be dropped
      }
    }
    {
      LHostLock lock(stream.worker);
      stream.writer->Finish();
    }
    while (!stream.Idle()) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * kPassFrames);
}

struct SReader {
  std::array<std::array<uint8_t, CRecPassWriter::kBufferBytes>, 2> buffers{};
  std::array<LAsyncFileRequest, 2> requests;
  std::array<bool, 2> done{};
};

void BM_PlayBack(benchmark::State& state) {
  SStream& stream = Stream();
  const uint64_t size = [&] {
    LHostLock lock(stream.worker);
    return stream.file->Size();
  }();
  auto reader = std::make_unique<SReader>();
  uint64_t decoded = 0;
  for (auto _ : state) {
    CRecDecoder decoder;
    uint64_t offset = 0;
    uint32_t frames = 0;
    int next = 0;
    auto queue = [&](int slot) {
      reader->done[slot] = false;
      stream.file->QueueRead(reader->requests[slot], reader->buffers[slot].data(), offset,
                             CRecPassWriter::kBufferBytes,
                             [](void* context, LAsyncFileRequest*) { *static_cast<bool*>(context) = true; },
                             &reader->done[slot]);
      offset += CRecPassWriter::kBufferBytes;
    };
    {
      LHostLock lock(stream.worker);
      queue(0);
      if (offset < size) queue(1);
    }
    for (uint64_t read_at = 0; read_at < size; read_at += CRecPassWriter::kBufferBytes) {
      for (;;) {
        LHostLock lock(stream.worker);
        if (reader->done[next]) break;
        std::this_thread::yield();
      }
      const uint32_t count = reader->requests[next].transferred;
      std::span<const uint8_t> bytes(reader->buffers[next].data(), count);
      while (!bytes.empty()) {
        bytes = bytes.subspan(decoder.Feed(bytes));
        if (decoder.Event() == CRecDecoder::EEvent::kFrame) ++frames;
      }
      {
        LHostLock lock(stream.worker);
        if (offset < size) queue(next);
      }
      next = 1 - next;
    }
    decoded = frames;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * decoded));
  state.counters["frames"] = static_cast<double>(decoded);
}

BENCHMARK(BM_RecordPass)->UseRealTime();
BENCHMARK(BM_PlayBack)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {}, false, [](const bench::RatioReporter& reporter) {
    const double record_ns = reporter.Time("BM_RecordPass/real_time");
    const double play_ns = reporter.Time("BM_PlayBack/real_time");
    if (record_ns > 0) {
      const double fps = kPassFrames / (record_ns / 1e9);
      std::printf("  %-60s %10.0f  (%.0fx the wire rate)\n", "Recorded frames per second (dense, to the cache folder)",
                  fps, fps / kWireFramesPerSecond);
    }
    if (play_ns > 0) {
      const double fps = kPassFrames / (play_ns / 1e9);
      std::printf("  %-60s %10.0f  (%.0fx the wire rate)\n", "Played-back frames per second (read and decoded)", fps,
                  fps / kWireFramesPerSecond);
    }
    std::printf("  %-60s %10.1f us\n", "Longest single frame while recording (lock wait included)", g_longest_add_us);
  });
}
