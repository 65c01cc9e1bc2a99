// The module manager: the flows of the whole system, the modules in them,
// and the DMX interfaces they are bound to.
// A flow is one DMX interface entry, named by the text of its port address
// (engine/dmx/port_addr.h; empty while it has none), with two holders and a
// linear chain of modules: the interface's input enters at the chain's head
// (the input pump's out-port), passes through each module's driver in order
// and leaves at its tail (the interface input's in-port), which hands it to
// the flow's active holder. An empty chain joins head and tail directly.
// Ports are joined and parted on the main thread under the engine lock.
// Modules are made by the factory (AddModule): a kind's maker builds driver
// and window, the name gets the first suffix that makes its display name
// ("Name #n", n = suffix + 1) unique in the system, and the module is linked
// at the end of the flow (or just before a Monitor that ends it). Closing a
// module's window asks the module (CanClose) and removes it: window first,
// then driver. Pages and stored choices of one module of a kind are keyed
// by its number among the modules of its kind (KindNumber), kept up to date
// in every module as modules and flows come, go and move.
// The interface pass (UpdateInterfaces) binds each flow to a present device
// from a fresh device list (engine/usb/usb_dev_list.h), opens its holders and
// sends the flow's timing (engine/dmx/ifc_timing.h) through the active
// holder. A flow's device counts as missing only for a side its address
// needs: the first side for a plain port or an input, the second for an
// output, or for a range of two ports. A single flow whose name is empty or
// whose needed device is missing adopts the first device listed (so with two
// interfaces attached, the user's choice stays as long as its device is
// there). The pass runs from a one-shot main-thread timer: at once after a
// flow is added, its interface text changes or a device arrives or leaves;
// 2000 ms after an interface failed, and again every 2000 ms while a listed
// device of a flow does not open. One device port belongs to at most one
// flow: giving a flow another flow's port takes it from the other.
// The manager owns the one set of sync sources (engine/timecode/
// sync_source.h) that the transport timers of the cue sheet and the recorder
// follow; BuildSyncSources fills it once at start-up, in the order audio
// timecode, MIDI timecode, system clock, music player.
// Listeners hear every change as (kind, a, b), in registration order, on the
// main thread (see CModuleNote); a listener may remove itself while called.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/dmx/dmx_ifc_input.h"
#include "engine/dmx/dmx_in_pump.h"
#include "engine/dmx/dmx_io.h"
#include "engine/dmx/ifc_timing.h"
#include "engine/drivers/mod_driver.h"
#include "engine/modules/module_win.h"
#include "engine/timecode/sync_backends.h"
#include "engine/timecode/sync_source.h"
#include "engine/usb/dmx_ifc_note.h"
#include "foundation/containers/array.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/timer.h"
#include "foundation/text/lstr.h"
#include "foundation/threads/async.h"

class LChunkReader;
class LChunkWriter;
class LStrm;

// What listeners are told: (kind, a, b).
enum class CModuleNote : uint32_t {
  kFlowAdded = 0,        // a: flow
  kFlowRemoved = 1,      // a: flow
  kModuleAdded = 2,      // a: flow, b: position
  kModuleRemoved = 3,    // a: flow, b: position
  kIfcConfigured = 4,    // a: flow; its timing was sent
  kIfcClosed = 5,        // a: flow
  kFlowDeviceSet = 6,    // a: flow; its interface text changed
  kIfcListChanged = 7,   // the interfaces present changed
  kDocNameChanged = 8,   // a: flow, b: position
};

using CModuleListenerFn = void (*)(void* context, uint32_t kind, uint32_t a, uint32_t b);

inline constexpr uint32_t kIfcRetryMs = 2000;  // a failed interface is tried again this much later

// One module in a flow. Destroying it deletes the window, then the driver.
struct CModuleEntry {
  std::unique_ptr<CModDriver> driver;
  std::unique_ptr<CModuleWin> window;  // declared after the driver: goes first
  uint32_t suffix = 0;
  LStr key_name;
  LStr name;
  LStr display_name;
  LStr doc_name;
};

// The chain of one flow (see the header comment).
class CModuleChain {
 public:
  // The pump lends its frame to holder 1; the tail hands frames to the
  // active holder of `holders`, which must outlive the chain.
  CModuleChain(LHandler* manager, LAsyncHost* host, SDmxIfcHolders* holders);
  // Destroys every module (from the last) and parts head from tail.
  ~CModuleChain();
  CModuleChain(const CModuleChain&) = delete;
  CModuleChain& operator=(const CModuleChain&) = delete;

  size_t Count() const noexcept { return m_entries.size(); }
  CModuleEntry& At(size_t position) const noexcept { return *m_entries[position]; }
  // The position of the entry whose window this is, or -1.
  int32_t Find(const CModuleWin* window) const noexcept;

  // Links the entry at `position` (clamped to the count) and tells its
  // window its names. Answers the position.
  size_t Insert(size_t position, std::unique_ptr<CModuleEntry> entry);
  // Unlinks the entry at `position` and hands it over.
  std::unique_ptr<CModuleEntry> Take(size_t position);

  CDmxOutPort* HeadPort() noexcept { return m_pump.GetOutPort(); }
  CDmxInPort* TailPort() noexcept { return m_input.GetInPort(); }

 private:
  CDmxOutPort* PortBefore(size_t position) noexcept;
  CDmxInPort* PortAfter(size_t position) noexcept;

  LAsyncHost* const m_host;
  CDmxInPump m_pump;
  CDmxIfcInput m_input;
  std::vector<std::unique_ptr<CModuleEntry>> m_entries;
};

// One flow: its interface text, its two holders and its chain.
struct CModuleFlow {
  CModuleFlow(LHandler* manager, LAsyncHost* host);
  ~CModuleFlow();
  CModuleFlow(const CModuleFlow&) = delete;
  CModuleFlow& operator=(const CModuleFlow&) = delete;

  const uint64_t serial;  // this flow's own number, never given to another while the program runs
  LStr name;
  CDmxIoH holder1;
  CDmxIoH holder2;
  SDmxIfcHolders holders;  // holder 1, holder 2 and the active one
  CModuleChain chain;
  // The stored modules of a module list document that could not be made (a
  // kind not known here, a fixture definition that does not read): each
  // item's data as read and its place among the flow's stored modules, so
  // that the next write puts it back there.
  struct SKeptModule {
    size_t position = 0;
    std::vector<uint8_t> item;
  };
  std::vector<SKeptModule> kept;
};

class CModuleMgr : public LHandler {
 public:
  // The flow and position of a module; -1, -1 when none.
  struct Place {
    int32_t flow = -1;
    int32_t position = -1;
    bool IsFound() const noexcept { return flow >= 0; }
  };

  // `parent` is the application; `host` the worker. Loads the default
  // module names ("MODTNAME") from the default resource chain.
  CModuleMgr(LHandler* parent, LAsyncHost* host);
  // Removes every flow (and module), stops the interface timer.
  ~CModuleMgr() override;

  LAsyncHost* Host() const noexcept { return m_host; }
  // The window module windows belong to: the Flow chart, set once it exists.
  void SetWindowParent(LPane* window_parent) noexcept { m_window_parent = window_parent; }
  LPane* WindowParent() const noexcept { return m_window_parent; }
  CIfcTimingTable& IfcTimings() noexcept { return m_timings; }
  // The default name of a kind: its "MODTNAME" string, else its key name.
  LStr DefaultModuleName(uint32_t kind) const;

  // ---- Flows
  size_t FlowCount() const noexcept { return m_flows.size(); }
  CModuleFlow& Flow(size_t index) const noexcept { return *m_flows[index]; }
  // A flow without interface at min(index, count); notifies 0 and starts the
  // interface pass.
  bool AddInterface(size_t index);
  void RemoveFlow(size_t index);
  // The target is min(to, count), less 1 when `from` lies before it.
  void MoveFlow(size_t from, size_t to);
  void RemoveAllFlows();
  // Sets a flow's interface text; another flow using one of the same ports
  // loses its interface.
  void SetFlowDevice(size_t index, std::string_view text);

  // ---- Modules
  // The factory: answers the module's position in the flow, or -1 (unknown,
  // refused or unregistered kind, flow out of range). `window` (may be null)
  // receives the new window or null.
  int32_t AddModule(size_t flow, uint32_t kind, std::string_view name, uint32_t suffix, CModuleWin** window,
                    bool before_monitor);
  // The target is min(to_position, target count), less 1 within one flow
  // when `from_position` lies before it.
  void MoveModule(size_t from_flow, size_t to_flow, size_t from_position, size_t to_position);
  // The module of that kind, name and suffix; an empty name stands for the
  // kind's default name (DefaultModuleName), as cue operations store it.
  // Lookups by document name and operations run go through it.
  Place FindModule(std::string_view key_name, std::string_view name, uint32_t suffix) const;
  Place FindWindow(const CModuleWin* window) const;
  // The module's number among the modules of its kind, from 1: modules of
  // one kind are counted in flow order (flows in order, each chain from its
  // head), whatever their names and suffixes. 0 for a window in no flow.
  // The manager tells every module its number (CModuleWin::SetKindNumber)
  // whenever adding, closing or moving a module or a flow changes it, so a
  // module's number is always the one a restart from the same set-up gives.
  uint32_t KindNumber(const CModuleWin* window) const;
  LStr GetModuleDocName(std::string_view key_name, std::string_view name, uint32_t suffix) const;
  // Ignored for a window in no flow.
  void SetModuleDocName(const CModuleWin* window, std::string_view doc_name);
  void RunModuleOp(std::string_view key_name, std::string_view name, uint32_t suffix, std::string_view operation);
  // Brings to the front, in each flow, the first window with that title.
  void ShowModuleWindows(std::string_view title);
  // The first module (in flow order) that takes the document comes to the
  // front; false when none takes it.
  bool OfferFile(const LStr& location);
  bool CanCloseFlow(size_t index);
  bool CanCloseAll();
  // Writes the recovery copy of every module whose document holds unsaved
  // changes into `folder` (CModuleWin::WriteRecoveryCopy), flow by flow;
  // answers how many were written.
  size_t WriteRecoveryCopies(const LStr& folder);

  // ---- Sync sources
  // The set the transport timers take; slots stay empty until built.
  CSyncSourceSet& SyncSources() noexcept { return m_sync_sources; }
  // Builds each source whose backend is there into its slot, replacing what
  // was built before. Call it once, before any timer follows a source.
  void BuildSyncSources(const SSyncBackends& backends);

  // ---- Listeners
  bool AddListener(void* context, CModuleListenerFn callback);
  void RemoveListener(void* context, CModuleListenerFn callback);

  // ---- Interfaces
  void UpdateInterfaces();
  // The interfaces present changed and no device note told of it (a device
  // list made for the port pop-up found others): tells the listeners (7)
  // and runs the interface pass at once.
  void InterfacesFoundChanged();
  // The timing of the flow's interface text; (84, 0, 0) when none is stored.
  CDmxTiming GetIfcTiming(size_t flow) const;
  // Stores the timing under the port address text; true when the entry is new.
  bool SetIfcTiming(std::string_view key, const CDmxTiming& timing);
  // Drops the stored timings of devices that are not present now (from a
  // fresh device list).
  void PruneIfcTiming();
  // Starts the one-shot interface timer (restarting it).
  void ScheduleInterfacePass(uint32_t delay_ms);
  const LTimer& InterfaceTimer() const noexcept { return m_ifc_timer; }

  // ---- Module list document (module_list_doc.h)
  void WriteDoc(LChunkWriter& parent);
  void WriteDoc(LStrm& stream);
  // Replaces every flow with those read from the chunks inside `parent`
  // (or at the stream's top level); the caller runs the interface pass.
  void ReadDoc(LChunkReader& parent);
  void ReadDoc(LStrm& stream);
  // ReadDoc for the setup held inside another document: `document` is that
  // document's location, which the modules' chunk readers find through
  // ReadingDocument() (to look for their own files beside it).
  void ReadDoc(LChunkReader& parent, const LStr& document);
  // The location of the document being read; empty outside such a read.
  const LStr& ReadingDocument() const noexcept { return m_reading_document; }
  // Appends the modules of one 'MDLS' list (its type already read) to a flow.
  // A module the factory refuses goes to the refused-module handler, which
  // may make it otherwise (its window, or null); one not made is kept as
  // read (CModuleFlow::kept).
  void ReadModuleList(size_t flow, LChunkReader& list);
  using RefusedModuleFn =
      std::function<CModuleWin*(size_t flow, uint32_t kind, std::string_view name, uint32_t suffix)>;
  void SetRefusedModuleHandler(RefusedModuleFn handler) { m_refused_module = std::move(handler); }

  LMessage Handle(const LMessage& in) override;

 private:
  void Notify(CModuleNote kind, size_t a = 0, size_t b = 0);
  void CloseFlowHolders(CModuleFlow& flow);
  bool DisplayNameInUse(std::string_view display_name) const;
  void CloseModule(CModuleWin* window);
  // Calls `visit` (entry, number among its kind) for each module in flow
  // order until it answers false.
  template <class Visit>
  void ForEachKindNumber(Visit visit) const;
  // Tells each module whose number among its kind changed its new number.
  void RenumberModules();
  void HolderFailed(CDmxIoH* holder);
  // One chunk at the document's level: a flow list or an old module list.
  void ReadDocChunk(LChunkReader& chunk);

  LAsyncHost* const m_host;
  CSyncSourceSet m_sync_sources;  // before the flows: their modules' timers listen to it
  LStrListResRef m_default_names;
  LPane* m_window_parent = nullptr;
  CIfcTimingTable m_timings;
  std::vector<std::unique_ptr<CModuleFlow>> m_flows;
  LListenerArray<CModuleListenerFn> m_listeners;
  LTimer m_ifc_timer;
  LStr m_reading_document;
  RefusedModuleFn m_refused_module;
  CDmxIfcNote m_ifc_note;  // arrivals and departures of interfaces start the pass
};
