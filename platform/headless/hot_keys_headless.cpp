#include "platform/headless/hot_keys_headless.h"

#include <utility>
#include <vector>

namespace platform {
namespace headless {

HotKeyGrab RecordingHotKeyBackend::Grab(uint32_t id, uint32_t key_code, uint32_t modifiers,
                                        std::function<void()> pressed) {
  ++m_grab_calls;
  if (m_answer == HotKeyGrab::kFailed) return m_answer;
  m_grabs[id] = GrabRecord{key_code, modifiers, std::move(pressed)};
  return m_answer;
}

bool RecordingHotKeyBackend::Press(uint32_t key_code, uint32_t modifiers) {
  // The functions may release grabs: collect them first.
  std::vector<std::function<void()>> calls;
  for (const auto& [id, grab] : m_grabs) {
    if (grab.key_code == key_code && grab.modifiers == modifiers) calls.push_back(grab.pressed);
  }
  for (const auto& call : calls) call();
  return !calls.empty();
}

bool RecordingHotKeyBackend::LoseGlobal(uint32_t id) {
  if (!m_lost) return false;
  m_lost(id);
  return true;
}

void RecordingHotKeyBackend::Reset() {
  m_grabs.clear();
  m_answer = HotKeyGrab::kGlobal;
  m_grab_calls = 0;
}

RecordingHotKeyBackend& HeadlessHotKeyBackend() {
  static RecordingHotKeyBackend backend;
  return backend;
}

}  // namespace headless

HotKeyBackend& SystemHotKeyBackend() { return headless::HeadlessHotKeyBackend(); }

}  // namespace platform
