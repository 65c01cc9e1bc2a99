// The headless file panel: shows nothing, records every request and plays
// the user a test sets. Without a user a run is cancelled. A user ticks or
// clears a request's check box through request.check_box.
// Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/panels/file_panel.h"

namespace platform::headless {

class RecordingFilePanel final : public FilePanel {
 public:
  // What the user does with a request: picks filters through
  // request.filter_changed, then answers.
  using User = std::function<FilePanelAnswer(const FilePanelRequest&)>;

  FilePanelAnswer Run(const FilePanelRequest& request) override;

  const std::vector<FilePanelRequest>& Requests() const noexcept { return m_requests; }
  void SetUser(User user) { m_user = std::move(user); }
  void Reset();

 private:
  std::vector<FilePanelRequest> m_requests;
  User m_user;
};

// The instance SystemFilePanel() answers with in headless builds.
RecordingFilePanel& HeadlessFilePanel();

}  // namespace platform::headless
