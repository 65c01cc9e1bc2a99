/*
 * Splits delivered byte packets into single MIDI messages and owns the input port they arrive on.
 * The constructor hands the system Deliver together with the port object; Deliver later copies the
 * stored listener under the mutex and runs the parser, which calls that listener for each message
 * it completes. Open stores the listener once the connection stands, while Close drops the
 * connection and leaves the listener alone. The client's system is looked up again at each use and
 * may be null.
 */
#include "engine/midi/midi_in_port.h"

#include "engine/midi/midi_client.h"
#include "platform/devices/midi_system.h"

namespace {

constexpr int kEndsList = -1;   // the byte ends the packet list
constexpr int kLongMessage = -2;  // the byte starts a long message

// The data bytes a status byte takes, or one of the two markers above.
int DataBytesOf(uint8_t status) noexcept {
  if (status < 0x80) return kLongMessage;  // a data byte where a status belongs
  if (status < 0xC0) return 2;
  if (status < 0xE0) return 1;
  if (status < 0xF0) return 2;
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 1;
    case 0xF2:
      return 2;
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
    case 0xFF:
      return 0;
    case 0xF4:
    case 0xF5:
    case 0xF9:
    case 0xFD:
      return kEndsList;
    default:  // 0xF0, 0xF7
      return kLongMessage;
  }
}

}  // namespace

bool ParseMidiPacket(std::span<const uint8_t> packet, void* context, MidiInFn callback) {
  size_t at = 0;
  while (at < packet.size()) {
    const uint8_t status = packet[at];
    const int data_bytes = DataBytesOf(status);
    // Messages already handed over from this packet stay delivered; false makes ParseMidiPackets
    // skip the packets that follow.
    if (data_bytes == kEndsList) return false;
    MidiInEvent event;
    event.status = status;
    if (data_bytes == kLongMessage) {
      event.long_bytes = packet.subspan(at);
      callback(context, event);
      return true;
    }
    ++at;
    int taken = 0;
    // For 90 3C 91 40 7F the loop takes 3C and stops at 91, so one of two bytes is there and
    // nothing is delivered; the outer loop then reads 91 40 7F as a whole message.
    while (taken < data_bytes && at < packet.size() && packet[at] < 0x80) {
      (taken == 0 ? event.data1 : event.data2) = packet[at];
      ++taken;
      ++at;
    }
    if (taken == data_bytes) callback(context, event);
  }
  return true;
}

void ParseMidiPackets(std::span<const std::span<const uint8_t>> packets, void* context,
                      MidiInFn callback) {
  for (std::span<const uint8_t> packet : packets)
    if (!ParseMidiPacket(packet, context, callback)) return;
}

CMidiInPort::CMidiInPort(std::string_view port_name) {
  if (platform::MidiSystem* system = CMidiClient::ClientSystem()) {
    m_port = system->CreateInputPort(port_name, this, Deliver);
  }
}

CMidiInPort::~CMidiInPort() {
  if (m_port < 0) return;
  if (platform::MidiSystem* system = CMidiClient::ClientSystem()) system->DeletePort(m_port);
}

bool CMidiInPort::IsOpen() {
  platform::MidiSystem* system = CMidiClient::ClientSystem();
  // The flag stays set until Close, so the system is asked as well to notice a source that has
  // gone away.
  return m_connected && m_port >= 0 && system && system->IsConnected(m_port);
}

int CMidiInPort::Open(std::string_view source, void* context, MidiInFn callback) {
  platform::MidiSystem* system = CMidiClient::ClientSystem();
  if (m_port < 0 || !system) return 1;
  // Dropping the old connection first means a failed Open leaves the port unconnected, with the
  // earlier listener still stored.
  Close();
  switch (system->Connect(m_port, source)) {
    case platform::MidiConnectResult::kConnected:
      break;
    case platform::MidiConnectResult::kMissing:
      return 2;
    case platform::MidiConnectResult::kRefused:
      return 1;
  }
  {
    std::lock_guard lock(m_mutex);
    // Both change under one lock, so a delivery cannot pair the new context with the old callback.
    m_context = context;
    m_callback = callback;
  }
  m_connected = true;
  return 0;
}

void CMidiInPort::Close() {
  if (!m_connected) return;
  m_connected = false;
  if (platform::MidiSystem* system = CMidiClient::ClientSystem()) system->Disconnect(m_port);
}

void CMidiInPort::Deliver(void* self, std::span<const std::span<const uint8_t>> packets) {
  auto* port = static_cast<CMidiInPort*>(self);
  void* context = nullptr;
  MidiInFn callback = nullptr;
  {
    // The pair is copied and the lock released before parsing, so a slow listener does not hold up
    // Open.
    std::lock_guard lock(port->m_mutex);
    context = port->m_context;
    callback = port->m_callback;
  }
  // Messages that arrive before a listener is stored find none.
  if (callback) ParseMidiPackets(packets, context, callback);
}
