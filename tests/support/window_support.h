// Window test helpers: an owner for window frames that keeps every message
// reaching it and answers the window placer with the limits a test sets, a
// fixture that leaves the headless desktop as it found it, and a way to the
// headless record of a framework window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "foundation/runtime/message.h"
#include "platform/headless/desktop_headless.h"
#include "ui/frames/frame.h"
#include "ui/windows/window.h"
#include "ui/windows/window_placer.h"

namespace window_support {

struct Limits {
  int32_t min_width;
  int32_t min_height;
  int32_t max_width;
  int32_t max_height;
};

class WindowOwner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    received.push_back(in.Id());
    origins.push_back(in.Origin());
    if (in.Is(LWindowPlacer_Grow) && limits) {
      auto* placer = static_cast<LWindowPlacer*>(in.Origin());
      placer->SetSizeRequest(limits->min_width, limits->min_height, limits->max_width, limits->max_height);
      return LMessage::Empty();
    }
    if (in.Is(LWindowPlacer_Sizing) && sizing_cap) {
      auto* placer = static_cast<LWindowPlacer*>(in.Origin());
      placer->LimitPrefer(std::min(placer->Width(), *sizing_cap), std::min(placer->Height(), *sizing_cap));
      return LMessage::Empty();
    }
    return LMessage::Empty();
  }

  bool Got(LEventId id) const {
    for (LEventId got : received) {
      if (StrEqual(got, id)) return true;
    }
    return false;
  }

  std::optional<Limits> limits;      // answered to "LWindowPlacer_Grow"
  std::optional<int32_t> sizing_cap;  // "LWindowPlacer_Sizing" holds both sides to it
  std::vector<LEventId> received;
  std::vector<LHandler*> origins;
};

inline platform::headless::HeadlessDesktop& Desktop() { return platform::headless::SystemHeadlessDesktop(); }

inline platform::headless::HeadlessWindow& Headless(const LFrame& frame) {
  return static_cast<platform::headless::HeadlessWindow&>(*frame.Window()->Native());
}

// Puts the headless desktop back to its default screen after each test and
// checks that the test left no window behind.
class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(Desktop().AllWindows().empty()) << "a window outlived its test";
    Desktop().Reset();
  }
};

}  // namespace window_support
