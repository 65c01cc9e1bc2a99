/*
 * Reads a complete file, up to a size limit, or bytes already in memory into a vector or string;
 * the text variants pass the stream through a character reader, the others copy the bytes
 * unchanged.
 */
#include "foundation/files/whole_file.h"

#include <cstddef>

#include "foundation/files/stream.h"
#include "foundation/text/encoding_readers.h"

namespace {

// A result of exactly `limit` bytes passes. The test follows each block, so `out` can exceed the
// limit by up to one block before the call fails. A failed open leaves `out` untouched; later
// failures leave partial data.
template <class Buffer>
bool ReadInto(const LStr& location, uint64_t limit, Buffer& out) {
  LForkStrm file(location, 0, 0);
  if (!file.IsOpen()) return false;
  out.clear();
  std::vector<uint8_t> block(kWholeFileBlock);
  for (;;) {
    const uint64_t got = file.Read(block);
    out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    if (out.size() > limit) return false;
    if (got < block.size()) break;
  }
  return file.Error() == 0;
}

}  // namespace

bool ReadWholeFile(const LStr& location, uint64_t limit, std::vector<uint8_t>& bytes) {
  return ReadInto(location, limit, bytes);
}

bool ReadWholeFile(const LStr& location, uint64_t limit, std::string& text) { return ReadInto(location, limit, text); }

bool ReadWholeText(const LStr& location, uint64_t limit, std::string& text) {
  LForkStrm file(location, 0, 0);
  if (!file.IsOpen()) return false;
  text.clear();
  LStrmCharSrc source(file);
  std::string block(kWholeFileBlock, '\0');
  for (;;) {
    const size_t got = source.Read(block.data(), block.size());
    text.append(block, 0, got);
    // Counts what the reader delivered, not the bytes in the file.
    if (text.size() > limit) return false;
    if (got < block.size()) break;
  }
  return file.Error() == 0;
}

std::string TextFromFileBytes(std::span<const uint8_t> bytes) {
  std::string text(bytes.size(), '\0');
  LMemStrm stream(bytes);
  LStrmCharSrc source(stream);
  text.resize(source.Read(text.data(), text.size()));
  return text;
}
