// An in-memory MIDI system for tests: sources and destinations a test plugs
// and unplugs by display name, input fed to a source as packets (delivered
// to every input port connected to it, on the feeding thread, which plays
// the MIDI thread), and a log of every packet sent with the clock's time
// (platform::MonotonicMs, so a ManualClock stamps it).
// Any thread; every call takes the system's mutex, input deliveries
// included, so DeletePort waits for a delivery in progress.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices/midi_system.h"

namespace platform::headless {

class FakeMidiSystem final : public MidiSystem {
 public:
  struct Sent {
    uint64_t ms = 0;            // the clock when it was sent
    std::string port;           // our output port's name
    std::string destination;    // the display name it was aimed at
    std::vector<uint8_t> bytes;
  };

  FakeMidiSystem();
  ~FakeMidiSystem() override;

  // ---- MidiSystem
  bool CreateClient(std::string_view name) override;
  int CreateInputPort(std::string_view name, void* context, InputFn input) override;
  int CreateOutputPort(std::string_view name) override;
  void DeletePort(int port) override;
  std::vector<std::string> Sources() override;
  std::vector<std::string> Destinations() override;
  MidiConnectResult Connect(int port, std::string_view endpoint) override;
  void Disconnect(int port) override;
  bool IsConnected(int port) override;
  bool Send(int port, std::span<const uint8_t> bytes) override;

  // ---- Scripting
  void SetRefuseClient(bool refuse);
  void SetRefuseConnect(bool refuse);
  void PlugSource(std::string name);
  void UnplugSource(std::string_view name);
  void PlugDestination(std::string name);
  void UnplugDestination(std::string_view name);
  // Delivers the packets to the input ports connected to the source; answers
  // how many ports took them.
  int Feed(std::string_view source, const std::vector<std::vector<uint8_t>>& packets);

  // ---- Reading
  std::string ClientName();              // empty before CreateClient
  std::vector<std::string> InputPorts();  // names of the ports that exist
  std::vector<std::string> OutputPorts();
  std::vector<Sent> SentPackets();
  void ClearSent();

 private:
  struct Port {
    std::string name;
    bool input = false;
    void* context = nullptr;
    InputFn fn = nullptr;
    std::string endpoint;  // connected to; empty when not
  };

  bool Present(const Port& port);

  std::recursive_mutex m_mutex;
  bool m_refuse_client = false;
  bool m_refuse_connect = false;
  std::string m_client;
  std::vector<std::string> m_sources;
  std::vector<std::string> m_destinations;
  std::map<int, Port> m_ports;
  int m_next_port = 0;
  std::vector<Sent> m_sent;
};

}  // namespace platform::headless
