// test-labels: tsan
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/text/lstr.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace lstr_tsan_test {

namespace {

// Four threads copy and release handles to one string and to the shared empty
// string; the counts come back exactly and neither object goes early.
TEST(StringsThreads, CopiesOnFourThreadsKeepTheCountExact) {
  const LStr shared("universe 1");
  const LStr empty;
  const int32_t shared_before = shared.Data()->RefCount();
  const int32_t empty_before = empty.Data()->RefCount();
  constexpr int kCopies = 1'000'000;

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCopies; ++i) {
        LStr copy = shared;
        LStr blank = empty;
        if (copy.Length() != 10 || !blank.IsEmpty()) std::abort();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(shared.Data()->RefCount(), shared_before);
  EXPECT_EQ(empty.Data()->RefCount(), empty_before);
  EXPECT_EQ(shared.View(), "universe 1");
}

}  // namespace

}  // namespace lstr_tsan_test
