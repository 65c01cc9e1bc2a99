// The X11 key grabs' pure parts: the modifier masks a grab is made for, and
// the key code found in a keyboard map. The grab itself runs on a real X
// server (tests/tools/hot_key_xvfb_check.sh); offscreen there is none.
#include "platform/qt/x11_key_grabs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/input/key_event.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace x11_key_grabs_offscreen_test {

namespace {

// X's modifier bits.
constexpr uint16_t kShift = 1;
constexpr uint16_t kLock = 2;
constexpr uint16_t kControl = 4;
constexpr uint16_t kMod1 = 8;
constexpr uint16_t kMod2 = 16;
constexpr uint16_t kMod4 = 64;

TEST(X11KeyGrabs, ModifiersMapToXBitsAndEachGrabCoversTheLocks) {
  struct Case {
    uint32_t modifiers;
    uint16_t mask;
  };
  const Case cases[] = {
      {0, 0},
      {platform::kEventShift, kShift},
      {platform::kEventCommand, kControl},
      {platform::kEventOption, kMod1},
      {platform::kEventControl, kMod4},
      {platform::kEventShift | platform::kEventCommand | platform::kEventOption | platform::kEventControl,
       kShift | kControl | kMod1 | kMod4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifiers);
    EXPECT_EQ(platform::qt::X11ModifierMask(c.modifiers), c.mask);
    const std::vector<uint16_t> masks = platform::qt::X11GrabMasks(c.mask);
    EXPECT_EQ(masks, (std::vector<uint16_t>{c.mask, static_cast<uint16_t>(c.mask | kLock),
                                            static_cast<uint16_t>(c.mask | kMod2),
                                            static_cast<uint16_t>(c.mask | kLock | kMod2)}));
  }
}

TEST(X11KeyGrabs, TheKeyCodeIsTheFirstWhoseSymbolsHoldTheKey) {
  constexpr uint32_t kF5 = 0xffc2;
  constexpr uint32_t kF6 = 0xffc3;
  // Two symbols a code from code 8 on: 8 "a"/"A", 9 F6, 10 "x"/F5 (F5 as its
  // shifted symbol), 11 F5.
  const std::vector<uint32_t> map = {'a', 'A', kF6, 0, 'x', kF5, kF5, 0};
  EXPECT_EQ(platform::qt::X11KeyCodeOf(kF5, map, 8, 2), 10);
  EXPECT_EQ(platform::qt::X11KeyCodeOf(kF6, map, 8, 2), 9);
  EXPECT_EQ(platform::qt::X11KeyCodeOf('a', map, 8, 2), 8);
  EXPECT_EQ(platform::qt::X11KeyCodeOf(0xffbe, map, 8, 2), 0);  // F1 is on no key
  EXPECT_EQ(platform::qt::X11KeyCodeOf(0, map, 8, 2), 0);       // NoSymbol never matches
  EXPECT_EQ(platform::qt::X11KeyCodeOf(kF5, map, 8, 0), 0);
  // A code past 255 is no key code.
  EXPECT_EQ(platform::qt::X11KeyCodeOf(kF5, map, 252, 1), 0);
}

TEST(X11KeyGrabs, NoGrabsWithoutAnXServer) { EXPECT_EQ(platform::qt::X11KeyGrabs::ForApplication(), nullptr); }

}  // namespace

}  // namespace x11_key_grabs_offscreen_test
