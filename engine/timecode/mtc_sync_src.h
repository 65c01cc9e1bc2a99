// MIDI timecode as a sync source: quarter frames from the "MTC IN" input
// port of the application's MIDI client, decoded by CMtcDecoder.
// Each quarter frame (status 0xF1, no long bytes) feeds its data byte to the
// decoder; a data byte of 0x80 or more is not MIDI data and is ignored, and
// so is every other message (a full-frame SysEx included: the source follows
// quarter frames only). A complete time sets the pending time (the decoded
// time plus two frames) under the source's mutex and posts a signal to the
// worker unless one is queued; on the worker the pending time becomes the
// source's time and the listeners are notified, so a burst of times before
// the worker runs is heard once, with the latest.
// The port is made at construction; Connect and Disconnect (the MTC reader's
// button) join it to a MIDI source by display name and part it.
// Threads: made, connected and deleted on the main thread; quarter frames
// arrive on the MIDI thread; listeners hear the time on the worker.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "engine/midi/midi_in_port.h"
#include "engine/timecode/mtc_decoder.h"
#include "engine/timecode/sync_source.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

class CMtcSyncSrc final : public CSyncSource, public LHandler {
 public:
  static constexpr std::string_view kPortName = "MTC IN";

  // Makes the "MTC IN" port on the application's MIDI client (without a
  // client the port stays without a port and Connect fails).
  explicit CMtcSyncSrc(LAsyncHost* host);
  ~CMtcSyncSrc() override;

  // True at once when the port is connected to a source still there;
  // otherwise connects it to the source of that display name and answers
  // whether that worked. A new connection starts a new run.
  bool Connect(std::string_view source);
  // Parts the port from its source and clears the decoder's run.
  void Disconnect();
  bool IsConnected() { return m_port.IsOpen(); }

  // One message from the port (the MIDI thread).
  void PutEvent(const MidiInEvent& event);

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnEvent(void* context, const MidiInEvent& event);

  std::recursive_mutex m_mutex;  // guards the decoder and the pending time
  CMtcDecoder m_decoder;
  CTimeValue m_pending{30};
  LAsyncSignal m_signal;
  CMidiInPort m_port;  // declared last: deleting it waits for a delivery in progress
};
