// The sACN module's window (kind 16): a network module window
// (remote/netmodule/net_base_win.h) bound to one sACN universe, 1..63999,
// sending at a priority of 0..200 (100 at first; the field shows only while
// sending).
// Sending: the frame's slots (at most 512, no padding) go to the universe's
// multicast group 239.255.hi.lo, UDP 5568. While sending, the window also
// holds the Art-Net receive-mode controller and is one of its users.
// Receiving with a sender chosen as source: that sender's valid E1.31 data
// packets (start code 0) of the universe, past the merge.
// 'NETW' chunk: u16 universe, u16 mode, u16 output, u32 source filter, u16
// priority, big-endian. Keys: the base's. Family group "sacn":
// "lastplace" and "anyport".
// Texts 'CST#' "QVSACNWIN" (the base's 0-12, then 13 Universe, 14
// Priority); layout 'LAYO' "QVSACNWIN" (the base's panes 1-8, then 9 and
// 10 the universe label and field, 11 and 12 the priority's); menu bar
// 'BNMT' "SACN".
// Main thread; the packet hooks on the worker under the engine lock.
#pragma once

#include <cstdint>

#include "engine/modules/module_kinds.h"
#include "remote/netmodule/net_base_win.h"
#include "ui/numeric/num_vol.h"

class CSacnWin final : public CNetBaseWin, public CModulePlace<CSacnWin> {
 public:
  static constexpr uint32_t kKind = 16;
  // Resource names: its texts and layout, its menu bar.
  static constexpr char kTextsName[] = "QVSACNWIN";
  static constexpr char kMenuBarName[] = "SACN";
  // Where a new sACN window opens while the kind has none saved.
  static constexpr CLRect kDefaultPlace{460, 90, 460 + 360, 90 + 200};
  static constexpr uint32_t kMinUniverse = 1;
  static constexpr uint32_t kMaxUniverse = 63999;
  static constexpr uint32_t kMaxPriority = 200;
  static constexpr uint32_t kDefaultPriority = 100;

  // `udp_port`: where packets go (5568 but in tests).
  CSacnWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver, SNetWinLinks links,
           uint16_t udp_port);
  ~CSacnWin() override;

  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  static bool& AnyPort() noexcept;
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);

  uint32_t GetUniverse() const override;
  void SetUniverse(uint32_t universe) override;
  uint32_t GetPriority() const;
  void SetPriority(uint32_t priority);

  CNumVol& UniverseField() noexcept { return m_universe_field; }
  CNumVol& PriorityField() noexcept { return m_priority; }

  LMessage Handle(const LMessage& in) override;

 protected:
  void ModeChanged(uint32_t old_mode, uint32_t new_mode) override;
  uint32_t BuildPayload(const CDmxFrame& frame, std::span<uint8_t, 512> payload, CNetAddr& destination) override;
  void InspectDatagram(std::span<const uint8_t> datagram) override;
  void WriteNetChunk(LChunkWriter& chunk) override;
  void ReadNetChunk(LChunkReader& chunk) override;
  void UpdateOwnControls(bool receiving) override;

 private:
  void ApplyPriority();

  const uint16_t m_udp_port;
  LTextPane m_universe_label;
  CNumVol m_universe_field;
  LTextPane m_priority_label;
  CNumVol m_priority;
};
