// The console's registrations: its record schemas (scenes, per-channel
// times, the scene set, the console state and its fader set and groups),
// the Console module kind (2) and its family group "csl".
// The application calls it once at start-up, before any document is read.
// Main thread.
#pragma once

void RegisterConsoleModules();
