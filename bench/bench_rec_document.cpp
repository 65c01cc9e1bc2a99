// The Recorder's ".dmx" document at the size limit: a recording of about
// 60 MB (513-byte frames, every slot moving, made by the recorder's own
// writer) opened as File > Open does (read into the driver's scratch file),
// written as the recovery copy at a stop signal does (through a save's
// temporary file, synced and renamed), and merged with a recorded pass of
// 200 frames (every frame decoded and coded again), each against a bare copy
// of the same bytes in 1 MB reads and writes, measured in the same run (the
// synced one for the copy that is synced). The main loop stands still for
// each.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "bench/rec_frames.h"
#include "foundation/files/file_save.h"
#include "foundation/files/file_temp.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/threads/run_loop_thread.h"
#include "sequencing/recorder/rec_document.h"
#include "sequencing/recorder/rec_driver.h"
#include "sequencing/recorder/rec_file.h"

namespace {

constexpr uint64_t kRecordingBytes = uint64_t{60} << 20;  // just under the 64 MB a document may be
constexpr uint32_t kFrameMs = 23;                          // the DMX wire rate, about 44 frames a second
constexpr uint32_t kPassFrames = 200;                      // a pass of about 5 s
constexpr size_t kBareBlock = size_t{1} << 20;
const SRecSettings kSettings = {1, 2000, 8000, 250};

// The files of one run, in a folder of their own under the cache folder (the
// disk the recorder's scratch files use).
struct SDocuments {
  SDocuments() {
    std::string pattern = CacheFolderPath().value_or("/tmp") + "/bench-dmxf-XXXXXX";
    folder = mkdtemp(pattern.data()) ? pattern : std::string();
    document = folder + "/show.dmx";
    // The recording as the recorder writes it, then saved as a document.
    const std::vector<bench::RecFrame> frames = bench::RecFrames(bench::RecChange::kFull);
    LForkStrm recording(recording_file.Descriptor(), LStrm::kReadWrite);
    CRecFileWriter writer(recording);
    uint32_t count = 0;
    for (; writer.BytesWritten() < kRecordingBytes; ++count) writer.Add(frames[count % frames.size()], count * kFrameMs);
    writer.Finish();
    recording.SetPos(0);
    SaveRecDocument(LocationFromPath(document), recording, kSettings);
    bytes = std::filesystem::file_size(document);
    // A pass in the middle of it.
    LForkStrm pass(pass_file.Descriptor(), LStrm::kReadWrite);
    CRecFileWriter pass_writer(pass);
    for (uint32_t i = 0; i < kPassFrames; ++i) pass_writer.Add(frames[(i + 7) % frames.size()], (count / 2 + i) * kFrameMs);
    pass_writer.Finish();
  }
  ~SDocuments() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  std::string folder;
  std::string document;
  uint64_t bytes = 0;
  LScratchFile recording_file{"bench recording", CacheFolderPath().value_or(std::string())};
  LScratchFile pass_file{"bench pass", CacheFolderPath().value_or(std::string())};
  LScratchFile merged_file{"bench merged", CacheFolderPath().value_or(std::string())};
};

SDocuments& Documents() {
  static SDocuments documents;
  return documents;
}

// The driver the documents are read into and written from, on a worker of its own.
struct SRecorder {
  SRecorder() : driver(nullptr, &worker, nullptr) {
    LForkStrm file(LocationFromPath(Documents().document), 0, 0);
    SRecSettings settings;
    driver.ReadDocument(file, settings);
  }

  LRunLoopThread worker;
  CRecDriver driver;
};

SRecorder& Recorder() {
  static SRecorder recorder;
  return recorder;
}

// Copies the document into `target` in 1 MB blocks: over the old bytes, as
// an open fills the scratch file, or into a new file that is synced, as a
// save writes one.
void BareCopy(const std::string& target, bool sync) {
  const int in = open(Documents().document.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC | (sync ? O_TRUNC : 0), 0600);
  std::vector<uint8_t> block(kBareBlock);
  for (;;) {
    const ssize_t got = read(in, block.data(), block.size());
    if (got <= 0 || write(out, block.data(), static_cast<size_t>(got)) != got) break;
  }
  if (sync) fsync(out);
  close(out);
  close(in);
}

void BM_BareCopy(benchmark::State& state) {
  const std::string target = Documents().folder + "/bare.dmx";
  for (auto _ : state) BareCopy(target, false);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Documents().bytes));
}

void BM_BareCopySynced(benchmark::State& state) {
  const std::string target = Documents().folder + "/bare.dmx";
  for (auto _ : state) BareCopy(target, true);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Documents().bytes));
}

void BM_OpenDocument(benchmark::State& state) {
  SRecorder& recorder = Recorder();
  for (auto _ : state) {
    LForkStrm file(LocationFromPath(Documents().document), 0, 0);
    SRecSettings settings;
    if (recorder.driver.ReadDocument(file, settings) != ERecDocRead::kRead) state.SkipWithError("not read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Documents().bytes));
}

void BM_RecoveryCopy(benchmark::State& state) {
  SRecorder& recorder = Recorder();
  const LStr target = LocationFromPath(Documents().folder + "/Recovered Recorder #1.dmx");
  for (auto _ : state) {
    LFileSave save(target);
    recorder.driver.WriteDocument(save.Stream(), kSettings);
    if (save.Commit() != 0) state.SkipWithError("not written");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Documents().bytes));
}

void BM_MergePass(benchmark::State& state) {
  SDocuments& documents = Documents();
  for (auto _ : state) {
    LForkStrm pass(documents.pass_file.Descriptor(), 0);
    LForkStrm recording(documents.recording_file.Descriptor(), 0);
    LForkStrm merged(documents.merged_file.Descriptor(), LStrm::kReadWrite);
    if (!MergePass(pass, recording, merged)) state.SkipWithError("not merged");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Documents().bytes));
}

BENCHMARK(BM_BareCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareCopySynced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RecoveryCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MergePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"BM_OpenDocument/iterations:5/real_time", "BM_BareCopy/iterations:5/real_time",
        "Open a 60 MB document vs a bare copy of it"},
       {"BM_RecoveryCopy/iterations:5/real_time", "BM_BareCopySynced/iterations:5/real_time",
        "Recovery copy of a 60 MB document vs a bare synced copy"},
       {"BM_MergePass/iterations:5/real_time", "BM_BareCopy/iterations:5/real_time",
        "Merge a pass into a 60 MB recording vs a bare copy of it"}},
      false, [](const bench::RatioReporter& reporter) {
        for (const char* name : {"BM_OpenDocument/iterations:5/real_time", "BM_RecoveryCopy/iterations:5/real_time",
                                 "BM_MergePass/iterations:5/real_time"}) {
          std::printf("  %-60s %10.0f ms\n", name, reporter.Time(name));  // the benchmarks count in ms
        }
      });
}
