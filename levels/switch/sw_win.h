// The Switch module's window (kind 18): sends on one of two sources (its own
// DMX input, Art-Net data for one Port-Address, DMX carried by OSC), chosen
// by hand or by the level of one channel of its own input (128 or more:
// source 2). The sources and the choice live on the worker (sw_sources.h);
// the window holds their settings and shows which source is active and which
// are alive.
// Settings: the typed record 'ZOZO'/'SWCS' {'srsp' byte (0 automatic, 1 or
// 2 by hand), 'swch' i32 the switching channel 1..512, 'srcs' list of
// 'ZOZO'/'SWSR' {'srty' byte type, 'ipad' sender text, 'univ' i32
// Port-Address, 'osad' OSC address}}. Source n is list item n: asking for it
// appends default records until the list holds n + 1. Every change of the
// record reaches the sources through its listener.
// Keys: the record under the node "swset" (typed-record preference form),
// then the base's "wpos". Chunk: 'SWCH' holding the record's chunk, then the
// base's 'DMUI'; a chunk without the record leaves the settings as they are.
// Panes: the switch frame ('LAYO' "QVSWSWF": 1 the automatic button, 2 the
// channel label, 3 the channel field, 4 a separator), the two source frames
// ("QVSWSRCF": 1 the source's button, 2 the alive label, 3 the type pop-up,
// 4 the Art-Net frame "QVSWARNF" (1 sender label, 2 sender field, 3-8 net,
// sub-net and universe labels and fields), 5 the OSC frame "QVSWOSCF" (1
// label, 2 address field), 6 a separator) and the status text; the window's
// layout "QVSWWIN" places them in that order.
// Texts: 'CST#' "QVSWWIN": 0 the title, 1 the automatic button, 2 the
// channel label, 3 and 4 the source buttons, 5 the Art-Net warning (shown
// while an Art-Net source exists and the Art-Net port has no working
// transport). "QVSWSRCF": 0 the alive label, 1-5 the sender, net, sub-net,
// universe and OSC address labels, 6-9 the types, 10 what the alive label
// says while the sender text is no address.
// Main thread only; the sources' events come back through an LAsyncEvent.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/drivers/net_driver.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/records/rec.h"
#include "foundation/threads/async_event.h"
#include "levels/level_win.h"
#include "levels/switch/sw_sources.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/state_button.h"
#include "ui/frames/layout_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

class CNetRcvMode;
class CPlomSwWin;

// Fields of the settings record and of a source record.
inline constexpr uint8_t kSwHandChoice = 0;   // 'srsp'
inline constexpr uint8_t kSwChannel = 1;      // 'swch'
inline constexpr uint8_t kSwSources = 2;      // 'srcs'
inline constexpr uint8_t kSwSourceType = 0;   // 'srty'
inline constexpr uint8_t kSwSender = 1;       // 'ipad'
inline constexpr uint8_t kSwPortAddress = 2;  // 'univ'
inline constexpr uint8_t kSwOscAddress = 3;   // 'osad'

const LRecSchema& SwSettingsSchema();
const LRecSchema& SwSourceSchema();

// Where a Switch finds the process's network inputs; each may be null.
struct SSwLinks {
  CNetDmxMerge* hub = nullptr;
  COscInHub* osc = nullptr;
  CNetRcvMode* rcv_mode = nullptr;
};

class CSwSourceFrame final : public CLayoutFrame {
 public:
  static constexpr char kLayoutName[] = "QVSWSRCF";
  static constexpr uint32_t kTypeTexts = 6;
  static constexpr uint32_t kBadSenderText = 10;

  CSwSourceFrame(CPlomSwWin* window, uint8_t index);
  ~CSwSourceFrame() override;

  // Shows the source record.
  void Show(const LRec* source);
  void ShowAlive(bool alive, bool bad_sender);

  CStateButton& Button() noexcept { return m_button; }
  LTextPane& AliveLabel() noexcept { return m_alive; }
  LPopupList& TypePopup() noexcept { return m_type; }
  LEditText& SenderField() noexcept { return m_sender; }
  CNumVol& NetField() noexcept { return m_net; }
  CNumVol& SubNetField() noexcept { return m_subnet; }
  CNumVol& UniverseField() noexcept { return m_universe; }
  LEditText& OscField() noexcept { return m_osc; }
  CLayoutFrame& ArtNetFrame() noexcept { return m_artnet; }
  CLayoutFrame& OscFrame() noexcept { return m_osc_frame; }

  LMessage Handle(const LMessage& in) override;

 private:
  // The Port-Address of the three fields.
  int32_t PortAddress();

  CPlomSwWin* const m_window;
  const uint8_t m_index;
  // While the frame shows a record (and while it is made) its panes' messages
  // write nothing back.
  bool m_showing = true;
  LStrListResRef m_texts;
  CStateButton m_button;
  LTextPane m_alive;
  LPopupList m_type;
  CLayoutFrame m_artnet;
  LTextPane m_sender_label;
  LEditText m_sender;
  LTextPane m_net_label;
  CNumVol m_net;
  LTextPane m_subnet_label;
  CNumVol m_subnet;
  LTextPane m_universe_label;
  CNumVol m_universe;
  CLayoutFrame m_osc_frame;
  LTextPane m_osc_label;
  LEditText m_osc;
  CSeparatorPane m_separator;
};

class CPlomSwWin : public CLevelWin {
 public:
  static constexpr uint32_t kKind = 18;
  static constexpr char kTextsName[] = "QVSWWIN";
  static constexpr char kSwitchFrameName[] = "QVSWSWF";
  static constexpr char kPrefNode[] = "swset";
  static constexpr uint32_t kTagSwitch = 0x53574348;  // 'SWCH'
  static constexpr uint32_t kWarningText = 5;
  // Where a new Switch window opens while the kind has none saved.
  static constexpr CLRect kDefaultPlace{660, 60, 660 + 300, 60 + 360};

  CPlomSwWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver,
             SSwLinks links = {});
  ~CPlomSwWin() override;

  // The factory's maker of kind 18: a network driver, then its window with
  // the application's Art-Net port and OSC hub.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  static CLRect& SavedPlace() noexcept {
    static CLRect place;
    return place;
  }

  CRecNotifier& Settings() noexcept { return m_settings; }
  // Source record n (1 or 2), made on demand.
  LRec* SourceRecord(uint8_t index);
  CSwCore& Core() noexcept { return *m_core; }
  CSwSourceFrame& SourceFrame(uint8_t index) noexcept { return *m_frames[index == 2 ? 1 : 0]; }
  CStateButton& AutoButton() noexcept { return m_auto; }
  CNumVol& ChannelField() noexcept { return m_channel; }
  LTextPane& Status() noexcept { return m_status; }
  // The active source as the window last showed it (0 none, 1, 2).
  uint8_t ShownActive() const noexcept { return m_shown_active; }
  // Brings the panes up to the sources' state (what the posted event does).
  void Refresh();

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnSettings(void* context, LRecChange& change);
  // Hands the whole record to the sources and the panes.
  void ApplySettings();

  LAsyncHost* const m_host;
  const SSwLinks m_links;
  uint8_t m_shown_active = 0;
  bool m_applying = false;
  CRecNotifier m_settings;
  std::unique_ptr<CSwCore> m_core;
  LAsyncEvent m_event;
  CLayoutFrame m_switch_frame;
  CStateButton m_auto;
  LTextPane m_channel_label;
  CNumVol m_channel;
  CSeparatorPane m_switch_separator;
  std::array<std::unique_ptr<CSwSourceFrame>, 2> m_frames;
  LTextPane m_status;
};

// Registers the Switch's kind and its record schemas.
void RegisterSwitch();
