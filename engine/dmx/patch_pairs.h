// The list of channel patches: each pair sends one input DMX slot (1-512) to
// one output slot (1-512), or to nothing (output 0); an output equal to its
// input is the identity patch. Pairs are checked as they are added, sorted by
// input or by output with a heap sort that reports progress after each sift
// and can be stopped, and normalised so that each input's pairs say one
// consistent thing.
// Not thread-safe: the owner guards the list.
#pragma once

#include <cstdint>

#include "foundation/containers/array.h"

struct SPatchPair {
  uint16_t input = 0;
  uint16_t output = 0;
  friend bool operator==(const SPatchPair&, const SPatchPair&) = default;
};

class CPatchPairList : public LArray<SPatchPair> {
 public:
  static constexpr uint16_t kMaxSlot = 512;
  // A channel 1..kMaxSlot (0, "no channel", is not one).
  static constexpr bool IsSlot(int64_t channel) noexcept { return channel >= 1 && channel <= kMaxSlot; }

  using KeyFunction = uint32_t (*)(const SPatchPair& pair);
  // Called after each sift with the count of sifts so far; true stops the sort.
  using ProgressFunction = bool (*)(void* context, uint32_t sifts);

  CPatchPairList() noexcept = default;
  // A copy; it is left empty when memory runs out.
  CPatchPairList(const CPatchPairList& other) noexcept : LArray() { Assign(other); }
  CPatchPairList& operator=(const CPatchPairList& other) noexcept {
    Assign(other);
    return *this;
  }
  CPatchPairList(CPatchPairList&&) noexcept = default;
  CPatchPairList& operator=(CPatchPairList&&) noexcept = default;

  // Empties the list and appends the other's pairs in order.
  bool Assign(const CPatchPairList& other) noexcept { return LArray::Assign(other); }

  // False (nothing added) when the input is outside 1-512 or memory runs
  // out; an output above 512 is stored as 0.
  bool AddPair(SPatchPair pair) noexcept { return InsertPair(Count(), pair); }
  // The same checks; inserted at min(index, count).
  bool InsertPair(uint32_t index, SPatchPair pair) noexcept;

  // Ascending by input x 65536 + output, and by output x 65536 + input.
  void SortByInput() { HeapSort(Count(), &InputKey, false, nullptr, nullptr); }
  void SortByOutput() { HeapSort(Count(), &OutputKey, false, nullptr, nullptr); }
  // Heap-sorts the first `count` pairs (at most the list) by `key`. 0 when
  // the sort finished (or had fewer than 2 pairs), non-zero when `progress`
  // stopped it; the list is then left partly sorted.
  int HeapSort(uint32_t count, KeyFunction key, bool descending, void* context,
               ProgressFunction progress);

  // Per input, from the front: a pair to 0 goes when the input also has an
  // identity pair or another output, and otherwise only the last pair to 0
  // stays; an identity pair goes unless the input is also sent elsewhere;
  // pairs to other outputs all stay, duplicates included.
  void Normalise();

  static uint32_t InputKey(const SPatchPair& pair) noexcept {
    return uint32_t{pair.input} << 16 | pair.output;
  }
  static uint32_t OutputKey(const SPatchPair& pair) noexcept {
    return uint32_t{pair.output} << 16 | pair.input;
  }
};
