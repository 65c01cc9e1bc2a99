// What the Network module remembers about connections: the connection entry
// (port, address, password), the recent list, the rules that turn a typed
// address into the one connected to, and their stored forms.
// Recent list: newest first, at most 10; adding an entry puts a copy in
// front and keeps, in order, the first nine older entries that differ from
// it in address or port.
// Addresses: dotted IPv4; an unreadable one, 255.255.255.255 and anything in
// 127.0.0.0/8 connect to 127.0.0.1 (a stored entry may hold any text; the
// connection dialog takes only a readable address).
// 'NETC' chunk (big-endian): u16 port, the address text and a NUL, u16
// password length, then the password scrambled from the seed "RMQT" (each
// byte p sent as p ^ ~(low byte of s), s run as the CRC register over the
// plain bytes: the stored-secret scrambler of crc32.h). A length that runs
// past the chunk is cut at its end. Preferences: "port", "adr", and "tel"
// scrambled with the same seed; the recent list as children "netent0",
// "netent1", ... of a node, of which at most the first 10 are read.
// Passwords are hidden from casual reading only; they are not encrypted.
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LChunkReader;
class LChunkWriter;
class LPrefNode;

inline constexpr uint32_t kNetDefaultPort = 51200;
inline constexpr uint32_t kNetMinPort = 10000;
inline constexpr uint32_t kNetMaxPort = 65535;
inline constexpr size_t kNetMaxRecent = 10;
inline constexpr uint32_t kNetcTag = 0x4E455443;  // 'NETC'

struct CNetHostEntry {
  uint32_t port = kNetDefaultPort;
  std::string address;
  std::string password;
};

// A port from a document or the preferences, held to 10000..65535.
uint32_t ClampNetPort(long port);
// The IPv4 address (host order) a typed address connects to.
uint32_t NetConnectAddress(std::string_view text);
// True for four dotted decimal numbers of 0 to 255 ("192.168.1.20"), the
// only form the connection dialog takes: an empty text or one that does not
// read as an address would connect to this machine instead.
bool IsNetAddressText(std::string_view text);
void AddNetRecent(std::vector<CNetHostEntry>& recent, const CNetHostEntry& entry);
// "address : port", as the recent menu shows an entry, and back (port
// 51200 when the text has none).
std::string NetRecentText(const CNetHostEntry& entry);
CNetHostEntry NetRecentFromText(std::string_view text);

void WriteNetcChunk(LChunkWriter& parent, const CNetHostEntry& entry);
// Reads the body of an opened 'NETC' chunk; false (entry untouched) when it
// ends before the address's NUL.
bool ReadNetcChunk(LChunkReader& chunk, CNetHostEntry* entry);

void WriteNetHostEntry(LPrefNode& node, const CNetHostEntry& entry);
void ReadNetHostEntry(LPrefNode& node, CNetHostEntry* entry);
void WriteNetRecent(LPrefNode& node, const std::vector<CNetHostEntry>& recent);
std::vector<CNetHostEntry> ReadNetRecent(LPrefNode& node);
