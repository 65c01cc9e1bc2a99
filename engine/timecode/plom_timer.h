// The play clock of the recorder and the cue sheet: a millisecond time line
// with start, go, stop, locate and loop, run by the engine's tick or
// following an outside source (audio timecode, MIDI timecode, the system
// clock, a music player; numbered 1 to 4, 0 for the own clock).
// Transport: Start asks the owner to get ready ("CPlomTimer_Start"); Go runs
// the clock from there; Stop halts it ("CPlomTimer_Stop"). While running the
// owner hears "CPlomTimer_Time" about every 33 ms; WakeAt brings a tick
// earlier, for an event due between two ticks. The time never exceeds
// 23:59:59.999; the transport stops when the next tick would reach 24 hours.
// A loop (flag 1) over a range returns to its start at the end ("Stop",
// "Located", then "Loop", so the owner restarts the run); flag 2 returns to
// the start and stays stopped.
// Following a source: the first time seen locates there and starts; times in
// step (less than 2 s off) keep the clock on the source; a single jump is
// ignored, a second one in a row relocates and restarts; 2 s without a time
// stops the transport.
// Threads: the public calls on the main thread. The tick and the sync
// watchdog fire on the worker (the host), where "CPlomTimer_Time" reaches
// the owner; a source's times arrive on its own thread; locate, start, stop
// and loop reach the main thread through asynchronous events, so "Start",
// "Stop", "Located" and "Loop" reach the owner there.
#pragma once

#include <cstdint>

#include "engine/timecode/sync_source.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"

QV_EVENT(CPlomTimer_Start);
QV_EVENT(CPlomTimer_Stop);
QV_EVENT(CPlomTimer_Loop);
QV_EVENT(CPlomTimer_Time);
QV_EVENT(CPlomTimer_Located);

class CPlomTimer final : public LHandler {
 public:
  static constexpr uint32_t kTickMs = 33;
  static constexpr int64_t kTimeCapMs = 86399999;  // 23:59:59.999
  static constexpr int64_t kStopAtMs = 86400000;   // a tick this late stops the transport
  static constexpr uint32_t kWatchdogMs = 2000;    // a source silent this long stops it
  static constexpr int64_t kJumpMs = 2000;         // a source this far off has jumped
  enum Source : uint32_t {
    kInternal = 0,
    kAudioTimecode = 1,
    kMidiTimecode = 2,
    kSystemClock = 3,
    kMusicPlayer = 4
  };
  enum Loop : uint32_t { kNoLoop = 0, kLoopAndRestart = 1, kLoopAndStop = 2 };

  // `owner` receives the timer's messages; `sources` may be null (own clock only).
  CPlomTimer(LHandler* owner, LAsyncHost* host, CSyncSourceSet* sources);
  ~CPlomTimer() override;

  bool IsRunning() const noexcept { return m_state == State::kRunning; }
  int64_t GetTime();
  void Start();
  void Go();
  void Stop();
  void Locate(int64_t ms);
  void SetLoopRange(int64_t start_ms, int64_t end_ms);
  void SetLoop(uint32_t loop) noexcept { m_loop = loop; }
  void SetSyncOffset(int64_t ms) noexcept { m_sync_offset = ms; }
  void SetSyncSource(uint32_t source);
  uint32_t SyncSource() const noexcept { return m_source; }
  void WakeAt(int64_t ms);

  LMessage Handle(const LMessage& in) override;

 private:
  enum class State : uint32_t { kStopped = 0, kStartPending = 1, kRunning = 2 };
  enum class Command : uint32_t { kStop = 0, kStart = 1, kGo = 2 };
  enum class SyncEvent : uint32_t { kInStep = 0, kJump = 1, kSilence = 2 };

  void Transport(Command command);
  void LocateNow(int64_t ms);
  void Reschedule();
  void Tick();
  void ApplySync(SyncEvent event);
  void Tell(LEventId id) { LMessage(id, this, Parent()).Send(); }
  CSyncSource* SourceAt(uint32_t number) const;
  void StopPlayer();
  static void OnSourceTime(void* context, CSyncSource* source);

  LAsyncHost* const m_host;
  CSyncSourceSet* const m_sources;
  uint32_t m_source = kInternal;
  State m_state = State::kStopped;
  uint32_t m_loop = kNoLoop;
  int64_t m_remainder_us = 0;
  int64_t m_next_tick = 0;
  int64_t m_base = 0;
  int64_t m_current = 0;
  int64_t m_loop_start = 0;
  int64_t m_loop_end = 0;
  uint32_t m_start_tick;
  LAsyncTimer m_tick;
  LAsyncEvent m_locate_event;
  LAsyncEvent m_stop_event;
  LAsyncEvent m_loop_event;
  uint32_t m_sync_state = 0;
  int64_t m_source_time = 0;
  int64_t m_sync_offset = 0;
  int64_t m_located = 0;
  LAsyncTimer m_watchdog;
};
