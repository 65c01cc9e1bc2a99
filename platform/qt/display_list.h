// The list of displays (screens) by number, as the window list asks for
// them: asking for index 0 refreshes the list from the screens Qt knows
// (QGuiApplication::screens()), so a display that went away leaves it then;
// an index past the end answers 0, which is no display.
// Each screen keeps the id it was first given (1, 2, ... in the order they
// were first seen) for as long as it exists; ids are not reused.
// Needs the QGuiApplication. Main thread only.
#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

namespace platform::qt {

class LDisplayList {
 public:
  uint32_t GetDisplayID(uint32_t index);
  uint32_t Count() const noexcept { return static_cast<uint32_t>(m_ids.size()); }

  // The primary screen's id; 0 without a screen.
  static uint32_t GetMainDisplayID();
  // The display's bounds in global coordinates; empty for an unknown id.
  static QRect GetDisplayBounds(uint32_t id);

 private:
  void Refresh();

  std::vector<uint32_t> m_ids;
};

}  // namespace platform::qt
