// Effects as a document stores them before they are resolved, and the
// effects library that resolution consults.
// The library is the folder "Effects" of the shared data folder; its files
// carry no extension: an effect's name is its file name. A lookup searches
// the folder and its sub-folders, depth first, for the first file whose name
// equals the effect's name ignoring ASCII letter case.
// Resolving a stored effect with the library: both the stored text and the
// library file are parsed; a text that does not parse drops out. Of two
// descriptions the one with more parameters wins; with equal counts the
// stored one wins when its script ("calc") is at least as long as the
// library's. The result takes the record's active flag and instruments.
// Main thread (files are read there).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"

class CEqEffect;

// An effect made from its name and description text; null when the text
// does not parse.
std::unique_ptr<CEqEffect> ParseEffect(const LStr& name, const LStr& text);

// The location of the effects library folder.
LStr EffectsLibraryFolder();

// The text of the library file of that effect under `folder` (sub-folders
// included, letter case ignored); false when there is none or it cannot be
// read. Files past kMaxEffectFileBytes are not read.
inline constexpr uint64_t kMaxEffectFileBytes = uint64_t{1} << 20;  // far beyond any script
bool ReadLibraryEffect(const LStr& folder, std::string_view name, LStr& text);

struct CEqEffectRef {
  LStr name;                      // the effect's library name
  LStr text;                      // the stored description text
  std::vector<uint16_t> instruments;
  uint8_t active = 1;

  // The effect for this record, or null (see above); without `use_library`
  // only the stored text counts.
  std::unique_ptr<CEqEffect> Resolve(bool use_library) const;
  // The same with the library in `library_folder`.
  std::unique_ptr<CEqEffect> Resolve(bool use_library, const LStr& library_folder) const;
};
