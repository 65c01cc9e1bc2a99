#include "platform/system/clipboard.h"

namespace platform {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

uint32_t GetU32(std::span<const uint8_t> bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

std::string ClipboardMimeType(std::string_view type) {
  std::string mime(kClipboardMimePrefix);
  mime.append(type);
  return mime;
}

std::vector<uint8_t> FrameClipboardItems(std::span<const std::span<const uint8_t>> items) {
  size_t total = 4;
  for (const auto& item : items) total += 4 + item.size();
  std::vector<uint8_t> out;
  out.reserve(total);
  PutU32(out, static_cast<uint32_t>(items.size()));
  for (const auto& item : items) {
    PutU32(out, static_cast<uint32_t>(item.size()));
    out.insert(out.end(), item.begin(), item.end());
  }
  return out;
}

std::optional<std::vector<std::span<const uint8_t>>> UnframeClipboardItems(std::span<const uint8_t> entry) {
  if (entry.size() < 4) return std::nullopt;
  const uint32_t count = GetU32(entry);
  entry = entry.subspan(4);
  // Every item takes at least its four length bytes: a count beyond that is
  // refused before anything is reserved for it.
  if (count > entry.size() / 4) return std::nullopt;
  std::vector<std::span<const uint8_t>> items;
  items.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (entry.size() < 4) return std::nullopt;
    const uint32_t length = GetU32(entry);
    entry = entry.subspan(4);
    if (length > entry.size()) return std::nullopt;
    items.push_back(entry.first(length));
    entry = entry.subspan(length);
  }
  if (!entry.empty()) return std::nullopt;
  return items;
}

ClipboardEntry::ClipboardEntry(const Clipboard& clipboard, std::string_view type) {
  auto data = clipboard.Data(ClipboardMimeType(type));
  if (!data) return;
  m_bytes = std::move(*data);
  // The views point into m_bytes, whose buffer a move hands on unchanged.
  if (auto items = UnframeClipboardItems(m_bytes)) m_items = std::move(*items);
}

std::optional<std::span<const uint8_t>> ClipboardEntry::Item(size_t index) const {
  if (index >= m_items.size()) return std::nullopt;
  return m_items[index];
}

size_t ClipboardItemCount(const Clipboard& clipboard, std::string_view type) {
  return ClipboardEntry(clipboard, type).Count();
}

std::optional<std::vector<uint8_t>> ReadClipboardItem(const Clipboard& clipboard, std::string_view type,
                                                      size_t index) {
  const ClipboardEntry entry(clipboard, type);
  const auto item = entry.Item(index);
  if (!item) return std::nullopt;
  return std::vector<uint8_t>(item->begin(), item->end());
}

}  // namespace platform
