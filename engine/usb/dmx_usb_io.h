// The I/O object of a USB DMX interface: output frames leave in the
// interface's packet format (engine/usb/usb_packets.h), one write in flight;
// four 64-byte reads stay queued and their packets are cut into frames, of
// which the last two wait for the frames the input pump lends; timing
// requests travel as vendor control requests, one on the wire at a time.
// Output: a frame queued while a write is in flight waits (in order, without
// limit); each frame is copied and completed as its write starts.
// Input: a frame is handed out as soon as it is complete and a lent frame
// waits; the holder's listeners hear its start code and slot count first.
// Timing: a set sends [break, MAB, MBS, 0] (low bytes only) to the OUT
// endpoint; a query reads three little-endian 16-bit values from the IN
// endpoint. Sets go before queries. A stalled request finishes with status
// 2, another failure with 1; a cancelled request is forgotten.
// A read or write that fails while open posts the error notice, which
// becomes "CDmxIo_Close" to the holder on the main thread (several failures
// before it is noted give one message).
// Threads: as CDmxIo (engine/dmx/dmx_io.h). Transfers complete on the
// worker, where output, parsing and delivery run under the work lock;
// timing completions are finished on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/dmx/dmx_io.h"
#include "engine/usb/usb_device.h"
#include "engine/usb/usb_packets.h"
#include "foundation/threads/async_event.h"

class CDmxUsbIo final : public CDmxIo {
 public:
  static constexpr uint32_t kReadSlots = 4;  // reads kept queued (a power of two)

  CDmxUsbIo(LHandler* holder, LAsyncHost* host);
  // Closes; pending timing requests finish with status 1, lent input frames
  // are completed.
  ~CDmxUsbIo() override;

  int Open(std::string_view path) override;
  void Close() override;
  bool IsOpen() const override { return m_open; }
  uint32_t ReleaseNumber() const override { return m_release; }

  void QueueOutput(CDmxFrame& frame) override;
  void CancelOutput(CDmxFrame& frame) override;
  void LendInputFrame(CDmxFrame& frame) override;
  void TakeBackInputFrame(CDmxFrame& frame) override;

  void QueueTimingSet(CDmxTimingReq& request) override;
  void CancelTimingSet(CDmxTimingReq& request) override;
  void QueueTimingQuery(CDmxTimingReq& request) override;
  void CancelTimingQuery(CDmxTimingReq& request) override;

  LMessage Handle(const LMessage& in) override;

 private:
  void PumpOutput();
  void StartReads();
  void DeliverInput();
  void SendTiming();
  void FinishTiming();
  void PostError();
  static void WriteDone(void* context, CUsbRequest& request);
  static void ReadDone(void* context, CUsbRequest& request);
  static void ControlDone(void* context, CUsbRequest& request);
  static void FrameEnded(void* context);

  CUsbDevice m_device;
  LAsyncEvent m_error;         // a transfer failed (worker to main thread)
  LAsyncEvent m_control_done;  // the control request on the wire finished
  bool m_open = false;
  bool m_write_busy = false;
  bool m_failed = false;  // a read or write failed: no more until reopened
  uint32_t m_release = 0;
  CUsbDevice::Pipe m_out_pipe;
  CUsbDevice::Pipe m_in_pipe;
  SSLinkList m_output;  // frames waiting to be written, oldest first
  SSLinkList m_lent;    // frames lent for input, oldest first

  // Input: the read ring and the frames cut from it.
  std::array<CUsbRequest, kReadSlots> m_reads;
  std::array<std::array<uint8_t, kUsbPacketSize>, kReadSlots> m_read_buffers{};
  uint16_t m_reads_issued = 0;
  uint16_t m_reads_consumed = 0;
  CUsbFrameParser m_parser;

  // Output.
  CUsbRequest m_write;
  std::array<uint8_t, kUsbWriteBufferSize> m_write_buffer{};

  // Timing.
  CUsbRequest m_control;
  SSLinkList m_sets;
  SSLinkList m_queries;
  CDmxTimingReq* m_current = nullptr;  // on the wire; null when none or when it was cancelled
  bool m_control_busy = false;
  bool m_control_is_query = false;
  uint32_t m_control_status = 0;
  uint32_t m_control_length = 0;
  std::array<uint8_t, 6> m_reply{};
  std::array<uint8_t, 4> m_set_data{};
};

// Makes the bus the one DMX interfaces are listed from and opened on: the
// device list reads it and every holder opens CDmxUsbIo objects. When the
// bus did not start, one log line says so and the lists stay empty. A null
// bus removes all of that. Main thread; the bus outlives every holder.
void InstallUsbDmx(platform::UsbBus* bus);
