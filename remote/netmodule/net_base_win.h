// What the Art-Net and sACN module windows share: each window is bound to
// one universe of its protocol and is off, sends (the frames that reach the
// module go out as that universe) or receives (the universe's data from the
// network comes out of the module's output, through its CNetDriver).
// The window is one client of its protocol's merge hub (CNetDmxMerge) and
// tells the protocol's receive-mode controller what it needs: a receiving
// window holds the protocol's transport (Hold/Release), a sending one uses
// the hub (AddUser/RemoveUser); the controller prefers the hub's own
// ephemeral socket while no window receives when the protocol's any-port
// flag ("anyport") is set.
// Receiving: with the source filter 0 ("rcvsrc"), the hub's merged data of
// the universe (at most two senders, the merge map's channels LTP, the
// others HTP); with a sender's address as filter, only that sender's
// datagrams, checked again by the protocol window (InspectDatagram), past
// the merge. Received data reaches the driver at once, or, while two senders
// are merged, no sooner than 23 ms after the previous arrival (a delay
// computed by signed difference and never below 0; a waiting delivery is
// not pushed back by later arrivals). It is then handed again every flow
// repeat interval (net_repeat.h) while its sender lives, and cleared one
// sender timeout after the last arrival (the hold timer).
// Status ('CST#' "QVNETBASESTAT"): 0 off, 3 the hub has no working
// transport, 4 active; refreshed with every change and once a second.
// Merge map: a 'ZOZO'/'CHMG' record (merge_win.h) whose mask reaches the hub
// (SetClientMask) only while receiving; the "LTP" mark shows while receiving
// and the universe has masked channels.
// Menus (the window's bar and the source button's menu "QVARTNETSRC", whose
// first two items are fixed, then "cAnSrcAny" and one "cAnSrcAddr" per
// sender the hub has seen on the universe): "cAnSrcAny", "cAnSrcAddr"
// (the item's text is the dotted address), "cAnMrgWin" (the merge window),
// "cAnAnyPortSend" (toggles the any-port flag), "cNetOutRep" (the
// repeat-rate dialog), "cNetDef" and "cNetSel" in the interface menu
// "NETW" (the default interface, or one of CNetIfList's: the settings
// "annetifname" and "annetifmaca" keep its name and 6-byte hardware
// address, and the Art-Net interface manager follows the name). The
// interface menu is built at the first menu-bar-ready pass and again after
// the manager's "CAnIfMgr_netcfg" changed; the stored interface is found by
// hardware address first, then by name.
// Keys: "txuniv", "txenable", "dmxout", "rcvsrc", "mrgmap" (the mask bytes),
// then the base's. Chunks: the protocol's 'NETW', then 'CHMG' (the mask
// bytes, the chunk's length giving their count), then the base's 'DMUI'.
// Every value read is held to its control's range; reading re-applies mode,
// output mode, source and universe.
// Threads: main thread, except the driver's frame callback, the hub events
// and the hold timer, which run on the worker under the engine lock; they
// read the mode, filter, universe and held data that the main thread writes
// under that lock. Art-Net's universe detection and the hub's sender changes
// reach the main thread through asynchronous events.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/drivers/net_driver.h"
#include "engine/modules/module_win.h"
#include "engine/net/net_dmx_merge.h"
#include "engine/net/net_interfaces.h"
#include "engine/net/net_rcv_mode.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "ui/buttons/drop_down_cmd_btn.h"
#include "ui/controls/popup_list.h"
#include "ui/menus/menu.h"
#include "ui/panes/text_pane.h"

class CAnMgr;
class CAppSettings;
class CMergeWin;
class CNumVol;
class LMenuBar;

inline constexpr std::string_view kNetIfNameSetting = "annetifname";
inline constexpr std::string_view kNetIfMacSetting = "annetifmaca";
inline constexpr std::string_view kAnyPortKey = "anyport";

// What a network window talks to; anything may be null (tests).
struct SNetWinLinks {
  CNetDmxMerge* hub = nullptr;              // the protocol's port
  CNetRcvMode* rcv_mode = nullptr;          // the protocol's receive-mode controller
  CNetRcvMode* artnet_rcv_mode = nullptr;   // the Art-Net controller (sACN's send mode holds it)
  std::shared_ptr<CAnMgr> an_mgr;           // the interface manager and its parameter list
  CAppSettings* settings = nullptr;
};

// What a protocol window gives its base.
struct SNetWinSetup {
  const char* texts_name;      // 'CST#' and 'LAYO' of the window
  const char* menu_bar_name;   // 'BNMT'
  uint32_t sender_timeout_ms;  // the port's
  bool* any_port;              // the protocol's any-port flag
  CLRect* saved_place;         // the kind's saved rectangle
  CLRect default_place;        // where a window opens while none is saved
};

class CNetBaseWin : public CModuleWin {
 public:
  // Resource name of the status texts.
  static constexpr char kStatusName[] = "QVNETBASESTAT";
  enum Mode : uint32_t { kModeOff = 0, kModeSend = 1, kModeReceive = 2 };
  enum Status : uint32_t { kStatusOff = 0, kStatusNoTransport = 3, kStatusActive = 4 };
  static constexpr uint32_t kMergeSpacingMs = 23;  // between two deliveries of merged data
  static constexpr uint32_t kTagMergeMap = 0x43484D47;  // 'CHMG'
  static constexpr uint32_t kTagNetw = 0x4E455457;      // 'NETW'
  static constexpr uint32_t kMaxMapBytes = 65536;       // a stored mask past this is cut
  static constexpr uint32_t kStatusPeriodMs = 1000;
  // Texts of the window's string list used by the base.
  static constexpr uint32_t kTextModeLabel = 1;
  static constexpr uint32_t kTextOutputLabel = 2;
  static constexpr uint32_t kTextFirstMode = 3;      // 3-5
  static constexpr uint32_t kTextFirstOutput = 6;    // 6-9
  static constexpr uint32_t kTextSourceLabel = 10;
  static constexpr uint32_t kTextAnySource = 11;
  static constexpr uint32_t kTextMergeMark = 12;
  static constexpr uint32_t kTextFirstOwn = 13;      // the protocol window's own
  static constexpr int32_t kDefaultOutput = 2;

  CNetBaseWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver, SNetWinLinks links,
              const SNetWinSetup& setup);
  ~CNetBaseWin() override;

  // The universe the controls give (held to their ranges).
  virtual uint32_t GetUniverse() const = 0;
  // Sets the controls to a universe, then Rebind.
  virtual void SetUniverse(uint32_t universe) = 0;

  uint32_t GetMode() const noexcept { return m_mode; }
  uint32_t GetStatus() const noexcept { return m_status; }
  const LStr& StatusText() const noexcept { return m_status_text; }
  uint32_t SourceFilter() const noexcept { return m_filter; }
  // The universe the hub client is bound to.
  uint32_t BoundUniverse() const noexcept { return m_universe; }
  CNetDmxClient* Client() const noexcept { return m_client; }
  CRecNotifier& MergeMap() noexcept { return m_merge_map; }
  CMergeWin* MergeWindow() const noexcept { return m_merge_win.get(); }
  LMenu& SourceMenu() noexcept { return *m_source_menu; }
  LPopupList& ModePopup() noexcept { return m_mode_popup; }
  LPopupList& OutputPopup() noexcept { return m_output_popup; }
  CDropDownCmdBtn& SourceButton() noexcept { return m_source_button; }
  LTextPane& MergeMark() noexcept { return m_merge_mark; }
  // Whether received data is held for the driver (tests).
  bool HoldsData() const noexcept { return m_held_length > 0; }
  // Tests: the interfaces the "NETW" menu lists (null: the system's).
  void SetInterfacesForTesting(const std::vector<SIfAddr>* entries) noexcept { m_test_interfaces = entries; }

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;
  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;

  LMessage Handle(const LMessage& in) override;

  // Opens the merge window (made on first use), or brings it to the front.
  void OpenMergeWindow();
  // Runs the repeat-rate dialog.
  void OpenRepeatDialog();

 protected:
  // Called by the protocol window once its own panes exist: the layout, the
  // repeat intervals, the callbacks and listeners, the universe binding.
  void FinishSetup();
  // Called first by the protocol window's destructor: off, so that what the
  // mode holds (its own included) is given back, and detached from the
  // driver and the hub, whose calls on the worker reach the protocol's hooks.
  void StopModule();

  // Mode change hook (main thread, before the base gives and takes).
  virtual void ModeChanged(uint32_t old_mode, uint32_t new_mode);
  // The packet data for a frame (start code 0, at least one slot) and where
  // it goes; answers the payload's length. Worker.
  virtual uint32_t BuildPayload(const CDmxFrame& frame, std::span<uint8_t, 512> payload, CNetAddr& destination) = 0;
  // A datagram of a sender that passes the filter, while receiving with a
  // source filter or while InspectsOtherUniverses. Worker.
  virtual void InspectDatagram(std::span<const uint8_t> datagram) = 0;
  // Whether InspectDatagram looks at datagrams of other universes even with
  // no source filter (Art-Net's universe detection). Main thread.
  virtual bool InspectsOtherUniverses() const { return false; }
  // The protocol's 'NETW' chunk; reading stops at the first value missing.
  virtual void WriteNetChunk(LChunkWriter& chunk) = 0;
  virtual void ReadNetChunk(LChunkReader& chunk) = 0;
  // The protocol window's controls, after the base's.
  virtual void UpdateOwnControls(bool receiving);

  // Worker: received data for the driver (several: more than one sender
  // merged). Stamps the arrival.
  void TakeData(std::span<const uint8_t> slots, bool several);
  // Main: forgets held data as fresh and binds the client to the controls'
  // universe.
  void Rebind();
  // Main: the source button, the "LTP" mark and the protocol's controls.
  void UpdateControls();
  // Main: lets the hub tell the window of every datagram only while
  // InspectDatagram has something to do with them.
  void FollowDatagrams();
  // A number field's value rounded and held to min..max (min while the
  // field shows min or less, or no number).
  static uint32_t FieldValue(CNumVol& field, uint32_t min, uint32_t max);
  // Main: applies a mode selection, or the output popup.
  void ApplyMode(uint32_t mode);
  void ApplyOutputMode();
  // Main: selects the mode, output and source as read (held to range).
  void ApplyRead(long mode, long output, uint32_t filter);

  LAsyncHost* Host() const noexcept { return m_host; }
  CNetDmxMerge* Hub() const noexcept { return m_links.hub; }
  const SNetWinLinks& Links() const noexcept { return m_links; }
  const LStrListResRef& Texts() const noexcept { return m_texts; }
  uint32_t LastArrival() const noexcept { return m_last_arrival; }
  void SetLastArrival(uint32_t tick) noexcept { m_last_arrival = tick; }
  uint32_t SenderTimeoutMs() const noexcept { return m_sender_timeout_ms; }

 private:
  // The driver's callback and the hub's client go, under the worker's lock.
  void DetachFromEngine();
  static void OnFrame(void* context, CDmxFrame& frame);
  static void OnHubEvent(void* context, const CNetDmxEvent& event);
  static void OnMapChanged(void* self, LRecChange& change);
  static void OnParamsChanged(void* self, LRecChange& change);
  void RepeatHeld();
  void ApplyMask();
  // Replaces the merge map's bytes (at most kMaxMapBytes) without undo.
  void SetMapBytes(std::span<const uint8_t> bytes);
  void ShowStatus();
  void ReadyMenus(LMenuBar& bar);
  void RebuildSourceMenu();
  void BuildInterfaceMenu(LMenuBar& bar);
  void RefreshInterfaces();
  // The stored interface: its menu label, or empty.
  std::string StoredInterfaceLabel() const;
  void ChooseSource(uint32_t filter);
  void ChooseInterface(std::string_view label);
  void UseDefaultInterface();
  void ToggleAnyPort();
  bool HandleCommand(const LMenuItem& item);

  LAsyncHost* const m_host;
  CNetDriver* const m_driver;  // owned by the module manager's entry
  const SNetWinLinks m_links;
  const uint32_t m_sender_timeout_ms;
  bool* const m_any_port;
  CNetDmxClient* m_client = nullptr;
  LAsyncTimer m_hold_timer;
  LTimer m_status_timer;
  CRecNotifier m_merge_map;
  std::unique_ptr<CMergeWin> m_merge_win;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStrListResRef m_status_texts;
  std::unique_ptr<LMenu> m_source_menu;
  CNetIfList m_interfaces;
  const std::vector<SIfAddr>* m_test_interfaces = nullptr;
  bool m_interface_menu_built = false;
  long m_netcfg_seen = 0;

 protected:
  // Worker: posts the main thread's SetUniverse with this universe.
  LAsyncEvent m_detect_event;
  uint32_t m_detected_universe = 0;  // worker writes, main reads (engine lock)

 private:
  LAsyncEvent m_controls_event;
  LTextPane m_mode_label;
  LPopupList m_mode_popup;
  LTextPane m_output_label;
  LPopupList m_output_popup;
  LTextPane m_source_label;
  CDropDownCmdBtn m_source_button;
  LTextPane m_merge_mark;
  LTextPane m_status_pane;
  LStr m_status_text;
  uint32_t m_status = kStatusOff;
  // Engine lock.
  uint32_t m_mode = kModeOff;
  uint32_t m_filter = 0;
  uint32_t m_universe = 0;
  uint32_t m_held_length = 0;  // slots held, 0 for none
  std::array<uint8_t, 513> m_held{};  // start code 0, then the slots
  uint32_t m_last_arrival = 0;
  std::array<uint8_t, 512> m_payload{};
};
