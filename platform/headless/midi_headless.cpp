#include "platform/headless/midi_headless.h"

#include <algorithm>

#include "platform/system/clock.h"

namespace platform::headless {

namespace {

bool Has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void Remove(std::vector<std::string>& names, std::string_view name) {
  const auto at = std::find(names.begin(), names.end(), name);
  if (at != names.end()) names.erase(at);
}

}  // namespace

FakeMidiSystem::FakeMidiSystem() = default;
FakeMidiSystem::~FakeMidiSystem() = default;

bool FakeMidiSystem::CreateClient(std::string_view name) {
  std::lock_guard lock(m_mutex);
  if (m_refuse_client) return false;
  m_client = name;
  return true;
}

int FakeMidiSystem::CreateInputPort(std::string_view name, void* context, InputFn input) {
  std::lock_guard lock(m_mutex);
  if (m_client.empty()) return kMidiNoPort;
  Port port;
  port.name = name;
  port.input = true;
  port.context = context;
  port.fn = input;
  m_ports.emplace(m_next_port, std::move(port));
  return m_next_port++;
}

int FakeMidiSystem::CreateOutputPort(std::string_view name) {
  std::lock_guard lock(m_mutex);
  if (m_client.empty()) return kMidiNoPort;
  Port port;
  port.name = name;
  m_ports.emplace(m_next_port, std::move(port));
  return m_next_port++;
}

void FakeMidiSystem::DeletePort(int port) {
  std::lock_guard lock(m_mutex);
  m_ports.erase(port);
}

std::vector<std::string> FakeMidiSystem::Sources() {
  std::lock_guard lock(m_mutex);
  return m_sources;
}

std::vector<std::string> FakeMidiSystem::Destinations() {
  std::lock_guard lock(m_mutex);
  return m_destinations;
}

MidiConnectResult FakeMidiSystem::Connect(int port, std::string_view endpoint) {
  std::lock_guard lock(m_mutex);
  const auto at = m_ports.find(port);
  if (at == m_ports.end()) return MidiConnectResult::kRefused;
  at->second.endpoint.clear();
  if (!Has(at->second.input ? m_sources : m_destinations, endpoint)) return MidiConnectResult::kMissing;
  if (m_refuse_connect) return MidiConnectResult::kRefused;
  at->second.endpoint = endpoint;
  return MidiConnectResult::kConnected;
}

void FakeMidiSystem::Disconnect(int port) {
  std::lock_guard lock(m_mutex);
  const auto at = m_ports.find(port);
  if (at != m_ports.end()) at->second.endpoint.clear();
}

bool FakeMidiSystem::Present(const Port& port) {
  return !port.endpoint.empty() && Has(port.input ? m_sources : m_destinations, port.endpoint);
}

bool FakeMidiSystem::IsConnected(int port) {
  std::lock_guard lock(m_mutex);
  const auto at = m_ports.find(port);
  return at != m_ports.end() && Present(at->second);
}

bool FakeMidiSystem::Send(int port, std::span<const uint8_t> bytes) {
  std::lock_guard lock(m_mutex);
  const auto at = m_ports.find(port);
  if (at == m_ports.end() || at->second.input || bytes.empty() || bytes.size() > 255) return false;
  if (!Present(at->second)) return false;
  m_sent.push_back({MonotonicMs(), at->second.name, at->second.endpoint, {bytes.begin(), bytes.end()}});
  return true;
}

void FakeMidiSystem::SetRefuseClient(bool refuse) {
  std::lock_guard lock(m_mutex);
  m_refuse_client = refuse;
}

void FakeMidiSystem::SetRefuseConnect(bool refuse) {
  std::lock_guard lock(m_mutex);
  m_refuse_connect = refuse;
}

void FakeMidiSystem::PlugSource(std::string name) {
  std::lock_guard lock(m_mutex);
  m_sources.push_back(std::move(name));
}

void FakeMidiSystem::UnplugSource(std::string_view name) {
  std::lock_guard lock(m_mutex);
  Remove(m_sources, name);
}

void FakeMidiSystem::PlugDestination(std::string name) {
  std::lock_guard lock(m_mutex);
  m_destinations.push_back(std::move(name));
}

void FakeMidiSystem::UnplugDestination(std::string_view name) {
  std::lock_guard lock(m_mutex);
  Remove(m_destinations, name);
}

int FakeMidiSystem::Feed(std::string_view source, const std::vector<std::vector<uint8_t>>& packets) {
  std::lock_guard lock(m_mutex);
  if (!Has(m_sources, source)) return 0;
  const std::vector<std::span<const uint8_t>> spans(packets.begin(), packets.end());
  int delivered = 0;
  for (auto& [id, port] : m_ports) {
    if (!port.input || port.endpoint != source || !port.fn) continue;
    port.fn(port.context, spans);
    ++delivered;
  }
  return delivered;
}

std::string FakeMidiSystem::ClientName() {
  std::lock_guard lock(m_mutex);
  return m_client;
}

std::vector<std::string> FakeMidiSystem::InputPorts() {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> names;
  for (const auto& [id, port] : m_ports)
    if (port.input) names.push_back(port.name);
  return names;
}

std::vector<std::string> FakeMidiSystem::OutputPorts() {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> names;
  for (const auto& [id, port] : m_ports)
    if (!port.input) names.push_back(port.name);
  return names;
}

std::vector<FakeMidiSystem::Sent> FakeMidiSystem::SentPackets() {
  std::lock_guard lock(m_mutex);
  return m_sent;
}

void FakeMidiSystem::ClearSent() {
  std::lock_guard lock(m_mutex);
  m_sent.clear();
}

}  // namespace platform::headless
