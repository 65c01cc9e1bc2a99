// LArray appends and listener-cursor walks against std::vector doing the same
// work, measured in one run; the ratios are the figures to quote.
#include <cstdint>
#include <vector>

#include "bench/ratio.h"
#include "foundation/containers/array.h"

namespace {

// Two pairs of benchmarks, each pair doing the same work on kElements items so that its two times
// divide directly. The append pair builds a container from empty in every iteration, while the
// walk pair registers its callbacks once, outside the timed loop. main matches the pairs by
// function name as text, so renaming a benchmark means changing its string there too.
constexpr int kElements = 4096;

struct Slot {
  uint32_t channel;
  uint32_t level;
};

void LArrayAppend(benchmark::State& state) {
  for (auto _ : state) {
    // Constructed inside the loop, so growth and destruction are timed with the appends; the
    // vector side likewise reserves nothing.
    LArray<Slot> array;
    // The mask keeps level within 0 to 255: i = 300 stores channel 300, level 44.
    for (uint32_t i = 0; i < kElements; ++i) array.Append(Slot{i, i & 0xFF});
    benchmark::DoNotOptimize(array.Data());
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(LArrayAppend);

void VectorAppend(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Slot> vector;
    for (uint32_t i = 0; i < kElements; ++i) vector.push_back(Slot{i, i & 0xFF});
    benchmark::DoNotOptimize(vector.data());
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(VectorAppend);

using Callback = void (*)(void*, uint32_t);
// context must point to a uint32_t; the sum wraps harmlessly on long runs.
void Notify(void* context, uint32_t kind) { *static_cast<uint32_t*>(context) += kind; }

void ListenerCursorWalk(benchmark::State& state) {
  std::vector<uint32_t> sums(kElements);
  LListenerArray<Callback> listeners;
  // Listeners keep the addresses of elements of sums, so sums must not be resized from here on.
  for (uint32_t& sum : sums) listeners.Add(&sum, Notify);
  for (auto _ : state) {
    LArrayCursor cursor(listeners);
    LListener<Callback> entry;
    while (cursor.Next(entry)) entry.callback(entry.context, 1);
  }
  benchmark::DoNotOptimize(sums.data());
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(ListenerCursorWalk);

void VectorIndexWalk(benchmark::State& state) {
  struct Entry {
    void* context;
    Callback callback;
  };
  std::vector<uint32_t> sums(kElements);
  std::vector<Entry> listeners;
  for (uint32_t& sum : sums) listeners.push_back({&sum, Notify});
  for (auto _ : state) {
    // Indexing, copying each entry out: the same safety the cursor gives
    // against a callback that appends.
    for (size_t i = 0; i < listeners.size(); ++i) {
      const Entry entry = listeners[i];
      entry.callback(entry.context, 1);
    }
  }
  benchmark::DoNotOptimize(sums.data());
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(VectorIndexWalk);

}  // namespace

int main(int argc, char** argv) {
  // Each row gives the measured benchmark, then its baseline, then the label.
  return bench::RunWithRatios(
      argc, argv,
      {
          {"LArrayAppend", "VectorAppend", "LArray append / std::vector push_back"},
          {"ListenerCursorWalk", "VectorIndexWalk",
           "listener cursor walk / std::vector index walk"},
      });
}
