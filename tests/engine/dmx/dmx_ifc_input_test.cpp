#include <gtest/gtest.h>

#include "engine/dmx/dmx_frame.h"
#include "engine/dmx/dmx_ifc_input.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace dmx_ifc_input_test {

namespace {

using engine_test::Home;

TEST(DmxIfcInput, OutputWithoutAnOpenInterfaceComesHomeAtOnce) {
  CDmxIoH first(nullptr, nullptr);
  CDmxIoH second(nullptr, nullptr);
  SDmxIfcHolders holders{{&first, &second}, nullptr};
  CDmxIfcInput input(nullptr, &holders);
  Home home;
  CDmxFrame frame;
  frame.Init(&home, Home::Complete);
  CDmxOutPort out;
  ASSERT_TRUE(out.Connect(input.GetInPort()));

  out.Send(frame);  // no active holder
  EXPECT_EQ(home.completions, 1);
  holders.active = &second;
  out.Send(frame);  // a holder with no device behind it
  EXPECT_EQ(home.completions, 2);
  EXPECT_FALSE(frame.IsLent());
}

}  // namespace

}  // namespace dmx_ifc_input_test
