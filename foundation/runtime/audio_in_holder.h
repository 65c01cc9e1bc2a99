// Holds the audio input device of the timecode reader while it is open.
// Opening makes a device through the factory it was given (the platform's
// device for the owner), opens it, and keeps it only when it opened: a
// device that failed is deleted at once and its error returned. Closing
// stops, closes and deletes it. The other operations pass to the device when
// there is one and do nothing otherwise (a callback set while closed is not
// kept: install it after Open).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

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
  void Close();
  // A device is held and reports itself running.
  bool IsOpen() const { return m_device && m_device->IsRunning(); }

  void Stop();
  void SetCallback(platform::AudioInput::DataCallback callback);
  void SetVolume(uint32_t percent);
  void SetMonitor(bool monitor);

 private:
  Factory m_factory;
  std::unique_ptr<platform::AudioInput> m_device;
};
