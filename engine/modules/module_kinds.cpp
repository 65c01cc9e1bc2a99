/*
 * Keeps a fixed table of module kinds beside two tables filled at run time: one maker per kind,
 * and one save and load pair per preference group. Lookups by key name or menu command give a kind
 * number, which then indexes both the fixed table and the makers. Registration has to come before
 * makers are looked up or groups are saved or loaded, because an empty slot counts as a kind not
 * offered or a group to skip.
 */
#include "engine/modules/module_kinds.h"

#include <array>

#include "foundation/files/file_problem.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"

namespace {

// Indexed by kind. The group "atteuator" is a stored key: keep it as it is.
constexpr std::array<SModuleKind, kModuleKindCount + 1> kKinds{{
    {"", "", ""},
    {"Monitor", "CAppCmd_AddMonitor", "monitor"},
    {"Console", "CAppCmd_AddConsole", "csl"},
    {"Chaser", "CAppCmd_AddChaser", "chs"},
    {"Patch", "CAppCmd_AddPatch", "pat"},
    {"Recorder", "CAppCmd_AddRec", "rec"},
    {"Fader", "CAppCmd_AddAttn", "atteuator"},
    {"Regulator", "CAppCmd_AddRegulator", "regulator"},
    {"Lookout", "CAppCmd_AddLookout", "lookout"},
    {"Colors", "CAppCmd_AddColors", "colors"},
    {"Blackout", "CAppCmd_AddBlackout", "blackout"},
    {"Test", "CAppCmd_AddTest", "test"},
    {"Serial", "CAppCmd_AddSerCtlr", "serctlr"},
    {"OSC", "CAppCmd_AddOsc", "osc"},
    {"Network", "CAppCmd_AddNetwork", "net"},
    {"ArtNet", "CAppCmd_AddArtNet", "artnet"},
    {"sACN", "CAppCmd_AddsACN", "sacn"},
    {"RDMView", "CAppCmd_AddRdmVw", ""},
    {"Switch", "CAppCmd_AddSwitch", ""},
    {"HTTP", "CAppCmd_AddHttp", ""},
    {"MIDI", "CAppCmd_AddMidi", "midi"},
    {"Delay", "CAppCmd_AddDelay", ""},
    {"PlugIn", "CAppCmd_AddPlugIn", ""},
    {"Equipment", "CAppCmd_AddEqp", "eqp"},
}};

// Built at the first call, so a registration made during static initialization finds the table
// ready. Slots start null, which means no maker.
std::array<ModuleMaker, kModuleKindCount + 1>& Makers() {
  static std::array<ModuleMaker, kModuleKindCount + 1> makers{};
  return makers;
}

struct SGroupPair {
  ModuleGroupPrefs save = nullptr;
  ModuleGroupPrefs load = nullptr;
};

// Slots run parallel to kModuleGroupOrder: the index alone ties a pair to its group name, and the
// order of registration does not matter.
std::array<SGroupPair, kModuleGroupOrder.size()>& GroupPairs() {
  static std::array<SGroupPair, kModuleGroupOrder.size()> pairs{};
  return pairs;
}

}  // namespace

const SModuleKind& ModuleKindInfo(uint32_t kind) noexcept { return kKinds[kind <= kModuleKindCount ? kind : 0]; }

uint32_t ModuleTypeFromName(std::string_view key_name) noexcept {
  // Starts at 1 to pass over the empty row 0; an empty or unknown name ends at kModuleKindNone.
  for (uint32_t kind = 1; kind <= kModuleKindCount; ++kind) {
    if (kKinds[kind].key_name == key_name) return kind;
  }
  return kModuleKindNone;
}

std::string_view ModuleTypeName(uint32_t kind) noexcept { return ModuleKindInfo(kind).key_name; }

uint32_t ModuleKindFromCommand(std::string_view command) noexcept {
  for (uint32_t kind = 1; kind <= kModuleKindCount; ++kind) {
    if (kKinds[kind].add_command == command) return kind;
  }
  return kModuleKindNone;
}

LStr FormatModuleName(std::string_view name, uint32_t suffix) {
  LInlineTextStream out;
  // An Equipment module is named after its definition's file, whose name
  // may be Latin-1 from an older system: shown as file names are.
  out.WriteText(DisplayFileText(name));
  out.WriteText(" #");
  // Added in 64 bits: the largest suffix, 4294967295, shows as 4294967296 instead of wrapping to
  // 0.
  out.WriteText(FormatULong(uint64_t{suffix} + 1).View());
  return out.ToStr();
}

void RegisterModuleKind(uint32_t kind, ModuleMaker maker) {
  if (kind == kModuleKindNone || kind == kModuleKindPlugIn || kind > kModuleKindCount) return;
  Makers()[kind] = maker;
}

void ClearModuleKindsForTesting() {
  Makers().fill(nullptr);
  GroupPairs().fill({});
}

ModuleMaker FindModuleMaker(uint32_t kind) noexcept {
  // Kind 22 passes this test, but its slot stays null because RegisterModuleKind turns it away.
  if (kind == kModuleKindNone || kind > kModuleKindCount) return nullptr;
  return Makers()[kind];
}

void RegisterModuleGroup(std::string_view group, ModuleGroupPrefs save, ModuleGroupPrefs load) {
  for (size_t index = 0; index < kModuleGroupOrder.size(); ++index) {
    if (kModuleGroupOrder[index] == group) GroupPairs()[index] = {save, load};
  }
}

void SaveModuleGroups(LPrefNode& common) {
  for (size_t index = 0; index < kModuleGroupOrder.size(); ++index) {
    const SGroupPair& pair = GroupPairs()[index];
    // Tested before the node is opened, so that a family without a save function gets no group
    // created.
    if (!pair.save) continue;
    LPrefNode group(common, kModuleGroupOrder[index]);
    pair.save(group);
  }
}

void LoadModuleGroups(LPrefNode& common) {
  for (size_t index = 0; index < kModuleGroupOrder.size(); ++index) {
    const SGroupPair& pair = GroupPairs()[index];
    if (!pair.load) continue;
    // Find only, so that loading does not create a missing group.
    LPrefNode group(common, kModuleGroupOrder[index], LPrefOpen::kFindOnly);
    if (group.IsOpen()) pair.load(group);
  }
}
