// What the program knows of the system it runs on, filled once at start-up.
// The code that reads it was written against a desktop system with version
// numbers; on Linux every answer is a fixed one that selects the modern code
// paths: system 10.15.7 (packed 0x1097: major in two BCD digits, then minor
// and patch of at most 9 each), the modern appearance (appearance bit 0),
// colour drawing, alias files. Readers: native controls take their modern look
// from 10.14 on, the music-player sync source needs 10.15, comparisons of the
// packed version with 0x0FFF, 0x1000 and 0x106F all take the newer branch,
// and the grow-box inset is 0. The kernel's name and release from uname are
// kept for diagnostics only; nothing decides on them.
// Filled on first use; any thread may read it afterwards.
#pragma once

#include <cstdint>
#include <string>

struct LSystemInfo {
  uint64_t appearance_attributes = 1;  // bit 0: the modern appearance
  uint64_t appearance_version = 0x0110;
  uint64_t alias_attributes = 1;  // bit 0: alias files are there
  uint8_t os_major = 10;
  uint8_t os_minor = 15;
  uint8_t os_patch = 7;
  uint32_t packed_version = 0;  // from the three version bytes
  bool color_drawing = true;
  bool quicktime = false;
  std::string kernel_name;     // "Linux"
  std::string kernel_release;  // "6.1.0-18-amd64"
};

// Major in two BCD digits in bits 15..8, minor (at most 9) in bits 7..4,
// patch (at most 9) in bits 3..0: 10.15.7 packs as 0x1097.
uint32_t PackOsVersion(uint8_t major, uint8_t minor, uint8_t patch);

// The one record, gathered on first use.
const LSystemInfo& SystemInfo();
