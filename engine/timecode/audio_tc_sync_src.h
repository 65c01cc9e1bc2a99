// Linear timecode from an audio input as a sync source (the timer's source
// 1). Open asks the platform's device (through LAudioInHolder) for 16-bit
// signed little-endian mono at the device's own rate and takes whatever
// format it sets: the converter reads its one channel or averages the first
// two. Captured blocks go through CAudioInDevice's ring to the worker, where
// CLtcDecoder turns them into times; a block in which a valid frame
// completed sets the source's time (labelled with the stream's rate) and
// notifies the listeners once.
// A device that cannot be opened (none at all, or one that refuses) leaves
// the source closed, Open answers false and one log line says why. A device
// that stops capturing on its own (unplugged) makes IsOpen false.
// Threads: Open, Close, SetGainDb, SetMonitor, LevelDb and IsOpen on the
// main thread; decoding on the worker under its work lock.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/timecode/audio_in_device.h"
#include "engine/timecode/ltc_decoder.h"
#include "engine/timecode/sample_conv.h"
#include "engine/timecode/sync_source.h"
#include "foundation/runtime/audio_in_holder.h"
#include "foundation/runtime/message.h"

class CAudioTcSyncSrc final : public CSyncSource, public LHandler {
 public:
  // `factory` makes the platform's audio input; an empty one makes none.
  CAudioTcSyncSrc(LAsyncHost* host, LAudioInHolder::Factory factory);
  ~CAudioTcSyncSrc() override;

  // True at once when open; otherwise opens the chosen device and source
  // (empty names: the default ones) and answers whether it runs.
  bool Open(const platform::AudioInputChoice& choice);
  // Stops and closes the input and forgets the decoder's state.
  void Close();
  bool IsOpen() const { return m_input.IsOpen(); }

  // Input gain in dB (-20 to +3 on the reader's slider): trunc(10^(dB/20) x
  // 100) percent of the device's range, full at most; what lies above full
  // (+3 dB: 141 %) is applied to the samples before decoding, so the whole
  // slider acts on every device.
  void SetGainDb(int db);
  // Plays the input to the default output while on.
  void SetMonitor(bool monitor);
  // The input level in dB, about 0 for a full-scale square; -96 for silence.
  int LevelDb() const;
  // The devices that can capture, with their data sources.
  std::vector<platform::AudioInputDevice> Devices() { return m_input.CaptureDevices(); }
  // The format the open device set.
  const platform::AudioFormat& Format() const { return m_format; }

  // Worker: decodes a block of whole audio frames.
  void OnAudio(std::span<const uint8_t> frames);

 private:
  CLtcDecoder m_decoder;
  uint32_t m_software_gain = 100;  // percent above the device's full range; kept across Close
  CSampleConv m_conv;
  platform::AudioFormat m_format;
  CAudioInDevice m_device;
  LAudioInHolder m_input;  // declared last: closing it ends the capture thread first
};

// The gain in percent for `db` the device is given, as SetGainDb sets it.
uint32_t GainPercent(int db);
// The gain in percent for `db` applied in software on top of the device's
// (100 up to 0 dB).
uint32_t SoftwareGainPercent(int db);
