// A time source a test moves by hand: Emit gives a reading at 100 frames a
// second (10 ms steps) and tells the listeners; the transport commands it
// is sent are recorded as text ("play", "pause", "locate <ms>").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/timecode/sync_source.h"
#include "engine/timecode/time_value.h"

namespace engine_test {

class FakeSyncSource final : public CSyncSource {
 public:
  using CSyncSource::CSyncSource;
  void Emit(uint32_t ms) {
    CTimeValue time(100);
    time.FromUnits(ms, 1000);
    SetTime(time);
    NotifyListeners();
  }
  void Play() override { commands.emplace_back("play"); }
  void Pause() override { commands.emplace_back("pause"); }
  void Locate(const CTimeValue& target) override {
    commands.push_back("locate " + std::to_string(target.ToUnits(1000)));
  }
  std::vector<std::string> commands;
};

}  // namespace engine_test
