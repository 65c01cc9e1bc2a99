// Outside time sources the transport timer can follow: audio timecode, MIDI
// timecode, the system clock and a music player. A source holds its latest
// time (rate 30 until it reads one) and calls its listeners, each a
// (context, callback) pair added once, with itself whenever the time moves;
// a listener reads the time with GetTime. The music player also takes play,
// pause and locate commands; the other sources ignore them.
// CSyncSourceSet holds one source of each kind, in the order the timer
// numbers them from 1; a slot stays empty until its source is built.
// Threads: the time and the listener list are guarded by the engine host's
// work lock (AddListener, RemoveListener and GetTime take it); a source
// notifies on its own thread, holding that lock. A listener may remove
// itself, or another one, while being called.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/timecode/time_value.h"

class LAsyncHost;

class CSyncSource {
 public:
  using Listener = void (*)(void* context, CSyncSource* source);

  explicit CSyncSource(LAsyncHost* host) noexcept : m_host(host) {}
  virtual ~CSyncSource() = default;
  CSyncSource(const CSyncSource&) = delete;
  CSyncSource& operator=(const CSyncSource&) = delete;

  // Adding a pair that is already there does nothing.
  virtual void AddListener(void* context, Listener callback);
  virtual void RemoveListener(void* context, Listener callback);
  CTimeValue GetTime() const;
  // Calls every listener in the order they were added (with the lock held).
  void NotifyListeners();

  // The music player's commands (the timer's transport while it follows the
  // player); other sources do nothing.
  virtual void Play() {}
  virtual void Pause() {}
  virtual void Locate(const CTimeValue& /*target*/) {}

  LAsyncHost* Host() const noexcept { return m_host; }
  size_t ListenerCount() const;

 protected:
  // Stores a new time (under the lock); NotifyListeners tells the listeners.
  void SetTime(const CTimeValue& time);

 private:
  struct Entry {
    void* context;
    Listener callback;
  };
  LAsyncHost* const m_host;
  std::vector<Entry> m_listeners;
  int m_notifying = 0;  // removals during a notification leave a hole, closed after
  CTimeValue m_time{30};
};

class CSyncSourceSet {
 public:
  // Slots in the order the timer numbers its sources 1 to 4.
  enum Slot : uint32_t {
    kAudioTimecode = 0,
    kMidiTimecode = 1,
    kSystemClock = 2,
    kMusicPlayer = 3
  };
  static constexpr uint32_t kSlots = 4;

  void Set(Slot slot, std::unique_ptr<CSyncSource> source) { m_sources[slot] = std::move(source); }
  CSyncSource* Get(uint32_t slot) const noexcept {
    return slot < kSlots ? m_sources[slot].get() : nullptr;
  }

 private:
  std::array<std::unique_ptr<CSyncSource>, kSlots> m_sources;
};
