/*
 * Turns captured sound into the current time of a sync source. Open fits the ring, converter and
 * decoder to the format the input reports, then lets captured blocks into the ring. From there
 * they come back through the ring's callback to OnAudio, which decodes them and publishes a time.
 * The host lock guards the decoder state shared by the caller's thread and the worker.
 */
#include "engine/timecode/audio_tc_sync_src.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/log.h"
#include "foundation/threads/async.h"

CAudioTcSyncSrc::CAudioTcSyncSrc(LAsyncHost* host, LAudioInHolder::Factory factory)
    : CSyncSource(host), m_device(this, host), m_input(std::move(factory)) {
  m_device.SetCallback([this](std::span<const uint8_t> frames) { OnAudio(frames); });
  m_device.SetGapCallback([this] { m_decoder.Break(); });
}

CAudioTcSyncSrc::~CAudioTcSyncSrc() { Close(); }

bool CAudioTcSyncSrc::Open(const platform::AudioInputChoice& choice) {
  if (IsOpen()) return true;
  m_input.Close();  // one that stopped on its own
  platform::AudioFormat format;  // 16-bit signed little-endian mono at the device's own rate
  const int error = m_input.Open(choice, format);
  if (error != 0) {
    LogLine(error == LAudioInHolder::kNoDevice
                ? std::string("audio timecode: no audio input device on this system")
                : "audio timecode: cannot open the audio input \"" +
                      (choice.device.empty() ? std::string("default") : choice.device) + "\": " + m_input.ErrorText());
    return false;
  }
  {
    LHostLock lock(*Host());
    m_format = format;
    // Bits are rounded up to whole bytes: 16-bit mono gives 23 / 8 = 2 bytes a frame, 24-bit
    // stereo 3 * 2 = 6.
    const uint32_t bytes = (format.bits + 7u) / 8u;
    m_conv.Select(format.big_endian ? CSampleConv::kBigEndian : CSampleConv::kLittleEndian, format.is_signed,
                  format.bits, format.channels, CSampleConv::kAllChannels);
    m_device.SetFrameSize(bytes * format.channels);
    m_decoder.Reset();
    m_decoder.SetSampleRate(format.rate);
    m_decoder.SetInputGain(m_software_gain);
  }
  m_input.SetGapCallback([this] { m_device.MarkGap(); });
  m_input.SetCallback([this](std::span<const uint8_t> block) { m_device.Put(block); });
  return IsOpen();
}

void CAudioTcSyncSrc::Close() {
  // Resetting the ring also rewrites the writer's index, so no Put may be running by then; the
  // lock below keeps the worker from draining meanwhile.
  m_input.Close();  // the capture thread has ended when this returns
  LHostLock lock(*Host());
  m_device.Reset();
  m_decoder.Reset();
}

// At -6 dB this gives 50 and SoftwareGainPercent 100; at +3 dB the device stays at 100 and the
// software takes the 141.
uint32_t GainPercent(int db) {
  const double percent = std::pow(10.0, db / 20.0) * 100.0;
  return percent >= 100.0 ? 100u : static_cast<uint32_t>(percent);
}

uint32_t SoftwareGainPercent(int db) {
  const double percent = std::pow(10.0, db / 20.0) * 100.0;
  return percent <= 100.0 ? 100u : static_cast<uint32_t>(std::min(percent, double{CLtcDecoder::kMaxInputGain}));
}

void CAudioTcSyncSrc::SetGainDb(int db) {
  m_input.SetVolume(GainPercent(db));
  LHostLock lock(*Host());
  m_software_gain = SoftwareGainPercent(db);
  m_decoder.SetInputGain(m_software_gain);
}

void CAudioTcSyncSrc::SetMonitor(bool monitor) { m_input.SetMonitor(monitor); }

int CAudioTcSyncSrc::LevelDb() const {
  LHostLock lock(*Host());
  return m_decoder.LevelDb();
}

void CAudioTcSyncSrc::OnAudio(std::span<const uint8_t> frames) {
  CTimeValue last;
  // Each completed frame overwrites `last`, so a block that completes several publishes only the
  // newest; with none, the stored time stays.
  const uint32_t taken = m_decoder.PutBlock(frames, m_conv, [&](const CTimeValue& time) { last = time; });
  if (taken == 0) return;
  SetTime(last);
  NotifyListeners();
}
