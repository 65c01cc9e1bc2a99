/*
 * Plays the steps of the current scene and adds the oscillators' offsets, with one entry per
 * instrument and control. An entry sits in one of four linked lists: idle, waiting for a step's
 * delay, fading to a step's level, or reset to a value set by hand. Tick moves entries between
 * these lists and writes the levels; ApplyLfo leaves the lists alone and shifts what it finds in
 * the frame. Neither takes the host lock, so the caller must hold it, while the main-thread
 * methods take it themselves. Listeners hear of step changes through an event that Handle passes
 * on.
 */
#include "equipment/playback/eq_fx_runner.h"

#include <algorithm>

#include "engine/dmx/dmx_frame.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/threads/async.h"

namespace {

constexpr uint32_t kMsPerTenth = 100;  // step delays and fades are in tenths of a second
constexpr int64_t kFadeScale = 1024;   // a fade moves in 1/1024 steps
constexpr int32_t kNarrowDivisor = 64;  // full depth (±16384) swings 8 bits by ±256
constexpr int32_t kWideFactor = 4;      // and 16 bits by ±65536

// The signed difference survives the wrap of the millisecond clock: now = 5 and due = 4294967291
// differ by 10, so the entry is due. This holds while the two are less than 2^31 ms apart, about
// 24 days.
bool IsDue(uint32_t now, uint32_t due) noexcept { return static_cast<int32_t>(now - due) >= 0; }

}  // namespace

// The control count is fixed here for the runner's lifetime, because it is the row length by which
// Find and MatchInstruments number the entries.
CEqFxRunner::CEqFxRunner(LHandler* parent, LAsyncHost& host, CEqScnSet& set)
    : LHandler(parent), m_host(host), m_set(set), m_event(this, &host),
      m_controls(set.ControlCount()) {
  {
    LHostLock lock(m_host);
    MatchInstruments();
  }
  m_set.AddListener(this, &CEqFxRunner::SceneSetChanged);
}

CEqFxRunner::~CEqFxRunner() {
  m_set.RemoveListener(this, &CEqFxRunner::SceneSetChanged);
  LHostLock lock(m_host);
  // The lists hold plain pointers into the entries, so they are emptied before the entries are
  // destroyed.
  for (List& list : m_lists) list = List{};
  m_entries.clear();
}

// ---- Lists

void CEqFxRunner::Unlink(Entry& entry) noexcept {
  // The entry must be linked, and `list` must name the list it is in, since the head or tail of
  // that list is corrected when the entry is at an end. Callers then link it again or destroy it.
  List& list = ListOf(entry.list);
  (entry.prev ? entry.prev->next : list.head) = entry.next;
  (entry.next ? entry.next->prev : list.tail) = entry.prev;
  entry.prev = entry.next = nullptr;
}

// Expects an unlinked entry, because its old links are overwritten.
void CEqFxRunner::Append(ListId id, Entry& entry) noexcept {
  List& list = ListOf(id);
  entry.list = id;
  entry.prev = list.tail;
  entry.next = nullptr;
  (list.tail ? list.tail->next : list.head) = &entry;
  list.tail = &entry;
}

void CEqFxRunner::InsertWaiting(Entry& entry) noexcept {
  // After the last entry due no later than this one: equal times keep the
  // order they were inserted in.
  List& list = ListOf(ListId::kWaiting);
  // The search runs from the tail and keeps the list sorted by due time, which lets Tick stop at
  // the first entry not yet due. With 100 and 300 waiting, 200 goes between them and another 300
  // goes last. When no entry is due earlier or at the same time, `after` ends null and the new one
  // becomes the head.
  Entry* after = list.tail;
  while (after && static_cast<int32_t>(after->due - entry.due) > 0) after = after->prev;
  entry.list = ListId::kWaiting;
  entry.prev = after;
  entry.next = after ? after->next : list.head;
  (entry.next ? entry.next->prev : list.tail) = &entry;
  (after ? after->next : list.head) = &entry;
}

// `from` must not be kIdle: each entry would return to the list being emptied and the loop would
// not end.
void CEqFxRunner::MoveAllToIdle(ListId from) noexcept {
  while (Entry* entry = ListOf(from).head) {
    Unlink(*entry);
    Append(ListId::kIdle, *entry);
  }
}

CEqFxRunner::Entry* CEqFxRunner::Find(size_t unit, size_t control) const noexcept {
  // Without this test, a control past the row would land on an entry of the next instrument. With
  // 4 controls, unit 2 and control 1 are entry 9.
  if (control >= m_controls) return nullptr;
  const size_t index = unit * m_controls + control;
  return index < m_entries.size() ? m_entries[index].get() : nullptr;
}

// Grows and shrinks at the end only, so the remaining entries keep their unit and control numbers.
// With no controls, `wanted` is 0 and the divisions below are not reached.
void CEqFxRunner::MatchInstruments() {
  const size_t wanted = m_set.InstrumentCount() * m_controls;
  while (m_entries.size() > wanted) {
    // Unlinked before it is destroyed, because its neighbours or the list still point to it.
    Unlink(*m_entries.back());
    m_entries.pop_back();
  }
  while (m_entries.size() < wanted) {
    auto entry = std::make_unique<Entry>();
    entry->unit = static_cast<uint16_t>(m_entries.size() / m_controls);
    entry->control = static_cast<uint16_t>(m_entries.size() % m_controls);
    Append(ListId::kIdle, *entry);
    m_entries.push_back(std::move(entry));
  }
}

// ---- Values in the frame

uint32_t CEqFxRunner::FirstSlot(const Entry& entry) const noexcept {
  const CEqInstrument* instrument = m_set.Instrument(entry.unit);
  if (!instrument) return 0;
  const uint32_t base = instrument->Base();
  const uint32_t channel = m_set.ChannelMap().Entry(entry.control).channel;
  if (base == 0 || channel == 0) return 0;
  // Both numbers count from 1: base 11 and channel 3 give slot 13. That leaves 0 free to mean "no
  // slot" for the callers.
  return base - 1 + channel;
}

bool CEqFxRunner::ReadValue(const CDmxFrame& frame, const Entry& entry,
                            uint32_t& value) const noexcept {
  const uint32_t slot = FirstSlot(entry);
  if (slot == 0) return false;
  const CEqChannelEntry& channel = m_set.ChannelMap().Entry(entry.control);
  value = frame.GetValue(slot, channel.count, channel.lsb);
  return true;
}

void CEqFxRunner::WriteValue(CDmxFrame& frame, const Entry& entry, uint32_t value) const noexcept {
  const uint32_t slot = FirstSlot(entry);
  if (slot == 0) return;
  const CEqChannelEntry& channel = m_set.ChannelMap().Entry(entry.control);
  // A level wider than the control (a step made for a control with more
  // channels) is held at the control's top instead of losing its high byte.
  const uint32_t top = channel.count < 2 ? 255 : 65535;
  frame.SetValue(slot, channel.count, channel.lsb, std::min(value, top));
}

// ---- Worker

bool CEqFxRunner::Tick(CDmxFrame& frame) {
  const uint32_t now = m_host.Now();
  bool changed = false;
  bool moved = false;
  // Steps are looked up by index on every tick and no pointer is kept, so a step that has been
  // removed comes back null and its entry goes idle.
  const auto step_of = [this](const Entry& entry, int32_t index) -> CEqStep* {
    if (m_scene < 0 || index < 0) return nullptr;
    return m_set.GetStep(static_cast<size_t>(m_scene), entry.unit, entry.control,
                         static_cast<size_t>(index));
  };

  while (Entry* entry = ListOf(ListId::kReset).head) {
    entry->step = -1;
    WriteValue(frame, *entry, entry->start);
    Unlink(*entry);
    Append(ListId::kIdle, *entry);
    moved = true;
  }

  while (Entry* entry = ListOf(ListId::kWaiting).head) {
    if (!IsDue(now, entry->due)) break;
    Unlink(*entry);
    if (step_of(*entry, entry->step)) {
      uint32_t value = 0;
      // From here on `start` is the level the fade begins at, taken from the frame; a control
      // without a slot begins at 0.
      entry->start = ReadValue(frame, *entry, value) ? value : 0;
      Append(ListId::kFading, *entry);
    } else {
      Append(ListId::kIdle, *entry);
    }
  }

  for (Entry* entry = ListOf(ListId::kFading).head; entry;) {
    // Taken now, because the entry may be linked into another list below.
    Entry* const next = entry->next;
    const CEqStep* step = step_of(*entry, entry->step);
    if (!step) {
      Unlink(*entry);
      Append(ListId::kIdle, *entry);
      entry = next;
      continue;
    }
    const CEqStepValue value = step->Value();
    const int64_t fade_ms = static_cast<int64_t>(value.fade) * kMsPerTenth;
    const int64_t elapsed = std::max<int64_t>(0, static_cast<int32_t>(now - entry->due));
    if (elapsed < fade_ms) {
      // The branch condition also ensures that `fade_ms` is not 0 here. From 200 to 100 over 2000
      // ms, 500 ms give the fraction 256 and the level -100 * 256 / 1024 + 200 = 175. The signed
      // 64-bit values let the difference be negative.
      const int64_t fraction = elapsed * kFadeScale / fade_ms;
      const int64_t start = entry->start;
      const int64_t level = (value.level - start) * fraction / kFadeScale + start;
      WriteValue(frame, *entry, static_cast<uint32_t>(level));
      changed = true;
    } else {
      WriteValue(frame, *entry, value.level);
      changed = true;
      Unlink(*entry);
      // With a due time of 1000, a fade of 5 and a following delay of 2, the next step is due at
      // 1000 + 500 + 200 = 1700, even if this tick came at 1510. Late frames therefore do not add
      // up over a long sequence.
      if (const CEqStep* following = step_of(*entry, entry->step + 1)) {
        // Timed from the due end of this fade, not from this frame.
        entry->due += static_cast<uint32_t>(fade_ms) + following->Delay() * kMsPerTenth;
        ++entry->step;
        InsertWaiting(*entry);
        moved = true;
      } else {
        // `step` keeps the index of the last step, so StepPositions goes on reporting it.
        Append(ListId::kIdle, *entry);
      }
    }
    entry = next;
  }

  // A looping scene restarts only when no control is waiting or fading any more, so the longest
  // sequence sets the length of the loop and all controls begin again together.
  if (!ListOf(ListId::kWaiting).head && !ListOf(ListId::kFading).head && m_scene >= 0) {
    const CEqScene* scene = m_set.Scene(static_cast<size_t>(m_scene));
    if (scene && scene->Loop()) StartStepsLocked(now);
  }
  if (moved) m_event.Post();
  return changed;
}

void CEqFxRunner::ApplyLfo(CDmxFrame& frame) {
  const uint32_t now = m_host.Now();
  for (const auto& entry : m_entries) {
    // Ticked even while the offsets are switched off, so the oscillators keep their place in time
    // and do not resume from an old phase.
    entry->osc.Tick(now);
    if (!m_lfo_enabled) continue;
    const int32_t offset = entry->osc.Value();
    if (offset == 0) continue;
    uint32_t value = 0;
    if (!ReadValue(frame, *entry, value)) continue;
    const bool narrow = m_set.ChannelMap().Entry(entry->control).count < 2;
    // An offset of 8192 adds 128 to an 8-bit level and 32768 to a 16-bit one. The narrow division
    // truncates towards zero, so offsets within ±63 leave 8 bits unchanged.
    const int64_t moved = narrow ? static_cast<int64_t>(value) + offset / kNarrowDivisor
                                 : static_cast<int64_t>(value) + int64_t{offset} * kWideFactor;
    // Clamped while still signed: a negative level cast first would become a huge number, and
    // WriteValue would hold it at the top instead of at 0.
    WriteValue(frame, *entry, static_cast<uint32_t>(std::clamp<int64_t>(moved, 0, narrow ? 255 : 65535)));
  }
}

// Looks at idle entries only, so controls with steps in progress are not disturbed. The caller
// holds the lock.
void CEqFxRunner::StartStepsLocked(uint32_t now) {
  bool started = false;
  for (Entry* entry = ListOf(ListId::kIdle).head; entry;) {
    Entry* const next = entry->next;
    const CEqStep* first =
        m_scene >= 0 ? m_set.GetStep(static_cast<size_t>(m_scene), entry->unit, entry->control, 0)
                     : nullptr;
    if (first) {
      entry->due = now + first->Delay() * kMsPerTenth;
      // While an entry waits, `step` already names the step it is waiting for.
      entry->step = 0;
      Unlink(*entry);
      InsertWaiting(*entry);
      started = true;
    } else {
      entry->step = -1;
    }
    entry = next;
  }
  if (started) m_event.Post();
}

// Changes list membership only: levels in the frame stay as they are, and a manual value not yet
// written is dropped.
void CEqFxRunner::ResetAllLocked() noexcept {
  MoveAllToIdle(ListId::kFading);
  MoveAllToIdle(ListId::kWaiting);
  MoveAllToIdle(ListId::kReset);
}

void CEqFxRunner::RestartLfosLocked(uint32_t now) noexcept {
  if (m_scene < 0) return;
  for (Entry* entry = ListOf(ListId::kIdle).head; entry; entry = entry->next) {
    if (const CEqLfo* lfo = m_set.GetLfo(static_cast<size_t>(m_scene), entry->unit, entry->control))
      entry->osc.Start(*lfo, now);
  }
}

// ---- Main thread

void CEqFxRunner::StartScene(int32_t scene) {
  LHostLock lock(m_host);
  const uint32_t now = m_host.Now();
  // Both calls below walk the idle list, so every entry is gathered there first. The oscillators
  // come before the steps, because StartStepsLocked moves entries out of that list.
  ResetAllLocked();
  m_scene = scene < 0 ? -1 : scene;
  RestartLfosLocked(now);
  StartStepsLocked(now);
  // Posted even if no step started, since the positions shown for the previous scene are out of
  // date.
  m_event.Post();
}

int32_t CEqFxRunner::CurrentScene() const {
  LHostLock lock(m_host);
  return m_scene;
}

void CEqFxRunner::ResetAll() {
  LHostLock lock(m_host);
  // The scene remains current, so if it loops, the next Tick starts its steps again.
  ResetAllLocked();
}

void CEqFxRunner::RestartLfos() {
  LHostLock lock(m_host);
  RestartLfosLocked(m_host.Now());
}

void CEqFxRunner::SetValue(size_t unit, size_t control, uint32_t value) {
  LHostLock lock(m_host);
  Entry* entry = Find(unit, control);
  if (!entry) return;
  // Taking the entry out of its list cancels a step that was waiting or fading. The value reaches
  // the frame at the next Tick; a second call before that replaces it.
  Unlink(*entry);
  entry->start = value;
  Append(ListId::kReset, *entry);
}

void CEqFxRunner::SetLfoEnabled(bool enabled) {
  LHostLock lock(m_host);
  m_lfo_enabled = enabled;
}

bool CEqFxRunner::LfoEnabled() const {
  LHostLock lock(m_host);
  return m_lfo_enabled;
}

// Like the other oscillator setters, this acts on the running oscillator of one entry and ignores
// a unit or control that has none.
void CEqFxRunner::SetOscDepth(size_t unit, size_t control, float percent) {
  LHostLock lock(m_host);
  if (Entry* entry = Find(unit, control)) entry->osc.SetDepth(percent);
}

void CEqFxRunner::SetOscRate(size_t unit, size_t control, float hertz) {
  LHostLock lock(m_host);
  if (Entry* entry = Find(unit, control)) entry->osc.SetFrequency(hertz);
}

void CEqFxRunner::SetOscPhase(size_t unit, size_t control, float degrees) {
  LHostLock lock(m_host);
  if (Entry* entry = Find(unit, control)) entry->osc.SetPhase(degrees);
}

void CEqFxRunner::SetOscSymmetry(size_t unit, size_t control, float percent) {
  LHostLock lock(m_host);
  if (Entry* entry = Find(unit, control)) entry->osc.SetSymmetry(percent);
}

void CEqFxRunner::SetOscForm(size_t unit, size_t control, uint16_t form) {
  LHostLock lock(m_host);
  if (Entry* entry = Find(unit, control)) entry->osc.SetForm(form);
}

int32_t CEqFxRunner::OscPhase(size_t unit, size_t control) const {
  LHostLock lock(m_host);
  const Entry* entry = Find(unit, control);
  return entry ? entry->osc.PhaseDegrees() : 0;
}

void CEqFxRunner::StepPositions(size_t control, std::span<int32_t> positions) const {
  std::ranges::fill(positions, -1);
  LHostLock lock(m_host);
  const size_t units = std::min(positions.size(), m_set.InstrumentCount());
  for (size_t unit = 0; unit < units; ++unit) {
    const Entry* entry = Find(unit, control);
    // An entry waiting for its reset still holds its old step number until Tick clears it, so it
    // is reported as -1 here already.
    if (entry && entry->list != ListId::kReset) positions[unit] = entry->step;
  }
}

void CEqFxRunner::AddChangeListener(void* context, ChangeListener listener) {
  // Duplicates are kept: a pair added twice is called twice, and one removal erases both.
  m_listeners.emplace_back(context, listener);
}

void CEqFxRunner::RemoveChangeListener(void* context, ChangeListener listener) {
  std::erase(m_listeners, std::pair<void*, ChangeListener>(context, listener));
}

LMessage CEqFxRunner::Handle(const LMessage& in) {
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) {
    // Because the round runs on a copy, a listener removed by an earlier one is still called once
    // more.
    const auto listeners = m_listeners;  // a listener may remove itself
    for (const auto& [context, listener] : listeners) listener(context);
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

void CEqFxRunner::SceneSetChanged(void* context, uint32_t code, int32_t, int32_t, int32_t,
                                  int32_t) {
  auto* self = static_cast<CEqFxRunner*>(context);
  switch (code) {
    case kEqInstrumentAdded:
    case kEqInstrumentRemoved: {
      LHostLock lock(self->m_host);
      self->MatchInstruments();
      break;
    }
    // Entries are tied to instrument positions, so a step in progress would otherwise continue on
    // whichever instrument now has that position.
    case kEqInstrumentsReordered: {
      LHostLock lock(self->m_host);
      self->ResetAllLocked();
      break;
    }
    default:
      break;
  }
}
