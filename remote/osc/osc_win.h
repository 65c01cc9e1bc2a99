// The OSC module's window (kind 13): either sends every DMX frame that
// reaches the module as one OSC blob, or turns the OSC messages the
// application receives into DMX levels on its output.
// Controls: "opmode" (0 off, 1 send, 2 receive), "dmxout" (the network
// driver's output mode: 0 input passes, 1 received, 2 received while fresh
// else input, 3 the higher of both per slot; 2 counts as 0 while sending),
// "udpport" (default "51000") and "oscaddr" (default "/dmx").
// Send: each frame (start code and slots, at most 513 bytes) goes as one
// blob to "oscaddr" on 127.0.0.1, port "udpport", through the application's
// OSC sender, which is opened first (the status tells a refusal: 1 failed,
// 2 in use). An empty port hands each message to the application's own OSC
// listeners instead of the network; an empty address sends nothing.
// Receive: the messages OscToDmx takes for "oscaddr" (osc_input.h) reach the
// driver as received frames.
// While sending, "udpport" and "oscaddr" and their labels are disabled;
// while receiving only "oscaddr". Every change of "opmode" stops and starts
// again; the fields are read again on every change (under the engine lock).
// Keys: "opmode", "dmxout" (integers), "udpport", "oscaddr" (texts), then the
// base's "wpos". Chunk 'OSCI': u16 opmode, u16 dmxout (big-endian), the
// udpport text and the oscaddr text, each NUL-terminated, then the base's
// 'DMUI'; a shorter chunk leaves the later fields as they were.
// Texts: 'CST#' "QVOSCWIN": 0 the title, 1-5 the labels (mode, output,
// port, the note beside the port, address), 6-8 the opmode items, 9-12 the
// dmxout items; 'CST#' "QVOSCSTAT": the status texts 0 off, 1 the sender
// failed, 2 its port is in use, 3 running. Layout 'LAYO' "QVOSCWIN": panes
// 1-5 the labels, 6 opmode, 7 dmxout, 8 udpport, 9 oscaddr, 10 the status.
// Main thread; the frame callback and the hub listener run on the worker
// under the engine lock.
#pragma once

#include <cstdint>
#include <string>

#include "engine/drivers/net_driver.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "remote/osc/osc_input.h"
#include "ui/controls/popup_list.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

class COSCSender_UDP;

class COscWin : public CModuleWin, public CModulePlace<COscWin> {
 public:
  static constexpr uint32_t kKind = 13;
  // Resource names: its texts and layout, its status texts.
  static constexpr char kTextsName[] = "QVOSCWIN";
  static constexpr char kStatusName[] = "QVOSCSTAT";
  static constexpr int32_t kWindowStyle = 3;  // titled, closable, miniaturizable; no menu bar
  // Where a new OSC window opens while the kind has none saved.
  static constexpr CLRect kDefaultPlace{460, 80, 460 + 320, 80 + 170};
  static constexpr uint32_t kTagOsc = 0x4F534349;  // 'OSCI'
  enum class Running : uint8_t { kStopped = 0, kSending = 1, kReceiving = 2 };
  enum Status : uint32_t { kStatusOff = 0, kStatusFailed = 1, kStatusInUse = 2, kStatusRunning = 3 };
  static constexpr uint32_t kDefaultPort = 51000;

  // `hub` and `sender` are the application's (null: none, as in tests that
  // give nothing).
  COscWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver, COscInHub* hub,
          COSCSender_UDP* sender);
  ~COscWin() override;

  // The factory's maker of kind 13: a network driver, then its window, with
  // the application's OSC objects.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);

  LPopupList& ModePopup() noexcept { return m_opmode; }
  LPopupList& OutputPopup() noexcept { return m_dmxout; }
  LEditText& PortField() noexcept { return m_udpport; }
  LEditText& AddressField() noexcept { return m_oscaddr; }
  Running GetRunning() const noexcept { return m_running; }
  uint32_t GetStatus() const noexcept { return m_status; }
  const LStr& StatusText() const noexcept { return m_status_text; }
  // The port the frames go to, -1 for this program's own listeners.
  int32_t DestPort() const noexcept { return m_dest_port; }
  // What the received messages made so far (tests).
  const SOscDmxFrames& ReceivedFrames() const noexcept { return m_frames; }

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnFrame(void* context, CDmxFrame& frame);
  static void OnMessage(void* context, COscPattern& pattern, const COscArgList& args);
  void Stop();
  void Start();
  void ApplyOutputMode();
  void ApplyEnabling();
  void ReadFields();
  void ShowStatus(uint32_t status);
  // Stop, start, enabling and the fields, after anything was read.
  void Restart();

  LAsyncHost* const m_host;
  CNetDriver* const m_driver;  // owned by the module manager's entry
  COscInHub* const m_hub;
  COSCSender_UDP* const m_sender;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStrListResRef m_status_texts;
  LTextPane m_mode_label;
  LTextPane m_output_label;
  LTextPane m_port_label;
  LTextPane m_port_note;
  LTextPane m_address_label;
  LPopupList m_opmode;
  LPopupList m_dmxout;
  LEditText m_udpport;
  LEditText m_oscaddr;
  LTextPane m_status_pane;
  Running m_running = Running::kStopped;
  uint32_t m_status = kStatusOff;
  LStr m_status_text;
  // Read on the worker, written under the engine lock.
  int32_t m_dest_port = kDefaultPort;
  std::string m_address = "/dmx";
  COscPattern m_loop_pattern;  // the address as a pattern, for frames kept in this program
  COscArgList m_loop_args;
  SOscDmxFrames m_frames;
};
