// Module test helpers: a fake DMX interface device (its I/O object and the
// device list that names it), a plain module window that can refuse to
// close, a test maker for kind 1, a log of the manager's notifications and a
// runner of due main-thread timers.
// The test's thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/dmx/dmx_io.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "engine/modules/module_win.h"
#include "engine/usb/usb_dev_list.h"
#include "foundation/runtime/timer.h"
#include "platform/windows/window_style.h"
#include "tests/support/engine_support.h"
#include "tests/support/timer_support.h"

namespace module_test {

// What the fake devices saw, shared by every fake I/O object.
struct FakeWire {
  std::set<std::string> present;        // paths that open
  std::vector<std::string> opened;      // every successful open, in order
  std::vector<std::pair<std::string, CDmxTiming>> timings;  // path, timing sent
  engine_test::Sink* output = nullptr;  // where output frames go (completed at once when null)
  std::vector<uint8_t> input_slots;     // what a lent input frame is filled with
  CDmxTiming device_timing{176, 12, 0};  // what a query reads back; a set that is done stores here
  uint32_t set_status = CDmxTimingReq::kDone;    // how a set finishes
  uint32_t query_status = CDmxTimingReq::kDone;  // how a query finishes
  int queries = 0;                      // queries received
};

class FakeIo final : public CDmxIo {
 public:
  FakeIo(LHandler* holder, LAsyncHost* host, FakeWire& wire) : CDmxIo(holder, host), m_wire(wire) {}
  ~FakeIo() override {
    while (SSLink* link = m_lent.PopFront()) static_cast<CDmxFrame*>(link)->Complete();
  }

  int Open(std::string_view path) override {
    if (m_open) return 0;
    if (!m_wire.present.contains(std::string(path))) return 1;
    m_open = true;
    m_path = path;
    m_wire.opened.push_back(m_path);
    return 0;
  }
  void Close() override { m_open = false; }
  bool IsOpen() const override { return m_open; }
  void QueueOutput(CDmxFrame& frame) override {
    if (m_wire.output) {
      m_wire.output->Port()->Deliver(frame);
    } else {
      frame.Complete();
    }
  }
  void CancelOutput(CDmxFrame&) override {}
  // Fills a lent frame at once with the wire's input.
  void LendInputFrame(CDmxFrame& frame) override {
    if (m_wire.input_slots.empty()) {
      m_lent.PushBack(&frame);
      return;
    }
    frame.SetLength(static_cast<uint32_t>(m_wire.input_slots.size()) + 1);
    for (size_t i = 0; i < m_wire.input_slots.size(); ++i) frame[static_cast<uint32_t>(i + 1)] = m_wire.input_slots[i];
    frame.Complete();
  }
  void TakeBackInputFrame(CDmxFrame& frame) override { m_lent.Remove(&frame); }
  // Timing requests finish at once, as the wire says.
  void QueueTimingSet(CDmxTimingReq& request) override {
    m_wire.timings.emplace_back(m_path, request.timing);
    if (m_wire.set_status == CDmxTimingReq::kDone) m_wire.device_timing = request.timing;
    request.Finish(m_wire.set_status);
  }
  void QueueTimingQuery(CDmxTimingReq& request) override {
    ++m_wire.queries;
    if (m_wire.query_status == CDmxTimingReq::kDone) request.timing = m_wire.device_timing;
    request.Finish(m_wire.query_status);
  }
  // A frame arrived and was handed out: the holder's listeners hear it.
  void Receive(uint8_t start_code, uint32_t slot_count) { FrameDelivered(start_code, slot_count); }

 private:
  FakeWire& m_wire;
  bool m_open = false;
  std::string m_path;
  SSLinkList m_lent;
};

// Installs the fake devices for one test: the device list names `devices`,
// holders open fake I/O objects on the paths present on the wire.
class FakeDevices {
 public:
  FakeDevices() {
    SetDmxIoMaker([this](LHandler* holder, LAsyncHost* host) -> std::unique_ptr<CDmxIo> {
      auto io = std::make_unique<FakeIo>(holder, host, wire);
      ios.push_back(io.get());
      return io;
    });
    CUsbDevList::SetSource([this] { return devices; });
  }
  ~FakeDevices() {
    SetDmxIoMaker({});
    CUsbDevList::SetSource({});
  }
  FakeDevices(const FakeDevices&) = delete;
  FakeDevices& operator=(const FakeDevices&) = delete;

  // Lists a device port and makes its path open.
  void Attach(const char* product, const char* serial, uint32_t interface_number, bool dual = false) {
    const std::string path = std::string("usb/") + serial + "." + product + "/" + std::to_string(interface_number);
    devices.push_back({LStr(product), LStr(serial), interface_number, dual, LStr(path)});
    wire.present.insert(path);
  }
  void DetachAll() {
    devices.clear();
    wire.present.clear();
  }

  FakeWire wire;
  std::vector<CUsbDevEntry> devices;
  std::vector<FakeIo*> ios;  // every I/O object made (may be gone)
};

// A module window of the base kind, closable, that may refuse to close.
class TestModuleWin final : public CModuleWin {
 public:
  static constexpr CLRect kPlace{100, 120, 100 + 300, 120 + 200};

  TestModuleWin(LHandler* manager, LPane* window_parent, CLRect* saved_place = nullptr)
      : CModuleWin(manager, window_parent,
                   LWindowSpec(LWindowSpec::kModule,
                               LWindowStyle(platform::kWindowTitled | platform::kWindowClosable, 0)),
                   saved_place) {
    PlaceWindow(kPlace);
  }

  bool CanClose() override {
    ++close_checks;
    return may_close;
  }

  bool may_close = true;
  int close_checks = 0;
};

// Kind 1 made of a Monitor driver and a TestModuleWin.
inline bool MakeTestMonitor(const SModuleMakeArgs& args, SModuleParts& parts) {
  parts.driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  parts.window = std::make_unique<TestModuleWin>(&args.manager, args.window_parent);
  return true;
}

// Records every notification as (kind, a, b).
struct NoteLog {
  using Note = std::tuple<uint32_t, uint32_t, uint32_t>;
  explicit NoteLog(CModuleMgr& manager) : m_manager(manager) { manager.AddListener(this, &NoteLog::Heard); }
  ~NoteLog() { m_manager.RemoveListener(this, &NoteLog::Heard); }
  static void Heard(void* context, uint32_t kind, uint32_t a, uint32_t b) {
    static_cast<NoteLog*>(context)->notes.emplace_back(kind, a, b);
  }
  bool Has(CModuleNote kind, uint32_t a, uint32_t b = 0) const {
    for (const Note& note : notes) {
      if (note == Note(static_cast<uint32_t>(kind), a, b)) return true;
    }
    return false;
  }

  std::vector<Note> notes;

 private:
  CModuleMgr& m_manager;
};

using timer_support::RunDueTimers;

}  // namespace module_test
