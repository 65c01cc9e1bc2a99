/*
 * Keeps the list of flows and the chain of modules in each, and connects each flow to a DMX
 * device. Edits to flows and modules follow one pattern: change the vectors and port links,
 * renumber the modules where their order changed, then tell the listeners, so a listener reads the
 * new state. Device changes, failures and edited interface text mostly start a one-shot timer,
 * whose expiry comes back through Handle and runs UpdateInterfaces over every flow. Port links and
 * the choice of active holder change under the engine lock; the flow list itself belongs to the
 * main thread and takes no lock.
 */
#include "engine/modules/module_mgr.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/dmx/port_addr.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_services.h"
#include "engine/timecode/audio_tc_sync_src.h"
#include "engine/timecode/clock_sync_src.h"
#include "engine/timecode/mtc_sync_src.h"
#include "engine/timecode/music_sync_src.h"
#include "engine/usb/usb_dev_list.h"
#include "ui/frames/frame.h"

namespace {

constexpr std::string_view kDefaultNamesList = "MODTNAME";

// The path of the device serving one side of an address, or empty. The
// first side is a plain port or an input; the second an output, or the
// second port of a range on a dual device.
LStr FindIfcDevice(const CUsbDevList& list, const CDmxPortAddr& address, bool second_side) {
  // Product and serial pick the device, the interface number picks its port. For a range 0 to 1,
  // the first side answers the entry with interface 0 and the second side the dual entry with
  // interface 1. A plain port (first equal to last) has no second side, and an output has no first
  // side, so an empty answer is normal there and is not by itself a missing device.
  for (const CUsbDevEntry& entry : list.Entries()) {
    if (entry.serial != address.serial || entry.product != address.product) continue;
    if (!second_side) {
      if ((address.kind == CDmxPortKind::kRange || address.kind == CDmxPortKind::kInput) &&
          entry.interface_number == address.first) {
        return entry.path;
      }
    } else if ((address.kind == CDmxPortKind::kOutput && entry.interface_number == address.first) ||
               (address.kind == CDmxPortKind::kRange && address.last != address.first && entry.dual &&
                entry.interface_number == address.last)) {
      return entry.path;
    }
  }
  return LStr();
}

// Whether a side that the address needs has no device.
bool NeededSideMissing(const CDmxPortAddr& address, const LStr& first_path, const LStr& second_path) {
  // An empty path counts only where the address kind uses that side. An output always has an empty
  // first path, for example, and is missing only when its second path is empty too.
  const bool needs_first = address.kind == CDmxPortKind::kRange || address.kind == CDmxPortKind::kInput;
  const bool needs_second = address.kind == CDmxPortKind::kOutput ||
                            (address.kind == CDmxPortKind::kRange && address.last != address.first);
  return (needs_first && first_path.IsEmpty()) || (needs_second && second_path.IsEmpty());
}

// The address of the first listed device, keeping the use (input or
// output) of a dual device's port.
void AdoptFirstDevice(CUsbDevList& list, CDmxPortAddr& address) {
  // The list must not be empty, which the caller checks: Rewind and Next put the cursor on the
  // first entry, and the calls below read from it.
  list.Rewind();
  list.Next();
  address.product = list.Product();
  address.serial = list.Serial();
  address.first = address.last = list.InterfaceNumber();
  // Only a range widens to both ports, and only from the first port of a pair: interface 0 becomes
  // 0 to 1. A dual device used as input or output keeps the single port set above.
  if (list.IsDual() && address.kind == CDmxPortKind::kRange && list.IsPairStart()) address.last = address.first + 1;
  // Input and output are uses of one port of a dual device, so a single-port device goes back to a
  // plain range.
  if (!list.IsDual()) address.kind = CDmxPortKind::kRange;
  // A device with more than one port names its port; a single-port device
  // does not need to.
  address.numbered = list.SharesDevice() || address.first != 0 || address.last != address.first;
}

bool SharesPort(const CDmxPortAddr& a, const CDmxPortAddr& b) {
  // Comparing the end ports is enough because a range spans at most two ports. Ranges 0 to 1 and 1
  // to 1 clash through the last port of one and the first of the other. The kind is not compared,
  // so an input and an output on the same port clash as well.
  if (a.product != b.product || a.serial != b.serial) return false;
  return a.first == b.first || a.first == b.last || a.last == b.first || a.last == b.last;
}

// A timing request that nobody waits for: it deletes itself when done.
void DiscardTimingRequest(void*, CDmxTimingReq& request, uint32_t) { delete &request; }

// Raised before use, so the first flow gets 1 and 0 is never given. Removing a flow does not lower
// it, which keeps serials from being reused.
uint64_t g_flow_serials = 0;  // the last serial given to a flow (main thread only)

}  // namespace

// ---- CModuleChain

CModuleChain::CModuleChain(LHandler* manager, LAsyncHost* host, SDmxIfcHolders* holders)
    : m_host(host), m_pump(manager, host, holders->holders[0]), m_input(manager, holders) {
  LHostLock lock(*m_host);
  HeadPort()->Connect(TailPort());
}

// Each Take joins the neighbours again, so when the loop ends the head is connected straight to
// the tail, and that last link is what the Detach below parts. Take has released the lock by the
// time reset destroys the window and driver.
CModuleChain::~CModuleChain() {
  while (!m_entries.empty()) Take(m_entries.size() - 1).reset();
  LHostLock lock(*m_host);
  HeadPort()->Detach(TailPort());
}

int32_t CModuleChain::Find(const CModuleWin* window) const noexcept {
  for (size_t position = 0; position < m_entries.size(); ++position) {
    // The null check keeps a null argument from matching an entry that has no window.
    if (window && m_entries[position]->window.get() == window) return static_cast<int32_t>(position);
  }
  return -1;
}

// Gives the out-port that feeds `position`, which may equal the count. With two modules,
// PortBefore(2) is the second module's out-port and PortAfter(2) is the tail, so inserting at the
// end needs no special case.
CDmxOutPort* CModuleChain::PortBefore(size_t position) noexcept {
  return position == 0 ? HeadPort() : m_entries[position - 1]->driver->GetOutPort();
}

CDmxInPort* CModuleChain::PortAfter(size_t position) noexcept {
  return position < m_entries.size() ? m_entries[position]->driver->GetInPort() : TailPort();
}

size_t CModuleChain::Insert(size_t position, std::unique_ptr<CModuleEntry> entry) {
  position = std::min(position, m_entries.size());
  // Both neighbours are looked up before the vector changes, since the positions refer to the old
  // order. Inserting B at 1 into A, C finds A's out-port and C's in-port.
  CDmxOutPort* const previous = PortBefore(position);
  CDmxInPort* const next = PortAfter(position);
  {
    // One lock covers the parting and both new links, so nothing else that takes the lock meets a
    // chain that is cut open.
    LHostLock lock(*m_host);
    previous->Detach(next);
    previous->Connect(entry->driver->GetInPort());
    entry->driver->GetOutPort()->Connect(next);
  }
  CModuleEntry& placed = *entry;
  m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
  placed.window->SetModuleName(placed.display_name.View(), placed.key_name.View(), placed.name.View(),
                               placed.suffix);
  return position;
}

// The position must be below the count; it is not checked here. The neighbours are read before the
// erase, so the one after is at `position + 1`. The entry comes back with both its ports parted,
// ready to be destroyed or inserted into another chain.
std::unique_ptr<CModuleEntry> CModuleChain::Take(size_t position) {
  CDmxOutPort* const previous = PortBefore(position);
  CDmxInPort* const next = PortAfter(position + 1);
  std::unique_ptr<CModuleEntry> entry = std::move(m_entries[position]);
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
  LHostLock lock(*m_host);
  previous->Detach(entry->driver->GetInPort());
  entry->driver->GetOutPort()->Detach(next);
  previous->Connect(next);
  return entry;
}

// ---- CModuleFlow

CModuleFlow::CModuleFlow(LHandler* manager, LAsyncHost* host)
    : serial(++g_flow_serials),
      holder1(manager, host), holder2(manager, host), holders{{&holder1, &holder2}, &holder1},
      chain(manager, host, &holders) {}

// Members go in reverse order of declaration, so the chain and its modules are destroyed while
// both holders and the active-holder record still exist, as the chain requires.
CModuleFlow::~CModuleFlow() = default;

// ---- CModuleMgr

namespace {

struct SModuleService {
  CModuleServiceFn make;
  CModuleServiceFn drop;
};

// A static inside the function is built on first use, so a service can be registered even while
// other globals are still being initialised.
std::vector<SModuleService>& ModuleServices() {
  static std::vector<SModuleService> services;
  return services;
}

}  // namespace

// Register before the manager is built: its constructor is the one place that runs `make`, while
// its destructor runs `drop` for whatever is listed by then. Registering the same pair twice has
// no further effect.
void RegisterModuleService(CModuleServiceFn make, CModuleServiceFn drop) {
  for (const SModuleService& service : ModuleServices()) {
    if (service.make == make && service.drop == drop) return;
  }
  ModuleServices().push_back({make, drop});
}

CModuleMgr::CModuleMgr(LHandler* parent, LAsyncHost* host) : LHandler(parent), m_host(host), m_ifc_timer(this), m_ifc_note(this, host) {
  m_default_names.Open(LResKey(LStr(kDefaultNamesList)), nullptr, kResTypeStrings);
  for (const SModuleService& service : ModuleServices()) {
    if (service.make) service.make(this, host);
  }
}

CModuleMgr::~CModuleMgr() {
  // The flows go first, so modules can still reach the services while they are destroyed. The
  // services are then dropped in reverse order of registration, letting a later one rely on an
  // earlier one to the end.
  RemoveAllFlows();
  m_ifc_timer.Stop();
  const std::vector<SModuleService>& services = ModuleServices();
  for (auto it = services.rbegin(); it != services.rend(); ++it) {
    if (it->drop) it->drop(this, m_host);
  }
}

void CModuleMgr::BuildSyncSources(const SSyncBackends& backends) {
  // All four slots are filled without looking at the backends; the audio and music backends are
  // passed on as they are given.
  m_sync_sources.Set(CSyncSourceSet::kAudioTimecode, std::make_unique<CAudioTcSyncSrc>(m_host, backends.audio_input));
  m_sync_sources.Set(CSyncSourceSet::kMidiTimecode, std::make_unique<CMtcSyncSrc>(m_host));
  m_sync_sources.Set(CSyncSourceSet::kSystemClock, std::make_unique<CClockSyncSrc>(m_host));
  m_sync_sources.Set(CSyncSourceSet::kMusicPlayer,
                     std::make_unique<CMusicSyncSrc>(m_host, backends.music_player));
}

LStr CModuleMgr::DefaultModuleName(uint32_t kind) const {
  // AddModule and FindModule both take the default from here, so a lookup without a name finds a
  // module that was added without one.
  LStr name = m_default_names.GetString(kind);
  if (name.IsEmpty()) name = LStr(ModuleTypeName(kind));
  return name;
}

void CModuleMgr::Notify(CModuleNote kind, size_t a, size_t b) {
  // The cursor walks the live list and copies each listener into a local, so a callback may remove
  // itself during its own call.
  LArrayCursor<CModuleListenerFn> cursor(m_listeners);
  LListener<CModuleListenerFn> listener;
  while (cursor.Next(listener)) {
    listener.callback(listener.context, static_cast<uint32_t>(kind), static_cast<uint32_t>(a),
                      static_cast<uint32_t>(b));
  }
}

bool CModuleMgr::AddListener(void* context, CModuleListenerFn callback) { return m_listeners.Add(context, callback); }

void CModuleMgr::RemoveListener(void* context, CModuleListenerFn callback) { m_listeners.Remove(context, callback); }

void CModuleMgr::ScheduleInterfacePass(uint32_t delay_ms) { m_ifc_timer.Start(delay_ms); }

// ---- Flows

bool CModuleMgr::AddInterface(size_t index) {
  index = std::min(index, m_flows.size());
  m_flows.insert(m_flows.begin() + static_cast<std::ptrdiff_t>(index), std::make_unique<CModuleFlow>(this, m_host));
  Notify(CModuleNote::kFlowAdded, index);
  // The pass waits for the timer instead of running here. Starting the timer again restarts it, so
  // several flows added in a row lead to one pass.
  ScheduleInterfacePass(0);
  return true;
}

void CModuleMgr::RemoveFlow(size_t index) {
  if (index >= m_flows.size()) return;
  // The flow leaves the list before the listeners hear of it, but its modules still live during
  // the call. They are destroyed next, without a removal note for each module.
  std::unique_ptr<CModuleFlow> flow = std::move(m_flows[index]);
  m_flows.erase(m_flows.begin() + static_cast<std::ptrdiff_t>(index));
  Notify(CModuleNote::kFlowRemoved, index);
  flow.reset();
  // Later modules of the same kind move down: with one in each of three flows, removing the first
  // flow turns numbers 2 and 3 into 1 and 2.
  RenumberModules();
}

void CModuleMgr::MoveFlow(size_t from, size_t to) {
  if (from >= m_flows.size()) return;
  size_t target = std::min(to, m_flows.size());
  // The target is counted before the flow is taken out, so it drops by one when the flow came from
  // in front of it. With three flows, moving 0 to 3 lands at 2, and moving 0 to 1 changes nothing.
  if (from < target) --target;
  if (target == from) return;
  // The same flow object is moved, so its holders stay open and its modules stay linked, although
  // listeners hear a removal and an addition.
  std::unique_ptr<CModuleFlow> flow = std::move(m_flows[from]);
  m_flows.erase(m_flows.begin() + static_cast<std::ptrdiff_t>(from));
  Notify(CModuleNote::kFlowRemoved, from);
  m_flows.insert(m_flows.begin() + static_cast<std::ptrdiff_t>(target), std::move(flow));
  RenumberModules();
  Notify(CModuleNote::kFlowAdded, target);
}

// Working from the last flow keeps the indexes of the remaining flows unchanged in each removal
// note.
void CModuleMgr::RemoveAllFlows() {
  while (!m_flows.empty()) RemoveFlow(m_flows.size() - 1);
}

// Sends no note and leaves the interface text alone; callers tell the listeners where that is
// needed.
void CModuleMgr::CloseFlowHolders(CModuleFlow& flow) {
  flow.holder1.Close();
  flow.holder2.Close();
}

void CModuleMgr::SetFlowDevice(size_t index, std::string_view text) {
  // Setting the same text again returns before the holders are closed, so a running interface is
  // not interrupted.
  if (index >= m_flows.size() || m_flows[index]->name.View() == text) return;
  CModuleFlow& flow = *m_flows[index];
  CloseFlowHolders(flow);
  Notify(CModuleNote::kIfcClosed, index);
  if (!text.empty()) {
    CDmxPortAddr wanted;
    wanted.Parse(text);
    // Takes the wanted ports away from the other flows. If this flow asks for 0 to 1 and another
    // holds port 1 of the same device, the other is closed and loses its text. With two flows or
    // more the interface pass adopts nothing, so the other stays without a device until it is
    // given one.
    for (size_t other = 0; other < m_flows.size(); ++other) {
      CModuleFlow& other_flow = *m_flows[other];
      if (other == index || other_flow.name.IsEmpty()) continue;
      CDmxPortAddr held;
      held.Parse(other_flow.name.View());
      if (!SharesPort(held, wanted)) continue;
      CloseFlowHolders(other_flow);
      Notify(CModuleNote::kIfcClosed, other);
      other_flow.name = LStr();
      Notify(CModuleNote::kFlowDeviceSet, other);
    }
  }
  flow.name = LStr(text);
  Notify(CModuleNote::kFlowDeviceSet, index);
  ScheduleInterfacePass(0);
}

// ---- Modules

bool CModuleMgr::DisplayNameInUse(std::string_view display_name) const {
  for (const auto& flow : m_flows) {
    for (size_t position = 0; position < flow->chain.Count(); ++position) {
      if (flow->chain.At(position).display_name.View() == display_name) return true;
    }
  }
  return false;
}

int32_t CModuleMgr::AddModule(size_t flow_index, uint32_t kind, std::string_view name, uint32_t suffix,
                              CModuleWin** window, bool before_monitor) {
  if (window) *window = nullptr;
  if (flow_index >= m_flows.size()) return -1;
  const ModuleMaker maker = FindModuleMaker(kind);
  if (!maker) return -1;
  SModuleParts parts;
  const SModuleMakeArgs args{*this, m_host, m_window_parent, name};
  // A maker may fail after making one part, so both are dropped here, window before driver, in the
  // same order as in a finished entry.
  if (!maker(args, parts) || !parts.driver || !parts.window) {
    parts.window.reset();
    parts.driver.reset();
    return -1;
  }

  CModuleChain& chain = m_flows[flow_index]->chain;
  size_t position = chain.Count();
  // Looks only at the last module. In a chain of one module and a Monitor, the position goes from
  // 2 to 1 and the Monitor stays at the end.
  if (before_monitor && position > 0 &&
      chain.At(position - 1).key_name.View() == ModuleTypeName(kModuleKindMonitor)) {
    --position;
  }

  auto entry = std::make_unique<CModuleEntry>();
  // The maker was given the name as passed in, perhaps empty. The default is settled here and
  // reaches the window when Insert tells it its names.
  entry->name = name.empty() ? DefaultModuleName(kind) : LStr(name);
  entry->display_name = FormatModuleName(entry->name.View(), suffix);
  // Counts up from the requested suffix and checks every flow. If suffix 0 is asked for while "#1"
  // and "#2" of the name are taken, the module gets suffix 2 and shows "#3". Free numbers below
  // the requested suffix are not used.
  while (DisplayNameInUse(entry->display_name.View())) {
    ++suffix;
    entry->display_name = FormatModuleName(entry->name.View(), suffix);
  }
  entry->suffix = suffix;
  entry->key_name = LStr(ModuleTypeName(kind));
  entry->driver = std::move(parts.driver);
  entry->window = std::move(parts.window);
  // Kept as a plain pointer because the entry, and with it the window, is moved into the chain
  // below.
  CModuleWin* const made = entry->window.get();
  entry->doc_name = made->DocName();  // a document the window took while it was made
  position = chain.Insert(position, std::move(entry));
  // Done before the note, so a listener that asks for the new module's number gets the final one.
  RenumberModules();
  if (window) *window = made;
  Notify(CModuleNote::kModuleAdded, flow_index, position);
  return static_cast<int32_t>(position);
}

void CModuleMgr::MoveModule(size_t from_flow, size_t to_flow, size_t from_position, size_t to_position) {
  if (from_flow >= m_flows.size() || to_flow >= m_flows.size()) return;
  CModuleChain& source = m_flows[from_flow]->chain;
  CModuleChain& target_chain = m_flows[to_flow]->chain;
  if (from_position >= source.Count()) return;
  size_t target = std::min(to_position, target_chain.Count());
  if (from_flow == to_flow) {
    // Within one chain, taking the module out shifts the later ones down. Moving position 0 to 2
    // inserts at 1, and moving it to 1 is no move at all. Between two flows the target needs no
    // correction.
    if (from_position < target) --target;
    if (target == from_position) return;
  }
  std::unique_ptr<CModuleEntry> entry = source.Take(from_position);
  // At this moment the module is in no chain, so FindWindow does not find it, though its window
  // and driver are still alive.
  Notify(CModuleNote::kModuleRemoved, from_flow, from_position);
  target = target_chain.Insert(target, std::move(entry));
  RenumberModules();
  Notify(CModuleNote::kModuleAdded, to_flow, target);
}

CModuleMgr::Place CModuleMgr::FindModule(std::string_view key_name, std::string_view name, uint32_t suffix) const {
  // An operation that names no module (a scene import, a chase copy) means
  // the module that carries its kind's own name.
  LStr kind_name;
  if (name.empty()) {
    const uint32_t kind = ModuleTypeFromName(key_name);
    // Without a known kind there is no default name to look for, so nothing is found.
    if (kind == kModuleKindNone) return {};
    kind_name = DefaultModuleName(kind);
    name = kind_name.View();
  }
  for (size_t flow = 0; flow < m_flows.size(); ++flow) {
    const CModuleChain& chain = m_flows[flow]->chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      const CModuleEntry& entry = chain.At(position);
      if (entry.suffix == suffix && entry.key_name.View() == key_name && entry.name.View() == name) {
        return {static_cast<int32_t>(flow), static_cast<int32_t>(position)};
      }
    }
  }
  return {};
}

CModuleMgr::Place CModuleMgr::FindWindow(const CModuleWin* window) const {
  for (size_t flow = 0; flow < m_flows.size(); ++flow) {
    const int32_t position = m_flows[flow]->chain.Find(window);
    if (position >= 0) return {static_cast<int32_t>(flow), position};
  }
  return {};
}

// Numbers start at 1 and run across all flows: kinds X, Y, X give 1, 1, 2. The map's keys point
// into the entries' own key names, so `visit` must not add, remove or rename modules.
template <class Visit>
void CModuleMgr::ForEachKindNumber(Visit visit) const {
  std::map<std::string_view, uint32_t> counts;  // modules of each kind seen so far
  for (const auto& flow : m_flows) {
    for (size_t position = 0; position < flow->chain.Count(); ++position) {
      const CModuleEntry& entry = flow->chain.At(position);
      if (!visit(entry, ++counts[entry.key_name.View()])) return;
    }
  }
}

uint32_t CModuleMgr::KindNumber(const CModuleWin* window) const {
  uint32_t found = 0;
  ForEachKindNumber([&](const CModuleEntry& entry, uint32_t number) {
    // Answering true goes on to the next module. A null window matches nothing and so ends with 0.
    if (window == nullptr || entry.window.get() != window) return true;
    found = number;
    return false;
  });
  return found;
}

void CModuleMgr::RenumberModules() {
  ForEachKindNumber([](const CModuleEntry& entry, uint32_t number) {
    // A window hears of its number only when it differs, so modules whose place among their kind
    // is unchanged are left alone.
    if (entry.window && entry.window->KindNumber() != number) entry.window->SetKindNumber(number);
    return true;
  });
}

LStr CModuleMgr::GetModuleDocName(std::string_view key_name, std::string_view name, uint32_t suffix) const {
  const Place place = FindModule(key_name, name, suffix);
  if (!place.IsFound()) return LStr();
  return m_flows[static_cast<size_t>(place.flow)]->chain.At(static_cast<size_t>(place.position)).doc_name;
}

void CModuleMgr::SetModuleDocName(const CModuleWin* window, std::string_view doc_name) {
  const Place place = FindWindow(window);
  if (!place.IsFound()) return;
  m_flows[static_cast<size_t>(place.flow)]->chain.At(static_cast<size_t>(place.position)).doc_name = LStr(doc_name);
  Notify(CModuleNote::kDocNameChanged, static_cast<size_t>(place.flow), static_cast<size_t>(place.position));
}

void CModuleMgr::RunModuleOp(std::string_view key_name, std::string_view name, uint32_t suffix,
                             std::string_view operation) {
  const Place place = FindModule(key_name, name, suffix);
  if (!place.IsFound()) return;
  m_flows[static_cast<size_t>(place.flow)]->chain.At(static_cast<size_t>(place.position)).window->RunOp(operation);
}

void CModuleMgr::ShowModuleWindows(std::string_view title) {
  for (const auto& flow : m_flows) {
    for (size_t position = 0; position < flow->chain.Count(); ++position) {
      CModuleWin& window = *flow->chain.At(position).window;
      if (window.ComposedTitle().View() == title) {
        window.SelectWindow();
        // Ends the search in this flow only; the next flow is still searched.
        break;
      }
    }
  }
}

bool CModuleMgr::OfferFile(const LStr& location) {
  for (const auto& flow : m_flows) {
    for (size_t position = 0; position < flow->chain.Count(); ++position) {
      CModuleWin& window = *flow->chain.At(position).window;
      // The asking stops at the first module that accepts, so later modules are not offered the
      // file.
      if (window.TakeFile(location)) {
        window.SelectWindow();
        return true;
      }
    }
  }
  return false;
}

bool CModuleMgr::CanCloseFlow(size_t index) {
  if (index >= m_flows.size()) return true;
  const CModuleChain& chain = m_flows[index]->chain;
  for (size_t position = 0; position < chain.Count(); ++position) {
    // The first refusal ends the questions, so modules after it are not asked. Nothing is removed
    // here, even when all agree.
    if (!chain.At(position).window->CanClose()) return false;
  }
  return true;
}

bool CModuleMgr::CanCloseAll() {
  for (size_t index = 0; index < m_flows.size(); ++index) {
    if (!CanCloseFlow(index)) return false;
  }
  return true;
}

size_t CModuleMgr::WriteRecoveryCopies(const LStr& folder) {
  size_t written = 0;
  for (const auto& flow : m_flows) {
    for (size_t position = 0; position < flow->chain.Count(); ++position) {
      CModuleWin* window = flow->chain.At(position).window.get();
      // A module that writes nothing does not stop the rest; only copies reported as written are
      // counted.
      if (window && window->WriteRecoveryCopy(folder)) ++written;
    }
  }
  return written;
}

void CModuleMgr::CloseModule(CModuleWin* window) {
  const Place place = FindWindow(window);
  if (!window->CanClose()) return;
  const auto flow = static_cast<size_t>(place.flow);
  const auto position = static_cast<size_t>(place.position);
  m_flows[flow]->chain.Take(position).reset();
  // Closing number 1 of a kind makes number 2 the new 1, and listeners are told only after that.
  // The position they get is the one the module had.
  RenumberModules();
  Notify(CModuleNote::kModuleRemoved, flow, position);
}

// ---- Interfaces

CDmxTiming CModuleMgr::GetIfcTiming(size_t flow) const {
  if (flow >= m_flows.size()) return CDmxTiming();
  return m_timings.Get(m_flows[flow]->name.View());
}

bool CModuleMgr::SetIfcTiming(std::string_view key, const CDmxTiming& timing) { return m_timings.Set(key, timing); }

void CModuleMgr::PruneIfcTiming() {
  const CUsbDevList devices;
  std::vector<CDmxDeviceId> present;
  // Product and serial identify a device without its port, so a dual device keeps the timings of
  // both ports while either is listed.
  for (const CUsbDevEntry& entry : devices.Entries()) present.push_back({entry.product, entry.serial});
  m_timings.Prune(present);
}

void CModuleMgr::UpdateInterfaces() {
  CUsbDevList devices;
  for (size_t index = 0; index < m_flows.size(); ++index) {
    CModuleFlow& flow = *m_flows[index];
    CDmxPortAddr address;
    address.Parse(flow.name.View());
    LStr first_path = FindIfcDevice(devices, address, false);
    LStr second_path = FindIfcDevice(devices, address, true);
    // Only a lone flow adopts a device. With several, the first device listed could already belong
    // to another flow, and one port would end up in two.
    if (m_flows.size() == 1 && !devices.IsEmpty() &&
        (flow.name.IsEmpty() || NeededSideMissing(address, first_path, second_path))) {
      AdoptFirstDevice(devices, address);
      // The address may have changed, so the paths found before no longer apply and both sides are
      // searched again.
      first_path = FindIfcDevice(devices, address, false);
      second_path = FindIfcDevice(devices, address, true);
      const LStr adopted = address.Format();
      // When the adopted text equals the present one, the holders are left as they are and
      // listeners hear nothing.
      if (adopted != flow.name) {
        // A holder still open on the old device would answer "already open".
        CloseFlowHolders(flow);
        flow.name = adopted;
        Notify(CModuleNote::kFlowDeviceSet, index);
      }
    }

    // Open answers 0 on success. An empty path is not tried.
    const bool first_open = !first_path.IsEmpty() && flow.holder1.Open(first_path.View()) == 0;
    bool opened = first_open;
    // A range with no second device, be it one port or a pair whose second port is absent, sends
    // through holder 1. A full pair or an output sends through holder 2. The chain's tail reads
    // `active` to pass frames on, hence the lock around each change.
    if (address.kind == CDmxPortKind::kRange && second_path.IsEmpty()) {
      LHostLock lock(*m_host);
      flow.holders.active = &flow.holder1;
    } else {
      {
        LHostLock lock(*m_host);
        flow.holders.active = &flow.holder2;
      }
      const bool second_open = !second_path.IsEmpty() && flow.holder2.Open(second_path.View()) == 0;
      opened = first_open || second_open;
    }
    // Sends no timing to a flow that did not open. If neither path was found, no retry is set
    // either: such a flow waits for a device note or another edit to start the pass.
    if (!opened) {
      // Listed but refused (held by another program, a moment after a
      // failure): tried again later, until it opens or is gone.
      if (!first_path.IsEmpty() || !second_path.IsEmpty()) ScheduleInterfacePass(kIfcRetryMs);
      continue;
    }
    auto request = std::make_unique<CDmxTimingReq>();
    request->timing = m_timings.Get(flow.name.View());
    request->done = &DiscardTimingRequest;
    // Ownership leaves this function here. The request has to outlive the call, and its `done`
    // callback, set just above, is what deletes it.
    flow.holders.active->Configure(*request.release());
    Notify(CModuleNote::kIfcConfigured, index);
  }
}

void CModuleMgr::InterfacesFoundChanged() {
  Notify(CModuleNote::kIfcListChanged);
  // Runs directly, without the timer, and does not stop a pass that is already scheduled.
  UpdateInterfaces();
}

void CModuleMgr::HolderFailed(CDmxIoH* holder) {
  holder->Close();
  for (size_t index = 0; index < m_flows.size(); ++index) {
    CModuleFlow& flow = *m_flows[index];
    if (holder != &flow.holder1 && holder != &flow.holder2) continue;
    // Both holders are closed even when one failed, so the next pass opens the flow afresh. The
    // interface text stays, so the pass looks for the same device again.
    CloseFlowHolders(flow);
    Notify(CModuleNote::kIfcClosed, index);
    break;
  }
  Notify(CModuleNote::kIfcListChanged);
  ScheduleInterfacePass(kIfcRetryMs);
}

LMessage CModuleMgr::Handle(const LMessage& in) {
  if (in.Is(LFrame_Close)) {
    auto* const window = dynamic_cast<CModuleWin*>(in.Origin());
    // A frame that is not a module window, or one that is in no flow, falls through to the base
    // handler at the end.
    if (window && FindWindow(window).IsFound()) {
      CloseModule(window);
      return LMessage::Empty();
    }
  } else if (in.Is(CDmxIfcNote_rNote)) {
    // Listeners hear of the change at once, while the binding follows from the timer, after this
    // message has been handled.
    Notify(CModuleNote::kIfcListChanged);
    ScheduleInterfacePass(0);
    return LMessage::Empty();
  } else if (in.Is(CDmxIoH_Close)) {
    if (auto* const holder = dynamic_cast<CDmxIoH*>(in.Origin())) {
      HolderFailed(holder);
      return LMessage::Empty();
    }
  } else if (in.Is(LTimer_Expire) && in.Origin() == &m_ifc_timer) {
    UpdateInterfaces();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
