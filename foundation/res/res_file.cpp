/*
 * Reads a packed container into one shared memory image and builds an index of views into it; the
 * packer writes the same layout. Both constructors end in Open, which keeps the image only if
 * Parse accepts the whole index, so having an image is what being open means. Lookups scan the
 * index and hand out slices that hold the image, so resource bytes stay valid after the file
 * object is gone.
 */
#include "foundation/res/res_file.h"

#include <algorithm>

#include "foundation/files/stream.h"

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'V', 'R', 'S'};
constexpr size_t kHeaderBytes = 12;
constexpr size_t kEntryFixedBytes = 4 + 2 + 2 + 4 + 4;  // all but the name

uint16_t ReadU16(const uint8_t* bytes) { return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]); }
uint32_t ReadU32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

// The whole file, shared by the resources handed out from it.
class LResFile::Image final : public LHandleData {
 public:
  explicit Image(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  std::span<const uint8_t> Bytes() const noexcept { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

namespace {

// One resource's bytes inside the file image.
template <class ImageT>
class LResSlice final : public LResData {
 public:
  // The class is a template because Image is private to LResFile: a member of LResFile can pass
  // the type in, but this class cannot name it.
  LResSlice(const LHandle<ImageT>& image, std::span<const uint8_t> bytes) : m_image(image), m_bytes(bytes) {}
  std::span<const uint8_t> Bytes() const noexcept override { return m_bytes; }

 private:
  // Keeps the image alive for as long as m_bytes points into it.
  LHandle<ImageT> m_image;
  std::span<const uint8_t> m_bytes;
};

}  // namespace

LResFile::LResFile(const LStr& location) {
  LForkStrm stream(location, 0, 0);
  if (!stream.IsOpen()) return;
  const uint64_t size = stream.SeekToEnd();
  if (size < kHeaderBytes || size > kMaxFileBytes) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  stream.SetPos(0);
  if (stream.Read(bytes) != size) return;
  Open(std::move(bytes));
}

LResFile::LResFile(std::vector<uint8_t> bytes) {
  if (bytes.size() > kMaxFileBytes) return;
  Open(std::move(bytes));
}

void LResFile::Open(std::vector<uint8_t> bytes) {
  m_image.Assign(new Image(std::move(bytes)));
  if (Parse()) return;
  // The entries point into the image: neither stays.
  m_entries.clear();
  m_image.Reset();
}

LResFile::~LResFile() = default;

bool LResFile::Parse() {
  const std::span<const uint8_t> bytes = m_image->Bytes();
  m_entries.clear();
  if (bytes.size() < kHeaderBytes || !std::equal(kMagic, kMagic + 4, bytes.begin())) return false;
  if (ReadU16(&bytes[4]) != kVersion) return false;
  const uint32_t count = ReadU32(&bytes[8]);
  // Limits the count before reserve uses it, so a false count cannot ask for huge memory: a
  // 44-byte file has room for (44 - 12) / 16 = 2 entries at most.
  if (count > (bytes.size() - kHeaderBytes) / kEntryFixedBytes) return false;
  m_entries.reserve(count);
  size_t at = kHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (bytes.size() - at < kEntryFixedBytes) return false;
    Entry entry;
    entry.type = ReadU32(&bytes[at]);
    entry.id = static_cast<int16_t>(ReadU16(&bytes[at + 4]));
    const uint16_t name_length = ReadU16(&bytes[at + 6]);
    at += 8;
    // The check above left out the name, so the name and the eight bytes after it are checked
    // here. These checks keep the position within the file, so the subtractions cannot wrap.
    if (bytes.size() - at < size_t{name_length} + 8) return false;
    entry.name = std::string_view(reinterpret_cast<const char*>(&bytes[at]), name_length);
    at += name_length;
    const uint32_t offset = ReadU32(&bytes[at]);
    const uint32_t length = ReadU32(&bytes[at + 4]);
    at += 8;
    // Subtracting avoids the 32-bit overflow that offset + length could have. An empty resource
    // may start exactly at the file's end.
    if (offset > bytes.size() || length > bytes.size() - offset) return false;
    entry.data = bytes.subspan(offset, length);
    m_entries.push_back(entry);
  }
  return true;
}

LHandle<LResData> LResFile::GetResource(uint32_t type, const LResKey& key) {
  if (!IsOpen()) return {};
  for (const Entry& entry : m_entries) {
    if (entry.type != type) continue;
    // An entry with a name is not found by its id, as in LResKey::SameAs; among equal entries the
    // first in the file wins.
    const bool found = key.ByName() ? entry.name == key.name.View() : entry.name.empty() && entry.id == key.id;
    if (found) return LHandle<LResData>(new LResSlice<Image>(m_image, entry.data));
  }
  return {};
}

bool LResFile::Get(LResLoader& loader, const LResKey& key) { return IsOpen() && loader.Load(*this, key); }

std::vector<uint8_t> PackResources(std::span<const LResPackItem> items) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  PutU16(out, LResFile::kVersion);
  PutU16(out, 0);
  PutU32(out, static_cast<uint32_t>(items.size()));
  // Offsets count from the file's start, so the size of the whole index must be known before the
  // first entry is written. A single item named "Main" has its data at 12 + 16 + 4 = 32.
  size_t index_bytes = kHeaderBytes;
  for (const LResPackItem& item : items) index_bytes += kEntryFixedBytes + std::min<size_t>(item.name.size(), 0xFFFF);
  size_t data_at = index_bytes;
  for (const LResPackItem& item : items) {
    const std::string_view name = item.name.substr(0, 0xFFFF);
    PutU32(out, item.type);
    PutU16(out, static_cast<uint16_t>(item.id));
    PutU16(out, static_cast<uint16_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutU32(out, static_cast<uint32_t>(data_at));
    PutU32(out, static_cast<uint32_t>(item.data.size()));
    data_at += item.data.size();
  }
  for (const LResPackItem& item : items) out.insert(out.end(), item.data.begin(), item.data.end());
  return out;
}
