#include "foundation/records/chunk_dump.h"

#include <algorithm>
#include <optional>

#include "foundation/records/chunk_format.h"
#include "foundation/text/numbers.h"
#include "foundation/files/stream.h"

namespace {

uint32_t BigEndian32(std::span<const uint8_t> bytes, uint64_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

bool IsPrintableCode(std::span<const uint8_t> bytes, uint64_t at) {
  if (at + 4 > bytes.size()) return false;
  for (uint64_t i = at; i < at + 4; ++i) {
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
  }
  return true;
}

std::string CodeText(std::span<const uint8_t> bytes, uint64_t at) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4);
}

constexpr uint64_t kPlausibleLength = 1u << 24;  // a cut chunk claiming more is taken as data

// Whether [begin, end) is exactly one or more whole chunks with printable
// tags; where the data was cut short (`cut`), the last chunk may run past the
// end when its length is plausible.
bool HoldsChunks(std::span<const uint8_t> bytes, uint64_t begin, uint64_t end, bool cut) {
  end = std::min<uint64_t>(end, bytes.size());
  if (begin >= end) return false;
  uint64_t at = begin;
  while (at < end) {
    if (end - at < LChunkWriter::kHeaderSize || !IsPrintableCode(bytes, at)) return false;
    const uint64_t length = BigEndian32(bytes, at + 4);
    const uint64_t next = at + LChunkWriter::kHeaderSize + length + (length & 1);
    if (next > end) return cut && length < kPlausibleLength;
    at = next;
  }
  return true;
}

// Where a chunk's children begin: at its data, or after a leading code.
// Whole chunks are looked for first, then, in data that was cut short, a run
// whose last chunk is cut.
std::optional<uint64_t> ChildrenAt(std::span<const uint8_t> bytes, uint64_t data, uint64_t end, bool cut) {
  for (const bool lenient : {false, true}) {
    if (lenient && !cut) break;
    if (HoldsChunks(bytes, data, end, lenient)) return data;
    if (end - data > 4 && HoldsChunks(bytes, data + 4, end, lenient)) return data + 4;
  }
  return std::nullopt;
}

void DumpChildren(LChunkReader& parent, std::span<const uint8_t> bytes, LStrm& stream, int depth,
                  std::string& out);

// One chunk's line and, when its data looks like chunks, its children.
void DumpOne(LChunkReader& chunk, std::span<const uint8_t> bytes, LStrm& stream, uint64_t header, int depth,
             std::string& out) {
  const uint64_t data = header + LChunkWriter::kHeaderSize;
  const uint64_t end = std::min<uint64_t>(chunk.DataEnd(), bytes.size());
  const uint64_t declared = BigEndian32(bytes, header + 4);
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += IsPrintableCode(bytes, header) ? CodeText(bytes, header)
                                        : std::string(FormatHex(chunk.Tag(), true, true, 8).View());
  out += ' ';
  out += FormatULong(declared).View();
  if (end - data < declared) {
    out += " (only ";
    out += FormatULong(end - data).View();
    out += ")";
  }
  std::optional<uint64_t> found;
  if (depth + 1 < kChunkDumpMaxDepth) found = ChildrenAt(bytes, data, end, chunk.DataEnd() > bytes.size());
  const bool has_children = found.has_value();
  const bool after_code = has_children ? *found != data : true;
  // A leading code: a record's type, a container's kind, a field's tag, or a
  // payload's version (shown in hexadecimal when it is no text).
  if (after_code && end - data >= 4) {
    if (IsPrintableCode(bytes, data)) {
      out += " [" + CodeText(bytes, data) + "]";
    } else if (has_children) {
      out += " [";
      out += FormatHex(BigEndian32(bytes, data), true, true, 8).View();
      out += "]";
    }
  }
  out += '\n';
  if (!has_children) return;
  uint32_t code = 0;
  if (after_code) chunk.GetU32(code);
  DumpChildren(chunk, bytes, stream, depth + 1, out);
}

void DumpChildren(LChunkReader& parent, std::span<const uint8_t> bytes, LStrm& stream, int depth,
                  std::string& out) {
  for (;;) {
    const uint64_t header = stream.Pos();
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    DumpOne(chunk, bytes, stream, header, depth, out);
  }
}

}  // namespace

void DumpChunks(std::span<const uint8_t> bytes, std::string& out) {
  LMemStrm stream(bytes);
  for (;;) {
    const uint64_t header = stream.Pos();
    LChunkReader chunk(stream);
    if (chunk.Tag() == 0) {
      if (header < bytes.size()) {
        out += "(";
        out += FormatULong(bytes.size() - header).View();
        out += " bytes left over)\n";
      }
      return;
    }
    DumpOne(chunk, bytes, stream, header, 0, out);
    if (chunk.NextOffset() >= bytes.size()) return;
  }
}
