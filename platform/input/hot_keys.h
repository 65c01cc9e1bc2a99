// System-wide hot keys, and the function-key table.
// The program names keys by virtual key code; function keys F1 to F12 are
// the codes 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, and
// modifiers use the key event's flag bits (platform/input/key_event.h).
// A hot-key backend grabs one key with its modifiers under an id chosen by
// the caller, and calls the grab's function each time the key is pressed
// (not on key repeat). A grab is global when the session lets the program
// see the key while another program is in front; otherwise the backend may
// still take it while the program is in front.
// A grab answered global may later turn out to act only while the program
// is in front (a desktop service that binds shortcuts refuses them after the
// grab was asked for); the backend then says so through the function set
// with OnGlobalLost.
// The linked platform backend provides the one hot-key backend of a program:
// the Qt backend grabs function keys system-wide under X11, through the
// desktop's global shortcuts (platform/input/global_shortcuts.h) under
// Wayland, and otherwise takes them while the program is in front; the
// headless backend records grabs and lets tests press keys.
// Main thread only; the functions are called on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace platform {

inline constexpr std::array<uint16_t, 12> kFunctionKeyCodes = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};

// The virtual key code of F(index + 1); -1 outside 0..11.
constexpr int FKeyToVirtualKey(int index) noexcept {
  return index >= 0 && index < static_cast<int>(kFunctionKeyCodes.size()) ? kFunctionKeyCodes[index] : -1;
}
// The index (0 for F1) of a function key's code; -1 for any other code.
constexpr int VirtualKeyToFKey(uint32_t key_code) noexcept {
  for (size_t i = 0; i < kFunctionKeyCodes.size(); ++i) {
    if (kFunctionKeyCodes[i] == key_code) return static_cast<int>(i);
  }
  return -1;
}

enum class HotKeyGrab : uint8_t {
  kGlobal,   // the key reaches the program whatever is in front
  kInFront,  // the key reaches the program only while it is in front
  kFailed,   // nothing was grabbed
};

class HotKeyBackend {
 public:
  HotKeyBackend() = default;
  virtual ~HotKeyBackend() = default;
  HotKeyBackend(const HotKeyBackend&) = delete;
  HotKeyBackend& operator=(const HotKeyBackend&) = delete;

  // Grabs the key under `id` (not in use by another grab of this backend);
  // `pressed` is kept until the grab is released.
  virtual HotKeyGrab Grab(uint32_t id, uint32_t key_code, uint32_t modifiers, std::function<void()> pressed) = 0;
  // Releases the grab of `id`; an unknown id is ignored.
  virtual void Release(uint32_t id) = 0;
  // `lost` is called with the id of a grab answered global that now acts
  // only while the program is in front; an empty function stops the calls.
  virtual void OnGlobalLost(std::function<void(uint32_t id)> lost) { static_cast<void>(lost); }
};

// The backend's hot keys (defined by the platform backend linked in).
HotKeyBackend& SystemHotKeyBackend();

}  // namespace platform
