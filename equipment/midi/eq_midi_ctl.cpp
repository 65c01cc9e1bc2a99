/*
 * Turns MIDI input on one channel into listener callbacks and keeps the controller maps of the
 * fixtures along with their preferences. Input gathers notes in m_chord and controller values in
 * m_incoming under m_mutex, then posts m_signal. Handle answers that signal by posting m_event,
 * and answers the event with HandOver, which empties both stores and calls the listener outside
 * the lock. In the controller arrays -1 means no value, in the maps no assignment. Maps loaded
 * from preferences hold bare controller numbers until SetMap matches them to a profile.
 */
#include "equipment/midi/eq_midi_ctl.h"

#include <algorithm>
#include <array>

#include "equipment/definitions/eq_profile.h"
#include "equipment/midi/eq_midi_ctl_win.h"
#include "equipment/midi/eq_midi_map_win.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/prefs/pref_node.h"

namespace {

constexpr char kMapsNode[] = "ctlmaps";
constexpr char kMapViewNode[] = "prms";
constexpr char kMapPrefix[] = "ctlmap";
// The rank of each semitone among the white keys; -1 for a black key.
constexpr int8_t kWhiteRank[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
// Indexed by the ranks of kWhiteRank, so both must start at C.
constexpr char kKeyLetters[] = "CDEFGAB";

std::unique_ptr<CEqMidiCtl>& SharedSlot() {
  static std::unique_ptr<CEqMidiCtl> shared;
  return shared;
}

// Anything below -1 becomes -1, no assignment; anything too high becomes the last controller.
int8_t ClampController(int32_t controller) {
  return static_cast<int8_t>(std::clamp<int32_t>(controller, -1, CEqMidiCtl::kControllers - 1));
}

}  // namespace

// Seven white keys per octave: note 60 gives 5 x 7 + 0 = 35, while note 61 is a black key and
// gives -1.
int32_t EqWhiteKeyOfNote(uint8_t note) noexcept {
  if (note >= 0x80) return -1;
  const int8_t rank = kWhiteRank[note % 12];
  return rank < 0 ? -1 : (note / 12) * 7 + rank;
}

// White keys lie two semitones apart except after E, so from rank 3 on one is taken off: key 35
// gives 60 and key 38 gives 60 + 6 - 1 = 65. The key must not be negative; it isn't checked here.
int32_t EqNoteOfWhiteKey(int32_t white_key) noexcept {
  const int32_t rank = white_key % 7;
  return (white_key / 7) * 12 + 2 * rank - (2 * rank >= 6 ? 1 : 0);
}

std::string EqWhiteKeyName(int32_t white_key) {
  if (white_key < 0) return {};
  std::string name(1, kKeyLetters[white_key % 7]);
  // Key 0 is C-1, which makes key 35 C4.
  name += std::to_string(white_key / 7 - 1);
  return name;
}

int32_t EqParseWhiteKey(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  if (text.empty()) return CEqMidiCtl::kDefaultLowestKey;
  // Clearing this bit turns a lower-case letter into upper case.
  const char letter = static_cast<char>(text.front() & ~0x20);
  const char* found = std::char_traits<char>::find(kKeyLetters, 7, letter);
  if (!found) return -1;
  text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // At most two digits, so the octave can't overflow. A sharp such as C#4 gets past this test but
  // fails at the # in the digit loop.
  if (text.empty() || text.size() > 2) return -1;
  int32_t octave = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    octave = octave * 10 + (c - '0');
  }
  if (negative) octave = -octave;
  // Undoes EqWhiteKeyName: E4 gives (4 + 1) x 7 + 2 = 37. C-2 would be -7 and is refused below.
  const int32_t white_key = (octave + 1) * 7 + static_cast<int32_t>(found - kKeyLetters);
  return white_key >= 0 && white_key <= CEqMidiCtl::kMaxLowestKey ? white_key : -1;
}

CEqMidiCtl::CEqMidiCtl(LHandler* parent, LAsyncHost& host)
    : LHandler(parent), m_signal(this, &host), m_event(this, &host) {
  m_delivered.fill(-1);
  m_incoming.fill(-1);
  m_port = std::make_unique<CMidiInPort>(kPortName);
}

CEqMidiCtl::~CEqMidiCtl() {
  // The windows were given a reference to this object, so they go while it is still whole.
  m_window.reset();
  m_map_windows.clear();
  // Deleting the port waits for a delivery in progress, before the state goes.
  m_port.reset();
  m_event.Cancel();
}

CEqMidiCtl* CEqMidiCtl::Shared() noexcept { return SharedSlot().get(); }

void CEqMidiCtl::MakeShared(LHandler* parent, LAsyncHost& host) {
  // A second call keeps the existing object and ignores its arguments.
  if (!SharedSlot()) SharedSlot() = std::make_unique<CEqMidiCtl>(parent, host);
}

void CEqMidiCtl::DropShared() { SharedSlot().reset(); }

// Notes gathered for the previous listener are dropped so the new one doesn't get them. Controller
// values still waiting are kept.
void CEqMidiCtl::SetListener(void* context, EqMidiCallback callback) {
  {
    std::lock_guard lock(m_mutex);
    m_chord.Clear();
  }
  m_context = context;
  m_callback = callback;
}

void CEqMidiCtl::RemoveListener(void* context, EqMidiCallback callback) {
  // Both must match, so a listener that has already been replaced can't remove its successor.
  if (m_context != context || m_callback != callback) return;
  m_context = nullptr;
  m_callback = nullptr;
}

void CEqMidiCtl::SetChannel(int32_t channel) {
  m_channel = static_cast<uint8_t>(std::clamp(channel, 0, 15));
  // Waiting input and the last delivered values belong to the old channel.
  ClearInput();
}

void CEqMidiCtl::SetLowestKey(int32_t white_key) {
  m_lowest_key = static_cast<uint8_t>(std::clamp<int32_t>(white_key, 0, kMaxLowestKey));
}

bool CEqMidiCtl::Connect() {
  if (IsConnected()) return true;
  if (!m_port) return false;
  return m_port->Open(m_source.source, this, &OnInput) == 0;
}

void CEqMidiCtl::Disconnect() {
  // Closed before the clearing, so that late input doesn't fill the stores again.
  if (m_port) m_port->Close();
  ClearInput();
}

bool CEqMidiCtl::IsConnected() const { return m_port && m_port->IsOpen(); }

void CEqMidiCtl::ClearInput() {
  std::lock_guard lock(m_mutex);
  m_chord.Clear();
  // With no delivered value left, the next value of each controller only sets a new starting point
  // in HandOver and is not reported.
  m_delivered.fill(-1);
  m_incoming.fill(-1);
}

// ---- Maps ---------------------------------------------------------------------

SEqMidiMap* CEqMidiCtl::FindMap(std::string_view eqid) {
  for (SEqMidiMap& map : m_maps) {
    if (map.eqid == eqid) return &map;
  }
  return nullptr;
}

// The pointer leads into m_maps and may dangle once another map is added.
const std::vector<SEqMidiMapEntry>* CEqMidiCtl::GetMap(std::string_view eqid) const {
  for (const SEqMidiMap& map : m_maps) {
    if (map.eqid == eqid) return &map.entries;
  }
  return nullptr;
}

SEqMidiMap& CEqMidiCtl::SetMap(std::string_view eqid, const CEqProfile& profile) {
  SEqMidiMap* map = FindMap(eqid);
  if (!map) {
    m_maps.push_back({std::string(eqid), false, {}});
    map = &m_maps.back();
  }
  // A map is matched to a profile once; later calls return it as it is and don't look at the
  // profile.
  if (map->synced) return *map;
  size_t used = 0;
  for (size_t item = 0; item < profile.ControlCount() && item < 255; ++item) {
    // Controls without a channel get no entry, so position and index can differ: if control 1 has
    // none, entries 0 and 1 hold the indexes 0 and 2.
    if (profile.ControlChannel(item) == 0) continue;
    if (used == map->entries.size()) map->entries.emplace_back();
    // Entries loaded from preferences are reused in order, which keeps their controllers while
    // name, index and width are filled in.
    SEqMidiMapEntry& entry = map->entries[used++];
    entry.name = profile.ControlName(item).ToString();
    entry.index = static_cast<uint8_t>(item);
    entry.wide = profile.ControlChannelCount(item) >= 2;
    if (!entry.wide) entry.fine = -1;
  }
  // Cuts off stored entries beyond the controls of the profile.
  map->entries.resize(used);
  map->synced = true;
  return *map;
}

bool CEqMidiCtl::SetController(std::string_view eqid, size_t entry, bool fine, int32_t controller) {
  SEqMidiMap* map = FindMap(eqid);
  if (!map || entry >= map->entries.size()) return false;
  (fine ? map->entries[entry].fine : map->entries[entry].coarse) = ClampController(controller);
  return true;
}

// ---- Preferences ---------------------------------------------------------------

void CEqMidiCtl::SavePrefs(LPrefNode& node) const {
  node.PutInt("midich", m_channel);
  node.PutInt("lonote", m_lowest_key);
  node.PutInt("relfdr", m_relative ? 1 : 0);
  SaveMidiInPrefs(m_source, node, "minspec");
  node.PutInt("usemin", IsConnected() ? 1 : 0);
  // Maps of an earlier save go first; otherwise leftovers with higher numbers would be read back
  // as well.
  node.RemoveChild(kMapsNode);
  LPrefNode maps(node, kMapsNode);
  // LoadPrefs uses this size as its step through the bytes, so it has to agree with what the loop
  // below writes per entry.
  maps.PutInt("storsz", kStoreSize);
  // Numbered without gaps: the reader stops at the first missing number, so
  // a map without assignments must not leave a hole.
  long number = 0;
  for (const SEqMidiMap& map : m_maps) {
    const bool assigned = std::ranges::any_of(map.entries, [](const SEqMidiMapEntry& entry) {
      return entry.coarse >= 0 || entry.fine >= 0;
    });
    if (!assigned) continue;
    std::vector<uint8_t> bytes;
    bytes.reserve(map.entries.size() * kStoreSize);
    for (const SEqMidiMapEntry& entry : map.entries) {
      // No assignment, -1, is stored as 255, and the cast to int8_t in LoadPrefs makes it -1
      // again.
      bytes.push_back(static_cast<uint8_t>(entry.coarse));
      bytes.push_back(static_cast<uint8_t>(entry.fine));
    }
    LPrefNode stored(maps, MakeIndexedKey(kMapPrefix, number++).View());
    stored.PutString("eqid", map.eqid);
    stored.PutBlob("cmap", bytes);
  }
  const CLRect& place = m_map_view.place;
  if (place.right > place.left && place.bottom > place.top) {
    LPrefNode view(node, kMapViewNode);
    view.PutRect("place", {place.left, place.top, place.right, place.bottom});
    view.PutString("eqid", m_map_view.eqid);
    view.PutInt("top", m_map_view.first_row);
  }
}

void CEqMidiCtl::LoadPrefs(LPrefNode& node) {
  m_channel = static_cast<uint8_t>(std::clamp<long>(node.GetInt("midich", m_channel), 0, 15));
  m_lowest_key = static_cast<uint8_t>(std::clamp<long>(node.GetInt("lonote", m_lowest_key), 0, kMaxLowestKey));
  m_relative = node.GetInt("relfdr", m_relative ? 1 : 0) != 0;
  LoadMidiInPrefs(m_source, node, "minspec");
  const bool use_input = node.GetInt("usemin", 0) != 0;
  LPrefNode maps(node, kMapsNode, LPrefOpen::kFindOnly);
  const long store_size = maps.GetInt("storsz", 0);
  // A missing size reads as 0, which skips the maps and keeps the division below from dividing by
  // zero.
  if (store_size > 0) {
    for (long number = 0;; ++number) {
      LPrefNode stored(maps, MakeIndexedKey(kMapPrefix, number).View(), LPrefOpen::kFindOnly);
      if (!stored.IsOpen()) break;
      LStr eqid;
      LGrowBuffer<uint8_t> cmap;
      // An unreadable map is passed over, and the search goes on with the next number.
      if (!stored.GetString("eqid", eqid) || !stored.GetHandle("cmap", cmap)) continue;
      const std::span<const uint8_t> bytes(cmap.Data(), cmap.Capacity());
      // A map holds one entry per control of a fixture: never more than 255.
      const size_t count = std::min<size_t>(bytes.size() / static_cast<size_t>(store_size), 255);
      SEqMidiMap* map = FindMap(eqid.View());
      if (!map) {
        m_maps.push_back({eqid.ToString(), false, {}});
        map = &m_maps.back();
      }
      // Only grows here, because the number of controls isn't known until SetMap has the profile.
      if (map->entries.size() < count) map->entries.resize(count);
      for (size_t j = 0; j < count; ++j) {
        const size_t at = j * static_cast<size_t>(store_size);
        map->entries[j].coarse = ClampController(static_cast<int8_t>(bytes[at]));
        // Entries of a single byte have no fine controller. In larger ones, bytes after the second
        // are skipped by the step.
        map->entries[j].fine = store_size >= 2 ? ClampController(static_cast<int8_t>(bytes[at + 1])) : -1;
      }
    }
  }
  LPrefNode view(node, kMapViewNode, LPrefOpen::kFindOnly);
  std::array<int32_t, 4> place{};
  if (view.IsOpen() && view.GetRect("place", place) && place[2] > place[0] && place[3] > place[1]) {
    m_map_view.place = {place[0], place[1], place[2], place[3]};
    LStr eqid;
    m_map_view.eqid = view.GetString("eqid", eqid) ? eqid.ToString() : std::string();
    m_map_view.first_row = static_cast<int32_t>(std::clamp<long>(view.GetInt("top", 0), 0, 255));
  }
  // Comes last, so the port opens with the loaded source and the channel is already set when input
  // arrives.
  if (use_input) Connect();
}

// ---- Input ----------------------------------------------------------------------

void CEqMidiCtl::OnInput(void* context, const MidiInEvent& event) {
  static_cast<CEqMidiCtl*>(context)->Input(event);
}

void CEqMidiCtl::Input(const MidiInEvent& event) {
  // Lets through only short channel messages, status 0x80 to 0xEF; system messages carry no
  // channel to compare.
  if (!event.long_bytes.empty() || event.status < 0x80 || event.status >= 0xF0) return;
  std::unique_lock lock(m_mutex);
  if ((event.status & 0x0F) != m_channel) return;
  const uint8_t kind = event.status & 0xF0;
  if (kind == 0xB0) {
    if (event.data1 >= kControllers || event.data2 >= 0x80) return;
    // Keeps just the newest value: if 10, 11 and 12 arrive before HandOver runs, only 12 is handed
    // on.
    m_incoming[event.data1] = static_cast<int8_t>(event.data2);
  } else if (!m_chord.Note(kind, event.data1, event.data2)) {
    return;
  }
  // Released before posting, so the receiver needn't wait for this lock.
  lock.unlock();
  m_signal.Post();
}

// Copies the input under the lock and calls the listener without it, because a callback may well
// call SetListener or ClearInput, which take the same lock.
void CEqMidiCtl::HandOver() {
  bool new_chord = false;
  std::bitset<128> notes;
  std::array<int8_t, kControllers> incoming{};
  {
    std::lock_guard lock(m_mutex);
    new_chord = m_chord.Take(notes);
    incoming = m_incoming;
    m_incoming.fill(-1);
  }
  if (m_callback) {
    if (new_chord) m_callback(m_context, 0, 0, 0, 0);
    for (uint8_t note = 0; note < 128; ++note) {
      if (!notes.test(note)) continue;
      const int32_t white_key = EqWhiteKeyOfNote(note);
      // Keys are reported relative to the lowest one: with 35 as the lowest, note 64 is key 37 and
      // arrives as 2. Black keys are -1 and never pass. The callback is tested again because an
      // earlier call may have removed it.
      if (white_key >= m_lowest_key && m_callback) m_callback(m_context, 1, white_key - m_lowest_key, 0, 0);
    }
  }
  for (uint8_t controller = 0; controller < kControllers; ++controller) {
    const int8_t value = incoming[controller];
    if (value < 0) continue;
    const int8_t delivered = m_delivered[controller];
    // The first value has nothing to be compared with, so it becomes the starting point without a
    // call.
    if (delivered < 0) {
      m_delivered[controller] = value;
    } else if (m_callback) {
      // If the callback answers true, the old value stays: after 40, a 50 answered so and then a
      // 55, the listener sees 55 against 40 again.
      if (!m_callback(m_context, 2, controller, value, delivered)) m_delivered[controller] = value;
    }
  }
}

CEqMidiCtlWin& CEqMidiCtl::OpenWindow(LPane* parent) {
  // Made on first use and only hidden on closing, so the parent counts just for the first call.
  if (!m_window) m_window = std::make_unique<CEqMidiCtlWin>(this, parent, *this);
  m_window->ShowSettings();
  m_window->ShowWindow();
  m_window->SelectWindow();
  return *m_window;
}

// There is one window per fixture identifier; a window that already exists is refreshed with
// ShowMap and brought back.
CEqMidiMapWin& CEqMidiCtl::OpenMapWindow(std::string_view eqid, LPane* parent) {
  CEqMidiMapWin* window = nullptr;
  for (const auto& open : m_map_windows) {
    if (open->Identifier() == eqid) window = open.get();
  }
  if (!window) {
    m_map_windows.push_back(std::make_unique<CEqMidiMapWin>(this, parent, *this, eqid));
    window = m_map_windows.back().get();
  } else {
    window->ShowMap();
  }
  window->ShowWindow();
  window->SelectWindow();
  return *window;
}

LMessage CEqMidiCtl::Handle(const LMessage& in) {
  if (in.Is(LFrame_Close) && m_window && in.Origin() == m_window.get()) {
    m_window->HideWindow();
    return LMessage::Empty();
  }
  if (in.Is(LFrame_Close)) {
    for (const auto& window : m_map_windows) {
      if (in.Origin() != window.get()) continue;
      // The view of the map window closed last is remembered for SavePrefs.
      m_map_view = window->View();
      window->HideWindow();
      return LMessage::Empty();
    }
  }
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_signal) {
    // The signal only passes the work on to the event; HandOver runs when the event is handled.
    m_event.Post();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) {
    HandOver();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
