#include "platform/headless/url_opener_headless.h"

namespace platform {
namespace headless {

bool RecordingUrlOpener::OpenUrl(std::string_view url) {
  m_opened.emplace_back(url);
  return !m_refusing;
}

void RecordingUrlOpener::Reset() {
  m_opened.clear();
  m_refusing = false;
}

RecordingUrlOpener& HeadlessUrlOpener() {
  static RecordingUrlOpener opener;
  return opener;
}

}  // namespace headless

UrlOpener& SystemUrlOpener() { return headless::HeadlessUrlOpener(); }

}  // namespace platform
