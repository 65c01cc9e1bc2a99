/*
 * Merges generated levels into DMX frames slot by slot, according to a mode table. Arriving frames
 * and the driver's own turns both pass through Merge, which keeps the previous input, effect and
 * output for its latest-change mode. Setters change the shared table and levels under the host
 * lock. Two posted events bring news back through Handle, which hands the view listeners a copied
 * frame.
 */
#include "equipment/playback/eq_driver.h"

#include <algorithm>

namespace {

constexpr uint32_t kSlots = CDmxFrame::kMaxSlots;

// Two entries are equal when context and callback match, so adding a pair twice still calls it
// once.
template <typename List, typename Item>
void AddOnce(List& list, const Item& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

CEqDriver::CEqDriver(LHandler* parent, LAsyncHost* host) noexcept
    : CPacedDriver(parent, host), m_input_event(this, host), m_changed_event(this, host) {
  // The length is set before turns start, because a turn merges from this frame.
  m_generated.SetLength(CDmxFrame::kMaxLength);
  StartTurns();
}

// Shut down here, while the members that Merge uses still exist; they are gone by the time the
// base destructor runs.
CEqDriver::~CEqDriver() { Shutdown(); }

void CEqDriver::SetGenerated(uint32_t first, uint32_t count, const CDmxFrame& frame) {
  LHostLock lock(*m_host);
  for (uint32_t i = 0; i < count; ++i) {
    // The 64-bit sum cannot wrap, so a huge `first` ends the loop instead of landing on low slots.
    const uint64_t slot = uint64_t{first} + i;
    if (slot > kSlots) break;
    const auto c = static_cast<uint32_t>(slot);
    m_generated.SetValue(c, 1, 1, frame.LevelAt(c));  // itself skips slots past 512
  }
}

// The caller holds the host lock. Slot 10 with offset 1 becomes a two-part value with stride 1,
// and slot 11 is marked as its low part so that Merge does not treat it separately. An offset of 0
// or above 512 makes a single slot.
void CEqDriver::SetSlotModeLocked(uint32_t slot, uint8_t mode, uint32_t low_offset) noexcept {
  if (slot > kSlots) return;
  SlotEntry& entry = m_slots[slot];
  entry.mode = mode;
  if (low_offset == 0 || low_offset > kSlots) {
    entry.count = 1;
    entry.stride = 1;
    return;
  }
  entry.count = 2;
  entry.stride = static_cast<uint16_t>(low_offset);
  if (slot + low_offset <= kSlots) m_slots[slot + low_offset].mode = kModeLowPart;
}

void CEqDriver::SetSlotMode(uint32_t slot, uint8_t mode, uint32_t low_offset) {
  LHostLock lock(*m_host);
  SetSlotModeLocked(slot, mode, low_offset);
}

void CEqDriver::SetSlotTable(std::span<const CEqSlotMerge, CDmxFrame::kMaxSlots> table) {
  LHostLock lock(*m_host);
  // Clearing first removes low-part marks left by the previous table.
  m_slots.fill(SlotEntry{});
  for (uint32_t c = 1; c <= kSlots; ++c) {
    const CEqSlotMerge& merge = table[c - 1];
    // A slot no control covers keeps its entry, which may already mark it as
    // the low part of the slot before it.
    if (merge == CEqSlotMerge{}) continue;
    SetSlotModeLocked(c, merge.mode, merge.lsb);
  }
}

void CEqDriver::AddFrameListener(void* context, FrameFn callback) {
  if (!context || !callback) return;
  LHostLock lock(*m_host);
  AddOnce(m_frame_listeners, Listener<FrameFn>{context, callback});
}

void CEqDriver::RemoveFrameListener(void* context, FrameFn callback) {
  LHostLock lock(*m_host);
  std::erase(m_frame_listeners, Listener<FrameFn>{context, callback});
}

void CEqDriver::AddFxListener(void* context, FxFn callback) {
  if (!context || !callback) return;
  LHostLock lock(*m_host);
  AddOnce(m_fx_listeners, Listener<FxFn>{context, callback});
}

void CEqDriver::RemoveFxListener(void* context, FxFn callback) {
  LHostLock lock(*m_host);
  std::erase(m_fx_listeners, Listener<FxFn>{context, callback});
}

void CEqDriver::AddViewListener(void* context, ViewFn callback) {
  if (!callback) return;
  // This list is not under the lock, and NotifyViews walks it unlocked too, so adding, removing
  // and notifying belong on one thread.
  AddOnce(m_view_listeners, Listener<ViewFn>{context, callback});
}

void CEqDriver::RemoveViewListener(void* context, ViewFn callback) {
  std::erase(m_view_listeners, Listener<ViewFn>{context, callback});
}

void CEqDriver::GetGenerated(CDmxFrame& frame) {
  LHostLock lock(*m_host);
  frame.Assign(m_generated);
}

void CEqDriver::Arrived(CDmxFrame& frame) {
  // Only frames with start code 0 carry levels to merge; others go on untouched and are not
  // latched as input.
  if (frame.StartCode() != 0) {
    PassOn(frame);
    return;
  }
  // Latched before Merge, which overwrites the frame in place.
  m_turn_gen.LatchInput(frame);
  m_input_event.Post();
  Merge(frame);
  PassOn(frame);
}

bool CEqDriver::Turn() {
  CDmxFrame& own = OwnFromInput();
  Merge(own);
  SendOwn();
  return true;
}

void CEqDriver::Merge(CDmxFrame& frame) {
  bool changed = false;
  for (const auto& listener : m_frame_listeners) {
    // The callback stands left of the || so that every listener runs even after one has reported a
    // change.
    changed = listener.callback(listener.context, m_generated) || changed;
  }
  // Fx listeners get a copy, so what they write lasts for this merge and does not build up in the
  // generated levels.
  m_effect.Assign(m_generated);
  for (const auto& listener : m_fx_listeners) listener.callback(listener.context, m_effect);

  // The input is kept apart because the loop writes its results into the same frame.
  m_input.Assign(frame);
  frame.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t c = 1; c <= kSlots; ++c) {
    const SlotEntry& entry = m_slots[c];
    const uint32_t n = entry.count;
    const uint32_t l = entry.stride;
    switch (entry.mode) {
      case kModeReplace:
        frame.SetValue(c, n, l, m_effect.GetValue(c, n, l));
        break;
      case kModeHighest:
        // A two-part value is compared as a whole, so the result takes both parts from the same
        // side.
        frame.SetValue(c, n, l, std::max(m_input.GetValue(c, n, l), m_effect.GetValue(c, n, l)));
        break;
      case kModeLatest: {
        const uint32_t input = m_input.GetValue(c, n, l);
        if (input != m_prev_input.GetValue(c, n, l)) break;  // the input moved: it stays
        const uint32_t effect = m_effect.GetValue(c, n, l);
        // With a still input, an effect going from 40 to 60 puts out 60, and 60 is held while
        // neither moves. An input moving to 110 then wins, and 110 is held in turn. If both move
        // at once the input wins.
        frame.SetValue(c, n, l,
                       effect != m_prev_effect.GetValue(c, n, l) ? effect
                                                                 : m_prev_output.GetValue(c, n, l));
        break;
      }
      default:  // input passes; low parts are written with their high part
        break;
    }
  }
  // Updated after the loop, since every slot above compares against the previous merge.
  m_prev_input.Assign(m_input);
  m_prev_effect.Assign(m_effect);
  m_prev_output.Assign(frame);
  if (changed) m_changed_event.Post();
}

void CEqDriver::NotifyViews(bool is_input) {
  {
    // Copied under the lock so that the callbacks below can run without holding it.
    LHostLock lock(*m_host);
    m_view_frame.Assign(is_input ? m_turn_gen.Input() : m_generated);
  }
  // By index: a listener may remove itself while it is told.
  for (size_t i = 0; i < m_view_listeners.size(); ++i) {
    // Taken by value, because a listener that removes itself shifts the list under a reference.
    const auto listener = m_view_listeners[i];
    listener.callback(listener.context, is_input, m_view_frame);
  }
}

LMessage CEqDriver::Handle(const LMessage& in) {
  if (in.Is(LAsyncEvent_Note)) {
    if (in.Origin() == &m_input_event) {
      NotifyViews(true);
      return LMessage::Empty();
    }
    if (in.Origin() == &m_changed_event) {
      NotifyViews(false);
      return LMessage::Empty();
    }
  }
  return CPacedDriver::Handle(in);
}
