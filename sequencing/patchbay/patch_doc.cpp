/*
 * Turns a patch set into a tree of tagged chunks and back, and picks channel pairs out of plain
 * text. Writing nests one chunk writer in another, and their scopes decide which chunk is finished
 * when. Reading walks child chunks until one has tag 0, gathers the pairs in a local list and
 * hands them to the set in a single Assign, while names go to the set as they are found. No editor
 * is passed along, so a load leaves no undo step. The text reader touches no set and only appends
 * to the caller's list.
 */
#include "sequencing/patchbay/patch_doc.h"

#include <string>

#include "foundation/files/stream.h"
#include "foundation/files/whole_file.h"
#include "foundation/records/chunk_format.h"
#include "foundation/text/numbers.h"
#include "sequencing/patchbay/patch_set.h"

namespace {

constexpr uint32_t kPatchDocZozo = 0x5A4F5A4F;   // 'ZOZO'
constexpr uint32_t kPatchDocSels = 0x53454C53;   // 'SELS'
constexpr uint32_t kPatchDocList = 0x4C495354;   // 'LIST'
constexpr uint32_t kPatchDocNames = 0x4E414D53;  // 'NAMS'
constexpr uint32_t kPatchDocColors = 0x434F4C53;  // 'COLS'

bool IsPairTextBlank(uint8_t c) { return c == ' ' || c == '\t'; }

// Ends at the first entry whose index or text cannot be read, so a cut-off last entry adds
// nothing. An index that occurs twice keeps the later name.
void ReadPatchNames(CPatchSet& set, LChunkReader& names) {
  for (;;) {
    uint32_t index = 0;
    LStr name;
    if (!names.GetU16(index) || !names.GetLegacyText(name)) break;
    if (index < CPatchSet::kChannels) set.SetName(nullptr, index, name.View(), false);
  }
}

void ReadPatchNameSets(CPatchSet& set, LChunkReader& sels) {
  for (;;) {
    LChunkReader child(sels);
    if (child.Tag() == 0) break;
    if (child.Tag() == kPatchDocNames) ReadPatchNames(set, child);
  }
}

}  // namespace

void WritePatchDocBody(const CPatchSet& set, LChunkWriter& zozo) {
  zozo.PutU32(kPatchDocType);
  {
    LChunkWriter pairs(zozo, kPatchTagPairs);
    for (const SPatchPair& pair : set.Pairs()) {
      pairs.PutU16(pair.input);
      pairs.PutU16(pair.output);
    }
  }
  // Stays open to the end of the function because the chunks below are its children; locals are
  // destroyed in reverse order, so `colors` goes before `sels`.
  LChunkWriter sels(zozo, kPatchDocSels);
  {
    LChunkWriter list(sels, kPatchDocList);
    list.PutU32(kPatchDocSels);
  }
  {
    LChunkWriter names(sels, kPatchDocNames);
    for (uint32_t index = 0; index < CPatchSet::kChannels; ++index) {
      const LStr& name = set.ChannelName(index);
      // Unnamed channels are left out, which is why each entry carries its index: names on
      // channels 1 and 3 alone give entries 0 and 2.
      if (name.IsEmpty()) continue;
      names.PutU16(static_cast<uint16_t>(index));
      names.PutText(name.View());
    }
  }
  LChunkWriter colors(sels, kPatchDocColors);
}

void WritePatchDoc(const CPatchSet& set, LStrm& stream) {
  LChunkWriter zozo(stream, kPatchDocZozo);
  WritePatchDocBody(set, zozo);
}

void ReadPatchPairs(LChunkReader& chunk, CPatchPairList& pairs) {
  for (;;) {
    uint32_t input = 0;
    uint32_t output = 0;
    if (!chunk.GetU16(input) || !chunk.GetU16(output)) break;
    pairs.AddPair({static_cast<uint16_t>(input), static_cast<uint16_t>(output)});
  }
}

void ReadPatchDocBody(CPatchSet& set, LChunkReader& zozo) {
  set.Clear();
  CPatchPairList pairs;
  bool names_read = false;
  for (;;) {
    LChunkReader child(zozo);
    if (child.Tag() == 0) break;
    if (child.Tag() == kPatchTagPairs) {
      ReadPatchPairs(child, pairs);
    } else if (child.Tag() == kPatchDocSels && !names_read) {
      // Only the first 'SELS' chunk gives names; pair chunks have no such limit and add to one
      // list in file order.
      names_read = true;
      ReadPatchNameSets(set, child);
    }
  }
  // Runs even when no pair chunk was found. It sets the modified flag, which the caller has to
  // clear after a load.
  set.Assign(nullptr, pairs);
}

bool ReadPatchDoc(CPatchSet& set, LStrm& stream) {
  LChunkReader zozo(stream);
  uint32_t type = 0;
  if (zozo.Tag() != kPatchDocZozo || !zozo.GetU32(type) || type != kPatchDocType) return false;
  ReadPatchDocBody(set, zozo);
  return true;
}

uint32_t ReadPatchTextPairs(std::span<const uint8_t> bytes, CPatchPairList& pairs) {
  // As a text file's reader hands it out, so that a byte-order mark is not
  // taken for the first line's characters.
  const std::string read = TextFromFileBytes(bytes);
  // Only a view into `read`, which has to outlive the loop.
  const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(read.data()), read.size());
  uint32_t lines_with_pairs = 0;
  size_t at = 0;
  std::string line;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    // The line as a C text, for the number reader.
    line.assign(reinterpret_cast<const char*>(text.data()) + at, end - at);
    // One line end: CR, LF, CR LF or LF CR.
    at = end;
    if (at < text.size()) {
      const uint8_t first = text[at++];
      // CR LF is one line end, but LF LF is two, with an empty line between them that gives no
      // pair.
      if (at < text.size() && (text[at] == '\r' || text[at] == '\n') && text[at] != first) ++at;
    }
    const char* cursor = line.c_str();
    while (IsPairTextBlank(static_cast<uint8_t>(*cursor))) ++cursor;
    int64_t first = 0;
    if (!ParseLong(cursor, first)) continue;
    // "12,34" and a lone "12" both stop here, the second at the closing NUL, which is no blank.
    if (!IsPairTextBlank(static_cast<uint8_t>(*cursor))) continue;
    while (IsPairTextBlank(static_cast<uint8_t>(*cursor))) ++cursor;
    int64_t second = 0;
    if (!ParseLong(cursor, second)) continue;
    ++lines_with_pairs;
    // Values outside 0-65535 name no channel: they become 0, which the
    // checks refuse as an input and store as no output.
    const auto channel = [](int64_t value) {
      // "5 70000" gives (5, 0); "-1 7" gives (0, 7), which is refused but still counted as a line.
      return static_cast<uint16_t>(value < 0 || value > 0xFFFF ? 0 : value);
    };
    pairs.AddPair({channel(first), channel(second)});
  }
  return lines_with_pairs;
}
