// Keys go to the X window they were sent to. Qt hands every key of the X
// connection to its own focus window, even a key sent to another window of
// the program (XSendEvent, as automation tools, remote desktops and some
// window managers deliver keys without moving the focus first): a Ctrl+W
// sent to one module window would close the window in front. A filter on
// Qt's native events notes, in order, the window each key press and release
// names (KeySourceQueue); a filter on the application's events then hands a
// key Qt gives to a widget of another window to the window it was sent to
// (its focus widget, else the window itself). A key sent to a window that is
// gone meanwhile reaches no window. Real keyboard keys name the focus window
// and go on unchanged.
// Main thread only; does nothing unless the application runs on xcb.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace platform::qt {

// The windows recent key events were sent to, oldest first: Qt may read
// several X events before it delivers the first as a key event, and it
// delivers them in order. A press is looked up for its shortcut offer and
// then taken by its press; a release is taken by its release. Taking an
// entry drops the older ones too (keys Qt never delivered). A key sent to a
// window Qt no longer knows (it went) is not noted: Qt drops it, and its
// entry would be the oldest alike for the next key of the same time and code
// (time 0 for every sent key) to another window, which would then reach the
// gone window (nobody) and leave its own entry to the key after it. At most
// kCapacity entries are kept.
class KeySourceQueue {
 public:
  static constexpr size_t kCapacity = 64;

  // `known` tells whether Qt knows a window; by default every window.
  KeySourceQueue() = default;
  explicit KeySourceQueue(std::function<bool(uint32_t window)> known) : m_known(std::move(known)) {}

  void Note(uint32_t time, uint32_t key_code, bool press, uint32_t window);
  // The window of the oldest entry matching the key; with `take` the entry
  // and those before it go. None when no entry matches.
  std::optional<uint32_t> Find(uint32_t time, uint32_t key_code, bool press, bool take);
  size_t Size() const noexcept { return m_entries.size(); }

 private:
  struct Entry {
    uint32_t time;
    uint32_t key_code;
    bool press;
    uint32_t window;
  };
  std::function<bool(uint32_t window)> m_known;
  std::deque<Entry> m_entries;
};

// Installs the two filters once, when the application runs on xcb.
void RouteKeysToTheirWindows();

}  // namespace platform::qt
