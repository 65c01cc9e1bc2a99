#include "platform/headless/file_panel_headless.h"

namespace platform {
namespace headless {

FilePanelAnswer RecordingFilePanel::Run(const FilePanelRequest& request) {
  m_requests.push_back(request);
  if (!m_user) return {false, {}, request.selected_filter};
  return m_user(request);
}

void RecordingFilePanel::Reset() {
  m_requests.clear();
  m_user = nullptr;
}

RecordingFilePanel& HeadlessFilePanel() {
  static RecordingFilePanel panel;
  return panel;
}

}  // namespace headless

FilePanel& SystemFilePanel() { return headless::HeadlessFilePanel(); }

}  // namespace platform
