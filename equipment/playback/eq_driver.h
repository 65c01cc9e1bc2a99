// The engine side of an equipment module: merges the DMX that arrives with the
// equipment's own values, slot by slot, and sends the result on.
// Each merge first lets the frame listeners (the scene player's step tick)
// work on the generated frame, which keeps the scene levels from turn to
// turn; then copies it into the effect frame and lets the effect listeners
// (oscillator offsets, then the effect scripts) work on that copy, so their
// offsets never accumulate. Each slot then follows its entry of the slot
// table: 0 the input passes, 1 the effect value replaces it, 2 the higher of
// the two, 3 whichever of the two changed last (the previous output when
// neither did); an entry spanning two slots compares and writes one 16-bit
// value, big-endian, and its low slot (mode 255) is left to it.
// A frame with a start code other than 0 passes unchanged. Without input a
// turn generator regenerates the output every 23 ms from the latched input,
// which reads empty once older than 1000 ms.
// Threads: merges and the frame and effect listeners run on the worker under
// the engine lock. The setters and the listener lists of the worker take the
// lock for their whole body; the view listeners are the main thread's and
// hear the latched input and the changed generated values through two events.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/drivers/mod_driver.h"
#include "equipment/model/eq_merge_records.h"
#include "foundation/threads/async_event.h"

class CEqDriver final : public CPacedDriver {
 public:
  // The generated frame, on the worker; true when the listener changed it.
  using FrameFn = bool (*)(void* context, CDmxFrame& generated);
  // The effect frame, a fresh copy of the generated frame each merge.
  using FxFn = void (*)(void* context, CDmxFrame& effect);
  // Main thread: the latched input (is_input true) or the generated frame.
  using ViewFn = void (*)(void* context, bool is_input, const CDmxFrame& frame);

  // Merge modes of a slot-table entry.
  static constexpr uint8_t kModeInput = 0;
  static constexpr uint8_t kModeReplace = 1;
  static constexpr uint8_t kModeHighest = 2;
  static constexpr uint8_t kModeLatest = 3;
  static constexpr uint8_t kModeLowPart = 255;  // left to the entry of its high part

  // Starts its turns at once.
  CEqDriver(LHandler* parent, LAsyncHost* host) noexcept;
  ~CEqDriver() override;

  // Generated slot c takes slot c of `frame` (0 past its length) for
  // c = first ... first + count - 1; slots past 512 are ignored. Takes the lock.
  void SetGenerated(uint32_t first, uint32_t count, const CDmxFrame& frame);
  // Slot c (up to 512) merges by `mode`; with `low_offset` k not 0 it holds a
  // two-slot value whose low part, slot c + k (when up to 512), gets mode 255.
  // Takes the lock.
  void SetSlotMode(uint32_t slot, uint8_t mode, uint32_t low_offset);
  // Rebuilds the whole table from the per-slot merge settings of a scene set
  // (slot 1 at index 0) under one hold of the lock, so a merge never sees
  // half a table: every entry returns to "input passes", then each slot with
  // a control gets its mode and stride, in slot order.
  void SetSlotTable(std::span<const CEqSlotMerge, CDmxFrame::kMaxSlots> table);

  // Worker listeners; an add without context is ignored. Take the lock.
  void AddFrameListener(void* context, FrameFn callback);
  void RemoveFrameListener(void* context, FrameFn callback);
  void AddFxListener(void* context, FxFn callback);
  void RemoveFxListener(void* context, FxFn callback);
  // Main thread only.
  void AddViewListener(void* context, ViewFn callback);
  void RemoveViewListener(void* context, ViewFn callback);

  // Copies the generated frame (takes the lock).
  void GetGenerated(CDmxFrame& frame);

  LMessage Handle(const LMessage& in) override;

 protected:
  void Arrived(CDmxFrame& frame) override;
  bool Turn() override;

 private:
  struct SlotEntry {
    uint8_t mode = kModeInput;
    uint8_t count = 1;
    uint16_t stride = 1;
  };
  template <typename Fn>
  struct Listener {
    void* context;
    Fn callback;
    bool operator==(const Listener&) const = default;
  };

  // Merges frame F in place (worker, under the lock).
  void Merge(CDmxFrame& frame);
  void SetSlotModeLocked(uint32_t slot, uint8_t mode, uint32_t low_offset) noexcept;
  void NotifyViews(bool is_input);

  LAsyncEvent m_input_event;    // a frame was latched
  LAsyncEvent m_changed_event;  // a frame listener changed the generated values
  CDmxFrame m_generated;
  CDmxFrame m_effect;
  CDmxFrame m_input;  // the input copy of the merge in progress
  CDmxFrame m_prev_input;
  CDmxFrame m_prev_effect;
  CDmxFrame m_prev_output;
  std::array<SlotEntry, CDmxFrame::kMaxLength> m_slots{};
  std::vector<Listener<FrameFn>> m_frame_listeners;
  std::vector<Listener<FxFn>> m_fx_listeners;
  std::vector<Listener<ViewFn>> m_view_listeners;  // main thread
  CDmxFrame m_view_frame;                          // main thread: the copy views read
};
