/*
 * Reads one line of the shared layout resource, looking the resource up afresh at each call.
 */
#include "ui/layout/std_layout.h"

#include "foundation/log.h"
#include "foundation/res/str_list_res.h"

std::optional<LStr> ReadStdLayoutLine(uint32_t index) {
  LStrListRes std_layout(kStdLayoutName, nullptr, kResTypeLayout);
  // Only a resource without strings counts as missing; the index is not checked here.
  if (std_layout.Count() > 0) return std_layout.GetString(index);
  static bool missing_logged = false;
  if (!missing_logged) {
    missing_logged = true;
    LogLine("The layout resource STDLAYOUT is missing: layouts lose their shared spacings and helpers");
  }
  return std::nullopt;
}
