// MIDI input: the input port on the application's MIDI client, the message
// it hands its listener, and the splitting of the byte packets a MIDI source
// delivers into those messages.
// A packet is scanned from its first byte: a channel status (0x80-0xEF)
// takes two data bytes, or one for program change and channel pressure
// (0xC0-0xDF); 0xF1 and 0xF3 take one, 0xF2 two, the other one-byte system
// messages (0xF6, 0xF8, 0xFA-0xFC, 0xFE, 0xFF) none. 0xF4, 0xF5, 0xF9 and
// 0xFD end the whole packet list. Any other byte (0xF0, 0xF7, or a data byte
// where a status byte belongs) starts a long message that runs to the end of
// its packet. Running status is not supported: the ALSA sequencer hands over
// whole messages.
// A message cut short (by the end of its packet, or by a status byte where a
// data byte belongs) is dropped; the scan goes on at that status byte.
// Nothing is read past a packet.
// Parsing runs on the caller's thread (the MIDI thread for a port).
// The port: made and deleted on the main thread; Open, Close and IsOpen on
// one thread at a time. The listener runs on the MIDI thread, one message
// per call; context and listener are exchanged under the port's mutex (read
// once per delivery), and Close does not wait for a delivery in progress
// (deleting the port does).
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

// One complete MIDI message.
struct MidiInEvent {
  // The status byte; for a long message, its first byte (0xF0, or the stray
  // data byte that started it).
  uint8_t status = 0;
  // The data bytes the status takes; a byte it does not take is 0.
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  // A long message, from its first byte to the end of its packet; empty for
  // channel and system common messages. Valid only during the callback.
  std::span<const uint8_t> long_bytes;
};

// Called once per message, in arrival order.
using MidiInFn = void (*)(void* context, const MidiInEvent& event);

// Delivers the messages of one packet. False when the packet held a byte
// that ends the whole packet list (later packets must not be read).
bool ParseMidiPacket(std::span<const uint8_t> packet, void* context, MidiInFn callback);

// Delivers the messages of each packet in order, up to a byte that ends the
// list.
void ParseMidiPackets(std::span<const std::span<const uint8_t>> packets, void* context,
                      MidiInFn callback);

// An input port of the application's MIDI client, connected to one source
// at a time, chosen by display name.
class CMidiInPort {
 public:
  // Without a client (or when the system refuses the port) the port has no
  // port and every Open answers 1.
  explicit CMidiInPort(std::string_view port_name);
  virtual ~CMidiInPort();
  CMidiInPort(const CMidiInPort&) = delete;
  CMidiInPort& operator=(const CMidiInPort&) = delete;

  // A source is connected and still there.
  virtual bool IsOpen();
  // Closes, then connects the source of that display name and stores the
  // listener: 0 connected, 1 no port or the connection was refused, 2 no
  // such source.
  virtual int Open(std::string_view source, void* context, MidiInFn callback);
  // Drops the connection; the listener stays stored.
  virtual void Close();

  bool HasPort() const noexcept { return m_port >= 0; }

 private:
  static void Deliver(void* self, std::span<const std::span<const uint8_t>> packets);

  std::recursive_mutex m_mutex;  // guards the listener
  void* m_context = nullptr;
  MidiInFn m_callback = nullptr;
  int m_port = -1;
  bool m_connected = false;
};
