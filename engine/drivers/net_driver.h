// The driver shared by the modules that exchange DMX with the outside (OSC,
// Network, Art-Net, sACN, Switch, HTTP, Delay): it chooses between local
// input and data received from outside.
// Modes: 0 local input passes through; 1 received data is sent and local
// input stops here; 2 received data while it is fresh (1500 ms), else local
// input; 3 local input and received data merged by highest level.
// Received data is sent on change only, one frame in flight, at least 22 ms
// between one frame's homecoming and the next; local input older than
// 1000 ms counts as a frame without slots. Every arriving frame is shown to
// the module's callback first (it sends the local data outside from there).
// Worker thread; setters take the engine lock, PutReceived expects the caller
// to hold it.
#pragma once

#include <cstdint>
#include <span>

#include "engine/drivers/mod_driver.h"
#include "foundation/threads/async.h"

class CNetDriver final : public CModDriver {
 public:
  enum class Mode : uint32_t { kLocal = 0, kReceived = 1, kAuto = 2, kMerge = 3 };
  static constexpr uint32_t kGapMs = 22;  // from a frame's homecoming to the next send
  static constexpr uint32_t kReceivedFreshMs =
      1500;                                      // automatic mode: received data counts this long
  static constexpr uint32_t kInputAgeMs = 1000;  // local input older than this has no slots

  CNetDriver(LHandler* parent, LAsyncHost* host) noexcept;
  ~CNetDriver() override;

  void SetMode(Mode mode);
  // Data from outside: the start code, then the slots (at most 513 bytes are
  // used). Start code 0 goes to the normal frame, others to the alternate
  // frame; no bytes clears the alternate frame. Caller holds the engine lock.
  void PutReceived(std::span<const uint8_t> bytes);
  void ClearReceived();
  void SetCallback(void* context, OutputFn callback);

  LMessage Handle(const LMessage& in) override;

 protected:
  void Arrived(CDmxFrame& frame) override;

 private:
  Mode EffectiveMode();
  void Output();

  LAsyncTimer m_timer;
  uint32_t m_input_tick;
  uint32_t m_received_tick;
  // Outside data arrived and has not yet been found stale: until then nothing
  // counts as received, whatever the tick says.
  bool m_received_fresh = false;
  bool m_frame_out = false;
  bool m_normal_changed = false;
  bool m_alternate_changed = false;
  Mode m_mode = Mode::kLocal;
  CDmxFrame m_out;
  CDmxFrame m_input;
  CDmxFrame m_received_normal;
  CDmxFrame m_received_alternate;
  void* m_context = nullptr;
  OutputFn m_callback = nullptr;
};
