/*
 * Builds the Switch window around one settings record in which the panes, the saved forms and the
 * sources meet. A pane edit only writes the record; the record's listener then runs ApplySettings,
 * which hands changed values to the core and shows the record in the panes again. News from the
 * sources goes the other way: their event arrives on the worker and posts m_event, and Refresh
 * then reads the core under the engine lock on the main thread. Two flags break the loops:
 * m_applying while the record is loaded or applied, m_showing while a source frame is filled.
 */
#include "levels/switch/sw_win.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "engine/net/net_rcv_mode.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/prefs/pref_rec.h"
#include "foundation/records/chunk_format.h"
#include "remote/artnet/artnet_port.h"
#include "remote/osc/osc_sender.h"
#include "ui/draw/font.h"

namespace {

constexpr uint32_t kSwClass = FourCC("ZOZO");

// The order must match kSwHandChoice, kSwChannel and kSwSources, because fields are read and
// written by position.
constexpr LRecField kSwSettingsFields[] = {
    RecU8Field(FourCC("srsp"), 0),
    RecI32Field(FourCC("swch"), 1),
    RecListField(FourCC("srcs"), kSwClass, FourCC("SWSR")),
};

// The order must match kSwSourceType to kSwOscAddress. The defaults equal those of SSwSourceSetup,
// so a fresh record and a missing one give the same setup.
constexpr LRecField kSwSourceFields[] = {
    RecU8Field(FourCC("srty"), 0),
    RecStringField(FourCC("ipad"), ""),
    RecI32Field(FourCC("univ"), 0),
    RecStringField(FourCC("osad"), "/dmx"),
};

// Texts of "QVSWWIN".
constexpr uint32_t kSwAutoText = 1;
constexpr uint32_t kSwChannelText = 2;
// Source indexes count from 1: index 1 takes text 3, index 2 takes text 4.
constexpr uint32_t kSwFirstSourceText = 3;
// Texts of "QVSWSRCF".
constexpr uint32_t kSwAliveText = 0;
constexpr uint32_t kSwFirstLabelText = 1;

// The three limits together give 127 * 256 + 15 * 16 + 15 = 32767, the 0x7FFF that ApplySettings
// holds a Port-Address to.
constexpr int32_t kSwMaxNet = 127;
constexpr int32_t kSwMaxSubNet = 15;
constexpr int32_t kSwMaxUniverse = 15;
constexpr uint32_t kSwTypes = 4;

LStrListResRef SwOpenList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(LResKey(name), nullptr, type);
  return list;
}

LFont SwTextFont() { return LFont(platform::FontKind::kUser); }

// A null record gives the default setup, so callers can pass on a failed SourceRecord without a
// check.
SSwSourceSetup SwSetupOf(const LRec* source) {
  SSwSourceSetup setup;
  if (!source) return setup;
  setup.type = source->GetU8(kSwSourceType);
  setup.sender = std::string(source->GetString(kSwSender).View());
  setup.port_address = source->GetI32(kSwPortAddress);
  setup.osc_address = std::string(source->GetString(kSwOscAddress).View());
  return setup;
}

// The field's float is cut to a whole number, then held to 0..max: 15.9 gives 15, -3 gives 0.
int32_t SwFieldInt(CNumVol& field, int32_t max) {
  return std::clamp(static_cast<int32_t>(field.GetValue()), 0, max);
}

}  // namespace

// The static is built on the first call and stays until exit, so the pointer given to LRec::Create
// stays valid for every record.
const LRecSchema& SwSettingsSchema() {
  static const LRecSchema schema(kSwClass, FourCC("SWCS"), kSwSettingsFields);
  return schema;
}

const LRecSchema& SwSourceSchema() {
  static const LRecSchema schema(kSwClass, FourCC("SWSR"), kSwSourceFields);
  return schema;
}

// The schema calls drop their results; they are made so that both schemas exist before the kind
// can be created.
void RegisterSwitch() {
  SwSettingsSchema();
  SwSourceSchema();
  RegisterModuleKind(CPlomSwWin::kKind, &CPlomSwWin::Make);
}

// ---- Source frame

CSwSourceFrame::CSwSourceFrame(CPlomSwWin* window, uint8_t index)
    : CLayoutFrame(window, SwOpenList(kLayoutName, kResTypeLayout), true),
      m_window(window),
      m_index(index),
      m_button(this),
      m_alive(this, this),
      m_type(this),
      m_artnet(this, SwOpenList("QVSWARNF", kResTypeLayout), true),
      m_sender_label(&m_artnet, &m_artnet),
      m_sender(&m_artnet, &m_artnet),
      m_net_label(&m_artnet, &m_artnet),
      m_net(&m_artnet, &m_artnet, 0, 0),
      m_subnet_label(&m_artnet, &m_artnet),
      m_subnet(&m_artnet, &m_artnet, 0, 0),
      m_universe_label(&m_artnet, &m_artnet),
      m_universe(&m_artnet, &m_artnet, 0, 0),
      m_osc_frame(this, SwOpenList("QVSWOSCF", kResTypeLayout), true),
      m_osc_label(&m_osc_frame, &m_osc_frame),
      m_osc(&m_osc_frame, &m_osc_frame),
      m_separator(this) {
  m_texts.Open(LResKey(kLayoutName), nullptr, kResTypeStrings);
  LStrListResRef window_texts = SwOpenList(CPlomSwWin::kTextsName, kResTypeStrings);
  m_button.SetTitle(window_texts.GetString(kSwFirstSourceText + index - 1).View());
  m_alive.SetFont(SwTextFont());
  m_alive.SetText(m_texts.GetString(kSwAliveText).View());
  m_alive.ChangeState(LPaneState::kHide);
  for (uint32_t type = 0; type < kSwTypes; ++type)
    m_type.AddItem(m_texts.GetString(kTypeTexts + type).View());
  m_type.Select(0);
  LTextPane* labels[] = {&m_sender_label, &m_net_label, &m_subnet_label, &m_universe_label,
                         &m_osc_label};
  // The array's order is that of the texts from kSwFirstLabelText on: sender, net, sub-net,
  // universe, OSC address.
  for (uint32_t i = 0; i < std::size(labels); ++i) {
    labels[i]->SetFont(SwTextFont());
    labels[i]->SetText(m_texts.GetString(kSwFirstLabelText + i).View());
  }
  m_net.SetRange(0, kSwMaxNet, 1);
  m_subnet.SetRange(0, kSwMaxSubNet, 1);
  m_universe.SetRange(0, kSwMaxUniverse, 1);
  for (CNumVol* field : {&m_net, &m_subnet, &m_universe}) field->SetValue(0);
  m_osc.SetText("/dmx");
  // The flag starts true, so a message sent by a pane while it was filled above never reached the
  // record through Handle.
  m_showing = false;
}

CSwSourceFrame::~CSwSourceFrame() = default;

void CSwSourceFrame::Show(const LRec* source) {
  const SSwSourceSetup setup = SwSetupOf(source);
  m_showing = true;
  // A type outside the list selects entry 0; the record itself is left as it is.
  m_type.Select(setup.type < kSwTypes ? setup.type : 0);
  // Typing comes back here through the record's listener, so the text is set only when it differs
  // and the field in use is not rewritten on each change.
  if (m_sender.GetText() != setup.sender) m_sender.SetText(setup.sender);
  // Splits the address into its three fields, a negative one counting as 0: 4660 gives net 18,
  // sub-net 3 and universe 4, which PortAddress joins to 4660 again.
  const auto word = static_cast<uint32_t>(std::max(setup.port_address, 0));
  m_net.SetValue(static_cast<float>((word / 256) % 128));
  m_subnet.SetValue(static_cast<float>((word / 16) % 16));
  m_universe.SetValue(static_cast<float>(word % 16));
  if (m_osc.GetText() != setup.osc_address) m_osc.SetText(setup.osc_address);
  const auto type = static_cast<SwSourceType>(setup.type);
  // At most one of the two inner frames shows; for any other type both are hidden.
  m_artnet.ChangeState(type == SwSourceType::kArtNet ? LPaneState::kShow : LPaneState::kHide);
  m_osc_frame.ChangeState(type == SwSourceType::kOsc ? LPaneState::kShow : LPaneState::kHide);
  m_showing = false;
}

// One label serves both messages. A bad sender takes precedence over the alive text and is shown
// even while the source is not alive.
void CSwSourceFrame::ShowAlive(bool alive, bool bad_sender) {
  m_alive.SetText(m_texts.GetString(bad_sender ? kBadSenderText : kSwAliveText).View());
  m_alive.ChangeState(alive || bad_sender ? LPaneState::kShow : LPaneState::kHide);
}

int32_t CSwSourceFrame::PortAddress() {
  return SwFieldInt(m_net, kSwMaxNet) * 256 + SwFieldInt(m_subnet, kSwMaxSubNet) * 16 +
         SwFieldInt(m_universe, kSwMaxUniverse);
}

// Each edit is written to the record and nowhere else; the listener carries it to the sources. The
// m_showing test has to come before SourceRecord, which may append records.
LMessage CSwSourceFrame::Handle(const LMessage& in) {
  if (m_showing) return CLayoutFrame::Handle(in);
  LRecRef source = m_window->SourceRecord(m_index);
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_button) {
    // The hand choice belongs to the settings record, not to the source's own.
    LRecRef(m_window->Settings().Root()).SetU8(nullptr, kSwHandChoice, m_index);
    return LMessage::Empty();
  }
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_type) {
    // A negative selection is stored as type 0, none.
    source.SetU8(nullptr, kSwSourceType, static_cast<uint8_t>(std::max(m_type.GetSelection(), 0)));
    return LMessage::Empty();
  }
  if (in.Is(LEditText_Change) && in.Origin() == &m_sender) {
    source.SetString(nullptr, kSwSender, LStr(m_sender.GetText()));
    return LMessage::Empty();
  }
  if (in.Is(LEditText_Change) && in.Origin() == &m_osc) {
    source.SetString(nullptr, kSwOscAddress, LStr(m_osc.GetText()));
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) &&
      (in.Origin() == &m_net || in.Origin() == &m_subnet || in.Origin() == &m_universe)) {
    // The record holds one number, so a change in any of the three fields writes the address made
    // from all of them.
    source.SetI32(nullptr, kSwPortAddress, PortAddress());
    return LMessage::Empty();
  }
  return CLayoutFrame::Handle(in);
}

// ---- Window

CPlomSwWin::CPlomSwWin(LHandler* manager, LPane* window_parent, LAsyncHost* host,
                       CNetDriver* driver, SSwLinks links)
    : CLevelWin(manager, window_parent, &SavedPlace(), kTextsName),
      m_host(host),
      m_links(links),
      m_settings(LRec::Create(&SwSettingsSchema())),
      m_core(std::make_unique<CSwCore>(this, host, driver, links.hub, links.osc, links.rcv_mode)),
      m_event(this, host),
      m_switch_frame(this, SwOpenList(kSwitchFrameName, kResTypeLayout), true),
      m_auto(&m_switch_frame),
      m_channel_label(&m_switch_frame, &m_switch_frame),
      m_channel(&m_switch_frame, &m_switch_frame, 0, 0),
      m_switch_separator(&m_switch_frame),
      m_status(this, this) {
  m_auto.SetTitle(Texts().GetString(kSwAutoText).View());
  m_channel_label.SetFont(SwTextFont());
  m_channel_label.SetText(Texts().GetString(kSwChannelText).View());
  m_channel.SetRange(1, 512, 1);
  m_channel.SetValue(1);
  for (uint8_t index = 1; index <= 2; ++index)
    m_frames[index - 1] = std::make_unique<CSwSourceFrame>(this, index);
  m_status.SetFont(SwTextFont());
  // The listener and the first pass wait until both source frames exist, because ApplySettings
  // uses them.
  m_settings.AddListener(this, &CPlomSwWin::OnSettings);
  ApplySettings();
  FinishLayout(kDefaultPlace);
}

CPlomSwWin::~CPlomSwWin() {
  m_settings.RemoveListener(this, &CPlomSwWin::OnSettings);
  // The core goes before the other members: its events post m_event, which is declared after it
  // and would otherwise be destroyed first.
  m_core.reset();
}

bool CPlomSwWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  // The driver is made first because the window is given a plain pointer to it; ownership of both
  // passes to parts.
  auto driver = std::make_unique<CNetDriver>(&args.manager, args.host);
  SSwLinks links;
  links.hub = CArtNetPort::Instance();
  links.osc = OscInHub();
  links.rcv_mode = g_artnet_rcv_mode;
  parts.window = std::make_unique<CPlomSwWin>(&args.manager, args.window_parent, args.host,
                                              driver.get(), links);
  parts.driver = std::move(driver);
  return true;
}

LRec* CPlomSwWin::SourceRecord(uint8_t index) {
  LRec* root = m_settings.Root();
  if (!root || index < 1 || index > 2) return nullptr;
  // Source n is item n, so item 0 is only a filler: asking for source 2 in an empty list appends
  // three records. A failed insertion returns null.
  while (root->ItemCount(kSwSources) < static_cast<uint32_t>(index) + 1) {
    LRecPtr source = LRec::Create(&SwSourceSchema());
    if (!source || !root->InsertItemRaw(kSwSources, root->ItemCount(kSwSources), std::move(source)))
      return nullptr;
  }
  return root->Item(kSwSources, index);
}

void CPlomSwWin::OnSettings(void* context, LRecChange& /*change*/) {
  auto& self = *static_cast<CPlomSwWin*>(context);
  if (!self.m_applying) self.ApplySettings();
}

// Runs for every change of the record and after each load. m_applying keeps changes made on the
// way, such as records appended by SourceRecord, from starting it again.
void CPlomSwWin::ApplySettings() {
  LRec* root = m_settings.Root();
  if (!root) return;
  m_applying = true;
  const int32_t channel = std::clamp(root->GetI32(kSwChannel), 1, 512);
  m_core->SetSwitchChannel(channel);
  m_channel.SetValue(static_cast<float>(channel));
  for (uint8_t index = 1; index <= 2; ++index) {
    const LRec* source = SourceRecord(index);
    const SSwSourceSetup setup = SwSetupOf(source);
    // The sources keep their data unless their own record changed.
    bool same = false;
    {
      // The lock covers only the comparison and is released before ApplySource, which takes it
      // itself.
      LHostLock lock(*m_host);
      const CSwSource& now = m_core->Source(index);
      // The record is compared in converted form: the sender by its filter value, the address held
      // to range, so 40000 counts as 32767.
      same = static_cast<uint8_t>(now.Type()) == setup.type &&
             now.Filter() == CSwSource::FilterFromText(setup.sender) &&
             static_cast<int32_t>(now.PortAddress()) == std::clamp(setup.port_address, 0, 0x7FFF) &&
             now.OscAddress() == setup.osc_address;
    }
    if (!same) m_core->ApplySource(index, setup);
    SourceFrame(index).Show(source);
  }
  // Values above 2 count as automatic.
  const uint8_t hand = root->GetU8(kSwHandChoice);
  m_core->SetHandChoice(hand <= 2 ? hand : 0);
  m_applying = false;
  Refresh();
}

void CPlomSwWin::Refresh() {
  uint8_t active = 0;
  bool alive[2] = {};
  {
    // The state is copied under the lock and the panes are set after its release, so drawing work
    // does not hold up the worker.
    LHostLock lock(*m_host);
    active = m_core->ActiveSource();
    alive[0] = m_core->Source(1).IsAlive();
    alive[1] = m_core->Source(2).IsAlive();
  }
  m_shown_active = active;
  const uint8_t hand = m_settings.Root() ? m_settings.Root()->GetU8(kSwHandChoice) : 0;
  // This button follows the recorded choice while the source buttons follow the active source, so
  // in automatic mode it can be lit together with one of them.
  m_auto.SetState(hand == 0 ? 1 : 0);
  for (uint8_t index = 1; index <= 2; ++index) {
    CSwSourceFrame& frame = SourceFrame(index);
    frame.Button().SetState(active == index ? 1 : 0);
    const SSwSourceSetup setup = SwSetupOf(SourceRecord(index));
    const bool bad_sender = setup.type == static_cast<uint8_t>(SwSourceType::kArtNet) &&
                            !setup.sender.empty() && CSwSource::FilterFromText(setup.sender) == 0;
    frame.ShowAlive(alive[index - 1], bad_sender);
  }
  const bool warn =
      m_core->ArtNetSources() > 0 &&
      (!m_links.hub || m_links.hub->GetTransportState() != CNetDmxMerge::TransportState::kReady);
  m_status.SetText(warn ? Texts().GetString(kWarningText).View() : std::string_view());
}

void CPlomSwWin::WriteKeys(LPrefNode& node) {
  {
    LPrefNode settings(node, kPrefNode);
    if (settings.IsOpen()) LRec::SaveToPrefs(settings, m_settings.Root());
  }
  CModuleWin::WriteKeys(node);
}

void CPlomSwWin::ReadKeys(LPrefNode& node) {
  {
    LPrefNode settings(node, kPrefNode, LPrefOpen::kFindOnly);
    if (settings.IsOpen()) {
      // The listener is held off during the load, so the sources get the finished record once,
      // from the call at the end.
      m_applying = true;
      LRec::LoadFromPrefs(settings, m_settings.Root());
      m_applying = false;
    }
  }
  CModuleWin::ReadKeys(node);
  ApplySettings();
}

void CPlomSwWin::WriteChunk(LChunkWriter& parent) {
  {
    LChunkWriter chunk(parent, kTagSwitch);
    LRec::WriteChunk(chunk, m_settings.Root());
  }
  CModuleWin::WriteChunk(parent);
}

void CPlomSwWin::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    // Tag 0 marks the end of the parent. Tags other than kTagSwitch go to the base, so the order
    // of the chunks does not matter.
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kTagSwitch) {
      LChunkReader record(chunk);
      m_applying = true;
      LRec::ReadNextChunk(record, m_settings);
      m_applying = false;
      continue;
    }
    ReadBaseChunk(chunk);
  }
  ApplySettings();
}

LMessage CPlomSwWin::Handle(const LMessage& in) {
  if (in.Is(CPlomSwWin_SSrc_Stat)) {
    // Worker, under the engine lock: the panes follow on the main thread.
    m_event.Post();
    return LMessage::Empty();
  }
  // A repeat changes neither the choice nor an alive flag, so the panes need no update.
  if (in.Is(CPlomSwWin_SSrc_AnRep)) return LMessage::Empty();
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) {
    Refresh();
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_auto) {
    LRecRef(m_settings.Root()).SetU8(nullptr, kSwHandChoice, 0);
    Refresh();
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && in.Origin() == &m_channel) {
    LRecRef(m_settings.Root())
        .SetI32(nullptr, kSwChannel,
                std::clamp(static_cast<int32_t>(m_channel.GetValue()), 1, 512));
    return LMessage::Empty();
  }
  return CModuleWin::Handle(in);
}
