/*
 * Runs scenes one after another through the output named by the document's port: OSC, a script or
 * a serial port from the registry. Enqueue adds a row and RunQueue hands rows to the output until
 * it is busy. The output's done message returns to Handle, which calls RunQueue for the next row.
 * Changes of status, running row or script problem go to the parent as CSerEngine_Changed. The
 * engines also stand in one shared list, so a registry change can close and reopen them all.
 */
#include "remote/serctlr/ser_engine.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/serial/serial_port.h"
#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "remote/serctlr/ser_port_reg.h"
#include "remote/serctlr/ser_scene_doc.h"

namespace {

constexpr uint32_t kStopBits = 2;
constexpr uint32_t kNoFlowControl = 0;

// Holds plain pointers without owning them: the constructor adds an engine and the destructor
// takes it out.
std::vector<CSerEngine*>& Engines() {
  static std::vector<CSerEngine*> engines;
  return engines;
}

std::string PathOf(const LStr& location) {
  if (location.IsEmpty()) return {};
  const std::optional<std::string> path = LocationToPath(location);
  return path ? *path : std::string();
}

}  // namespace

void CloseAllSerOutputs() {
  for (CSerEngine* engine : Engines()) engine->CloseOutput();
}

void OpenAllSerOutputs() {
  for (CSerEngine* engine : Engines()) engine->OpenOutput();
}

LStr& CSerEngine::UserScriptFolder() noexcept {
  static LStr folder;
  return folder;
}

LStr& CSerEngine::SharedScriptFolder() noexcept {
  static LStr folder = GetSharedSupportPath("SerialScripts");
  return folder;
}

CSerEngine::CSerEngine(LHandler* parent, LAsyncHost* host, CSerScnDoc& doc, COSCSender_UDP* osc_sender)
    : LHandler(parent),
      m_host(host),
      m_doc(doc),
      m_osc_sender(osc_sender),
      m_sender(this, host),
      m_port(CSerialPort::Create(this, host)) {
  Engines().push_back(this);
  m_doc.AddListener(this, &OnDocChange);
}

CSerEngine::~CSerEngine() {
  m_doc.RemoveListener(this, &OnDocChange);
  std::erase(Engines(), this);
  CloseOutput();
}

// An empty queue is not enough, as the last scene may still be going out or holding.
bool CSerEngine::IsIdle() const noexcept {
  if (!m_queue.empty()) return false;
  if (m_osc) return !m_osc->HasText();
  if (m_script) return !m_script->HasText();
  return !m_sender.IsBusy();
}

void CSerEngine::Changed() { LMessage(CSerEngine_Changed, this, Parent()).Send(); }

// Repeated values send nothing, so the parent hears of real changes alone.
void CSerEngine::SetStatus(uint32_t status) {
  if (m_status == status) return;
  m_status = status;
  Changed();
}

void CSerEngine::SetRunning(int32_t row) {
  if (m_running == row) return;
  m_running = row;
  Changed();
}

void CSerEngine::DropQueue() {
  m_queue.clear();
  SetRunning(-1);
}

void CSerEngine::OnDocChange(void* context, uint32_t kind, uint32_t) {
  auto& self = *static_cast<CSerEngine*>(context);
  // Queued rows are plain indexes. With row 3 waiting, a scene inserted at 1 moves the meant scene
  // to row 4, so the queue is dropped rather than run the wrong one.
  if (kind == CSerScnDoc::kInserted || kind == CSerScnDoc::kRemoved) {
    self.m_sender.Abort();
    self.DropQueue();
  } else if (kind == CSerScnDoc::kPortChanged) {
    self.CloseOutput();
    self.OpenOutput();
  }
}

void CSerEngine::Enqueue(uint32_t index) {
  m_queue.push_back(index);
  RunQueue();
}

// With duplicate names the first scene in the document runs. The answer is its row, or -1 for
// none.
int32_t CSerEngine::RunByName(std::string_view name) {
  for (uint32_t i = 0; i < m_doc.Count(); ++i) {
    if (m_doc.Scene(i)->name == name) {
      Enqueue(i);
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

bool CSerEngine::PopScene(uint32_t& index) {
  if (m_queue.empty()) {
    SetRunning(-1);
    return false;
  }
  index = m_queue.front();
  m_queue.pop_front();
  const CSerScene* scene = m_doc.Scene(index);
  if (!scene) {
    DropQueue();
    return false;
  }
  // A linked scene puts its follower at the front, ahead of rows already waiting: with 2 and 7
  // queued and scene 2 linked, the queue becomes 3, 7. A link on the last scene does nothing.
  if (scene->link && index + 1 < m_doc.Count()) m_queue.push_front(index + 1);
  return true;
}

void CSerEngine::RunQueue() {
  uint32_t index = 0;
  if (m_osc) {
    // Goes on while the output takes scenes at once and stops when it has text pending. An empty
    // queue ends it through PopScene, which also clears the running row.
    while (!m_osc->HasText()) {
      if (!PopScene(index)) return;
      const CSerScene& scene = *m_doc.Scene(index);
      m_osc->Send(static_cast<uint16_t>(m_osc_port), scene.command.View(), scene.hold);
      SetRunning(static_cast<int32_t>(index));
    }
    return;
  }
  if (m_script) {
    const LStr& user = UserScriptFolder();
    // Set on each pass, so a newly chosen folder counts from the next scene without reopening.
    m_script->SetUserFolder(PathOf(user.IsEmpty() ? StdFolder(LStdFolder::kDocuments) : user));
    while (!m_script->HasText()) {
      if (!PopScene(index)) return;
      const CSerScene& scene = *m_doc.Scene(index);
      m_script->Run(scene.command.View(), scene.hold);
      SetRunning(static_cast<int32_t>(index));
    }
    return;
  }
  if (m_port->IsOpen()) {
    if (m_port->HasFailed()) {
      // The device went away; the port looks for it again by itself.
      SetStatus(kStatusNotFound);
      DropQueue();
      return;
    }
    SetStatus(kStatusOpen);
    while (!m_sender.IsBusy()) {
      if (!PopScene(index)) return;
      const CSerScene& scene = *m_doc.Scene(index);
      m_sender.Send(m_port.get(), m_baud, scene.command.View(), SerEolBytes(m_doc.Eol()), m_doc.Escapes(),
                    scene.hold);
      SetRunning(static_cast<int32_t>(index));
    }
    return;
  }
  // With no output open the rows are discarded, so they can't start by surprise when a port is
  // opened later.
  DropQueue();
}

void CSerEngine::StartRead() {
  LHostLock lock(*m_host);
  m_port->Receive(m_scratch);
}

// Expects a closed output, as RunQueue tries OSC, then the script, before the serial port, and a
// leftover one would win over the new choice. An earlier script problem is cleared here.
void CSerEngine::OpenOutput() {
  m_note = CPlomSerScript::Problem::kNone;
  m_note_name.clear();
  const std::string_view port = m_doc.Port().View();
  if (port.empty()) {
    SetStatus(kStatusClosed);
    return;
  }
  if (port == kSerPortOsc) {
    if (!m_osc) m_osc = std::make_unique<CPlomSerOsc>(this, m_host, m_osc_sender);
    SetStatus(kStatusOpen);
    return;
  }
  if (port == kSerPortScript) {
    if (!m_script) m_script = std::make_unique<CPlomSerScript>(this, m_host, PathOf(SharedScriptFolder()));
    SetStatus(kStatusOpen);
    return;
  }
  // Reached after the two fixed names, so a registry entry called the same as one of them is not
  // used.
  const CSerPortEntry* entry = CSerPortReg::Shared().FindByName(port);
  if (!entry || entry->port.IsEmpty()) {
    SetStatus(kStatusNoEntry);
    return;
  }
  const uint32_t bps = entry->bps;
  const int result = m_port->Open(CSerialPortSpec{entry->port, entry->name, LStr()});
  switch (result) {
    case 0:
      // Stops at the first setting refused, and the port is then closed again. m_baud is taken
      // over only once the device accepts the speed, since the sender is given it with each scene.
      if (m_port->SetStopBits(kStopBits) && m_port->SetFlowControl(kNoFlowControl) && m_port->SetSpeed(bps)) {
        m_baud = bps;
        SetStatus(kStatusOpen);
        StartRead();
      } else {
        m_port->Close();
        SetStatus(kStatusSpeedRefused);
      }
      break;
    case 1: SetStatus(kStatusNotFound); break;
    case 2: SetStatus(kStatusBusy); break;
    default: SetStatus(kStatusFailed); break;
  }
}

void CSerEngine::CloseOutput() {
  // The sender stops before the port it writes to is closed. OSC and script objects are destroyed
  // last and made anew by OpenOutput.
  m_sender.Abort();
  DropQueue();
  m_port->Close();
  SetStatus(kStatusClosed);
  m_sender.Reset();
  m_script.reset();
  m_osc.reset();
}

LMessage CSerEngine::Handle(const LMessage& in) {
  if (in.Is(CSerialPort_Sent) && in.Origin() == m_port.get()) {
    m_sender.OnPortSent();
    return LMessage::Empty();
  }
  if (in.Is(CSerialPort_Read) && in.Origin() == m_port.get()) {
    m_port->Receive(m_scratch);  // input is read and thrown away
    return LMessage::Empty();
  }
  if (in.Is(CPlomSerSender_Sent)) {
    // A failed send ends the whole queue, as the rows after it would go to the same lost device.
    if (m_sender.EndedOnFailure()) {
      SetStatus(kStatusNotFound);
      DropQueue();
      return LMessage::Empty();
    }
    RunQueue();
    return LMessage::Empty();
  }
  if (in.Is(CPlomSerOsc_Done) || in.Is(CPlomSerScript_Done)) {
    RunQueue();
    return LMessage::Empty();
  }
  // A note that arrives after the script object was closed is ignored. Changed is called directly,
  // because the status number itself stays the same.
  if (in.Is(CPlomSerScript_Note) && m_script) {
    m_note = m_script->LastProblem();
    m_note_name = m_script->ProblemName();
    Changed();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
