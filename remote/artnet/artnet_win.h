// The Art-Net module's window (kind 15): a network module window
// (remote/netmodule/net_base_win.h) bound to one Art-Net universe, chosen as
// Net 0..127, Sub-Net 0..15 and Universe 0..15 (the universe word is Net x
// 256 + Sub-Net x 16 + Universe: 1/2/3 is 0x123).
// Sending: the frame's slots (at most 512) go to the broadcast address that
// the interface manager (CAnIfMgr) chooses, UDP 6454; an odd slot count
// gets one zero slot more, as ArtDmx carries an even length.
// Receiving with a sender chosen as source: that sender's ArtDmx datagrams
// of the universe, checked again here, past the merge. Universe detection
// ("autodet", shown only while receiving): an ArtDmx of another universe
// makes the window switch to it once it has taken no data for 10 s; the
// main thread then sets the three fields and binds again.
// 'NETW' chunk: u16 universe word, u16 mode, u16 1, u16 autodet (0/1),
// u16 output, u32 source filter, big-endian. Keys: the base's and
// "autodet". Family group "artnet": "lastplace" and "anyport".
// Texts 'CST#' "QVARTNETWIN" (the base's 0-12, then 13 Net, 14 Sub-Net,
// 15 Universe, 16 the detection check box); layout 'LAYO' "QVARTNETWIN"
// (the base's panes 1-8, then 9 and 10 the Net label and field, 11 and 12
// Sub-Net's, 13 and 14 Universe's, 15 the check box); menu bar 'BNMT'
// "ARTNET".
// Main thread; the packet hooks on the worker under the engine lock.
#pragma once

#include <cstdint>

#include "engine/modules/module_kinds.h"
#include "remote/netmodule/net_base_win.h"
#include "ui/controls/std_check.h"
#include "ui/numeric/num_vol.h"

class CArtNetWin final : public CNetBaseWin, public CModulePlace<CArtNetWin> {
 public:
  static constexpr uint32_t kKind = 15;
  // Resource names: its texts and layout, its menu bar.
  static constexpr char kTextsName[] = "QVARTNETWIN";
  static constexpr char kMenuBarName[] = "ARTNET";
  // Where a new Art-Net window opens while the kind has none saved.
  static constexpr CLRect kDefaultPlace{440, 60, 440 + 360, 60 + 220};
  static constexpr uint32_t kDetectSilenceMs = 10000;  // the universe stays while data came this recently
  static constexpr uint32_t kMaxNet = 127;
  static constexpr uint32_t kMaxSubNet = 15;
  static constexpr uint32_t kMaxUniverse = 15;

  CArtNetWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver, SNetWinLinks links);
  ~CArtNetWin() override;

  // The factory's maker of kind 15, with the application's port, controller
  // and settings.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The process-wide any-port flag of Art-Net windows, and the family
  // group's pair ("lastplace", "anyport").
  static bool& AnyPort() noexcept;
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);

  uint32_t GetUniverse() const override;
  void SetUniverse(uint32_t universe) override;

  CNumVol& NetField() noexcept { return m_net; }
  CNumVol& SubNetField() noexcept { return m_subnet; }
  CNumVol& UniverseField() noexcept { return m_universe_field; }
  LStdCheck& DetectCheck() noexcept { return m_detect; }
  bool DetectsUniverse() const noexcept { return m_autodet; }
  void SetDetectsUniverse(bool on);
  // The broadcast address frames go to (host order).
  uint32_t Destination() const noexcept { return m_broadcast; }

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  LMessage Handle(const LMessage& in) override;

 protected:
  uint32_t BuildPayload(const CDmxFrame& frame, std::span<uint8_t, 512> payload, CNetAddr& destination) override;
  void InspectDatagram(std::span<const uint8_t> datagram) override;
  bool InspectsOtherUniverses() const override { return m_autodet; }
  void WriteNetChunk(LChunkWriter& chunk) override;
  void ReadNetChunk(LChunkReader& chunk) override;
  void UpdateOwnControls(bool receiving) override;

 private:
  static void OnParamsChanged(void* self, LRecChange& change);
  void FollowBroadcast();

  LTextPane m_net_label;
  CNumVol m_net;
  LTextPane m_subnet_label;
  CNumVol m_subnet;
  LTextPane m_universe_label;
  CNumVol m_universe_field;
  LStdCheck m_detect;
  // Engine lock.
  bool m_autodet = false;
  uint32_t m_broadcast = 0xFFFFFFFFu;
};
