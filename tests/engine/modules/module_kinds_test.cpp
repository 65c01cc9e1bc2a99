#include "engine/modules/module_kinds.h"

#include <gtest/gtest.h>

#include <string_view>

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
  EXPECT_EQ(ModuleTypeFromName("monitor"), kModuleKindNone);
  EXPECT_EQ(ModuleTypeFromName(""), kModuleKindNone);
  EXPECT_EQ(ModuleTypeName(0), "");
  EXPECT_EQ(ModuleTypeName(24), "");
}

TEST(ModuleKinds, DisplayNameCountsSuffixesFromOne) {
  EXPECT_EQ(FormatModuleName("Monitor", 0).View(), "Monitor #1");
  EXPECT_EQ(FormatModuleName("Front wash", 3).View(), "Front wash #4");
  EXPECT_EQ(FormatModuleName("X", 0xFFFFFFFFu).View(), "X #4294967296");
}

bool MakeNothing(const SModuleMakeArgs&, SModuleParts&) { return false; }

TEST(ModuleKinds, OnlyRegisteredKindsAreOfferedAndThePlugInNever) {
  ClearModuleKindsForTesting();
  EXPECT_FALSE(IsModuleKindOffered(kModuleKindMonitor));
  for (uint32_t kind = 0; kind <= 24; ++kind) RegisterModuleKind(kind, &MakeNothing);
  EXPECT_TRUE(IsModuleKindOffered(kModuleKindMonitor));
  EXPECT_TRUE(IsModuleKindOffered(kModuleKindEquipment));
  EXPECT_FALSE(IsModuleKindOffered(kModuleKindPlugIn));
  EXPECT_FALSE(IsModuleKindOffered(kModuleKindNone));
  EXPECT_FALSE(IsModuleKindOffered(24));
  ClearModuleKindsForTesting();
}

}  // namespace
