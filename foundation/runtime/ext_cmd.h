// Requests from outside the program, such as the documents the desktop asks
// it to open, travel as a CExtCmd: a handler that carries a text and a list
// of file locations (foundation/files/location.h), lives on the stack while
// its message is delivered and is the message's origin.
// At launch the application gets one "CExtCmd_Open" for each document named
// on the command line, each with one location, or, when none is named,
// exactly one with an empty list (open what the preferences say).
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"

QV_EVENT(CExtCmd_Open);

class CExtCmd : public LHandler {
 public:
  explicit CExtCmd(std::string_view text = {}) : LHandler(nullptr), m_text(text) {}

  const LStr& Text() const noexcept { return m_text; }

  void AddPath(const LStr& location) { m_paths.push_back(location); }
  uint32_t PathCount() const noexcept { return static_cast<uint32_t>(m_paths.size()); }
  // True with the location at `index`; false, `location` untouched, past the
  // end.
  bool GetPath(uint32_t index, LStr& location) const;

 private:
  LStr m_text;
  std::vector<LStr> m_paths;
};

// Sends the launch's "CExtCmd_Open" commands to `receiver` (the main loop):
// one per path given on the command line, a relative path taken from the
// current folder, or one with no location when there is none.
void SendLaunchOpenCommands(LHandler* receiver, std::span<const std::string> paths);
