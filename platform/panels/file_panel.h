// The open, save and folder panels: a caller describes the panel (what it
// chooses, the folder it opens in, the proposed name, the name filters it
// offers and which one is selected) and the panel runs modally until the
// user accepts or cancels. The answer holds the chosen path and the filter
// selected when the panel closed; while it runs, every filter the user picks
// is reported at once (so the caller can follow the type it stands for).
// A request may carry one check box shown with the panel (an option of the
// file to open, such as merging it into what is there): its text and the
// caller's bool, which gives the box its first state and takes the state the
// box has when the panel closes.
// Paths are POSIX paths as bytes (a name need not be UTF-8). Qt runs a non-native
// QFileDialog (the box below its controls); the headless backend
// (headless/file_panel_headless.h) records each request and answers as a
// test tells it, the test setting the box through the request.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class FilePanelKind {
  kOpen,    // one existing file
  kSave,    // a file name, existing or not
  kFolder,  // one existing folder
};

struct FilePanelRequest {
  FilePanelKind kind = FilePanelKind::kOpen;
  std::string directory;  // the folder it opens in; empty for the platform's choice
  std::string file_name;  // the name proposed (save) or selected (open)
  std::string message;    // shown with the panel; may be empty
  // The filters offered, in order ("Plain text (*.txt)", see name_filter.h);
  // none shows every file.
  std::vector<std::string> name_filters;
  int selected_filter = -1;  // index into name_filters
  // Called with the index of each filter the user picks while the panel runs.
  std::function<void(int)> filter_changed;
  // The check box: shown when `check_box` is given.
  std::string check_box_text;
  bool* check_box = nullptr;
};

struct FilePanelAnswer {
  bool accepted = false;
  std::string path;          // the chosen file or folder; empty when cancelled
  int selected_filter = -1;  // the filter selected when the panel closed
};

class FilePanel {
 public:
  FilePanel() = default;
  virtual ~FilePanel() = default;
  FilePanel(const FilePanel&) = delete;
  FilePanel& operator=(const FilePanel&) = delete;

  // Runs the panel modally until the user closes it.
  virtual FilePanelAnswer Run(const FilePanelRequest& request) = 0;
};

// The backend's panel (defined by the platform backend linked in).
FilePanel& SystemFilePanel();

}  // namespace platform
