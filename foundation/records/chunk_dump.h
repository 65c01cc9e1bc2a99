// A readable outline of tagged-chunk data, for people checking documents and
// payloads: one line per chunk with its tag and data length, children
// indented under their parent.
// The format does not say which chunks hold chunks, so the outline guesses:
// a chunk's data that parses exactly as a run of chunks with printable tags,
// either from its first byte or after a leading four-character code (a
// record's type, a container's kind, a field's tag), is shown as children
// (with that code in brackets); other data is shown by its length alone.
// Reading follows the chunk reader's rules, so truncated or garbage input
// prints what can be read and ends; nesting is followed at most kMaxDepth
// levels deep.
// Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

inline constexpr int kChunkDumpMaxDepth = 64;

// Appends the outline of every top-level chunk in `bytes` to `out`.
void DumpChunks(std::span<const uint8_t> bytes, std::string& out);
