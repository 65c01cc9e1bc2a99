// An audio input for tests: a thread that pushes the samples of a WAV file
// (or bytes the test gives, in a format it names) to the data callback in
// blocks of a settable number of frames, as fast as it can or at a multiple
// of real time. The sources and devices it lists, whether it opens, and the
// overruns it has (samples skipped, the gap callback called) are the test's;
// the volume is only stored.
// Threads: as platform::AudioInput; the blocks arrive on the fake's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/audio_input.h"

namespace platform::headless {

class FakeAudioInput final : public AudioInput {
 public:
  // An overrun: `frames` frames from frame `at_frame` on are skipped.
  struct Loss {
    size_t at_frame = 0;
    size_t frames = 0;
  };
  struct Options {
    uint32_t block_frames = 512;
    std::vector<Loss> losses;  // in the order of the samples
    double speed = 0;  // 0: as fast as the callback takes them; else times real time
    bool stepped = false;  // each block waits for the test's Step()
    int open_answer = 0;
    std::vector<AudioInputDevice> devices;
  };

  // `format` is the one Open answers with; `samples` are whole frames of it.
  FakeAudioInput(AudioFormat format, std::vector<uint8_t> samples, Options options);
  ~FakeAudioInput() override { Close(); }

  // The format and data bytes of a PCM WAV file; nullopt when the file is
  // not one.
  static std::optional<std::pair<AudioFormat, std::vector<uint8_t>>> ReadWav(const std::string& path);

  int Open(const AudioInputChoice& choice, AudioFormat& format) override;
  bool IsRunning() const override { return m_running.load(std::memory_order_acquire); }
  void Stop() override;
  void Close() override { Stop(); }
  void SetCallback(DataCallback callback) override;
  void SetGapCallback(GapCallback callback) override {
    std::lock_guard lock(m_mutex);
    m_gap_callback = std::move(callback);
  }
  void SetVolume(uint32_t percent) override { m_volume = percent; }
  uint32_t GetVolume() override { return m_volume; }
  void SetMonitor(bool monitor) override { m_monitor = monitor; }
  std::vector<AudioInputDevice> CaptureDevices() override { return m_options.devices; }

  // With `stepped`: lets one block go and waits until the callback has
  // had it; false once every sample has been pushed. A test that turns its
  // worker between steps sees every block, however loaded the machine.
  bool Step();
  // Blocks until every sample has been pushed (or the input stopped).
  void WaitUntilDone();
  bool Done() {
    std::lock_guard lock(m_mutex);
    return m_done;
  }
  const AudioInputChoice& Choice() const { return m_choice; }
  bool Monitor() const { return m_monitor; }

 private:
  void Push();

  const AudioFormat m_format;
  const std::vector<uint8_t> m_samples;
  const Options m_options;
  AudioInputChoice m_choice;
  uint32_t m_volume = 100;
  bool m_monitor = false;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;  // guards the callback, `m_done` and `m_permits`
  std::condition_variable m_changed;
  bool m_started = false;  // the callback is set: pushing may begin
  bool m_done = false;
  uint32_t m_permits = 0;  // blocks Step() has let go and the thread not yet pushed
  DataCallback m_callback;
  GapCallback m_gap_callback;
  std::thread m_thread;
};

}  // namespace platform::headless
