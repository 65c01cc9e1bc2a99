// An output port of the application's MIDI client, aimed at one destination
// at a time, chosen by display name: the port sends to its subscribers, and
// opening subscribes the destination (so other programs see the connection
// and may subscribe too).
// Short messages leave with their data bytes: a data byte of 128 or more
// means absent, so SendShort(0xC0, 5, 255) sends two bytes and
// SendShort(0xFA, 255, 255) one. A long message goes out as one packet of
// 1..255 bytes.
// Made and deleted on the main thread; Open, Close and the sends on one
// thread at a time (the worker for the MIDI module).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class CMidiOutPort {
 public:
  // Without a client (or when the system refuses the port) the port has no
  // port and every Open answers 1.
  explicit CMidiOutPort(std::string_view port_name);
  virtual ~CMidiOutPort();
  CMidiOutPort(const CMidiOutPort&) = delete;
  CMidiOutPort& operator=(const CMidiOutPort&) = delete;

  // A destination is set.
  virtual bool IsOpen();
  // Closes, then subscribes the destination of that display name: 0 done,
  // 1 no port or refused, 2 no such destination.
  virtual int Open(std::string_view destination);
  virtual void Close();
  // Nothing is sent while no destination is set.
  virtual void SendShort(uint8_t status, uint8_t data1, uint8_t data2);
  // Sends 1..255 bytes; an empty or longer message is not sent.
  virtual void SendLong(std::span<const uint8_t> bytes);

  bool HasPort() const noexcept { return m_port >= 0; }

 private:
  int m_port = -1;
  bool m_open = false;
};
