// The headless hot-key backend: grabs nothing, keeps the grabs it was asked
// for, and lets a test press a grabbed key. Grabs answer global unless a test
// sets another answer.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/input/hot_keys.h"

namespace platform::headless {

class RecordingHotKeyBackend final : public HotKeyBackend {
 public:
  struct GrabRecord {
    uint32_t key_code = 0;
    uint32_t modifiers = 0;
    std::function<void()> pressed;
  };

  HotKeyGrab Grab(uint32_t id, uint32_t key_code, uint32_t modifiers, std::function<void()> pressed) override;
  void Release(uint32_t id) override { m_grabs.erase(id); }
  void OnGlobalLost(std::function<void(uint32_t id)> lost) override { m_lost = std::move(lost); }

  // The grabs held now, by id.
  const std::map<uint32_t, GrabRecord>& Grabs() const noexcept { return m_grabs; }
  // How many grabs were asked for since the last Reset.
  int GrabCalls() const noexcept { return m_grab_calls; }
  // Presses the key: calls the function of every grab of that key and those
  // modifiers; false when none holds it.
  bool Press(uint32_t key_code, uint32_t modifiers);
  // Says that the grab of `id` now acts only while the program is in front,
  // as a desktop that refuses its shortcuts later does; false when nobody
  // listens.
  bool LoseGlobal(uint32_t id);
  // What the following grabs answer (a failed one keeps nothing).
  void SetAnswer(HotKeyGrab answer) noexcept { m_answer = answer; }
  void Reset();

 private:
  std::map<uint32_t, GrabRecord> m_grabs;
  std::function<void(uint32_t id)> m_lost;
  HotKeyGrab m_answer = HotKeyGrab::kGlobal;
  int m_grab_calls = 0;
};

// The instance SystemHotKeyBackend() answers with in headless builds.
RecordingHotKeyBackend& HeadlessHotKeyBackend();

}  // namespace platform::headless
