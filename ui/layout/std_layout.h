// The shared layout definitions: the 'LAYO' resource "STDLAYOUT", whose
// line 0 the direct evaluator runs and whose line 1 the compiled evaluator
// puts before every layout. Both lines define the same spacing constants
// (kStdSpc, kGrpSpc, kItemHSpc, kItemVSpc, spc), the host variables layouts
// read (nowrap) and the placement helpers (PlaceSize, PlaceTwoButton, ...).
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/text/lstr.h"

inline constexpr char kStdLayoutName[] = "STDLAYOUT";

// Line `index` of STDLAYOUT as the default resource chain has it, or nothing
// when no source has the resource (logged once per process).
std::optional<LStr> ReadStdLayoutLine(uint32_t index);
