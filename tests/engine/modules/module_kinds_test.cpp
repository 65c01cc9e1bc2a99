/*
 * Checks the fixed facts about each module kind (key name, add command, settings group) and the
 * two registries behind them, one of makers by kind and one of save and load pairs by group. Both
 * registries outlast a single test, so the tests that fill them call ClearModuleKindsForTesting
 * before and after. The group pairs append to one shared list of notes, which the last test
 * empties before each phase and then compares with the calls it expects.
 */
#include "engine/modules/module_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/prefs/pref_node.h"
#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace module_kinds_test {

namespace {

TEST(ModuleKinds, KeyNamesMapBothWaysAndCaseMatters) {
  struct Case {
    uint32_t kind;
    std::string_view key_name;
    std::string_view command;
    std::string_view group;
  };
  const Case kCases[] = {
      {1, "Monitor", "CAppCmd_AddMonitor", "monitor"},
      {4, "Patch", "CAppCmd_AddPatch", "pat"},
      {6, "Fader", "CAppCmd_AddAttn", "atteuator"},  // stored as it has always been spelled
      {12, "Serial", "CAppCmd_AddSerCtlr", "serctlr"},
      {14, "Network", "CAppCmd_AddNetwork", "net"},
      {17, "RDMView", "CAppCmd_AddRdmVw", ""},
      {22, "PlugIn", "CAppCmd_AddPlugIn", ""},
      {23, "Equipment", "CAppCmd_AddEqp", "eqp"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key_name);
    EXPECT_EQ(ModuleTypeFromName(c.key_name), c.kind);
    EXPECT_EQ(ModuleTypeName(c.kind), c.key_name);
    EXPECT_EQ(ModuleKindInfo(c.kind).add_command, c.command);
    EXPECT_EQ(ModuleKindInfo(c.kind).group, c.group);
    EXPECT_EQ(ModuleKindFromCommand(c.command), c.kind);
  }
  // Lookup is exact: lowercase "monitor" finds no kind although "Monitor" is kind 1. Numbers 0 and
  // 24 lie just outside the kinds and give an empty name.
  EXPECT_EQ(ModuleTypeFromName("monitor"), kModuleKindNone);
  EXPECT_EQ(ModuleTypeFromName(""), kModuleKindNone);
  EXPECT_EQ(ModuleTypeName(0), "");
  EXPECT_EQ(ModuleTypeName(24), "");
}

TEST(ModuleKinds, DisplayNameCountsSuffixesFromOne) {
  EXPECT_EQ(FormatModuleName("Monitor", 0).View(), "Monitor #1");
  EXPECT_EQ(FormatModuleName("Front wash", 3).View(), "Front wash #4");
  // The sum must be wider than 32 bits: 0xFFFFFFFF plus one prints 4294967296, where a 32-bit sum
  // would wrap to 0.
  EXPECT_EQ(FormatModuleName("X", 0xFFFFFFFFu).View(), "X #4294967296");
}

bool MakeNothing(const SModuleMakeArgs&, SModuleParts&) { return false; }

TEST(ModuleKinds, OnlyRegisteredKindsAreOfferedAndThePlugInNever) {
  ClearModuleKindsForTesting();
  EXPECT_FALSE(IsModuleKindOffered(kModuleKindMonitor));
  // Registers the plug-in and the out-of-range 0 and 24 as well, so the refusals below cannot come
  // from a missing registration.
  for (uint32_t kind = 0; kind <= 24; ++kind) RegisterModuleKind(kind, &MakeNothing);
  EXPECT_TRUE(IsModuleKindOffered(kModuleKindMonitor));
  EXPECT_TRUE(IsModuleKindOffered(kModuleKindEquipment));
  EXPECT_FALSE(IsModuleKindOffered(kModuleKindPlugIn));
  EXPECT_FALSE(IsModuleKindOffered(kModuleKindNone));
  EXPECT_FALSE(IsModuleKindOffered(24));
  ClearModuleKindsForTesting();
}

// Each pair notes its group and the "n" it read; saving writes "n" = 7.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
// The group number is a template argument, so each group gets a distinct function that needs no
// state to note whom it served.
template <int kGroup>
void SaveNoted(LPrefNode& group) {
  Calls().push_back("save" + std::to_string(kGroup));
  group.PutInt("n", 7);
}
template <int kGroup>
void LoadNoted(LPrefNode& group) {
  // The default of -1 tells an absent "n" from the stored 7.
  Calls().push_back("load" + std::to_string(kGroup) + "=" + std::to_string(group.GetInt("n", -1)));
}

TEST(ModuleKinds, FamilyGroupsAreWrittenAndReadInTheirFixedOrderAndOtherGroupsAreLeftAlone) {
  // The kinds' groups appear in the fixed order, kind by kind.
  size_t last = 0;
  for (uint32_t kind = 1; kind <= kModuleKindCount; ++kind) {
    const std::string_view group = ModuleKindInfo(kind).group;
    if (group.empty()) continue;
    const auto found = std::find(kModuleGroupOrder.begin(), kModuleGroupOrder.end(), group);
    ASSERT_NE(found, kModuleGroupOrder.end()) << group;
    // Equal positions pass, so neighbouring kinds may share a group; only a step backwards fails.
    EXPECT_GE(static_cast<size_t>(found - kModuleGroupOrder.begin()), last) << group;
    last = static_cast<size_t>(found - kModuleGroupOrder.begin());
  }

  ClearModuleKindsForTesting();
  Calls().clear();
  // Registered out of order; a name that is no family group is ignored.
  RegisterModuleGroup("test", &SaveNoted<11>, &LoadNoted<11>);
  RegisterModuleGroup("monitor", &SaveNoted<1>, &LoadNoted<1>);
  RegisterModuleGroup("regulator", &SaveNoted<7>, &LoadNoted<7>);
  RegisterModuleGroup("nonesuch", &SaveNoted<99>, &LoadNoted<99>);
  // The null pair cancels the one above: no "save7" or "load7" is noted later.
  RegisterModuleGroup("regulator", nullptr, nullptr);

  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode common(store, "common");
  {
    LPrefNode plom(common, "plom");
    LPrefNode lookout(common, "lookout");  // stored by a family that has no pair here
    lookout.PutInt("n", 3);
  }
  // A load function run on an absent group would note "load1=-1".
  LoadModuleGroups(common);  // neither registered group is stored yet
  EXPECT_TRUE(Calls().empty());

  SaveModuleGroups(common);
  // "test" was registered first yet is saved last, so the order does not come from registration.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"save1", "save11"}));
  EXPECT_EQ(Children(common), (std::vector<std::string>{"plom", "lookout", "monitor", "test"}));
  LPrefNode lookout(common, "lookout", LPrefOpen::kFindOnly);
  EXPECT_EQ(lookout.GetInt("n", -1), 3);

  Calls().clear();
  LoadModuleGroups(common);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load1=7", "load11=7"}));

  ClearModuleKindsForTesting();
  Calls().clear();
  // The stored groups are still in `common`, but without registered pairs nothing touches them.
  SaveModuleGroups(common);
  LoadModuleGroups(common);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace

}  // namespace module_kinds_test
