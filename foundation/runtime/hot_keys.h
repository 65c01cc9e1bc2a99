// The table of global hot keys (function keys for the cue sheet and the
// Blackout module), over the platform's hot-key backend (platform/input/hot_keys.h,
// which also holds the function-key table FKeyToVirtualKey/VirtualKeyToFKey).
// One entry per key code and modifiers holds one backend grab and a list of
// handlers, each a (callback, context) pair; a pressed key calls every
// handler of its entry in the order they were added. The first handler of a
// key grabs it; the last one removed releases the grab.
// Grab ids come from a counter that only grows: a new entry takes the
// counter, stepped past ids still in use, and a successful grab moves it on,
// so an id is never reused while the table lives.
// A grab the session lets act only while the program is in front is still
// kept (its handlers are called while the program is in front), but Register
// answers false for it, so the caller can tell the user; one line is logged
// the first time that happens. A grab answered global that the backend later
// reports as acting only in front (a desktop that refuses its shortcuts)
// counts from then on as in front, and logs that same line once.
// Main thread only; handlers are called on the main thread and may register
// and unregister.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input/hot_keys.h"

using HotKeyCallback = void (*)(void* context, uint32_t key_code, uint32_t modifiers);

class LHotKeys {
 public:
  explicit LHotKeys(platform::HotKeyBackend& backend);
  ~LHotKeys();
  LHotKeys(const LHotKeys&) = delete;
  LHotKeys& operator=(const LHotKeys&) = delete;

  // The program's table, over the platform's backend; emptied at exit.
  static LHotKeys& Global();

  // Adds a handler for the key with those modifiers (modifier bits of
  // platform/input/key_event.h). False without a callback, when the key could not
  // be grabbed (the table stays as it was), or when it acts only while the
  // program is in front. A pair already registered for the key is not added
  // twice.
  bool Register(uint32_t key_code, uint32_t modifiers, HotKeyCallback callback, void* context);
  // Removes the handler from the key's entry, or with `all` from every entry;
  // an entry left without handlers releases its grab.
  void Unregister(uint32_t key_code, uint32_t modifiers, HotKeyCallback callback, void* context,
                  bool all = false);
  // Removes every entry and releases every grab.
  void Clear();

  size_t EntryCount() const noexcept { return m_entries.size(); }

 private:
  struct Handler {
    HotKeyCallback callback;
    void* context;
    friend bool operator==(const Handler&, const Handler&) = default;
  };
  struct Entry {
    uint32_t key_code = 0;
    uint32_t modifiers = 0;
    uint32_t id = 0;
    bool global = false;
    std::vector<Handler> handlers;
  };

  void Pressed(uint32_t id);
  void GlobalLost(uint32_t id);
  void LogInFrontOnce();
  bool IdInUse(uint32_t id) const;

  platform::HotKeyBackend& m_backend;
  std::vector<std::unique_ptr<Entry>> m_entries;
  uint32_t m_next_id = 0;
  bool m_in_front_logged = false;
};
