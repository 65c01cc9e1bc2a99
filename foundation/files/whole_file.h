// Reading a file whole into memory, for the documents that are parsed from
// one buffer. The file is read in blocks of kWholeFileBlock bytes until a
// short block; a file longer than the caller's limit is refused as soon as
// the bytes read pass it, so a huge file or an endless device cannot use up
// memory. The output holds what was read, whole or not.
// Any thread: each call opens its own stream.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/text/lstr.h"

inline constexpr uint32_t kWholeFileBlock = 65536;

// The file at `location`, at most `limit` bytes; false when it cannot be
// opened or read, or is longer.
bool ReadWholeFile(const LStr& location, uint64_t limit, std::vector<uint8_t>& bytes);
bool ReadWholeFile(const LStr& location, uint64_t limit, std::string& text);
// A UTF-8 text file (a definition, an XML document, an exchange text): as
// ReadWholeFile, read through LStrmCharSrc, so that a byte-order mark that an
// editor put at the start is left out of `text` (the limit counts what is
// left).
bool ReadWholeText(const LStr& location, uint64_t limit, std::string& text);
// The bytes of a UTF-8 text file as LStrmCharSrc hands them out, a byte-order
// mark at the start left out: for a text read by other means (a small file
// named by a path, a file whose form is told from its first bytes).
std::string TextFromFileBytes(std::span<const uint8_t> bytes);
