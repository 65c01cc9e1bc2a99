/*
 * Checks, lists and stores connection entries. Ports are clamped whenever an entry is read from a
 * chunk, the preferences or menu text, so later code can count on the range, while addresses are
 * kept as plain text and only judged by IsNetAddressText or resolved by NetConnectAddress. The
 * chunk and the preferences hold the same three values, each with the password scrambled from the
 * same seed, so writer and reader must change together.
 */
#include "remote/peernet/net_host_entry.h"

#include <algorithm>

#include "engine/net/net_address.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/text/crc32.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"
#include "remote/peernet/peer_codec.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr std::string_view kHostPortKey = "port";
constexpr std::string_view kHostAddressKey = "adr";
constexpr std::string_view kPasswordKey = "tel";
constexpr std::string_view kRecentChildPrefix = "netent";
constexpr std::string_view kRecentSeparator = " : ";

std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Takes a signed value so that a negative stored number goes to 10000 instead of wrapping to a
// huge port.
uint32_t ClampNetPort(long port) {
  return static_cast<uint32_t>(std::clamp<long>(port, kNetMinPort, kNetMaxPort));
}

uint32_t NetConnectAddress(std::string_view text) {
  const uint32_t address = ParseIPv4(text);
  if (address == 0 || address == 0xFFFFFFFF || (address >> 24) == 127) return kLoopback;
  return address;
}

bool IsNetAddressText(std::string_view text) {
  uint32_t parts = 0;
  size_t at = 0;
  while (parts < 4) {
    size_t digits = 0;
    uint32_t value = 0;
    // Stopping at four digits keeps value at 9999 or less, so it cannot overflow; four digits are
    // then refused, even "0001".
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
      value = value * 10 + static_cast<uint32_t>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (parts == 4) break;
    if (at >= text.size() || text[at] != '.') return false;
    ++at;
  }
  // Anything after the fourth number fails, such as the last dot of "1.2.3.4.".
  return at == text.size();
}

// Builds a second list and replaces the old one last, so entry may itself be an element of recent.
// Adding a known address and port again moves it to the front with the new password; the same
// address with another port stays as a separate entry.
void AddNetRecent(std::vector<CNetHostEntry>& recent, const CNetHostEntry& entry) {
  std::vector<CNetHostEntry> kept;
  kept.reserve(kNetMaxRecent);
  kept.push_back(entry);
  for (const CNetHostEntry& older : recent) {
    if (kept.size() == kNetMaxRecent) break;
    if (older.address == entry.address && older.port == entry.port) continue;
    kept.push_back(older);
  }
  recent = std::move(kept);
}

std::string NetRecentText(const CNetHostEntry& entry) {
  std::string text = entry.address;
  text += kRecentSeparator;
  text += FormatULong(entry.port).View();
  return text;
}

CNetHostEntry NetRecentFromText(std::string_view text) {
  CNetHostEntry entry;
  const size_t colon = text.find(':');
  std::string_view address = text.substr(0, colon);
  while (!address.empty() && address.back() == ' ') address.remove_suffix(1);
  entry.address = address;
  if (colon != std::string_view::npos) {
    const std::string port(text.substr(colon + 1));
    const long value = TextToLong(port.c_str());
    if (value > 0) entry.port = ClampNetPort(value);
  }
  return entry;
}

void WriteNetcChunk(LChunkWriter& parent, const CNetHostEntry& entry) {
  LChunkWriter chunk(parent, kNetcTag);
  chunk.PutU16(static_cast<uint16_t>(entry.port));
  chunk.PutText(entry.address);
  // The length field has 16 bits, so a longer password is cut to 65535 bytes to keep the field and
  // the bytes in step.
  const std::string_view password =
      std::string_view(entry.password).substr(0, std::min<size_t>(entry.password.size(), 0xFFFF));
  chunk.PutU16(static_cast<uint16_t>(password.size()));
  LInlineTextStream scrambled;
  ScrambleText(password, kPeerSeed, scrambled);
  chunk.PutBytes(BytesOf(scrambled.View()));
}

bool ReadNetcChunk(LChunkReader& chunk, CNetHostEntry* entry) {
  uint32_t port = 0;
  LStr address;
  // Both values are read before the entry is touched, which is what leaves it unchanged on
  // failure.
  if (!chunk.GetU16(port) || !chunk.GetText(address)) return false;
  entry->port = ClampNetPort(port);
  entry->address = std::string(address.View());
  entry->password.clear();
  uint32_t length = 0;
  // A chunk that ends after the address is still valid and gives an empty password.
  if (!chunk.GetU16(length)) return true;
  // Bounding the buffer by the bytes left keeps a false length from reading past the chunk or
  // allocating for it.
  std::vector<uint8_t> stored(std::min<uint64_t>(length, chunk.Remaining()));
  uint64_t count = 0;
  chunk.GetBytes(stored, &count);
  stored.resize(count);
  LInlineTextStream plain;
  UnscrambleText(stored, kPeerSeed, plain);
  entry->password = std::string(plain.View());
  return true;
}

void WriteNetHostEntry(LPrefNode& node, const CNetHostEntry& entry) {
  node.PutInt(kHostPortKey, entry.port);
  node.PutString(kHostAddressKey, entry.address);
  node.PutScrambled(kPasswordKey, entry.password, kPeerSeed);
}

// A missing port or address keeps what the entry already holds, but a missing password empties it.
void ReadNetHostEntry(LPrefNode& node, CNetHostEntry* entry) {
  entry->port = ClampNetPort(node.GetInt(kHostPortKey, entry->port));
  LStr text;
  if (node.GetString(kHostAddressKey, text)) entry->address = std::string(text.View());
  text = LStr();
  entry->password = node.GetScrambled(kPasswordKey, text, kPeerSeed) ? std::string(text.View()) : std::string();
}

void WriteNetRecent(LPrefNode& node, const std::vector<CNetHostEntry>& recent) {
  // Old children go first; otherwise writing three entries over five would leave "netent3" and
  // "netent4" to be read back.
  for (const std::string& name : node.ChildNames()) node.RemoveChild(name);
  for (size_t i = 0; i < recent.size() && i < kNetMaxRecent; ++i) {
    std::string name(kRecentChildPrefix);
    name += FormatULong(i).View();
    LPrefNode child(node, name);
    WriteNetHostEntry(child, recent[i]);
  }
}

std::vector<CNetHostEntry> ReadNetRecent(LPrefNode& node) {
  std::vector<CNetHostEntry> recent;
  for (size_t i = 0; i < kNetMaxRecent; ++i) {
    std::string name(kRecentChildPrefix);
    name += FormatULong(i).View();
    // Find-only keeps reading from creating children. The first missing number ends the list, so
    // entries after a gap are not read.
    LPrefNode child(node, name, LPrefOpen::kFindOnly);
    if (!child.IsOpen()) break;
    CNetHostEntry entry;
    ReadNetHostEntry(child, &entry);
    recent.push_back(std::move(entry));
  }
  return recent;
}
