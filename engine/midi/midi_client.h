// The application's one MIDI client, under the product's name: made at
// start-up over the MIDI system the application hands it (none where the
// machine has no MIDI: then every port stays without a port and opening
// answers 1), found by the ports through its global, and deleted at the
// end, after every port.
// Main thread: construction and destruction. The system itself is safe from
// any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class MidiSystem;
}

class CMidiClient {
 public:
  // Makes the client on `system` (may be null); the system outlives it.
  CMidiClient(std::string_view name, platform::MidiSystem* system);
  ~CMidiClient();
  CMidiClient(const CMidiClient&) = delete;
  CMidiClient& operator=(const CMidiClient&) = delete;

  // The one client of the process, or null.
  static CMidiClient* Get() noexcept;
  // The one client's system; null without a client or a system.
  static platform::MidiSystem* ClientSystem() noexcept;

  // The system the client lives on; null when there is none or it refused
  // the client.
  platform::MidiSystem* System() const noexcept { return m_system; }

  // Display names of the sources and destinations present, in the system's
  // order; empty without a system.
  std::vector<std::string> Sources() const;
  std::vector<std::string> Destinations() const;

 private:
  platform::MidiSystem* m_system = nullptr;
};
