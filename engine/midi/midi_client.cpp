/*
 * Publishes the client through an atomic global, so ports can look up its system without being
 * handed it.
 */
#include "engine/midi/midi_client.h"

#include <atomic>

#include "platform/devices/midi_system.h"

namespace {

std::atomic<CMidiClient*> g_client{nullptr};

}  // namespace

CMidiClient::CMidiClient(std::string_view name, platform::MidiSystem* system) {
  if (system && system->CreateClient(name)) m_system = system;
  // Published even without a system; callers then get a null system.
  g_client.store(this);
}

CMidiClient::~CMidiClient() {
  CMidiClient* self = this;
  // Clears the global only if it still names this client, so a client made later stays registered.
  g_client.compare_exchange_strong(self, nullptr);
}

CMidiClient* CMidiClient::Get() noexcept { return g_client.load(); }

platform::MidiSystem* CMidiClient::ClientSystem() noexcept {
  CMidiClient* client = Get();
  return client ? client->System() : nullptr;
}

std::vector<std::string> CMidiClient::Sources() const {
  return m_system ? m_system->Sources() : std::vector<std::string>{};
}

std::vector<std::string> CMidiClient::Destinations() const {
  return m_system ? m_system->Destinations() : std::vector<std::string>{};
}
