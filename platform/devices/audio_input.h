// An audio input device (a sound card's input, or one of its data sources),
// as the timecode reader takes audio from it.
// Opening asks for a format; the device answers with the format it set (a
// rate of 0 asks for the device's own rate). Once open and running, blocks
// of whole frames reach the data callback on the device's own thread.
// The linked platform backend provides the devices; tests use fakes.
// Main thread only, except the data callback.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// The device's name and the name of its data source; either may be empty
// (the default one).
struct AudioInputChoice {
  std::string device;
  std::string source;
};

struct AudioFormat {
  uint32_t rate = 0;  // frames per second; 0: the device's own
  uint8_t channels = 1;
  uint8_t bits = 16;
  bool is_signed = true;
  bool big_endian = false;
};

// A device that can capture: its name (what Open takes), a line to show, and
// the names of its data sources (the inputs its card can switch between;
// empty when it has no such choice).
struct AudioInputDevice {
  std::string name;
  std::string description;
  std::vector<std::string> sources;
};

class AudioInput {
 public:
  // Whole frames in the opened format; called on the device's thread.
  using DataCallback = std::function<void(std::span<const uint8_t> frames)>;
  // Samples were lost (an overrun) between the block before and the next;
  // called on the device's thread, between data callbacks.
  using GapCallback = std::function<void()>;

  AudioInput() = default;
  virtual ~AudioInput() = default;
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  // 0 when the device opened and runs, with `format` the one it set; an
  // error code otherwise.
  virtual int Open(const AudioInputChoice& choice, AudioFormat& format) = 0;
  // Words for an error code Open answered, for the log.
  virtual std::string ErrorText(int error) const { return std::generic_category().message(error); }
  virtual bool IsRunning() const = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual void SetCallback(DataCallback callback) = 0;
  virtual void SetGapCallback(GapCallback callback) = 0;
  // Input gain in percent (0 to 100).
  virtual void SetVolume(uint32_t percent) = 0;
  // The input gain in percent: the device's own while open, else the one
  // last set.
  virtual uint32_t GetVolume() = 0;
  // The devices that can capture (open or not), in the system's order.
  virtual std::vector<AudioInputDevice> CaptureDevices() = 0;
  // Whether the input is also played to the output.
  virtual void SetMonitor(bool monitor) = 0;
};

}  // namespace platform
