#include "engine/dmx/patch_pairs.h"

#include <bitset>
#include <utility>

bool CPatchPairList::InsertPair(uint32_t index, SPatchPair pair) noexcept {
  if (!IsSlot(pair.input)) return false;
  if (pair.output > kMaxSlot) pair.output = 0;
  return Insert(index, pair);
}

namespace {

struct HeapSorter {
  SPatchPair* pairs;
  CPatchPairList::KeyFunction key;
  bool descending;
  void* context;
  CPatchPairList::ProgressFunction progress;
  uint32_t sifts = 0;

  // Whether a belongs after b in the heap's order (a max-heap for ascending).
  bool Above(const SPatchPair& a, const SPatchPair& b) const {
    return descending ? key(a) < key(b) : key(a) > key(b);
  }

  void SiftDown(uint32_t root, uint32_t end) {
    for (;;) {
      uint32_t child = 2 * root + 1;
      if (child >= end) break;
      if (child + 1 < end && Above(pairs[child + 1], pairs[child])) ++child;
      if (!Above(pairs[child], pairs[root])) break;
      std::swap(pairs[root], pairs[child]);
      root = child;
    }
  }

  // True when the caller asked to stop.
  bool Report() {
    ++sifts;
    return progress && progress(context, sifts);
  }
};

}  // namespace

int CPatchPairList::HeapSort(uint32_t count, KeyFunction key, bool descending, void* context,
                             ProgressFunction progress) {
  if (count > Count()) count = Count();
  if (count < 2 || !key) return 0;
  HeapSorter sorter{Data(), key, descending, context, progress};
  for (uint32_t root = count / 2; root-- > 0;) {
    sorter.SiftDown(root, count);
    if (sorter.Report()) return 1;
  }
  for (uint32_t end = count - 1; end > 0; --end) {
    std::swap(Data()[0], Data()[end]);
    sorter.SiftDown(0, end);
    if (sorter.Report()) return 1;
  }
  return 0;
}

void CPatchPairList::Normalise() {
  // Every 16-bit input has its bit: the base list's own Append or SetAll may
  // have put in pairs that AddPair would have refused.
  std::bitset<65536> seen;
  uint32_t position = 0;
  while (position < Count()) {
    const uint16_t input = (*this)[position].input;
    if (seen[input]) {
      ++position;
      continue;
    }
    seen[input] = true;

    bool has_identity = false;
    bool has_other = false;
    for (uint32_t i = position; i < Count(); ++i) {
      const SPatchPair& pair = (*this)[i];
      if (pair.input != input) continue;
      if (pair.output == input) has_identity = true;
      if (pair.output != 0 && pair.output != input) has_other = true;
    }

    bool removed_here = false;
    bool kept_zero = false;
    for (uint32_t i = Count(); i-- > position;) {
      const SPatchPair& pair = (*this)[i];
      if (pair.input != input) continue;
      bool remove = false;
      if (pair.output == 0) {
        // Walking backwards, the first pair to 0 met is the last in order.
        remove = has_identity || has_other || kept_zero;
        kept_zero = true;
      } else if (pair.output == input) {
        remove = !has_other;
      }
      if (remove) {
        Remove(i);
        if (i == position) removed_here = true;
      }
    }
    // A pair that moved into this place is looked at again.
    if (!removed_here) ++position;
  }
}
