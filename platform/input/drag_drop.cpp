#include "platform/input/drag_drop.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

bool IsDragDistance(Point press, Point now) noexcept {
  const int64_t dx = std::llabs(int64_t{now.x} - press.x);
  const int64_t dy = std::llabs(int64_t{now.y} - press.y);
  return std::max(dx, dy) >= kDragStartDistance;
}

std::vector<std::string> MemoryDropData::Formats() const {
  std::vector<std::string> formats;
  for (const auto& [type, bytes] : m_content.entries) formats.push_back(type);
  if (m_content.text) formats.emplace_back("text/plain");
  if (!m_urls.empty()) formats.emplace_back("text/uri-list");
  return formats;
}

std::optional<std::vector<uint8_t>> MemoryDropData::Data(std::string_view mime_type) const {
  for (const auto& [type, bytes] : m_content.entries) {
    if (type == mime_type) return bytes;
  }
  return std::nullopt;
}

}  // namespace platform
