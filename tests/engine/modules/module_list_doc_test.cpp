#include "engine/modules/module_list_doc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/module_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace module_list_doc_test {

namespace {

using Bytes = std::vector<uint8_t>;

// module_list_two_flows.bin holds the module list that TwoFlows() builds,
// written once by this test's writer (QUORVANE_WRITE_GOLDEN=1) and checked
// with `quorvane-tool chunks dump tests/engine/modules/module_list_two_flows.bin`,
// which shows the tree: 'LIST' [FLWS] with two 'ZOZO' [FLOW], each a 'PARM'
// and a 'LIST' [MDLS] of 'ZOZO' [MODL] items holding 'MDID' and 'MDUI' (with
// its 'DMUI').
constexpr const char* kGoldenPath = "tests/engine/modules/module_list_two_flows.bin";

Bytes ReadGolden(const char* source) {
  std::ifstream file(std::filesystem::path(source) / kGoldenPath, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class ModuleListDoc : public window_support::WindowTest {
 protected:
  void SetUp() override { RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor); }
  void TearDown() override {
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }

  // Flow 0 on an interface with "Front #1" and "Monitor #1", flow 1 without
  // one holding "Back #3", each window at a place of its own.
  void TwoFlows() {
    manager.AddInterface(0);
    manager.AddInterface(1);
    manager.SetFlowDevice(0, "AB12.0004/1");
    CModuleWin* window = nullptr;
    manager.AddModule(0, kModuleKindMonitor, "Front", 0, &window, false);
    window->SetWindowContentRect({-30, 40, 270, 240});
    manager.AddModule(0, kModuleKindMonitor, "", 0, &window, false);
    window->SetWindowContentRect({500, 60, 800, 260});
    manager.AddModule(1, kModuleKindMonitor, "Back", 2, &window, false);
    window->SetWindowContentRect({40000, 70, 40300, 270});  // past 16 bits: written cut
  }

  static Bytes Write(CModuleMgr& from) {
    Bytes bytes;
    LVectorStrm stream(bytes);
    from.WriteDoc(stream);
    return bytes;
  }
  static void Read(CModuleMgr& into, const Bytes& bytes) {
    Bytes copy = bytes;
    LVectorStrm stream(copy, 0);
    into.ReadDoc(stream);
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
};

TEST_F(ModuleListDoc, WrittenListMatchesTheGoldenFileAndReadsBackByteForByte) {
  TwoFlows();
  const Bytes written = Write(manager);
  const char* source = std::getenv("QUORVANE_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "run through CTest, which names the source folder";
  if (std::getenv("QUORVANE_WRITE_GOLDEN")) {
    std::ofstream(std::filesystem::path(source) / kGoldenPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
  }
  const Bytes golden = ReadGolden(source);
  ASSERT_FALSE(golden.empty()) << "golden file not found";
  EXPECT_EQ(written, golden);

  manager.RemoveAllFlows();
  Read(manager, golden);
  ASSERT_EQ(manager.FlowCount(), 2u);
  EXPECT_EQ(manager.Flow(0).name.View(), "AB12.0004/1");
  EXPECT_EQ(manager.Flow(1).name.View(), "");
  ASSERT_EQ(manager.Flow(0).chain.Count(), 2u);
  const CModuleEntry& back = manager.Flow(1).chain.At(0);
  EXPECT_EQ(back.display_name.View(), "Back #3");
  EXPECT_EQ(back.window->WindowContentRect().left, 40000 - 65536);  // read back sign-extended
  EXPECT_EQ(manager.Flow(0).chain.At(0).window->WindowContentRect(), (CLRect{-30, 40, 270, 240}));
  EXPECT_EQ(Write(manager), golden);
}

TEST_F(ModuleListDoc, EmptyFlowListLeavesNoFlowAtAll) {
  TwoFlows();
  const Bytes kEmpty = {
      'L', 'I', 'S', 'T', 0, 0, 0, 4,  // list, 4 bytes
      'F', 'L', 'W', 'S',              // of flows, none
  };
  Read(manager, kEmpty);
  EXPECT_EQ(manager.FlowCount(), 0u);
}

TEST_F(ModuleListDoc, OldSingleModuleListBecomesOneFlow) {
  const Bytes kOld = {
      'L', 'I', 'S', 'T', 0, 0, 0, 0x2C,  // list, 44 bytes
      'M', 'D', 'L', 'S',                 // of modules
      'Z', 'O', 'Z', 'O', 0, 0, 0, 0x20,  // one item, 32 bytes
      'M', 'O', 'D', 'L',                 // a module
      'M', 'D', 'I', 'D', 0, 0, 0, 0x13,  // its id, 19 bytes, padded
      'M', 'o', 'n', 'i', 't', 'o', 'r', 0,  // key name
      0x00, 0x01,                            // suffix 1
      'S', 't', 'a', 'g', 'e', 'X', 'X', 'X', 0,  // name
      0x00,                                       // pad
  };
  Read(manager, kOld);
  ASSERT_EQ(manager.FlowCount(), 1u);
  ASSERT_EQ(manager.Flow(0).chain.Count(), 1u);
  EXPECT_EQ(manager.Flow(0).chain.At(0).display_name.View(), "StageXXX #2");
}

// Each module of a flow as (key name, suffix, name), with an optional 'MDUI'
// before or after its 'MDID'.
struct ModuleSpec {
  const char* key_name;
  uint32_t suffix;
  const char* name;
  int ui_place;  // 0 none, 1 before the id, 2 after it
  CLRect rect;
};

Bytes OneFlow(const std::vector<ModuleSpec>& modules) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LChunkWriter list(stream, kModuleDocTagList);
  list.PutU32(kModuleDocFlows);
  LChunkWriter flow(list, kModuleDocTagItem);
  flow.PutU32(kModuleDocFlow);
  LChunkWriter chain(flow, kModuleDocTagList);
  chain.PutU32(kModuleDocModules);
  for (const ModuleSpec& entry : modules) {
    LChunkWriter module(chain, kModuleDocTagItem);
    module.PutU32(kModuleDocModule);
    auto ui = [&] {
      LChunkWriter ui_chunk(module, kModuleDocTagModuleUi);
      LChunkWriter place(ui_chunk, FourCC("DMUI"));
      for (int32_t v : {entry.rect.left, entry.rect.top, entry.rect.right, entry.rect.bottom})
        place.PutU16(static_cast<uint16_t>(v));
    };
    if (entry.ui_place == 1) ui();
    {
      LChunkWriter id(module, kModuleDocTagModuleId);
      id.PutText(entry.key_name);
      id.PutU16(static_cast<uint16_t>(entry.suffix));
      id.PutText(entry.name);
    }
    if (entry.ui_place == 2) ui();
  }
  return bytes;
}

TEST_F(ModuleListDoc, RefusedModulesAndEarlyWindowChunksAreSkipped) {
  const CLRect kMoved{700, 500, 1000, 700};
  Read(manager, OneFlow({
                    {"Monitor", 0, "A", 1, kMoved},  // 'MDUI' before its id: skipped
                    {"Console", 0, "B", 2, kMoved},  // kind not offered: dropped with its 'MDUI'
                    {"monitor", 0, "C", 2, kMoved},  // no such key name
                    {"Monitor", 0, "A", 2, kMoved},  // same name and suffix: the next free one
                }));
  ASSERT_EQ(manager.FlowCount(), 1u);
  const CModuleChain& chain = manager.Flow(0).chain;
  ASSERT_EQ(chain.Count(), 2u);
  EXPECT_EQ(chain.At(0).display_name.View(), "A #1");
  EXPECT_EQ(chain.At(0).window->WindowContentRect(), module_test::TestModuleWin::kPlace);
  EXPECT_EQ(chain.At(1).display_name.View(), "A #2");
  EXPECT_EQ(chain.At(1).window->WindowContentRect(), kMoved);
}

// A module that cannot be made here (a kind this program does not offer)
// is kept as read, its window chunk too, and written back in its place among
// the others: read where its kind is offered, it comes back whole. A
// document's next save does not lose it.
TEST_F(ModuleListDoc, AModuleThatCannotBeMadeIsWrittenBackInItsPlace) {
  const CLRect kMoved{700, 500, 1000, 700};
  Read(manager, OneFlow({
                    {"Monitor", 0, "A", 0, {}},
                    {"Console", 0, "B", 2, kMoved},  // kind not offered
                    {"Monitor", 0, "C", 0, {}},
                }));
  ASSERT_EQ(manager.Flow(0).chain.Count(), 2u);
  const Bytes written = Write(manager);

  constexpr uint32_t kConsoleKind = 2;
  ASSERT_EQ(ModuleTypeFromName("Console"), kConsoleKind);
  RegisterModuleKind(kConsoleKind, &module_test::MakeTestMonitor);
  CModuleMgr offered{nullptr, &host};
  Read(offered, written);
  ASSERT_EQ(offered.FlowCount(), 1u);
  const CModuleChain& chain = offered.Flow(0).chain;
  ASSERT_EQ(chain.Count(), 3u);
  EXPECT_EQ(chain.At(0).display_name.View(), "A #1");
  EXPECT_EQ(chain.At(1).key_name.View(), "Console");
  EXPECT_EQ(chain.At(1).display_name.View(), "B #1");
  EXPECT_EQ(chain.At(1).window->WindowContentRect(), kMoved);
  EXPECT_EQ(chain.At(2).display_name.View(), "C #1");
  offered.RemoveAllFlows();
}

}  // namespace

}  // namespace module_list_doc_test
