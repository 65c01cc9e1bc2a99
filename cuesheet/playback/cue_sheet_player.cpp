/*
 * Keeps m_position level with the transport time and fires the cues that time has gone past. A
 * time notice only posts m_time_event; handling that event runs FirePass, which compares
 * m_position with PositionForTime, fires the cues in between through FireCue and RunOperation, and
 * asks the transport for a pass at the next one. Hand, key, step and OSC triggers come in through
 * HandTrigger and KeyTrigger, where m_held and m_resumed decide what later passes fire. Document
 * edits enter by OnDocChange, and Mirror writes the resulting state back.
 */
#include "cuesheet/playback/cue_sheet_player.h"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/modules/module_mgr.h"
#include "engine/net/net_address.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/text/encoding.h"
#include "foundation/text/lstr.h"
#include "remote/osc/osc_format.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_sender.h"

// The port is checked while still a long, before it is narrowed to 16 bits: 65537 would otherwise
// turn into port 1, but here it falls back to the default. A missing or empty address falls back
// likewise.
void SCuePlaySettings::ReadSendKeys(const LPrefNode& keys) {
  send = keys.GetInt("send", 0) != 0;
  const long port = keys.GetInt("oscport", kDefaultOscPort);
  osc_port = port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : kDefaultOscPort;
  LStr address;
  osc_address = keys.GetString("oscaddr", address) && !address.View().empty() ? std::string(address.View())
                                                                                : std::string(kDefaultOscAddress);
}

CCueSheetPlayer::CCueSheetPlayer(LHandler* parent, LAsyncHost* host, CSyncSourceSet* sources,
                                 const CCuePlayList* list, CModuleMgr* modules)
    : LHandler(parent),
      m_host(host),
      m_list(list),
      m_modules(modules),
      m_transport(this, host, sources),
      m_time_event(this, host) {}

CCueSheetPlayer::~CCueSheetPlayer() {
  // Detaching takes this player off the document's listeners, so no later edit calls OnDocChange
  // with a destroyed context.
  AttachDoc(nullptr);
  ListenToOsc(nullptr);
}

void CCueSheetPlayer::SetTimeMode(bool on) {
  // Set before the document is written, so a change notice from that write finds both sides equal
  // in OnDocChange and does not come back here.
  m_time_mode = on;
  if (m_doc && (m_doc->Param(kCsTimeMode) != 0) != on) m_doc->SetParam(nullptr, kCsTimeMode, on ? 1 : 0);
  if (on) return;
  StopTransport();
  m_time_event.Cancel();
}

void CCueSheetPlayer::AttachDoc(CCueSheetDoc* doc) {
  // The old document is let go first, so attaching the same one again still leaves a single
  // listener.
  if (m_doc) m_doc->RemoveListener(this, &CCueSheetPlayer::OnDocChange);
  m_doc = doc;
  if (!doc) {
    // Only a list made by AttachDoc is dropped, and before it is freed; one given through SetList
    // stays current.
    if (m_doc_list && m_list == m_doc_list.get()) m_list = nullptr;
    m_doc_list.reset();
    return;
  }
  m_doc_list = std::make_unique<CCueDocPlayList>(*doc);
  m_list = m_doc_list.get();
  doc->AddListener(this, &CCueSheetPlayer::OnDocChange);
  ApplyDocParameters();
  SetTimeMode(doc->Param(kCsTimeMode) != 0);
  Resync();
}

void CCueSheetPlayer::ApplyDocParameters() {
  SCuePlayParams params;
  params.delay_ms = m_doc->Param(kCsDelay);
  params.loop_start_ms = m_doc->Param(kCsLoopFrom);
  params.loop_end_ms = m_doc->Param(kCsLoopTo);
  params.loop_mode = static_cast<uint32_t>(m_doc->Param(kCsLoopMode));
  params.sync_source = static_cast<uint32_t>(m_doc->Param(kCsSyncSource));
  ApplyParameters(params);
}

// The document's edits: the current list or a cue time changed (or another
// list became current), a parameter, or the time mode; and its notice
// channels: fire, key pressed, hand trigger and run one operation.
void CCueSheetPlayer::OnDocChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CCueSheetPlayer*>(context);
  CCueSheetDoc& doc = *self.m_doc;
  if (change.kind == LRecChangeKind::kWillInsert || change.kind == LRecChangeKind::kWillRemove) return;
  if (doc.IsCurrentListNotice(change)) return self.Resync();
  if (!change.record) return;
  if (change.record->Is(kCueSheetClass, kCueType)) {
    // Position depends on cue times alone, so edits to a cue's other fields need no resync.
    if (change.kind == LRecChangeKind::kValue && change.field == kCueTime) self.Resync();
    return;
  }
  if (change.record != doc.Root() || change.kind != LRecChangeKind::kValue) return;
  switch (change.field) {
    case kCsCurrentSeq:
      self.Resync();
      break;
    case kCsDelay:
    case kCsLoopFrom:
    case kCsLoopTo:
    case kCsLoopMode:
    case kCsSyncSource:
      self.ApplyDocParameters();
      break;
    case kCsFireNotice:
    case kCsKeyNotice:
    case kCsHandNotice: {
      const int32_t cue = doc.Param(static_cast<CueSheetField>(change.field));
      if (cue < 0) break;
      if (change.field == kCsFireNotice) {
        self.FireCue(static_cast<size_t>(cue));
      } else if (change.field == kCsKeyNotice) {
        self.KeyTrigger(static_cast<size_t>(cue));
      } else {
        self.HandTrigger(static_cast<size_t>(cue));
      }
      break;
    }
    case kCsRunOpNotice: {
      // This notice needs two values: the operation index is in its own field, the cue index is
      // whatever kCsFireNotice holds at that moment. A pair outside the current list is ignored.
      const int32_t cue = doc.Param(kCsFireNotice);
      const int32_t op = doc.Param(kCsRunOpNotice);
      if (cue >= 0 && op >= 0 && static_cast<size_t>(cue) < self.CueCount() &&
          static_cast<size_t>(op) < self.m_list->OperationCount(static_cast<size_t>(cue))) {
        self.RunOperation(self.m_list->Operation(static_cast<size_t>(cue), static_cast<size_t>(op)));
      }
      break;
    }
    case kCsTimeMode:
      if ((doc.Param(kCsTimeMode) != 0) != self.m_time_mode) self.SetTimeMode(doc.Param(kCsTimeMode) != 0);
      break;
    default:
      break;
  }
}

// Writes only the fields that differ. None of the four has a case in OnDocChange, so these writes
// do not loop back into the player.
void CCueSheetPlayer::Mirror() {
  if (!m_doc) return;
  const struct {
    CueSheetField field;
    int32_t value;
  } kState[] = {
      {kCsHeldCue, m_held},
      {kCsTime, static_cast<int32_t>(m_time)},
      {kCsPosition, static_cast<int32_t>(m_position)},
      {kCsRunning, m_running ? 1 : 0},
  };
  for (const auto& each : kState) {
    if (m_doc->Param(each.field) != each.value) m_doc->SetParam(nullptr, each.field, each.value);
  }
}

void CCueSheetPlayer::ApplyParameters(const SCuePlayParams& params) {
  m_params = params;
  // One hold spans all four calls, so a worker tick cannot fall between them and see, say, the new
  // range with the old loop mode.
  TransportHold hold(*this);
  m_transport.SetLoopRange(params.loop_start_ms, params.loop_end_ms);
  m_transport.SetSyncOffset(params.delay_ms);
  m_transport.SetLoop(params.loop_mode);
  m_transport.SetSyncSource(params.sync_source);
}

void CCueSheetPlayer::SetList(const CCuePlayList* list) {
  m_list = list;
  Resync();
}

void CCueSheetPlayer::StartTransport() {
  TransportHold hold(*this);
  m_transport.Start();
}

void CCueSheetPlayer::StopTransport() {
  TransportHold hold(*this);
  m_transport.Stop();
}

void CCueSheetPlayer::LocateTransport(int64_t ms) {
  TransportHold hold(*this);
  m_transport.Locate(ms);
}

int64_t CCueSheetPlayer::TransportTime() {
  TransportHold hold(*this);
  return m_transport.GetTime();
}

// Moves the position without firing: a cue inserted before the present time counts as already
// passed, and one re-timed to lie ahead becomes due again.
void CCueSheetPlayer::Resync() {
  m_position = PositionForTime(TransportTime());
  Mirror();
}

// Example of the wrap with the first cue at 3,600,000 and the last at 79,200,000: at t =
// 85,000,000 the next day's first cue is 5,000,000 away and the last 5,800,000, so t becomes
// -1,400,000 and the result is 0. At t = 84,000,000 the distances are 6,000,000 and 4,800,000, t
// stays, and the result is the cue count.
uint32_t CCueSheetPlayer::PositionForTime(int64_t t) const {
  const size_t count = CueCount();
  if (count == 0) return 0;
  const int64_t first = m_list->CueTime(0);
  const int64_t last = m_list->CueTime(count - 1);
  // Late in the day, the next day's first cue may be nearer than the last.
  if (first + (kDayMs - t) <= t - last) t -= kDayMs;
  // Cues below low lie before t, cues from high on do not. The comparison is strict, so a cue at
  // exactly t is still ahead: with times 1000, 1000 and 2000, t = 1000 gives 0 and t = 1001 gives
  // 2. The search relies on the list being in time order.
  size_t low = 0;
  size_t high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (m_list->CueTime(middle) < t) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return static_cast<uint32_t>(low);
}

// With position 2 and target 5 this fires cues 2, 3 and 4. While a cue is held the position just
// follows the time and nothing fires; BackTrack makes up for that on release. If the target lies
// behind the position, nothing fires and the position stays.
void CCueSheetPlayer::FirePass() {
  m_time = TransportTime();
  const uint32_t target = PositionForTime(m_time);
  if (m_held < 0) {
    while (m_position < target && m_position < CueCount()) {
      // LocateToCue sets m_resumed, so the next pass that finds this cue due fires it instead of
      // stopping here again.
      if (m_transport.SyncSource() == CPlomTimer::kInternal && !m_resumed && m_settings.keys_start &&
          !m_list->CueKey(m_position).empty()) {
        LocateToCue(m_position);  // the clock waits at this cue for its key
        break;
      }
      m_resumed = false;
      // The position moves on before the cue fires, because firing can lead back into this object
      // and reset m_position, for example through Resync. An increment afterwards would then skip
      // a cue.
      const uint32_t cue = m_position;
      ++m_position;
      // Through the document's fire notice when attached, so that its other
      // listeners (the cue list) hear of it; the player's own listener fires.
      if (m_doc) {
        m_doc->FireCueNotice(static_cast<int32_t>(cue));
      } else {
        FireCue(cue);
      }
    }
  } else {
    m_position = target;
  }
  Mirror();
  WakeForNextCue();
}

void CCueSheetPlayer::WakeForNextCue() {
  // A cue fires on the first pass after its time: ask for a pass then
  // rather than at the next regular tick.
  if (m_position >= CueCount()) return;
  TransportHold hold(*this);
  // One millisecond later because PositionForTime counts only times strictly before t: a cue at
  // 5000 is due from 5001.
  m_transport.WakeAt(int64_t{m_list->CueTime(m_position)} + 1);
}

void CCueSheetPlayer::LocateToCue(size_t cue) {
  if (cue >= CueCount()) return;
  LocateTransport(m_list->CueTime(cue));
  m_resumed = false;
  // Set after the locate, whose notice makes Handle derive the position from the time. For cues 3
  // and 4 both at 5000 that gives 3, even when cue 4 was asked for.
  m_position = static_cast<uint32_t>(cue);
  m_resumed = true;
  m_selected = static_cast<int32_t>(cue);
  Mirror();
}

void CCueSheetPlayer::LocateToStart() {
  if (m_params.loop_mode != CPlomTimer::kNoLoop) {
    LocateTransport(m_params.loop_start_ms);
  } else {
    LocateTransport(CueCount() == 0 ? 0 : m_list->CueTime(0));
  }
}

void CCueSheetPlayer::FireCue(size_t cue) {
  if (cue >= CueCount()) return;
  if (m_observer) m_observer(m_observer_context, cue);
  if (m_settings.send) {
    // A sender named through SetOscSender is used even when it is null, which silences the scene
    // messages; the application's sender is not a fallback then.
    COSCSender_UDP* sender = m_own_sender ? OscSender() : m_sender;
    if (sender) {
      const COscArg index = COscArg::Int(static_cast<int32_t>(cue));
      sender->Send(CNetAddr::IPv4(COSCSender_UDP::kLocalHost, m_settings.osc_port), m_settings.osc_address,
                   std::span<const COscArg>(&index, 1), false);
    }
  }
  const size_t op_count = m_list->OperationCount(cue);
  for (size_t op = 0; op < op_count && cue < CueCount(); ++op) RunOperation(m_list->Operation(cue, op));
}

// A runner that is set replaces the module manager altogether and also receives operations with a
// negative number. The manager's path drops those, since the cast would turn -1 into 4294967295.
void CCueSheetPlayer::RunOperation(const SCueOpRef& op) {
  if (m_runner) return m_runner(m_runner_context, op);
  if (!m_modules || op.number < 0) return;
  m_modules->RunModuleOp(op.type_key, op.module_name, static_cast<uint32_t>(op.number), op.command);
}

// In time mode this is a toggle. Triggering cue 5 holds the timeline and fires it; triggering 6
// moves the hold there and fires that; triggering 6 again only releases the hold, and the
// back-track brings the targets up to date if the transport runs.
void CCueSheetPlayer::HandTrigger(size_t cue) {
  if (cue >= CueCount()) return;
  if (m_time_mode) {
    if (static_cast<int32_t>(cue) == m_held) {
      m_held = -1;
      Mirror();
      if (m_running) BackTrack();
      return;
    }
    m_held = static_cast<int32_t>(cue);
    Mirror();
  }
  FireCue(cue);
  m_selected = static_cast<int32_t>(cue);
}

void CCueSheetPlayer::KeyTrigger(size_t cue) {
  if (cue >= CueCount()) return;
  if (!m_time_mode || !m_settings.keys_start || m_transport.SyncSource() != CPlomTimer::kInternal) {
    HandTrigger(cue);
    return;
  }
  // No FireCue here: the located cue fires from the first pass after the start. The hold has to go
  // first, as passes fire nothing while a cue is held.
  m_held = -1;
  LocateToCue(cue);
  StartTransport();
}

int32_t CCueSheetPlayer::FindCueByKey(std::string_view text) const {
  if (text.empty()) return -1;
  const size_t count = CueCount();
  for (size_t cue = 0; cue < count; ++cue) {
    if (m_list->CueKey(cue) == text) return static_cast<int32_t>(cue);
  }
  return -1;
}

bool CCueSheetPlayer::TriggerByKeyText(std::string_view text) {
  const int32_t cue = FindCueByKey(text);
  if (cue < 0) return false;
  KeyTrigger(static_cast<size_t>(cue));
  return true;
}

void CCueSheetPlayer::BackTrack() {
  if (!m_back_track) return;
  // Walk back from the cue before the position, each cue's operations last
  // to first; a target already given its latest operation is passed over.
  // Targets are told apart as the document tells them apart (type key,
  // name, an empty name being the kind's name, and number), not by the label
  // shown for them, which two different modules may share.
  std::vector<SCueOpRef> seen;
  // Example at position 2, where cue 0 sends "1" to A and "2" to B, and cue 1 sends "3" to A: A
  // gets "3", then B gets "2", and A's "1" is passed over.
  for (size_t cue = std::min<size_t>(m_position, CueCount()); cue-- > 0;) {
    for (size_t op = m_list->OperationCount(cue); op-- > 0;) {
      const SCueOpRef each = m_list->Operation(cue, op);
      bool done = false;
      for (const SCueOpRef& earlier : seen) {
        if (SameCueTarget(earlier, each, m_modules)) {
          done = true;
          break;
        }
      }
      if (done) continue;
      seen.push_back(each);
      RunOperation(each);
    }
  }
}

void CCueSheetPlayer::StepControl(long value) {
  // Value 12 looks for the key "D12". The buffer holds the letter and the 20 characters a 64-bit
  // long can need; to_chars writes no terminator, so the view's length comes from its end pointer.
  char key[24] = {'D'};
  const auto written = std::to_chars(key + 1, key + sizeof key, value);
  TriggerByKeyText(std::string_view(key, static_cast<size_t>(written.ptr - key)));
  const size_t count = CueCount();
  if (count == 0) return;
  // The keyed cue above may already have changed m_selected, and back and next count from there.
  // Next with nothing selected (-1) triggers cue 0; past the last cue HandTrigger ignores the
  // index.
  if (value == m_settings.step_rewind) {
    HandTrigger(0);
  } else if (value == m_settings.step_back) {
    if (m_selected > 0) HandTrigger(static_cast<size_t>(m_selected - 1));
  } else if (value == m_settings.step_next || value == m_settings.step_alternate) {
    HandTrigger(static_cast<size_t>(m_selected + 1));
  }
}

void CCueSheetPlayer::SelectByOsc(int32_t number, std::string_view name) {
  if (!m_settings.osc_receive) return;
  const size_t count = CueCount();
  if (number >= 0) {
    if (static_cast<size_t>(number) < count) HandTrigger(static_cast<size_t>(number));
    return;
  }
  std::string wanted;
  if (name.empty() || !DecomposeUTF8(name, wanted)) return;
  std::string text;
  // Both sides are compared decomposed, so an accented letter sent as one code point matches the
  // same letter stored with a combining accent.
  auto matches = [&](std::string_view candidate) {
    text.clear();
    return DecomposeUTF8(candidate, text) && text == wanted;
  };
  // All numbers are tried before any name, so a cue numbered "3" wins over an earlier cue named
  // "3".
  if (m_list->NumbersInUse()) {
    for (size_t cue = 0; cue < count; ++cue) {
      if (matches(m_list->CueNumber(cue))) return HandTrigger(cue);
    }
  }
  for (size_t cue = 0; cue < count; ++cue) {
    if (matches(m_list->CueName(cue))) return HandTrigger(cue);
  }
}

void CCueSheetPlayer::ListenToOsc(COscInHub* hub, std::string step_address) {
  m_scene_receiver.reset();
  m_step_receiver.reset();
  if (!hub) return;
  m_scene_receiver = std::make_unique<COscSceneRcvr>(this, m_host, hub);
  m_step_receiver = std::make_unique<COscDmxTrg>(this, m_host, hub, std::move(step_address));
}

void CCueSheetPlayer::TransportStarted() {
  m_running = true;
  Mirror();
  {
    // The inner scope ends this hold before the back-track, so unless an outer hold is active the
    // lock is not kept while module operations run.
    TransportHold hold(*this);
    m_transport.Go();
  }
  if (m_held < 0) BackTrack();
  WakeForNextCue();  // a cue at the start time fires on the first pass, not a tick later
}

void CCueSheetPlayer::TransportStopped() {
  m_running = false;
  Mirror();
  if (m_transport.SyncSource() == CPlomTimer::kInternal) return;
  const int32_t cue = FindCueByKey(kExternalStopKey);
  if (cue >= 0) {
    // Fired directly, since HandTrigger would make it the held cue in time mode. The hold is
    // cleared afterwards in either case.
    FireCue(static_cast<size_t>(cue));
    m_selected = cue;
  }
  m_held = -1;
  Mirror();
}

LMessage CCueSheetPlayer::Handle(const LMessage& in) {
  if (in.Is(CPlomTimer_Time)) {
    m_time_event.Post();  // worker thread: the pass runs on the main thread
  } else if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_time_event) {
    FirePass();
  } else if (in.Is(CPlomTimer_Start)) {
    TransportStarted();
  } else if (in.Is(CPlomTimer_Stop)) {
    TransportStopped();
  } else if (in.Is(CPlomTimer_Loop)) {
    StartTransport();
  } else if (in.Is(CPlomTimer_Located)) {
    m_time = TransportTime();
    m_position = PositionForTime(m_time);
    // The origin must be the present receiver; a selection from one that ListenToOsc has since
    // replaced goes to LHandler instead.
    Mirror();
  } else if (in.Is(COscSceneRcvr_Sel) && m_scene_receiver && in.Origin() == m_scene_receiver.get()) {
    SelectByOsc(m_scene_receiver->SceneNumber(), m_scene_receiver->SceneName());
  } else if (in.Is(COscDmxTrg_Sel) && m_step_receiver && in.Origin() == m_step_receiver.get()) {
    StepControl(static_cast<long>(m_step_receiver->Channel()));
  } else {
    return LHandler::Handle(in);
  }
  return LMessage::Empty();
}
