// The headless clipboard: the content kept in memory, as the last
// SetContent left it.
// Main thread only.
#pragma once

#include "platform/system/clipboard.h"

namespace platform::headless {

class MemoryClipboard final : public Clipboard {
 public:
  void SetContent(const ClipboardContent& content) override { m_content = content; }
  std::vector<std::string> Formats() const override;
  std::optional<std::vector<uint8_t>> Data(std::string_view mime_type) const override;
  std::optional<std::string> Text() const override { return m_content.text; }

  void Clear() { m_content = {}; }

 private:
  ClipboardContent m_content;
};

// The instance SystemClipboard() answers with in headless builds.
MemoryClipboard& HeadlessClipboard();

}  // namespace platform::headless
