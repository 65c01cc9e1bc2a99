// The desktop's front-to-back window order, as every backend keeps it: a
// list of the live windows (hidden ones included), front first, ordered by
// stacking level (desktop.h) and, within a level, by when a window was last
// brought forward. W is the backend's window class (a NativeWindow).
// Main thread only, as the desktop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/windows/native_window.h"
#include "platform/windows/window_style.h"

namespace platform {

// The level a window stacks at: an auxiliary window floats at least at
// kWindowLevelFloating.
inline int32_t StackingLevel(const NativeWindow& window) {
  const int32_t level = window.Style().level;
  return window.Kind() == kWindowKindAuxiliary ? std::max(level, kWindowLevelFloating) : level;
}

// Adds a new window behind the others of its level.
template <class W>
void AddToOrder(std::vector<W*>& order, W* window) {
  const int32_t level = StackingLevel(*window);
  const auto behind =
      std::find_if(order.begin(), order.end(), [level](const W* other) { return StackingLevel(*other) < level; });
  order.insert(behind, window);
}

// Moves a window in front of the others of its level.
template <class W>
void BringToFrontOfOrder(std::vector<W*>& order, W* window) {
  std::erase(order, window);
  const int32_t level = StackingLevel(*window);
  const auto front_of =
      std::find_if(order.begin(), order.end(), [level](const W* other) { return StackingLevel(*other) <= level; });
  order.insert(front_of, window);
}

// Moves a window directly behind `other`, which is in the order.
template <class W>
void PlaceBehindInOrder(std::vector<W*>& order, W* window, W* other) {
  std::erase(order, window);
  order.insert(std::find(order.begin(), order.end(), other) + 1, window);
}

// The window of the order that `native` is, or null when it is none of them
// (a window already destroyed).
template <class W>
W* FindInOrder(const std::vector<W*>& order, const NativeWindow& native) {
  const auto found = std::find(order.begin(), order.end(), &native);
  return found == order.end() ? nullptr : *found;
}

}  // namespace platform
