// The system's alert sound.
// The linked platform backend provides it: the Qt backend calls
// QApplication::beep; the headless backend counts the beeps.
// Main thread only.
#pragma once

namespace platform {

void Beep();

}  // namespace platform
