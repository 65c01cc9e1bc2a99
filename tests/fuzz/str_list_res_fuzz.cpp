// String-list resources come from the resource container and the override
// folder, which a user can fill: reading any bytes as a list must stay inside
// them. Every string is read in order and out of order, and each must fit in
// the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/res/str_list_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LResMemSource source;
  source.Add(kResTypeStrings, "FUZZ", std::vector<uint8_t>(data, data + size));
  LStrListRes list("FUZZ", &source, kResTypeStrings);
  const uint32_t count = list.Count();
  if (count > size) __builtin_trap();
  size_t total = 0;
  for (uint32_t i = 0; i <= count; ++i) total += list.GetString(i).Length();
  if (total > size) __builtin_trap();
  for (uint32_t i = count; i-- > 0;) {
    if (list.GetString(i).Length() > size) __builtin_trap();
  }
  return 0;
}
