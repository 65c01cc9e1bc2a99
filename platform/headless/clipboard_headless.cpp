#include "platform/headless/clipboard_headless.h"

namespace platform {
namespace headless {

std::vector<std::string> MemoryClipboard::Formats() const {
  std::vector<std::string> formats;
  for (const auto& [mime, bytes] : m_content.entries) formats.push_back(mime);
  if (m_content.text) formats.emplace_back("text/plain");
  return formats;
}

std::optional<std::vector<uint8_t>> MemoryClipboard::Data(std::string_view mime_type) const {
  for (const auto& [mime, bytes] : m_content.entries) {
    if (mime == mime_type) return bytes;
  }
  return std::nullopt;
}

MemoryClipboard& HeadlessClipboard() {
  static MemoryClipboard clipboard;
  return clipboard;
}

}  // namespace headless

Clipboard& SystemClipboard() { return headless::HeadlessClipboard(); }

}  // namespace platform
