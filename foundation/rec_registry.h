// The foundation library's schema registration: the application calls
// RegisterFoundationSchemas() once at start-up (beside the Register...() of
// every other library), so that each schema the foundation defines is in the
// registry before any document is read, whatever the linker kept. A
// foundation module that defines schemas adds its own Register...() call
// here.
// Any thread (schemas are function-local statics).
#pragma once

void RegisterFoundationSchemas();
