// Cue sheet playback: follows the transport timer (own clock or an outside
// sync source) and fires each cue on the first pass after its time, in list
// order, once. Firing a cue sends its zero-based index as an OSC scene
// message (when "send" is on) and hands each of its operations' command
// texts to the module the operation names (CModuleMgr::RunModuleOp).
// Position is the index of the next cue to fire: the number of cues whose
// time lies before the transport time, where a time late in the day counts
// as lying before the first cue of the next day when that cue is nearer.
// Cues also fire by hand, by key text, by the step-control values ("D<v>"
// keys, rewind, back, next) and by OSC scene selection. In time mode a cue
// fired by hand holds the timeline until it is fired again; a back-track
// then (and at every start while nothing is held) runs, for each target,
// the latest operation before the position. With keys start on the own
// clock stops at a keyed cue until its key is pressed. When the transport
// stops under an outside source the cue keyed "EXT" fires.
// Attached to a cue sheet document, the player plays its current list,
// follows its edits and parameters, mirrors its own state (held cue, time,
// position, running) into the document's memory fields, fires the cues of
// its passes through the document's fire notice and answers the notices
// (fire, key pressed, hand trigger, run one operation) that the windows send.
// Threads: the transport's time notices arrive on the worker, where the
// player only posts its event; the firing pass, every trigger and every
// module operation run on the main thread. The transport's tick reads and
// advances its state on the worker, so the player calls it from the main
// thread only under the host's work lock (taken once however deeply the
// transport's notices nest); callers drive it through StartTransport,
// StopTransport and LocateTransport, not through Transport() while a worker
// turns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cuesheet/playback/cue_doc_play_list.h"
#include "cuesheet/playback/cue_play_list.h"
#include "engine/timecode/plom_timer.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async_event.h"

class CCueSheetDoc;
class CModuleMgr;
class COSCSender_UDP;
class COscDmxTrg;
class COscInHub;
class COscSceneRcvr;
class CSyncSourceSet;
class LPrefNode;
struct LRecChange;

// The application settings playback reads. Step values of -1 match nothing.
struct SCuePlaySettings {
  static constexpr uint16_t kDefaultOscPort = 51000;
  static constexpr char kDefaultOscAddress[] = "/scene";

  bool send = false;  // "send": an OSC scene message on every fired cue
  uint16_t osc_port = kDefaultOscPort;          // "oscport"
  std::string osc_address = kDefaultOscAddress;  // "oscaddr"
  bool keys_start = false;    // "cskeystart": the own clock stops at keyed cues
  bool osc_receive = false;   // scene selection by OSC is acted on
  long step_rewind = -1;      // "scrwnd": hand-triggers cue 0
  long step_back = -1;        // "scback": the cue before the selected one
  long step_next = -1;        // "scnext": the cue after the selected one
  long step_alternate = -1;   // "scaltn": as next

  // Reads the scene-send keys ("send", "oscport", "oscaddr") as the scene
  // send dialog stores them; a port outside 1..65535 keeps the default.
  void ReadSendKeys(const LPrefNode& keys);
};

// The sheet parameters the transport takes (the document's stored fields).
struct SCuePlayParams {
  int32_t delay_ms = 0;       // offset added to outside source times
  int32_t loop_start_ms = 0;
  int32_t loop_end_ms = 0;
  uint32_t loop_mode = CPlomTimer::kNoLoop;
  uint32_t sync_source = CPlomTimer::kInternal;
};

class CCueSheetPlayer : public LHandler {
 public:
  // Runs one operation; the default hands it to the module manager.
  using OperationRunner = void (*)(void* context, const SCueOpRef& op);
  // Told of each cue fired, before its operations run.
  using FireObserver = void (*)(void* context, size_t cue);
  static constexpr int64_t kDayMs = 86400000;
  static constexpr std::string_view kExternalStopKey = "EXT";

  // `list` is the current cue list; `modules` runs the operations (null: they
  // are skipped); `sources` may be null (own clock only). The OSC sender is
  // the application's unless SetOscSender names another.
  CCueSheetPlayer(LHandler* parent, LAsyncHost* host, CSyncSourceSet* sources, const CCuePlayList* list,
                  CModuleMgr* modules);
  ~CCueSheetPlayer() override;
  CCueSheetPlayer(const CCueSheetPlayer&) = delete;
  CCueSheetPlayer& operator=(const CCueSheetPlayer&) = delete;

  // The timer itself: its calls belong under the host's work lock.
  CPlomTimer& Transport() noexcept { return m_transport; }
  // Main thread: the transport's start, stop and locate, under the lock.
  void StartTransport();
  void StopTransport();
  void LocateTransport(int64_t ms);
  SCuePlaySettings& Settings() noexcept { return m_settings; }
  void SetOscSender(COSCSender_UDP* sender) noexcept {
    m_sender = sender;
    m_own_sender = false;
  }
  void SetBackTrack(bool on) noexcept { m_back_track = on; }
  void SetFireObserver(void* context, FireObserver observer) noexcept {
    m_observer_context = context;
    m_observer = observer;
  }
  // Another runner of operations (null context and runner: the manager's).
  void SetOperationRunner(void* context, OperationRunner runner) noexcept {
    m_runner_context = context;
    m_runner = runner;
  }
  // Switching time mode off stops the transport and drops a pending pass.
  void SetTimeMode(bool on);
  bool TimeMode() const noexcept { return m_time_mode; }
  void ApplyParameters(const SCuePlayParams& params);
  // The list changed (cues inserted, removed, moved, re-timed, another list).
  void SetList(const CCuePlayList* list);
  // Plays the document's current cue list (null: detaches): takes its
  // parameters, time mode and sync source, follows its edits and mirrors
  // held cue, time, position and running into its memory fields.
  void AttachDoc(CCueSheetDoc* doc);
  void Resync();

  uint32_t Position() const noexcept { return m_position; }
  int32_t HeldCue() const noexcept { return m_held; }
  bool IsRunning() const noexcept { return m_running; }
  int64_t CurrentTime() const noexcept { return m_time; }
  // The cue the list shows (the last one triggered or located), -1 none.
  int32_t SelectedCue() const noexcept { return m_selected; }
  void SetSelectedCue(int32_t cue) noexcept { m_selected = cue; }

  // The index of the first cue whose time is not before `t` (see above).
  uint32_t PositionForTime(int64_t t) const;
  // One firing pass at the transport's time (what each time notice runs).
  void FirePass();

  void LocateToCue(size_t cue);
  // To the first cue's time (0 for an empty list), or with a loop to the
  // loop range start.
  void LocateToStart();
  void FireCue(size_t cue);
  void RunOperation(const SCueOpRef& op);
  void HandTrigger(size_t cue);
  void KeyTrigger(size_t cue);
  // The first cue whose key equals `text` gets KeyTrigger; false when none.
  bool TriggerByKeyText(std::string_view text);
  void BackTrack();
  // A step-control value: the cue keyed "D<v>", then rewind, back or next.
  void StepControl(long value);
  // OSC scene selection: a number (>= 0, then `name` is not looked at) is a
  // cue index; otherwise `name` is matched with the cue numbers (numbers in
  // use), then the names, after Unicode decomposition.
  void SelectByOsc(int32_t number, std::string_view name);
  // The first cue whose key equals `text`, -1 when none or `text` is empty.
  int32_t FindCueByKey(std::string_view text) const;

  // Listens for "/scene" selections and step values at `step_address` on
  // `hub` (null stops listening).
  void ListenToOsc(COscInHub* hub, std::string step_address = "/dmxtrg");

  LMessage Handle(const LMessage& in) override;

 private:
  // Holds the host's work lock for a transport call on the main thread;
  // a hold inside another (a notice the call sends back) takes it no more.
  class TransportHold {
   public:
    explicit TransportHold(CCueSheetPlayer& player) : m_player(player) {
      if (m_player.m_transport_holds++ == 0) m_player.m_host->Lock();
    }
    ~TransportHold() {
      if (--m_player.m_transport_holds == 0) m_player.m_host->Unlock();
    }
    TransportHold(const TransportHold&) = delete;
    TransportHold& operator=(const TransportHold&) = delete;

   private:
    CCueSheetPlayer& m_player;
  };

  size_t CueCount() const { return m_list ? m_list->CueCount() : 0; }
  int64_t TransportTime();
  void TransportStarted();
  void TransportStopped();
  void WakeForNextCue();
  // Copies the playback state into the attached document's memory fields.
  void Mirror();
  void ApplyDocParameters();
  static void OnDocChange(void* context, LRecChange& change);

  LAsyncHost* const m_host;
  const CCuePlayList* m_list;
  CModuleMgr* const m_modules;
  void* m_observer_context = nullptr;
  FireObserver m_observer = nullptr;
  void* m_runner_context = nullptr;
  OperationRunner m_runner = nullptr;
  COSCSender_UDP* m_sender = nullptr;
  bool m_own_sender = true;  // the application's sender, looked up when sending
  CPlomTimer m_transport;
  uint32_t m_transport_holds = 0;  // main thread: TransportHold nesting
  LAsyncEvent m_time_event;
  SCuePlaySettings m_settings;
  SCuePlayParams m_params;
  uint32_t m_position = 0;
  bool m_resumed = false;  // located to a keyed cue: the next pass fires it anyway
  int32_t m_held = -1;
  int32_t m_selected = -1;
  int64_t m_time = 0;
  bool m_running = false;
  bool m_time_mode = false;
  bool m_back_track = false;
  CCueSheetDoc* m_doc = nullptr;
  std::unique_ptr<CCueDocPlayList> m_doc_list;
  std::unique_ptr<COscSceneRcvr> m_scene_receiver;
  std::unique_ptr<COscDmxTrg> m_step_receiver;
};
