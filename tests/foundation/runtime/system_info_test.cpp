// The system record answers with the fixed modern values, and keeps the
// kernel's release for diagnostics.
#include "foundation/runtime/system_info.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace system_info_test {

namespace {

TEST(SystemInfo, AnswersSelectTheModernCodePaths) {
  const LSystemInfo& info = SystemInfo();
  EXPECT_EQ(&info, &SystemInfo());  // gathered once
  EXPECT_EQ(info.appearance_attributes & 1u, 1u);
  EXPECT_EQ(info.alias_attributes & 1u, 1u);
  EXPECT_GE(info.os_major * 100 + info.os_minor, 1015);
  EXPECT_EQ(info.packed_version, 0x1097u);
  EXPECT_GT(info.packed_version, 0x106Fu);
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(info.kernel_release, names.release);
}

TEST(SystemInfo, PackedVersionClipsMinorAndPatchToOneDigit) {
  struct Case {
    uint8_t major, minor, patch;
    uint32_t packed;
  };
  const Case kCases[] = {
      {10, 15, 7, 0x1097},
      {10, 6, 8, 0x1068},
      {9, 2, 2, 0x0922},
      {11, 0, 1, 0x1101},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PackOsVersion(c.major, c.minor, c.patch), c.packed) << int{c.major} << "." << int{c.minor};
  }
}

}  // namespace

}  // namespace system_info_test
