// The technician's log: one line per event that a person setting up the rig
// must see when hardware or permissions fail (USB access, a busy serial port,
// interface binding, real-time priority). Never used for normal operation.
// Each line goes to stderr and, once a file has been named, to that file too,
// written with one write() so that lines from several threads never interleave.
// Any thread.
#pragma once

#include <functional>
#include <string_view>

// Writes `text` as one line (a trailing newline is added).
void LogLine(std::string_view text);

// Also appends every following line to the file at `path` (created 0600 when
// missing). False when it cannot be opened; stderr goes on either way.
bool SetLogFile(const char* path);

// Tests capture lines instead of writing them; an empty function restores the
// normal outputs.
void SetLogSinkForTesting(std::function<void(std::string_view)> sink);
