// MIDI triggering of the cue sheet: a keyboard on one input port fires cues
// by their note keys. The controller listens on its own port "EQP IN" of the
// application's MIDI client, keeps the notes pressed on one MIDI channel and
// hands the cue sheet window a short report on the main thread; the window
// decides which cue a note fires (the cues' note key texts).
// Input: on the MIDI thread, under the mutex, a Note On with a velocity
// above 0 counts a held note and sets the note's bit (the first press while
// no note is held clears the bits and starts a new chord); a Note Off, or a
// Note On with velocity 0, counts one held note less. Other channels and
// other messages are ignored, and so are note numbers past 127 (they have no
// bit). A press posts the signal; the worker relays it to the main thread,
// where the hand-over takes and clears the chord flag and the bits and calls
// the listener: kind 0 when a new chord began, then kind 1 once per pressed
// note, ascending. Presses between two hand-overs merge into one report.
// Kind 3 tells the listener that the lowest note or the stored settings
// changed.
// Preferences (the caller's node): "midich" and "lonote" integers,
// "minspec" the chosen source (engine/midi/midi_port_dialog.h's pair),
// "usemin" 1 while the port is open; writing removes an old child node
// "ctlmaps". Reading restores them, reopens the port when "usemin" is set
// and tells the listener (kind 3).
// Threads: Input on the MIDI thread (the note state under the mutex only);
// everything else on the main thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/midi/midi_chord.h"
#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_port_dialog.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"

class CCsMidiCtlrWin;
class LPane;
class LPrefNode;

// (context, kind, note, 0, 0); see the header comment for the kinds.
using CsMidiListener = void (*)(void* context, int32_t kind, int32_t note, int32_t, int32_t);

class CCsMidiCtlr : public LHandler {
 public:
  static constexpr char kPortName[] = "EQP IN";
  static constexpr int32_t kNewChord = 0;
  static constexpr int32_t kNotePressed = 1;
  static constexpr int32_t kSettingsChanged = 3;
  static constexpr uint8_t kDefaultLowNote = 36;
  static constexpr uint32_t kNotes = CMidiChord::kNotes;

  // `host`'s worker relays the input signal to the main thread. Without a
  // MIDI client the port has none and Open fails.
  CCsMidiCtlr(LHandler* parent, LAsyncHost& host);
  ~CCsMidiCtlr() override;
  CCsMidiCtlr(const CCsMidiCtlr&) = delete;
  CCsMidiCtlr& operator=(const CCsMidiCtlr&) = delete;

  // Clears the note state and stores the pair.
  void SetListener(void* context, CsMidiListener listener);
  // Only when both match the stored pair.
  void RemoveListener(void* context, CsMidiListener listener);

  // ---- Settings
  uint8_t Channel() const noexcept { return m_channel; }  // 0..15, shown 1..16
  // Clamped to 0..15; the note state is cleared.
  void SetChannel(int32_t channel);
  uint8_t LowNote() const noexcept { return m_low_note; }
  // Clamped to 0..127; the listener hears kind 3.
  void SetLowNote(int32_t note);
  const SMidiInChoice& Source() const noexcept { return m_source; }
  void SetSource(const SMidiInChoice& source) { m_source = source; }

  // ---- Port
  // The source becomes the chosen one. True at once when the port is open
  // on it already; otherwise the port connects to it, and true when it did.
  bool Open(const SMidiInChoice& source);
  // Closes the port and clears the note state.
  void Close();
  bool IsOpen() const;

  // ---- Settings window
  // Made on first use, brought to the front. Its close destroys it.
  CCsMidiCtlrWin& ShowWindow(LPane* parent);
  CCsMidiCtlrWin* Window() const noexcept { return m_window.get(); }

  // ---- Preferences
  void WriteKeys(LPrefNode& node) const;
  void ReadKeys(LPrefNode& node);

  // ---- Input
  // One message from the port (MIDI thread).
  void Input(const MidiInEvent& event);
  // Hands the pressed notes to the listener (main thread).
  void HandOver();
  // Held count, chord flag and note bits back to none.
  void ClearNotes();

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnInput(void* context, const MidiInEvent& event);
  void Tell(int32_t kind, int32_t note) const;
  void ShowOpenState() const;

  std::recursive_mutex m_mutex;  // guards the note state below and changes of the channel
  LAsyncSignal m_signal;
  LAsyncEvent m_event;
  std::unique_ptr<CMidiInPort> m_port;
  SMidiInChoice m_source;
  std::string m_open_on;  // the source the port was opened on
  void* m_context = nullptr;
  CsMidiListener m_listener = nullptr;
  uint8_t m_channel = 0;
  uint8_t m_low_note = kDefaultLowNote;
  std::unique_ptr<CCsMidiCtlrWin> m_window;
  CMidiChord m_chord;
};
