// OSC input: the hub that offers every incoming message to its listeners,
// the receiver that reads datagrams from a UDP port into it, the shared
// conversion of a message into DMX levels (OscToDmx), and two listeners: the
// DMX trigger ("/dmxtrg/<channel>" rising through 128 fires once, re-armed
// below 100) and the scene selector ("/scene" with a name or a number).
// The receiver reads with a CBsdUDPPort in batches on the worker, into a
// 2048-byte buffer: one "CUDPPort_Read" per datagram, each read whole by
// the streaming reader (osc_format.h); each complete message's address is
// compiled as a pattern (osc_pattern.h) and dispatched with its arguments,
// which point into the buffer and live only while the listeners run.
// OscToDmx: a blob as first argument to the listener's exact address
// replaces a whole frame (start code first; 0 the normal frame, any other
// the alternate one); otherwise the address must stop at a "/" after the
// listener's address, the first argument (f times 255, or i, held to
// 0..255, truncated) is the level, and the next segment names the channel:
// a literal 1..512 of at most 3 characters with nothing after it, or a
// wildcard segment walked over "/1" to "/512".
// The delayed ramp (CDelayedRamp) waits for its start, then rises linearly
// to 1.0 on 32-bit millisecond ticks compared by signed difference.
// Threads: datagrams are read, dispatched and listened to on the worker
// under the engine lock; listeners are added and removed from the main
// thread, which takes the lock. The trigger and the scene selector store
// their result, then post their event; the main thread reads it when the
// parent receives "COscDmxTrg_Sel" or "COscSceneRcvr_Sel".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "engine/net/udp_port.h"
#include "foundation/containers/array.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "remote/osc/osc_format.h"
#include "remote/osc/osc_pattern.h"

QV_EVENT(COscDmxTrg_Sel);
QV_EVENT(COscSceneRcvr_Sel);

// A listener: called on the worker with every complete message.
using OscListenerFn = void (*)(void* context, COscPattern& pattern, const COscArgList& args);

class COscInHub {
 public:
  explicit COscInHub(LAsyncHost* host) noexcept : m_host(host) {}

  LAsyncHost* Host() const noexcept { return m_host; }
  // Take the engine lock. Adding a pair already present does nothing.
  void AddListener(void* context, OscListenerFn callback);
  void RemoveListener(void* context, OscListenerFn callback);
  // Calls every listener in the order they were added; a listener may remove
  // itself or another while it runs. The caller holds the engine lock.
  void Dispatch(COscPattern& pattern, const COscArgList& args);

 private:
  LAsyncHost* const m_host;
  LListenerArray<OscListenerFn> m_listeners;
};

class COscReceiver : public LHandler {
 public:
  static constexpr size_t kBufferBytes = 2048;  // longer datagrams are cut

  // Opens nothing; `hub` receives what is read.
  COscReceiver(LHandler* parent, LAsyncHost* host, COscInHub* hub);
  ~COscReceiver() override;

  // 0 opened (also when open already), 1 failed, 2 the port is in use; on
  // success the first read is started. Any thread but the worker.
  int Open(uint16_t port);
  void Close();
  bool IsOpen() const;
  uint16_t BoundPort() const;

  // Reads one datagram and dispatches each complete message. Worker, under
  // the engine lock.
  void ReadPacket(std::span<const uint8_t> datagram);

  LMessage Handle(const LMessage& in) override;

 private:
  LAsyncHost* const m_host;
  COscInHub* const m_hub;
  std::unique_ptr<CBsdUDPPort> m_port;
  COscParser m_parser;
  COscPattern m_pattern;
  COscArgList m_args;
  std::array<uint8_t, kBufferBytes> m_buffer{};
};

// A DMX frame as OSC fills it: the length (start code included) and the
// start code followed by slots 1 to 512.
struct SOscDmxFrame {
  static constexpr size_t kBytes = 513;
  uint16_t length = 0;
  std::array<uint8_t, kBytes> bytes{};
};
// The normal frame (start code 0) and the alternate one (any other).
using SOscDmxFrames = std::array<SOscDmxFrame, 2>;

// 0 nothing set, 1 the normal frame changed, 2 the alternate frame was
// replaced; slots not named keep their levels.
int OscToDmx(SOscDmxFrames& frames, COscPattern& pattern, const COscArgList& args, std::string_view address);

// The DMX trigger: listens to its address (default "/dmxtrg"); when a slot
// rises to 128 or more from below 128, the highest such slot is the
// channel and "COscDmxTrg_Sel" goes to the parent. A level of 100-127 is
// not remembered, so a slot must fall below 100 to fire again. The first
// message only sets the levels.
class COscDmxTrg : public LHandler {
 public:
  static constexpr uint8_t kFireLevel = 128;
  static constexpr uint8_t kRearmLevel = 100;

  COscDmxTrg(LHandler* parent, LAsyncHost* host, COscInHub* hub, std::string address = "/dmxtrg");
  ~COscDmxTrg() override;

  // The last channel fired (main thread, after the note).
  uint32_t Channel() const;
  const std::string& Address() const noexcept { return m_address; }

  LMessage Handle(const LMessage& in) override;

 private:
  static void Listen(void* context, COscPattern& pattern, const COscArgList& args);

  COscInHub* const m_hub;
  LAsyncEvent m_event;
  const std::string m_address;
  mutable std::mutex m_result_mutex;
  uint32_t m_channel = 0;
  SOscDmxFrames m_frames;
  SOscDmxFrame m_previous;
};

// The scene selector: "/scene" with an integer of 0 or more selects that
// number, with anything else whose text is not empty the scene of that name
// (then the number is -1); "COscSceneRcvr_Sel" goes to the parent.
class COscSceneRcvr : public LHandler {
 public:
  COscSceneRcvr(LHandler* parent, LAsyncHost* host, COscInHub* hub, std::string address = "/scene");
  ~COscSceneRcvr() override;

  // Main thread, after the note.
  int32_t SceneNumber() const;
  std::string SceneName() const;

  LMessage Handle(const LMessage& in) override;

 private:
  static void Listen(void* context, COscPattern& pattern, const COscArgList& args);

  COscInHub* const m_hub;
  LAsyncEvent m_event;
  const std::string m_address;
  mutable std::mutex m_result_mutex;
  int32_t m_number = -1;
  std::string m_name;
};

// A value that waits until a start time, then rises linearly to 1.0 over a
// duration, never above it; idle it is 1.0.
class CDelayedRamp {
 public:
  enum class Mode : uint8_t { kIdle = 0, kWaiting = 1, kRamping = 2 };

  // Waits from `now` for `delay_ms`, then rises from `from` over `duration_ms`.
  void Start(uint32_t now, uint32_t delay_ms, uint32_t duration_ms, float from);
  // The value at `now` (not earlier than the last call).
  float Update(uint32_t now);
  Mode GetMode() const noexcept { return m_mode; }
  float Value() const noexcept { return m_value; }

 private:
  Mode m_mode = Mode::kIdle;
  uint32_t m_duration = 0;
  uint32_t m_last = 0;
  uint32_t m_end = 0;  // while waiting: the start
  float m_value = 1.0f;
};
