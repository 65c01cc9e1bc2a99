// The Unicode data behind canonical decomposition (normalisation form D):
// decomposition mappings and canonical combining classes, generated from the
// Unicode Character Database by scripts/gen_nfd_tables.py. Sorted by code
// point for binary search. Read-only; any thread.
#pragma once

#include <cstdint>
#include <span>

namespace nfd_tables {

struct LDecomposition {
  char32_t code_point;
  uint16_t offset;  // into kDecompositionCodes
  uint8_t length;
};

struct LCombiningRange {
  char32_t first;
  char32_t last;
  uint8_t combining_class;
};

extern const std::span<const LDecomposition> kDecompositionTable;
extern const std::span<const char32_t> kDecompositionCodes;
extern const std::span<const LCombiningRange> kCombiningTable;

}  // namespace nfd_tables
