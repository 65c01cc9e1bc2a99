// What runs a serial controller's scenes: a queue of scene indices and one
// output chosen by the document's port text: a named entry of the serial
// port registry (a CSerialPort fed by CPlomSerSender), "OSC" (CPlomSerOsc, to
// 127.0.0.1 on the OSC port) or "Script" (CPlomSerScript). A scene whose link
// is set runs the next scene of the list right after it, before anything
// queued later. Inserting or removing a scene stops after the line under way
// and empties the queue; a port change closes and reopens the output.
// Status (the window shows string n of its status list): 0 no output, 1 open,
// 2 no registry entry of that name or it names no device, 3 the line refused
// the speed, 4 the device is not there or cannot be opened (or was lost while
// sending), 5 busy (another program holds it), 6 any other failure.
// The parent hears "CSerEngine_Changed" when the status, the running row or
// the script note changed.
// Every engine is linked into one list so that a change of the port registry
// can close and reopen all outputs (CloseAllSerOutputs, OpenAllSerOutputs).
// Threads: main thread, except the port's messages, which come on the worker
// under the work lock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "foundation/threads/async.h"
#include "remote/serctlr/ser_osc_side.h"
#include "remote/serctlr/ser_script.h"
#include "remote/serctlr/ser_sender.h"

class COSCSender_UDP;
class CSerialPort;
class CSerScnDoc;

QV_EVENT(CSerEngine_Changed);

class CSerEngine : public LHandler {
 public:
  enum Status : uint32_t {
    kStatusClosed = 0,
    kStatusOpen = 1,
    kStatusNoEntry = 2,
    kStatusSpeedRefused = 3,
    kStatusNotFound = 4,
    kStatusBusy = 5,
    kStatusFailed = 6,
  };
  static constexpr uint32_t kDefaultBaud = 9600;
  static constexpr uint32_t kDefaultOscPort = 51000;
  static constexpr size_t kReadBytes = 16;  // what one read of the discarded input takes

  CSerEngine(LHandler* parent, LAsyncHost* host, CSerScnDoc& doc, COSCSender_UDP* osc_sender);
  ~CSerEngine() override;
  CSerEngine(const CSerEngine&) = delete;
  CSerEngine& operator=(const CSerEngine&) = delete;

  // The user script folder ("usrscptf", a location; empty: the documents
  // folder) and the shared "SerialScripts" folder (a location), for every
  // engine. Tests set their own.
  static LStr& UserScriptFolder() noexcept;
  static LStr& SharedScriptFolder() noexcept;

  void Enqueue(uint32_t index);
  // Runs the first scene named `name`: its index, or -1 when none has it.
  int32_t RunByName(std::string_view name);
  void RunQueue();
  void OpenOutput();
  void CloseOutput();

  uint32_t GetStatus() const noexcept { return m_status; }
  int32_t RunningRow() const noexcept { return m_running; }
  uint32_t Baud() const noexcept { return m_baud; }
  uint32_t OscPort() const noexcept { return m_osc_port; }
  void SetOscPort(uint32_t port) noexcept { m_osc_port = port; }
  size_t QueueLength() const noexcept { return m_queue.size(); }
  CSerialPort& Port() noexcept { return *m_port; }
  // The script side's last problem (none after each open).
  CPlomSerScript::Problem ScriptProblem() const noexcept { return m_note; }
  const std::string& ScriptProblemName() const noexcept { return m_note_name; }
  CPlomSerScript* ScriptSide() noexcept { return m_script.get(); }
  bool IsIdle() const noexcept;

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnDocChange(void* context, uint32_t kind, uint32_t index);
  void SetStatus(uint32_t status);
  void SetRunning(int32_t row);
  void DropQueue();
  // Pops the next scene to run (pushing its linked successor in front);
  // false, with the queue emptied, when there is none.
  bool PopScene(uint32_t& index);
  void Changed();
  void StartRead();

  LAsyncHost* const m_host;
  CSerScnDoc& m_doc;
  COSCSender_UDP* const m_osc_sender;
  std::deque<uint32_t> m_queue;
  std::unique_ptr<CPlomSerOsc> m_osc;
  std::unique_ptr<CPlomSerScript> m_script;
  CPlomSerSender m_sender;
  uint32_t m_baud = kDefaultBaud;
  uint32_t m_osc_port = kDefaultOscPort;
  uint32_t m_status = kStatusClosed;
  int32_t m_running = -1;
  CPlomSerScript::Problem m_note = CPlomSerScript::Problem::kNone;
  std::string m_note_name;
  uint8_t m_scratch[kReadBytes] = {};  // the worker reads into it, under the work lock
  std::unique_ptr<CSerialPort> m_port;  // last: made last, gone first
};

// Every live engine closes (opens) its output: around a change of the port
// registry.
void CloseAllSerOutputs();
void OpenAllSerOutputs();
