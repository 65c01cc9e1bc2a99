// Copying a shared string against copying the same text into a std::string,
// and the empty string against an empty std::string. An LStr copy is one
// atomic increment (and one decrement when it goes) with no allocation.
#include <string>

#include "bench/ratio.h"
#include "foundation/text/lstr.h"

namespace {

const char kText[] = "Front wash, stage left, warm 3200 K, dimmer curve square law";

void BM_LStrCopy(benchmark::State& state) {
  const LStr source(kText);
  for (auto _ : state) {
    LStr copy = source;
    benchmark::DoNotOptimize(copy.Data());
  }
}
BENCHMARK(BM_LStrCopy);

void BM_StdStringCopy(benchmark::State& state) {
  const std::string source(kText);
  for (auto _ : state) {
    std::string copy = source;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StdStringCopy);

void BM_LStrEmpty(benchmark::State& state) {
  for (auto _ : state) {
    LStr empty;
    benchmark::DoNotOptimize(empty.Data());
  }
}
BENCHMARK(BM_LStrEmpty);

void BM_LStrCreate(benchmark::State& state) {
  for (auto _ : state) {
    LStr made(kText);
    benchmark::DoNotOptimize(made.Data());
  }
}
BENCHMARK(BM_LStrCreate);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"BM_LStrCopy", "BM_StdStringCopy", "LStr copy vs std::string copy of a 61-byte text"},
       {"BM_LStrEmpty", "BM_LStrCopy", "empty LStr vs LStr copy"},
       {"BM_LStrCreate", "BM_StdStringCopy", "LStr made from text vs std::string copy"}});
}
