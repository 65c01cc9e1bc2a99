// The engine side of the Recorder module: records the frames arriving at its
// input with the time of its own transport timer, plays them back on its
// output in time, crossfades between the live input and the playback, punches
// a recorded pass into the recording, and reads and writes the ".dmx"
// document.
// Transport: two state machines, play (stopped, armed, playing) and record
// (idle, armed, recording), driven by the commands stop, play, record, "the
// timer started" and "the timer stopped under an outside source".
// Files: three unnamed scratch files in the cache folder (else in memory):
// the pass being recorded, the current recording and the previous one. A
// pass is streamed to its file through CRecPassWriter while it is recorded;
// when it ends and its last write is done, it is merged with the current
// recording into the previous-recording file, and only a merge that was
// written whole exchanges the two roles (SwapRecording exchanges them back:
// the undo of a pass). A pass or read that fails keeps the current recording
// and tells the listeners (kFailed).
// Playback reads the current recording in 16384-byte asynchronous reads into
// two buffers and decodes record by record; the next frame waits for its time
// stamp (the timer is woken for it); frames more than 100 ms late are dropped.
// A stopped playback cancels nothing in flight: a read that completes after
// the stop is recognised as stale and only frees its buffer, so no thread
// waits on the disk.
// Record time stamps are the timer's times (ms); the recording's base time is
// the first record's.
// Threads: ports, the timer's ticks, turns and file completions run on the
// worker under the work lock. The public calls belong to the main thread and
// take the lock where they touch the worker's state, the timer's included;
// the timer's transport messages and the listener callbacks reach the main
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/drivers/mod_driver.h"
#include "engine/timecode/plom_timer.h"
#include "foundation/files/file_async.h"
#include "foundation/files/file_temp.h"
#include "foundation/files/stream.h"
#include "foundation/threads/async_event.h"
#include "sequencing/recorder/rec_coding.h"
#include "sequencing/recorder/rec_document.h"
#include "sequencing/recorder/rec_edit.h"
#include "sequencing/recorder/rec_fade.h"
#include "sequencing/recorder/rec_index.h"
#include "sequencing/recorder/rec_pass_writer.h"

class CSyncSourceSet;

class CRecDriver final : public CPacedDriver {
 public:
  static constexpr uint32_t kReadBytes = 16384;
  static constexpr uint32_t kLateMs = 100;  // a frame this far behind the timer is dropped

  enum class EPlay : uint32_t { kStopped = 0, kArmed = 1, kPlaying = 2 };
  enum class ERecord : uint32_t { kIdle = 0, kArmed = 1, kRecording = 2 };
  enum class ECommand : uint32_t { kStop = 0, kPlay = 1, kRecord = 2, kTimerStarted = 3, kTimerStopped = 4 };
  // What the listeners hear.
  enum Change : uint32_t {
    kChanged = 0,  // time, state or recording changed
    kMerged = 1,   // a pass was merged into the recording
    kFailed = 2,   // a pass could not be written: the recording stays as it was
  };
  using ListenerFn = void (*)(void* context, uint32_t change);

  // `sources` may be null (own clock only).
  CRecDriver(LHandler* parent, LAsyncHost* host, CSyncSourceSet* sources);
  ~CRecDriver() override;

  // The three scratch files could be made (else nothing records or plays).
  bool IsReady() const noexcept { return m_ready; }
  // The scratch files live in memory (the cache folder refused them).
  bool FilesInMemory() const noexcept;

  // Main thread.
  void Play();
  void Record();
  void Stop();
  void Locate(int64_t ms);
  void Rewind() { Locate(BaseTime()); }
  // The timer's settings (its tick reads them on the worker: under the lock).
  void SetSyncOffset(int64_t ms);
  void SetLoopRange(int64_t start_ms, int64_t end_ms);
  void SetLoop(uint32_t loop);
  void SetSyncSource(uint32_t source);
  void SetFadeTime(float seconds);
  float FadeTime() const noexcept { return static_cast<float>(m_fade.FadeTimeMs()) / 1000.0f; }
  void SetEditMode(bool edit);
  bool EditMode() const noexcept { return m_edit_mode; }
  // Only in edit mode; channel 0 edits none. A fine edit writes the high
  // byte at `channel` and the low byte at `channel` + 1 (never past 512).
  void SetEditLevel(bool fine, uint32_t channel, uint16_t value);
  // The output frame's bytes at `channel` and `channel` + 1 (0 past its length).
  std::pair<uint8_t, uint8_t> GetLevels(uint32_t channel);
  int64_t CurrentTime();
  // Undo and redo of a pass: stops, exchanges the current and previous
  // recordings. False while a pass is being written.
  bool SwapRecording();
  // The editors: rewrite the recording into the previous-recording file and,
  // only when that was written whole, make it the current one
  // (SwapRecording undoes it). False, and kFailed to the listeners, else.
  bool EditLevels(const SRecLevelEdit& edit);
  bool EditTimes(const SRecTimeEdit& edit);
  // The frame at the timer's time becomes the output (edit mode shows it).
  void ShowFrameAt();

  void AddListener(void* context, ListenerFn callback);
  void RemoveListener(void* context, ListenerFn callback);

  // Stops, reads a ".dmx" document into the previous-recording file and,
  // only when records were read, makes it the current recording. Anything
  // else leaves the recording as it was.
  ERecDocRead ReadDocument(LStrm& in, SRecSettings& settings);
  bool WriteDocument(LStrm& out, const SRecSettings& settings);
  // Saves through a temporary file renamed over `location`: 0 or the error.
  uint32_t SaveDocument(const LStr& location, const SRecSettings& settings);

  uint32_t BaseTime() const noexcept { return m_index.BaseTime(); }
  bool HasRecording() const noexcept { return m_index.Size() > kRecSyncMarker.size(); }
  EPlay PlayState() const noexcept { return m_play_state; }
  ERecord RecordState() const noexcept { return m_record_state; }
  // Frames of the pass not recorded for want of a free buffer.
  uint32_t DroppedFrames();
  // No read or write in flight and no pass waiting to be merged (tests).
  bool IsIdle();
  CPlomTimer& Timer() noexcept { return m_timer; }

  LMessage Handle(const LMessage& in) override;

 private:
  enum class EFrame : uint32_t { kNone = 0, kWaiting = 1, kOut = 2 };
  static constexpr int kNoBuffer = -1;
  struct SReadBuffer {
    std::array<uint8_t, kReadBytes> bytes{};
    uint32_t size = 0;
    uint32_t used = 0;
    uint32_t generation = 0;
    LAsyncFileRequest request;
  };
  struct SListener {
    void* context;
    ListenerFn callback;
  };

  void Arrived(CDmxFrame& frame) override;
  bool Turn() override;

  void Transport(ECommand command);
  // Main thread; the worker reads the states under the lock.
  void SetStates(EPlay play, ERecord record);
  void StopPlayback();
  void StartPlayback();
  bool ArmPass();
  void EndPass();
  void FinishPass();
  bool Rewrite(bool (*rewrite)(LStrm& in, LStrm& out, const void* edit), const void* edit);
  void AttachIndex();
  void ExchangeRecordings();
  void Notify(uint32_t change);
  int64_t Now();
  bool TimerRunning();

  // Worker, under the lock.
  void OnTime();
  void PumpRead();
  void DecodeNext();
  static void ReadDone(void* context, LAsyncFileRequest* request);
  static void PlayFrameHome(void* context, CDmxFrame& frame);
  int FreeReadBuffer() const noexcept;

  int CurrentFile() const noexcept { return m_current; }
  int PreviousFile() const noexcept { return 1 - m_current; }

  bool m_ready = false;
  // Recordings: [0] and [1] take the current and previous roles in turn.
  std::array<std::unique_ptr<LScratchFile>, 2> m_recordings;
  std::array<std::unique_ptr<CMacAsyncPB>, 2> m_readers;
  int m_current = 0;
  std::unique_ptr<LScratchFile> m_pass_file;
  std::unique_ptr<CMacAsyncPB> m_pass_io;
  std::unique_ptr<CRecPassWriter> m_writer;
  bool m_pass_ending = false;  // under the lock
  LAsyncEvent m_pass_event;     // the pass's last write is done
  LAsyncEvent m_note;           // the playback moved on
  std::vector<SListener> m_listeners;

  CPlomTimer m_timer;
  // Written on the main thread under the lock.
  EPlay m_play_state = EPlay::kStopped;
  ERecord m_record_state = ERecord::kIdle;

  // The current recording's index: main thread.
  std::unique_ptr<LForkStrm> m_index_stream;
  CRecIndex m_index;

  // Playback, under the lock.
  EFrame m_frame_state = EFrame::kNone;
  uint64_t m_read_position = 0;
  static constexpr uint64_t kAtEnd = UINT64_MAX;
  uint32_t m_read_generation = 0;
  int m_reading = kNoBuffer;
  std::array<SReadBuffer, 2> m_read_buffers;
  std::array<int, 2> m_filled{kNoBuffer, kNoBuffer};  // in reading order
  std::array<bool, 2> m_free{true, true};
  uint32_t m_next_time = 0;
  CDmxFrame m_play_frame;
  CRecDecoder m_decoder;

  // The frame the module shows and sends on turns, and the last live one.
  CDmxFrame m_output;
  CDmxFrame m_last_input;
  CRecFade m_fade;
  bool m_edit_mode = false;
  bool m_edit_fine = false;
  uint32_t m_edit_channel = 0;
  uint16_t m_edit_value = 0;
};
