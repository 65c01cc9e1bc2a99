// How the console writes ASCII cue files, as the user last chose it in the
// export options: named integer values of the application settings
// ("asciistd" 1 for USITT, "manufade", "asciiparts", "uasciidelimiter",
// "uasciiscntyp", "uasciiwrpg"). The level form (percent or hexadecimal)
// is one of the console's last settings ("lastjasciidec"): it lives for the
// run of the program and is saved with them.
// Values read from the settings are held to their ranges.
// Main thread only.
#pragma once

#include <cstdint>

class CAppSettings;

inline constexpr uint32_t kMaxAsciiParts = 99;
inline constexpr uint32_t kMaxAsciiPage = 99;

struct SAsciiSettings {
  bool usitt = false;
  bool manual_fade = false;  // no fade or delay lines
  uint32_t parts = 0;        // largest number of parts a cue is split into
  uint32_t separator = 0;    // USITT separator style 0-3
  uint32_t cue_kind = 0;     // USITT: 0 CUE, 1 GROUP, 2 SUB
  uint32_t page = 0;         // USITT page written after each number; 0 none

  static SAsciiSettings Load(const CAppSettings& settings);
  void Store(CAppSettings& settings) const;
};
