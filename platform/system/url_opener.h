// Opening a URL (a web address, mostly) in the program the user's desktop
// chooses for it, usually the browser. The linked platform backend provides
// the one implementation of a program: the Qt backend hands the URL to
// QDesktopServices::openUrl; the headless backend opens nothing and records
// the URLs it was asked to open, so tests can see them.
// Main thread only.
#pragma once

#include <string_view>

namespace platform {

class UrlOpener {
 public:
  UrlOpener() = default;
  virtual ~UrlOpener() = default;
  UrlOpener(const UrlOpener&) = delete;
  UrlOpener& operator=(const UrlOpener&) = delete;

  // Hands the URL to the desktop and returns without waiting for the program
  // that opens it. False when it could not be handed over (no desktop session,
  // no program for the URL's scheme, not a URL).
  virtual bool OpenUrl(std::string_view url) = 0;
};

// The backend's URL opener (defined by the platform backend linked in).
UrlOpener& SystemUrlOpener();

}  // namespace platform
