// A platform input event kept after its delivery.
// The mouse state holds the event that started the current gesture, so that a
// native control can later be handed the very event that clicked it. Each
// backend derives its own event type from this one; whoever holds the object
// owns it, and destroying it releases the platform's event.
// Main thread only.
#pragma once

namespace platform {

class NativeEvent {
 public:
  NativeEvent() = default;
  virtual ~NativeEvent() = default;
  NativeEvent(const NativeEvent&) = delete;
  NativeEvent& operator=(const NativeEvent&) = delete;
};

}  // namespace platform
