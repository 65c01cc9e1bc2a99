// Replaces the global allocator of this one test program to count the
// allocations made while strings are copied and emptied.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "foundation/text/lstr.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
int g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace lstr_alloc_test {

namespace {

TEST(Strings, CopyingAndEmptyStringsNeverAllocate) {
  const LStr source("a text long enough that no small-string trick could hold it");
  LStr warm_up;  // the shared empty string is built on first use
  const int before = g_allocations;
  for (int i = 0; i < 100; ++i) {
    LStr copy = source;
    LStr empty;
    LStr from_empty_text("");
    EXPECT_EQ(copy.Length(), source.Length());
    EXPECT_TRUE(empty.IsEmpty() && from_empty_text.IsEmpty());
  }
  EXPECT_EQ(g_allocations, before);
  LStr made("x");
  EXPECT_EQ(g_allocations, before + 1);  // one block for header and text
}

}  // namespace

}  // namespace lstr_alloc_test
