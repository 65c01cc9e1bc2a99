// The holder through which a flow's DMX interface takes output frames, lends
// input frames and receives its timing, and the I/O object it owns while an
// interface device is open.
// A holder owns at most one I/O object (CDmxIo), made by the process-wide I/O
// maker when the holder is opened on a device path. Without one, output
// frames are completed at once (handed back and lost), so the stages upstream
// keep running; input frames lent meanwhile wait in the holder and move to
// the next I/O object that opens; a timing request is answered at once with
// status 1. An I/O object that fails sends "CDmxIo_Close" to its holder,
// which passes it on to its own parent (the module manager) as
// "CDmxIoH_Close" with the holder as origin; the manager closes the holder.
// The I/O objects that talk to USB devices (engine/usb/dmx_usb_io.h) are
// made by the maker InstallUsbDmx installs; without a maker no holder can
// open (Open answers 1).
// Timing requests: a set sends (break, mark after break, mark between slots)
// to the device; a query reads them back into the request. Each finishes
// through its completion function on the main thread (with no I/O object:
// at once, status 1). Frame listeners hear the start code and slot count of
// every input frame the I/O object hands out, on the worker under the engine
// lock; they are added and removed under that lock.
// Holders are opened and closed on the main thread, which takes the engine
// lock around every change that the worker can see; PutOutput, CancelOutput
// and the input-frame calls run on the worker, or on another thread holding
// the engine lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/dmx/dmx_frame.h"
#include "engine/dmx/ifc_timing.h"
#include "foundation/containers/array.h"
#include "foundation/containers/link_list.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

// From an I/O object to its holder, and from a holder to its parent.
QV_EVENT(CDmxIo_Close);
QV_EVENT(CDmxIoH_Close);

// A request to set or read back an interface's output timing, owned by the
// caller until its completion function has run (or it was cancelled).
// Status 0: done (a query's timing now holds the device's values); 1: failed,
// no device, or the I/O object went away; 2: not supported or refused by the
// device.
struct CDmxTimingReq : public SSLink {
  enum Status : uint32_t { kDone = 0, kFailed = 1, kRefused = 2 };
  using DoneFn = void (*)(void* context, CDmxTimingReq& request, uint32_t status);

  CDmxTiming timing;
  void* context = nullptr;
  DoneFn done = nullptr;

  // Calls the completion function, if any; the request may be gone after.
  void Finish(uint32_t status) {
    if (done) done(context, *this, status);
  }
};

class CDmxIoH;

// One open (or failed) interface device. The holder is its parent. Its
// destructor completes the input frames lent to it and finishes pending
// timing requests with status 1.
class CDmxIo : public LHandler {
 public:
  CDmxIo(LHandler* parent, LAsyncHost* host) noexcept : LHandler(parent), m_host(host) {}

  LAsyncHost* Host() const noexcept { return m_host; }

  // Opens the device named by its path: 0 open (also when already open),
  // 1 failed, 2 the device is held by another program.
  virtual int Open(std::string_view path) = 0;
  // Closes the device; queued output frames are completed.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The device's release number (USB bcdDevice) read at open; 0 when the
  // device does not report it.
  virtual uint32_t ReleaseNumber() const { return 0; }

  virtual void QueueOutput(CDmxFrame& frame) = 0;
  virtual void CancelOutput(CDmxFrame& frame) = 0;
  // A frame to be filled with the next input frame, completed when filled.
  virtual void LendInputFrame(CDmxFrame& frame) = 0;
  virtual void TakeBackInputFrame(CDmxFrame& frame) = 0;

  // Sends the timing to the device; the request finishes later (or at
  // once). Without support it finishes at once with status 2.
  virtual void QueueTimingSet(CDmxTimingReq& request) { request.Finish(CDmxTimingReq::kRefused); }
  // A cancelled request is forgotten: its completion function is not called.
  virtual void CancelTimingSet(CDmxTimingReq&) {}
  // Reads the device's timing into the request; the request finishes later
  // (or at once). Without support it finishes at once with status 2.
  virtual void QueueTimingQuery(CDmxTimingReq& request) { request.Finish(CDmxTimingReq::kRefused); }
  virtual void CancelTimingQuery(CDmxTimingReq&) {}

 protected:
  // Tells the holder that the device failed ("CDmxIo_Close").
  void ReportFailure() { LMessage(CDmxIo_Close, this, Parent()).Send(); }
  // Tells the holder's frame listeners of an input frame handed out: its
  // start code and slot count. Worker thread, under the engine lock.
  void FrameDelivered(uint8_t start_code, uint32_t slot_count) noexcept;

  LAsyncHost* const m_host;

 private:
  friend class CDmxIoH;
  CDmxIoH* m_relay = nullptr;  // the holder that keeps this object, once open
};

// Makes the I/O object for a holder (its parent) and host; null when none
// can be made.
using CDmxIoMaker = std::function<std::unique_ptr<CDmxIo>(LHandler* holder, LAsyncHost* host)>;
// Installs the maker every holder uses from now on (an empty one: none).
// Main thread, while no holder is being opened.
void SetDmxIoMaker(CDmxIoMaker maker);

class CDmxIoH : public LHandler {
 public:
  // Called with each input frame's start code and slot count.
  using FrameListenerFn = void (*)(void* context, uint8_t start_code, uint32_t slot_count);

  // `parent` is the module manager.
  CDmxIoH(LHandler* parent, LAsyncHost* host) noexcept : LHandler(parent), m_host(host) {}
  // Closes the I/O object; lent input frames are left where they are (their
  // owner takes them back first).
  ~CDmxIoH() override;

  LAsyncHost* Host() const noexcept { return m_host; }

  // Opens an I/O object on the device path: 0 open (an already open holder
  // keeps its device and answers 0), 1 failed, 2 held by another program.
  // On success the input frames waiting in the holder move to it.
  int Open(std::string_view path);
  // Closes and destroys the I/O object, if any (which completes the input
  // frames lent to it).
  void Close();
  bool IsOpen() const;
  // The I/O object's release number; 0 without one.
  uint32_t ReleaseNumber() const;

  // Queues a frame for writing; with no I/O object it is completed at once.
  void PutOutput(CDmxFrame& frame) noexcept;
  // Takes a frame out of the output queue (its owner withdrew it).
  void CancelOutput(CDmxFrame& frame) noexcept;
  // Gives a frame to be filled with input; it waits in the holder while no
  // I/O object is open.
  void LendInputFrame(CDmxFrame& frame);
  void TakeBackInputFrame(CDmxFrame& frame);

  // Pass the request to the I/O object; without one it finishes at once
  // with status 1. Configure sends request.timing; QueryTiming fills it.
  void Configure(CDmxTimingReq& request);
  void CancelConfigure(CDmxTimingReq& request);
  void QueryTiming(CDmxTimingReq& request);
  void CancelQuery(CDmxTimingReq& request);

  // Main thread; each takes the engine lock. A pair added twice is kept
  // once. False only when memory runs out.
  bool AddListener(void* context, FrameListenerFn listener);
  void RemoveListener(void* context, FrameListenerFn listener);
  // Calls every frame listener (worker thread, under the engine lock).
  void RelayFrame(uint8_t start_code, uint32_t slot_count) noexcept;

  // "CDmxIo_Close" from its own I/O object becomes "CDmxIoH_Close" to the
  // holder's parent.
  LMessage Handle(const LMessage& in) override;

 private:
  LAsyncHost* const m_host;
  std::unique_ptr<CDmxIo> m_io;
  SSLinkList m_pending_input;  // frames lent while there is no open I/O object
  LListenerArray<FrameListenerFn> m_listeners;
};
