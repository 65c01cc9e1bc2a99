#include "foundation/containers/handle.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace handle_test {

namespace {

struct Probe final : LHandleData {
  explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
  ~Probe() override { ++*m_destroyed; }
  int* m_destroyed;
};

TEST(Handles, AssignToTheHeldObjectKeepsItAliveAndTheCountUnchanged) {
  int destroyed = 0;
  LHandle<Probe> h(new Probe(&destroyed));
  h.Assign(h.Get());
  EXPECT_EQ(h->RefCount(), 1);
  EXPECT_EQ(destroyed, 0);
  h.Reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(Handles, ACountFallingBelowZeroStillDestroys) {
  int destroyed = 0;
  auto* probe = new Probe(&destroyed);
  probe->Release();  // 0 -> -1
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

}  // namespace handle_test
