// quorvane-shot's timecode reader scenes: "tcreader", the SMPTE reader open
// on a capture device with a data source, having read a few frames of LTC
// from 10:20:30:00 (its meter lit by the full-scale signal, gain -6 dB,
// monitor on); "mtcreader", the MTC reader connected to the source "DAW"
// and showing 01:02:03:04 plus two frames. The inputs are small stand-ins
// fed on the main thread, and the worker is a manual host. Each window is
// selected so that its controls are active, and grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cuesheet/timecode/mtc_reader_frame.h"
#include "cuesheet/timecode/tc_reader_frame.h"
#include "engine/midi/midi_client.h"
#include "engine/timecode/audio_tc_sync_src.h"
#include "engine/timecode/mtc_sync_src.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "platform/devices/midi_system.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"
#include "tests/support/timecode_signal_support.h"
#include "tests/support/timer_support.h"

namespace timecode_reader_scene {

inline bool IsScene(std::string_view scene) { return scene == "tcreader" || scene == "mtcreader"; }

// An audio input that opens at once and hands over what the scene pushes.
class SceneAudioInput final : public platform::AudioInput {
 public:
  int Open(const platform::AudioInputChoice&, platform::AudioFormat& format) override {
    format = timecode_signal::LtcFormat();
    m_running = true;
    return 0;
  }
  bool IsRunning() const override { return m_running; }
  void Stop() override { m_running = false; }
  void Close() override { m_running = false; }
  void SetCallback(DataCallback callback) override { m_callback = std::move(callback); }
  void SetGapCallback(GapCallback) override {}
  void SetVolume(uint32_t percent) override { m_volume = percent; }
  uint32_t GetVolume() override { return m_volume; }
  std::vector<platform::AudioInputDevice> CaptureDevices() override { return {}; }
  void SetMonitor(bool) override {}
  void Push(std::span<const uint8_t> bytes) {
    if (m_callback) m_callback(bytes);
  }

 private:
  DataCallback m_callback;
  uint32_t m_volume = 100;
  bool m_running = false;
};

// A MIDI system with one source, "DAW", whose packets the scene hands in.
class SceneMidiSystem final : public platform::MidiSystem {
 public:
  bool CreateClient(std::string_view) override { return true; }
  int CreateInputPort(std::string_view, void* context, InputFn input) override {
    m_context = context;
    m_input = input;
    return 1;
  }
  int CreateOutputPort(std::string_view) override { return 2; }
  void DeletePort(int) override { m_input = nullptr; }
  std::vector<std::string> Sources() override { return {"DAW"}; }
  std::vector<std::string> Destinations() override { return {}; }
  platform::MidiConnectResult Connect(int, std::string_view endpoint) override {
    m_connected = endpoint == "DAW";
    return m_connected ? platform::MidiConnectResult::kConnected : platform::MidiConnectResult::kMissing;
  }
  void Disconnect(int) override { m_connected = false; }
  bool IsConnected(int) override { return m_connected; }
  bool Send(int, std::span<const uint8_t>) override { return true; }
  void Feed(const std::vector<std::vector<uint8_t>>& packets) {
    if (!m_input || !m_connected) return;
    for (const std::vector<uint8_t>& packet : packets) {
      const std::span<const uint8_t> one(packet);
      m_input(m_context, std::span<const std::span<const uint8_t>>(&one, 1));
    }
  }

 private:
  void* m_context = nullptr;
  InputFn m_input = nullptr;
  bool m_connected = false;
};

// Answers the program's exit status.
inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  if (scene == "tcreader") {
    SceneAudioInput* input = nullptr;
    CAudioTcSyncSrc source(&host, [&] {
      auto made = std::make_unique<SceneAudioInput>();
      input = made.get();
      return made;
    });
    auto reader = std::make_unique<CTcReaderFrame>(nullptr, nullptr, &host, &source);
    reader->SetChoice({"USB Audio CODEC", "Line"});
    reader->SetGain(-6);
    reader->SetMonitor(true);
    if (!reader->Open() || !input) return 1;
    input->Push(timecode_signal::LtcBytes(10, 20, 30, 6));
    host.Advance(CTcReaderFrame::kMeterMs);
    host.DeliverEvents();
    timer_support::RunDueTimers();
    const QImage picture = window_grab::Grab(*reader);
    reader.reset();  // before its source
    return window_grab::Save(picture, out);
  }
  SceneMidiSystem system;
  CMidiClient client("Quorvane", &system);
  CMtcSyncSrc source(&host);
  auto reader = std::make_unique<CMtcReaderFrame>(nullptr, nullptr, &host, &source);
  reader->SetSource({"DAW", "DAW"});
  if (!reader->Connect()) return 1;
  system.Feed(timecode_signal::MtcQuarterFrames(1, 2, 3, 4));
  host.Advance(1);
  host.DeliverEvents();
  timer_support::RunDueTimers();
  const QImage picture = window_grab::Grab(*reader);
  reader.reset();
  return window_grab::Save(picture, out);
}

}  // namespace timecode_reader_scene
