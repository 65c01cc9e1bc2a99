// The MIDI system, as the MIDI ports see it: one client under a name, input
// and output ports on it by name, the sources and destinations present with
// their display names, connecting a source to an input port and aiming an
// output port at a destination, sending bytes, and whether a connected
// endpoint is still there.
// Endpoints are known by their display name only (the owning client's name,
// a blank, the port's name), as the user picks and the preferences keep
// them; when two share a name the first in the system's order counts.
// Input arrives as packets of whole MIDI messages (never running status), a
// list of them per delivery, on the backend's own thread ("the MIDI
// thread"); a port's input function runs there, one delivery at a time.
// The Linux backend is the ALSA sequencer; tests use the in-memory one of the
// headless backend.
// Threads: any thread; the backend serialises its calls. DeletePort returns
// after an input delivery to that port in progress has finished.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int kMidiNoPort = -1;

// What connecting a port to an endpoint answers.
enum class MidiConnectResult : uint8_t {
  kConnected = 0,
  kRefused = 1,  // no such port, or the system refused the connection
  kMissing = 2,  // no endpoint with that display name
};

class MidiSystem {
 public:
  // A delivery of packets to an input port (the MIDI thread).
  using InputFn = void (*)(void* context, std::span<const std::span<const uint8_t>> packets);

  MidiSystem() = default;
  virtual ~MidiSystem() = default;
  MidiSystem(const MidiSystem&) = delete;
  MidiSystem& operator=(const MidiSystem&) = delete;

  // Makes the client under that name; false when the system refuses. Once,
  // before any port.
  virtual bool CreateClient(std::string_view name) = 0;
  // A port on the client, or kMidiNoPort. `input` runs with `context` for
  // each delivery from the connected source.
  virtual int CreateInputPort(std::string_view name, void* context, InputFn input) = 0;
  virtual int CreateOutputPort(std::string_view name) = 0;
  virtual void DeletePort(int port) = 0;

  // Display names in the system's order; our own client's ports left out.
  virtual std::vector<std::string> Sources() = 0;
  virtual std::vector<std::string> Destinations() = 0;

  // Connects the source to the input port (or the output port to the
  // destination), dropping the port's earlier connection first.
  virtual MidiConnectResult Connect(int port, std::string_view endpoint) = 0;
  virtual void Disconnect(int port) = 0;
  // Whether the port is connected and its endpoint is still there.
  virtual bool IsConnected(int port) = 0;

  // Sends one packet of 1..255 bytes to the output port's subscribers; false
  // when nothing was sent.
  virtual bool Send(int port, std::span<const uint8_t> bytes) = 0;
};

}  // namespace platform
