// Chunk bytes for tests that hand a window its document chunks: the inner
// chunks wrapped in one parent chunk ('MDUI', a big-endian length), as a
// document holds them. And the independent check of golden chunk files:
// the outline tests/support/chunk_dump.py prints (written from the chunk
// rules alone, not from our reader) and the indented tags of an outline, so
// that the script's and DumpChunks' outlines compare line by line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace chunk_test {

// `inner` inside a parent chunk; its length fits the last length byte, as the
// tests' chunks are short.
inline std::vector<uint8_t> InParentChunk(std::span<const uint8_t> inner) {
  // Sized once, then filled: GCC 12 at -O2 reports a false -Warray-bounds
  // and -Wstringop-overread in its inlined std::vector range insert when
  // the inner bytes are appended to the eight-byte header vector.
  std::vector<uint8_t> bytes(8 + inner.size());
  const uint8_t header[] = {'M', 'D', 'U', 'I', 0, 0, 0, static_cast<uint8_t>(inner.size())};
  std::copy(std::begin(header), std::end(header), bytes.begin());
  std::copy(inner.begin(), inner.end(), bytes.begin() + 8);
  return bytes;
}

// What the script prints for the file at `path`; empty when it failed.
inline std::string ScriptOutline(const std::string& path) {
  const char* const root = std::getenv("QUORVANE_SOURCE_DIR");
  const std::string command =
      "/usr/bin/python3 " + std::string(root ? root : ".") + "/tests/support/chunk_dump.py " + path;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string outline;
  char line[256];
  while (fgets(line, sizeof line, pipe)) outline += line;
  return pclose(pipe) == 0 ? outline : std::string();
}

// Each line's indentation and tag.
inline std::vector<std::string> OutlineTags(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t indent = line.find_first_not_of(' ');
    if (indent != std::string::npos) out.push_back(line.substr(0, indent + 4));
    at = end + 1;
  }
  return out;
}

}  // namespace chunk_test
