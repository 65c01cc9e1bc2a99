// The precompiled headers' own target (tests/CMakeLists.txt): it compiles
// the shared headers once for the test programs and is never run.
