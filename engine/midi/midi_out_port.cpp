/*
 * Sends MIDI bytes to one connected destination through a port created once with the object. Open
 * selects the destination and sets the flag that the sends check; Close clears it and disconnects.
 * Short messages are cut to the data bytes they carry and then go out by the same path as long
 * ones, so the open and size checks sit in one place.
 */
#include "engine/midi/midi_out_port.h"

#include "engine/midi/midi_client.h"
#include "platform/devices/midi_system.h"

namespace {

constexpr uint8_t kDataAbsent = 0x80;  // a data byte at or above this is not sent
constexpr size_t kLongMax = 255;       // bytes in one packet

}  // namespace

CMidiOutPort::CMidiOutPort(std::string_view port_name) {
  if (platform::MidiSystem* system = CMidiClient::ClientSystem()) {
    m_port = system->CreateOutputPort(port_name);
  }
}

CMidiOutPort::~CMidiOutPort() {
  if (m_port < 0) return;
  if (platform::MidiSystem* system = CMidiClient::ClientSystem()) system->DeletePort(m_port);
}

bool CMidiOutPort::IsOpen() { return m_open; }

int CMidiOutPort::Open(std::string_view destination) {
  platform::MidiSystem* system = CMidiClient::ClientSystem();
  if (m_port < 0 || !system) return 1;
  // The old destination is dropped before the new one is tried, so results 1 and 2 from the
  // connection leave the port closed.
  Close();
  switch (system->Connect(m_port, destination)) {
    case platform::MidiConnectResult::kConnected:
      m_open = true;
      return 0;
    case platform::MidiConnectResult::kMissing:
      return 2;
    case platform::MidiConnectResult::kRefused:
      break;
  }
  return 1;
}

void CMidiOutPort::Close() {
  if (!m_open) return;
  // Cleared before the system is looked up, so the port counts as closed even when there is no
  // system to tell.
  m_open = false;
  if (platform::MidiSystem* system = CMidiClient::ClientSystem()) system->Disconnect(m_port);
}

void CMidiOutPort::SendShort(uint8_t status, uint8_t data1, uint8_t data2) {
  const uint8_t bytes[3] = {status, data1, data2};
  size_t size = 3;
  // An absent first data byte drops the second too: SendShort(0xC0, 200, 5) sends the status
  // alone.
  if (data1 >= kDataAbsent)
    size = 1;
  else if (data2 >= kDataAbsent)
    size = 2;
  SendLong(std::span<const uint8_t>(bytes, size));
}

void CMidiOutPort::SendLong(std::span<const uint8_t> bytes) {
  if (!m_open || bytes.empty() || bytes.size() > kLongMax) return;
  if (platform::MidiSystem* system = CMidiClient::ClientSystem()) system->Send(m_port, bytes);
}
