// The engine library's schema registration: the application calls
// RegisterEngineSchemas() once at start-up, after RegisterFoundationSchemas(),
// so that every record kind the engine defines (the cue-sheet operation, the selection sets) is
// in the registry before any document, drag or clipboard payload is read,
// whatever the linker kept.
// Any thread (schemas are function-local statics).
#pragma once

void RegisterEngineSchemas();
