// MIDI control of the equipment windows: one object per process, shared by
// them, owning the input port "EQP IN" on the application's MIDI client.
// Keys select instruments and controllers 0..95 move the controls of the
// selected instruments; a map per equipment identifier assigns a coarse
// and a fine controller to each control of the fixture.
// Input: on the MIDI thread, messages of the chosen channel are collected
// under the mutex (controller values; note-ons in a set, a note-on while no
// key is held starting a new chord) and a signal is posted; the worker
// relays it to the main thread, where the hand-over copies and resets the
// collected state and calls the registered window's callback:
//   kind 0: a new chord began (the window clears its selection);
//   kind 1: white key a (counted from the lowest key) pressed, ascending;
//   kind 2: controller a now at b, c its previously delivered value; the
//           callback answers true to keep c as the reference.
// The first value of a controller after a reset is only remembered.
// White keys are counted from the lowest C: w = (note / 12) x 7 + the key's
// rank (C 0 ... B 6), so 35 is the C of note 60 ("C4").
// Preferences (the caller's node): "midich", "lonote", "relfdr" integers,
// "minspec" the chosen source (engine/midi/midi_port_dialog.h's pair),
// "usemin" 1 when connected, and the node "ctlmaps" with "storsz" = 2 and
// one node "ctlmap<i>" per map with assignments, numbered 0, 1, 2 ...
// without gaps ("eqid" the identifier, "cmap" a signed coarse and a signed
// fine byte per entry). The reader stops at the first missing number.
// The map windows' view preferences, the node "prms": "place" the last map
// window's content rectangle, "eqid" the identifier it showed and "top" the
// first row it showed (eq_midi_map_win.h); written only once a map window
// was placed.
// Threads: Input on the MIDI thread (input state under the mutex only);
// everything else on the main thread.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/midi/midi_chord.h"
#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_port_dialog.h"
#include "equipment/midi/eq_midi_map_win.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"

class CEqMidiCtlWin;
class CEqProfile;
class LPane;
class LPrefNode;

// One control of a fixture and its controllers.
struct SEqMidiMapEntry {
  std::string name;     // the control's name
  uint8_t index = 255;  // its index in the profile; 255 until synchronised
  int8_t coarse = -1;   // controller 0..95, -1 none
  int8_t fine = -1;     // controller 0..95, -1 none (always for one channel)
  bool wide = false;    // two or more channels
  bool operator==(const SEqMidiMapEntry&) const = default;
};

struct SEqMidiMap {
  std::string eqid;
  bool synced = false;  // the entries follow the fixture's profile
  std::vector<SEqMidiMapEntry> entries;
};

// The window callback: (context, kind, a, b, c); see the header comment.
using EqMidiCallback = bool (*)(void* context, int32_t kind, int32_t a, int32_t b, int32_t c);

class CEqMidiCtl : public LHandler {
 public:
  static constexpr char kPortName[] = "EQP IN";
  static constexpr uint8_t kControllers = 96;  // 0..95 are heard
  static constexpr uint8_t kDefaultLowestKey = 35;
  static constexpr uint8_t kMaxLowestKey = 74;
  static constexpr long kStoreSize = 2;  // bytes per map entry in "cmap"

  // The port goes on the application's MIDI client (none without one:
  // Connect then fails). `host`'s worker relays the input signal to the
  // main thread.
  CEqMidiCtl(LHandler* parent, LAsyncHost& host);
  ~CEqMidiCtl() override;
  CEqMidiCtl(const CEqMidiCtl&) = delete;
  CEqMidiCtl& operator=(const CEqMidiCtl&) = delete;

  // The process's shared controller, or null; the application's start-up
  // makes it (MakeShared) and its end drops it (DropShared).
  static CEqMidiCtl* Shared() noexcept;
  static void MakeShared(LHandler* parent, LAsyncHost& host);
  static void DropShared();

  // The window that hears the input; the note state starts afresh.
  void SetListener(void* context, EqMidiCallback callback);
  // Only when that pair is the registered one.
  void RemoveListener(void* context, EqMidiCallback callback);

  // ---- Settings
  uint8_t Channel() const noexcept { return m_channel; }  // 0..15
  // Clamped to 0..15; the input state is cleared.
  void SetChannel(int32_t channel);
  uint8_t LowestKey() const noexcept { return m_lowest_key; }
  void SetLowestKey(int32_t white_key);
  bool RelativeFaders() const noexcept { return m_relative; }
  void SetRelativeFaders(bool relative) noexcept { m_relative = relative; }
  const SMidiInChoice& Source() const noexcept { return m_source; }
  void SetSource(const SMidiInChoice& source) { m_source = source; }

  // ---- Connection
  // Connects the port to the chosen source unless connected; true when it
  // is connected afterwards.
  bool Connect();
  void Disconnect();
  bool IsConnected() const;

  // ---- Maps
  // The map of `eqid` (appended when missing), synchronised with the
  // profile the first time.
  SEqMidiMap& SetMap(std::string_view eqid, const CEqProfile& profile);
  // The map's entries, or null.
  const std::vector<SEqMidiMapEntry>* GetMap(std::string_view eqid) const;
  SEqMidiMap* FindMap(std::string_view eqid);
  const std::vector<SEqMidiMap>& Maps() const noexcept { return m_maps; }
  // A map field: `fine` false for the coarse controller. Values outside
  // -1..95 are clamped; false when there is no such entry.
  bool SetController(std::string_view eqid, size_t entry, bool fine, int32_t controller);

  // ---- Windows
  // Makes the settings window when needed and brings it to the front; its
  // close box hides it.
  CEqMidiCtlWin& OpenWindow(LPane* parent);
  CEqMidiCtlWin* SettingsWindow() const noexcept { return m_window.get(); }
  // The map window of `eqid` (one per identifier), made when needed, showing
  // the map as it is now, brought to the front; its close box hides it.
  CEqMidiMapWin& OpenMapWindow(std::string_view eqid, LPane* parent);
  // The map windows' kept view (see the header comment); the map windows
  // report theirs as it changes.
  const SEqMidiMapView& MapView() const noexcept { return m_map_view; }
  void KeepMapView(const SEqMidiMapView& view) { m_map_view = view; }

  // ---- Preferences
  void SavePrefs(LPrefNode& node) const;
  void LoadPrefs(LPrefNode& node);

  // ---- Input
  // One message from the port (MIDI thread).
  void Input(const MidiInEvent& event);
  // Hands the collected input to the callback (main thread).
  void HandOver();
  // Held count, note set, delivered and incoming values back to none.
  void ClearInput();

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnInput(void* context, const MidiInEvent& event);

  std::recursive_mutex m_mutex;  // guards the input state below
  LAsyncSignal m_signal;
  LAsyncEvent m_event;
  std::unique_ptr<CMidiInPort> m_port;
  SMidiInChoice m_source;
  void* m_context = nullptr;
  EqMidiCallback m_callback = nullptr;
  uint8_t m_channel = 0;
  uint8_t m_lowest_key = kDefaultLowestKey;
  bool m_relative = false;
  std::vector<SEqMidiMap> m_maps;
  std::unique_ptr<CEqMidiCtlWin> m_window;
  std::vector<std::unique_ptr<CEqMidiMapWin>> m_map_windows;
  SEqMidiMapView m_map_view;
  // Input state.
  CMidiChord m_chord;
  std::array<int8_t, kControllers> m_delivered{};
  std::array<int8_t, kControllers> m_incoming{};
};

// The white key of a MIDI note (w as above), or -1 for a black key.
int32_t EqWhiteKeyOfNote(uint8_t note) noexcept;
// The MIDI note of white key w: (w / 7) x 12 + 2r, minus 1 when 2r >= 6.
int32_t EqNoteOfWhiteKey(int32_t white_key) noexcept;
// "C4" for 35: the letter, then the octave w / 7 - 1.
std::string EqWhiteKeyName(int32_t white_key);
// The white key a text names ("c4", "A-1"); the default 35 for an empty
// text, -1 when it names none.
int32_t EqParseWhiteKey(std::string_view text);
