// The Switch's engine side: its two sources and the choice between them.
// A source is the module's own DMX input passed through (type 1), Art-Net
// data for one Port-Address (type 2) or DMX carried by OSC messages (type 3);
// type 0 is none. Each source knows whether data is arriving (alive).
// The choice: the hand choice (1 or 2) when set, else the automatic one,
// which is 0 until the first normal input frame, then 2 while the switching
// channel's slot is 128 or more in it (a frame without that slot gives 1).
// With no candidate the active source stays as it was. The active source
// sets the driver's mode: its own input for type 1, else the data put in.
// Art-Net: every datagram (with its sender) and the Port-Address's merged
// data reach the source through its hub client. With a sender filter set
// (an IPv4 address) only that sender's datagrams are taken, checked with the
// one-sender ArtDmx checks and matching the Port-Address; without one only
// the merged data is taken. A filter text that does not parse gives 0, which
// takes nothing. Taken data keeps the source alive for 10 s and is the
// source's last data, put into the driver at once when the source is active
// and again every 400 ms while it stays alive; then the source goes quiet.
// OSC: every message of the hub is converted against the source's address
// (OscToDmx); either frame it sets keeps the source alive for 1 s and is put
// into the driver when the source is active.
// Own input: every input frame keeps a source of type 1 alive for 1 s.
// When a source becomes active and has data of its own, that data is put
// into the driver at once rather than at its next arrival.
// Events to the parent, sent synchronously on the worker under the engine
// lock: "CPlomSwWin_SSrc_Stat" (a source's alive flag changed, or the choice
// changed) and "CPlomSwWin_SSrc_AnRep" (a source's Art-Net data was repeated).
// Threads: everything lives on the worker under the engine lock; the setters
// are called from the main thread and take the lock themselves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/drivers/net_driver.h"
#include "engine/net/net_dmx_merge.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "remote/osc/osc_input.h"

QV_EVENT(CPlomSwWin_SSrc_Stat);
QV_EVENT(CPlomSwWin_SSrc_AnRep);

class CNetRcvMode;

enum class SwSourceType : uint8_t { kNone = 0, kInput = 1, kArtNet = 2, kOsc = 3 };

// What a source record holds ('ZOZO'/'SWSR').
struct SSwSourceSetup {
  uint8_t type = 0;
  std::string sender;                // 'ipad': empty for any sender
  int32_t port_address = 0;          // 'univ'
  std::string osc_address = "/dmx";  // 'osad'
};

class CSwSource final : public LHandler {
 public:
  static constexpr uint32_t kAnySender = 0xFFFFFFFFu;
  static constexpr uint32_t kArtNetAliveMs = 10000;
  static constexpr uint32_t kRepeatMs = 400;
  static constexpr uint32_t kInputAliveMs = 1000;
  static constexpr uint32_t kOscAliveMs = 1000;

  // `hub` may be null (no Art-Net in the process); the source is told of its
  // events through its own client.
  CSwSource(LHandler* parent, LAsyncHost* host, CNetDmxMerge* hub, uint8_t index);
  ~CSwSource() override;

  // The sender filter of a text: any for an empty text, 0 when it does not
  // parse, else the address in host order.
  static uint32_t FilterFromText(std::string_view text);

  uint8_t Index() const noexcept { return m_index; }
  SwSourceType Type() const noexcept { return m_type; }
  uint32_t Filter() const noexcept { return m_filter; }
  uint32_t PortAddress() const noexcept { return m_port_address; }
  const std::string& OscAddress() const noexcept { return m_osc_address; }
  bool IsAlive() const noexcept { return m_alive; }
  // The data the driver gets from this source (start code first), empty
  // while it has none.
  std::span<const uint8_t> Data() const noexcept;

  LMessage Handle(const LMessage& in) override;

 private:
  friend class CSwCore;
  // Takes over a record (engine lock held; binds the hub client outside it).
  void Apply(const SSwSourceSetup& setup);
  void Rebind();
  void MarkAlive(uint32_t ms);
  void SetAlive(bool alive);
  void TakeArtNet(std::span<const uint8_t> slots);
  // 0 the message set nothing, 1 the normal frame, 2 the alternate frame.
  int TakeOsc(COscPattern& pattern, const COscArgList& args);
  static void OnHubEvent(void* context, const CNetDmxEvent& event);

  LAsyncHost* const m_host;
  CNetDmxMerge* const m_hub;
  CNetDmxClient* m_client = nullptr;
  const uint8_t m_index;
  SwSourceType m_type = SwSourceType::kNone;
  uint32_t m_filter = kAnySender;
  uint32_t m_port_address = 0;
  std::string m_osc_address = "/dmx";
  SOscDmxFrames m_osc;
  int m_osc_last = 0;  // which OSC frame was set last (1 or 2), 0 none
  std::array<uint8_t, 513> m_artnet{};
  uint16_t m_artnet_length = 0;  // start code included; 0 no data
  bool m_alive = false;
  LAsyncTimer m_repeat;
  LAsyncTimer m_alive_timer;
};

class CSwCore final : public LHandler {
 public:
  static constexpr uint32_t kSources = 2;
  static constexpr uint8_t kSwitchLevel = 128;

  // `driver` is the module's; `hub`, `osc` and `rcv_mode` may be null.
  CSwCore(LHandler* parent, LAsyncHost* host, CNetDriver* driver, CNetDmxMerge* hub, COscInHub* osc,
          CNetRcvMode* rcv_mode);
  ~CSwCore() override;

  // Main thread; each takes the engine lock.
  // 0 automatic, 1 or 2 that source by hand.
  void SetHandChoice(uint8_t choice);
  // 1..512; others are held to that range.
  void SetSwitchChannel(int32_t channel);
  // Source 1 or 2 takes over the record; holds or releases the Art-Net
  // receive mode as Art-Net sources come and go.
  void ApplySource(uint8_t index, const SSwSourceSetup& setup);

  // Read under the engine lock (or on the worker).
  uint8_t ActiveSource() const noexcept { return m_active; }
  uint8_t AutoChoice() const noexcept { return m_auto; }
  uint8_t HandChoice() const noexcept { return m_hand; }
  uint32_t SwitchChannel() const noexcept { return m_channel; }
  CSwSource& Source(uint8_t index) noexcept { return *m_sources[index == 2 ? 1 : 0]; }
  bool SourceAlive(uint8_t index);
  LAsyncHost* Host() const noexcept { return m_host; }
  // Art-Net sources that exist (main thread).
  uint32_t ArtNetSources() const noexcept { return m_artnet_sources; }

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnInput(void* context, CDmxFrame& frame);
  static void OnOsc(void* context, COscPattern& pattern, const COscArgList& args);
  // Engine lock held.
  void Choose();
  void PutFrom(CSwSource& source);
  // Hands an event on to the parent.
  void Tell(LEventId id, LHandler* origin);

  LAsyncHost* const m_host;
  CNetDriver* const m_driver;
  COscInHub* const m_osc;
  CNetRcvMode* const m_rcv_mode;
  std::array<std::unique_ptr<CSwSource>, kSources> m_sources;
  uint32_t m_channel = 1;
  uint8_t m_hand = 0;
  uint8_t m_auto = 0;
  uint8_t m_active = 0;
  uint32_t m_artnet_sources = 0;
};
