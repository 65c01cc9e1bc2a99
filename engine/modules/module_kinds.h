// The module kinds and the registry through which each kind's library offers
// its maker to the module factory (CModuleMgr::AddModule).
// Kinds are numbered 1 to 23; 0 stands for no kind. Each has a fixed key
// name (stored in module-list documents and the preferences, compared
// exactly, case included), the menu command that adds it, and the name of
// its preference group under "common" (none for some). Kind 22 (plug-in) is
// named but never made.
// A kind is offered once its library has registered a maker
// (RegisterModuleKind, called from that library's Register...() at start-up);
// the factory refuses kinds without one. A maker builds the kind's driver and
// then its window, and answers false when it cannot (for instance an
// equipment definition that is not found); whatever it built is then thrown
// away, window first.
// Family groups: the application-wide last settings of the module families
// live under the preferences node "common", one group per family, after
// "plom" and in a fixed order (kModuleGroupOrder). A family's library
// registers its group's pair (RegisterModuleGroup): one writes the family's
// values into the group, the other reads them back. Only registered groups
// are written or read; a stored group of a family without a pair stays in
// the file as it is.
// The registry is filled at start-up and read afterwards; main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/text/lstr.h"

class CModDriver;
class CModuleMgr;
class CModuleWin;
class LAsyncHost;
class LPane;
class LPrefNode;

inline constexpr uint32_t kModuleKindNone = 0;
inline constexpr uint32_t kModuleKindMonitor = 1;
inline constexpr uint32_t kModuleKindPatch = 4;
inline constexpr uint32_t kModuleKindPlugIn = 22;
inline constexpr uint32_t kModuleKindEquipment = 23;
inline constexpr uint32_t kModuleKindCount = 23;

struct SModuleKind {
  std::string_view key_name;     // empty for kind 0
  std::string_view add_command;  // the menu command that adds the kind
  std::string_view group;        // preference group under "common"; empty: none
};

// The row of a kind; kind 0's (all empty) for a number outside 1..23.
const SModuleKind& ModuleKindInfo(uint32_t kind) noexcept;
// The kind whose key name equals `key_name` exactly, or 0.
uint32_t ModuleTypeFromName(std::string_view key_name) noexcept;
// The key name of a kind; empty for none.
std::string_view ModuleTypeName(uint32_t kind) noexcept;
// The kind whose add command equals `command`, or 0.
uint32_t ModuleKindFromCommand(std::string_view command) noexcept;
// The display name: `name`, " #" and suffix + 1 ("Monitor #1" for suffix 0).
LStr FormatModuleName(std::string_view name, uint32_t suffix);

// What a maker is given.
struct SModuleMakeArgs {
  CModuleMgr& manager;    // parent handler of driver and window
  LAsyncHost* host;       // the worker
  LPane* window_parent;   // the Flow chart window, or null
  std::string_view name;  // the name asked for (equipment: the definition file)
};

// What a maker builds: the driver and the window, both owned.
struct SModuleParts {
  std::unique_ptr<CModDriver> driver;
  std::unique_ptr<CModuleWin> window;
};

using ModuleMaker = bool (*)(const SModuleMakeArgs& args, SModuleParts& parts);

// Registers the maker of a kind (replacing an earlier one); kinds 0 and 22
// and numbers past 23 are ignored.
void RegisterModuleKind(uint32_t kind, ModuleMaker maker);
// Forgets every maker and every group pair (for tests).
void ClearModuleKindsForTesting();
// The kind's maker, or null when none is registered.
ModuleMaker FindModuleMaker(uint32_t kind) noexcept;
// Whether the factory can make the kind now (its add command is enabled).
inline bool IsModuleKindOffered(uint32_t kind) noexcept { return FindModuleMaker(kind) != nullptr; }

// The family groups under "common", in the order they are written and read.
// "atteuator" is a stored name: keep it as it is.
inline constexpr std::array<std::string_view, 20> kModuleGroupOrder{
    "monitor", "csl",    "chs",      "pat",  "rec",      "atteuator", "regulator",
    "lookout", "colors", "blackout", "test", "serctlr",  "osc",       "net",
    "artnet",  "sacn",   "midi",     "eqp",  "cuesheet", "selsuit"};

// Writes or reads a family's values in its group node.
using ModuleGroupPrefs = void (*)(LPrefNode& group);

// Registers the pair of the group `group` (replacing an earlier one); a
// name outside kModuleGroupOrder is ignored. Null functions unregister.
void RegisterModuleGroup(std::string_view group, ModuleGroupPrefs save, ModuleGroupPrefs load);
// Creates each registered group under `common`, in order, and lets its pair
// write it; groups of other families are left alone.
void SaveModuleGroups(LPrefNode& common);
// Lets each registered pair read its group under `common`, in order; a
// group missing from the file is not read (the family keeps its values).
void LoadModuleGroups(LPrefNode& common);
