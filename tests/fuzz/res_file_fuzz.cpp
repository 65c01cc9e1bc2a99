// The resource container can be replaced or damaged on disk: opening any
// bytes as a container, then reading every resource and every string list
// in it, must stay inside the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/res/res_file.h"
#include "foundation/res/str_list_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LResFile file(std::vector<uint8_t>(data, data + size));
  for (const LResFile::Entry& entry : file.Entries()) {
    const LResKey key = entry.name.empty() ? LResKey(entry.id) : LResKey(LStr(entry.name));
    LHandle<LResData> resource = file.GetResource(entry.type, key);
    if (!resource || resource->Bytes().size() > size) __builtin_trap();
    LStrListRes list(key, &file, entry.type);
    for (uint32_t i = 0; i < list.Count(); ++i) list.GetString(i);
  }
  return 0;
}
