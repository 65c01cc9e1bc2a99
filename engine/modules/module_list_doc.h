// The module list document: every flow with its interface text and its
// modules, each module with its window state, as tagged chunks
// (foundation/records/chunk_format.h). The cue sheet embeds it in its
// documents through CModuleMgr::WriteDoc and CModuleMgr::ReadDoc (declared
// with the manager) and runs the interface pass after reading.
// Form ('LIST' and 'ZOZO' chunks start with a big-endian u32 type):
//   'LIST' type 'FLWS'                   the flows, in order
//     'ZOZO' type 'FLOW'                 one flow
//       'PARM'  text                     its interface text (empty: none)
//       'LIST' type 'MDLS'               its modules, in chain order
//         'ZOZO' type 'MODL'             one module
//           'MDID' text, u16, text       key name, suffix, name
//           'MDUI' chunks                the window's: 'DMUI' first
// Texts are NUL-terminated UTF-8 with line ends written as LF. An older form
// is still read: a 'LIST' of type 'MDLS' at the document's level, the
// modules of one flow.
// Reading removes every flow first, then adds what it reads. Unknown or
// truncated chunks skip only their own level; a module whose kind the
// factory refuses is dropped with its 'MDUI'; an 'MDUI' before its 'MDID'
// is skipped; two modules with the same name and suffix get distinct
// suffixes from the factory. Each window made is brought to the front.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/four_cc.h"

inline constexpr uint32_t kModuleDocTagList = FourCC("LIST");
inline constexpr uint32_t kModuleDocTagItem = FourCC("ZOZO");
inline constexpr uint32_t kModuleDocFlows = FourCC("FLWS");
inline constexpr uint32_t kModuleDocFlow = FourCC("FLOW");
inline constexpr uint32_t kModuleDocModules = FourCC("MDLS");
inline constexpr uint32_t kModuleDocModule = FourCC("MODL");
inline constexpr uint32_t kModuleDocTagFlowName = FourCC("PARM");
inline constexpr uint32_t kModuleDocTagModuleId = FourCC("MDID");
inline constexpr uint32_t kModuleDocTagModuleUi = FourCC("MDUI");
