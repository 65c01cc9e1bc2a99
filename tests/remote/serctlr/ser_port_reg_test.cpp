// The serial port registry: lookups by exact name and the preference nodes
// it keeps its entries in.
#include "remote/serctlr/ser_port_reg.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/prefs/pref_node.h"
#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ser_port_reg_test {

namespace {

CSerPortEntry Entry(const char* name, const char* port, uint32_t bps) { return {LStr(name), LStr(port), bps}; }

TEST(SerPortReg, PreferencesKeepEveryEntryAsStored) {
  CSerPortReg reg;
  for (const CSerPortEntry& entry : {Entry("Beamer", "ttyUSB0", 9600), Entry("Matrix", "ttyUSB9", 14400),
                                     Entry("Rack", "", 250000)}) {
    *reg.At(static_cast<uint32_t>(reg.Add())) = entry;
  }
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode group(store, "serctlr");
  reg.Save(group);
  {
    LPrefNode node(group, "spreg");
    LPrefNode ports(node, "ports");
    EXPECT_EQ(Children(ports), (std::vector<std::string>{"port0", "port1", "port2"}));
    LPrefNode second(ports, "port1");
    LStr text;
    ASSERT_TRUE(second.GetString("port", text));
    EXPECT_EQ(text.View(), "ttyUSB9");
    EXPECT_EQ(second.GetInt("bps", 0), 14400);
  }
  CSerPortReg back;
  back.Load(group);
  EXPECT_EQ(back, reg);

  // Fewer entries replace the old list whole.
  reg.RemoveAt(0);
  reg.RemoveAt(5);  // past the end: nothing
  reg.Save(group);
  back.Load(group);
  EXPECT_EQ(back, reg);
  EXPECT_EQ(back.FindByName("Beamer"), nullptr);
  ASSERT_NE(back.FindByName("Rack"), nullptr);
  EXPECT_EQ(back.FindByName("Rack")->bps, 250000u);
  EXPECT_EQ(back.FindByName("rack"), nullptr);  // names compare exactly
}

TEST(SerPortReg, LoadStopsAtTheFirstGapAndDefaultsTheSpeed) {
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode group(store, "serctlr");
  {
    LPrefNode node(group, "spreg");
    LPrefNode ports(node, "ports");
    LPrefNode first(ports, "port0");
    first.PutString("name", "A");
    LPrefNode third(ports, "port2");
    third.PutString("name", "C");
  }
  CSerPortReg reg;
  *reg.At(static_cast<uint32_t>(reg.Add())) = Entry("old", "x", 1);
  reg.Load(group);
  ASSERT_EQ(reg.Count(), 1u);
  EXPECT_EQ(*reg.At(0), Entry("A", "", 9600));
  std::vector<uint8_t> empty_bytes;
  LVectorStrm empty_stream(empty_bytes);
  LPrefStore empty(empty_stream);
  LPrefNode none(empty, "serctlr");
  reg.Load(none);
  EXPECT_EQ(reg.Count(), 0u);
}

}  // namespace

}  // namespace ser_port_reg_test
