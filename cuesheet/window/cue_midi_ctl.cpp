/*
 * Collects the notes played on one MIDI channel and passes them to a single listener. OnInput runs
 * on the MIDI thread, where Input filters the event, enters it in m_chord under m_mutex and posts
 * m_signal. Handle answers the signal by posting m_event, and answers that event with HandOver,
 * which empties the chord and calls the listener. Settings changes reach the same listener through
 * Tell, and the optional window is told of changes to the open state.
 */
#include "cuesheet/window/cue_midi_ctl.h"

#include <algorithm>

#include "cuesheet/window/cue_midi_ctl_win.h"
#include "foundation/prefs/pref_node.h"
#include "ui/frames/frame.h"

namespace {

constexpr char kChannelKey[] = "midich";
constexpr char kLowNoteKey[] = "lonote";
constexpr char kSourceKey[] = "minspec";
constexpr char kUseInputKey[] = "usemin";
// A node older settings left below the controller's; nothing reads it.
constexpr char kOldMapsNode[] = "ctlmaps";

}  // namespace

CCsMidiCtlr::CCsMidiCtlr(LHandler* parent, LAsyncHost& host)
    : LHandler(parent), m_signal(this, &host), m_event(this, &host) {
  m_port = std::make_unique<CMidiInPort>(kPortName);
}

CCsMidiCtlr::~CCsMidiCtlr() {
  // The window holds a reference to this controller, so it goes while the controller is still
  // whole.
  m_window.reset();
  // Deleting the port waits for a delivery in progress, before the state goes.
  m_port.reset();
  m_event.Cancel();
}

void CCsMidiCtlr::SetListener(void* context, CsMidiListener listener) {
  // Notes gathered for the previous listener are dropped, so the new one does not receive them.
  ClearNotes();
  m_context = context;
  m_listener = listener;
}

void CCsMidiCtlr::RemoveListener(void* context, CsMidiListener listener) {
  // Both parts must match, so a late removal by a replaced listener does not disconnect its
  // successor.
  if (m_context != context || m_listener != listener) return;
  m_context = nullptr;
  m_listener = nullptr;
}

void CCsMidiCtlr::Tell(int32_t kind, int32_t note) const {
  if (m_listener) m_listener(m_context, kind, note, 0, 0);
}

void CCsMidiCtlr::SetChannel(int32_t channel) {
  // The MIDI thread reads the channel under the mutex.
  std::lock_guard lock(m_mutex);
  m_channel = static_cast<uint8_t>(std::clamp(channel, 0, 15));
  ClearNotes();
}

void CCsMidiCtlr::SetLowNote(int32_t note) {
  m_low_note = static_cast<uint8_t>(std::clamp<int32_t>(note, 0, kNotes - 1));
  Tell(kSettingsChanged, 0);
}

bool CCsMidiCtlr::Open(const SMidiInChoice& source) {
  // Kept before the port is tried, so WriteKeys saves the choice even if opening fails.
  m_source = source;
  // The same source is not opened twice; notes already gathered stay.
  if (IsOpen() && m_open_on == source.source) return true;
  bool opened = false;
  if (m_port) {
    opened = m_port->Open(source.source, this, &OnInput) == 0;
    m_open_on = opened ? source.source : std::string();
  }
  ShowOpenState();
  return opened;
}

void CCsMidiCtlr::Close() {
  if (m_port) m_port->Close();
  m_open_on.clear();
  // A hand-over still on its way then finds no notes from the closed input.
  ClearNotes();
  ShowOpenState();
}

bool CCsMidiCtlr::IsOpen() const { return m_port && m_port->IsOpen(); }

void CCsMidiCtlr::ShowOpenState() const {
  if (m_window) m_window->ShowOpenState();
}

void CCsMidiCtlr::ClearNotes() {
  std::lock_guard lock(m_mutex);
  m_chord.Clear();
}

CCsMidiCtlrWin& CCsMidiCtlr::ShowWindow(LPane* parent) {
  // Made on first use and reused until its close message makes Handle delete it; the returned
  // reference is good only until then.
  if (!m_window) m_window = std::make_unique<CCsMidiCtlrWin>(this, parent, *this);
  m_window->ShowWindow();
  m_window->SelectWindow();
  return *m_window;
}

// ---- Preferences -----------------------------------------------------------------

void CCsMidiCtlr::WriteKeys(LPrefNode& node) const {
  node.PutInt(kChannelKey, m_channel);
  node.PutInt(kLowNoteKey, m_low_note);
  SaveMidiInPrefs(m_source, node, kSourceKey);
  node.PutInt(kUseInputKey, IsOpen() ? 1 : 0);
  node.RemoveChild(kOldMapsNode);
}

void CCsMidiCtlr::ReadKeys(LPrefNode& node) {
  SetChannel(static_cast<int32_t>(std::clamp<long>(node.GetInt(kChannelKey, m_channel), 0, 15)));
  // Clamped before narrowing: a stored 300 cast straight to uint8_t would become 44, a plausible
  // but wrong note. Set directly and not through SetLowNote, so the listener is told once, at the
  // end.
  m_low_note = static_cast<uint8_t>(std::clamp<long>(node.GetInt(kLowNoteKey, m_low_note), 0, kNotes - 1));
  LoadMidiInPrefs(m_source, node, kSourceKey);
  if (node.GetInt(kUseInputKey, 0) != 0) Open(m_source);
  if (m_window) m_window->ShowSettings();
  Tell(kSettingsChanged, 0);
}

// ---- Input -------------------------------------------------------------------------

void CCsMidiCtlr::OnInput(void* context, const MidiInEvent& event) {
  static_cast<CCsMidiCtlr*>(context)->Input(event);
}

void CCsMidiCtlr::Input(const MidiInEvent& event) {
  // Only channel messages pass, with status 0x80 to 0xEF. Status 0x93 splits below into channel 3
  // and kind 0x90, a note on.
  if (!event.long_bytes.empty() || event.status < 0x80 || event.status >= 0xF0) return;
  {
    std::lock_guard lock(m_mutex);
    if ((event.status & 0x0F) != m_channel) return;
    if (!m_chord.Note(event.status & 0xF0, event.data1, event.data2)) return;
  }
  // Posted after the lock is released, so whoever handles the signal does not have to wait for
  // this thread.
  m_signal.Post();
}

void CCsMidiCtlr::HandOver() {
  bool fresh = false;
  std::bitset<kNotes> notes;
  {
    std::lock_guard lock(m_mutex);
    // The notes move to a local set, so the listener runs without the mutex and may call back into
    // methods that lock it.
    fresh = m_chord.Take(notes);
  }
  if (!m_listener) return;
  if (fresh) Tell(kNewChord, 0);
  // Notes go out in ascending order, not as played: 64, 60, 67 taken together are told as 60, 64,
  // 67.
  for (uint32_t note = 0; note < kNotes; ++note) {
    if (notes.test(note)) Tell(kNotePressed, static_cast<int32_t>(note));
  }
}

LMessage CCsMidiCtlr::Handle(const LMessage& in) {
  if (in.Is(LFrame_Close) && m_window && in.Origin() == m_window.get()) {
    m_window.reset();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_signal) {
    m_event.Post();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) {
    HandOver();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
