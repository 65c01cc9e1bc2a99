// Holds the audio input device of the timecode reader while it is open.
// Opening makes a device through the factory it was given (the platform's
// device for the owner), opens it, and keeps it only when it opened: a
// device that failed is deleted at once and its error returned. Closing
// stops, closes and deletes it. The other operations pass to the device when
// there is one and do nothing otherwise (the volume is kept for the next
// device) (a callback set while closed is not
// kept: install it after Open).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/audio_input.h"

class LAudioInHolder {
 public:
  using Factory = std::function<std::unique_ptr<platform::AudioInput>()>;
  static constexpr int kNoDevice = -1;  // the factory made no device

  explicit LAudioInHolder(Factory factory) : m_factory(std::move(factory)) {}
  ~LAudioInHolder() { Close(); }
  LAudioInHolder(const LAudioInHolder&) = delete;
  LAudioInHolder& operator=(const LAudioInHolder&) = delete;

  // 0 at once when a device is held already; otherwise the device's answer
  // (0, with `format` the one it set), or kNoDevice.
  int Open(const platform::AudioInputChoice& choice, platform::AudioFormat& format);
  // Words for the error of the last Open that failed (the device's own).
  const std::string& ErrorText() const { return m_error_text; }
  void Close();
  // A device is held and reports itself running.
  bool IsOpen() const { return m_device && m_device->IsRunning(); }

  void Stop();
  void SetCallback(platform::AudioInput::DataCallback callback);
  void SetGapCallback(platform::AudioInput::GapCallback callback);
  // The percent is kept and given to the next device opened too.
  void SetVolume(uint32_t percent);
  // The device's volume while one is held, else the one last set (100 at
  // first).
  uint32_t GetVolume();
  // The devices that can capture, asked of the held device or of one made
  // for the question; empty without a device.
  std::vector<platform::AudioInputDevice> CaptureDevices();
  void SetMonitor(bool monitor);

 private:
  Factory m_factory;
  std::unique_ptr<platform::AudioInput> m_device;
  uint32_t m_volume = 100;
  std::string m_error_text;
};
