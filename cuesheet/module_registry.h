// The cue sheet's registrations: its record schemas (the sheet, its cues,
// its sequences and the set of sequences; the operation record is the
// engine's).
// The application calls it once at start-up, before any document is read.
// Main thread.
#pragma once

void RegisterCueSheetModules();
