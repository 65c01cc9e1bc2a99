// The headless URL opener: opens nothing, and keeps every URL it was asked
// to open, in order, for tests to look at. Its answer is true unless a test
// asks it to refuse.
// Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/url_opener.h"

namespace platform::headless {

class RecordingUrlOpener final : public UrlOpener {
 public:
  bool OpenUrl(std::string_view url) override;

  const std::vector<std::string>& OpenedUrls() const noexcept { return m_opened; }
  // Forgets the recorded URLs and answers true again.
  void Reset();
  // Makes OpenUrl answer false (the URL is still recorded), as a desktop
  // without a program for the URL would.
  void SetRefusing(bool refusing) noexcept { m_refusing = refusing; }

 private:
  std::vector<std::string> m_opened;
  bool m_refusing = false;
};

// The instance SystemUrlOpener() answers with in headless builds.
RecordingUrlOpener& HeadlessUrlOpener();

}  // namespace platform::headless
