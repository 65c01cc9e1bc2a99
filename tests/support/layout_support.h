// Layout test helpers: panes with known preferred sizes inside a stand-in
// frame, a text pane measured with the headless fixed metrics (7 px a
// character, 14 px a line), and the application's packed resources in the
// default chain, where the layout evaluators look for STDLAYOUT.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/res/res_chain.h"
#include "foundation/res/res_file.h"
#include "foundation/res/res_folder.h"
#include "platform/headless/fixed_text_metrics.h"
#include "tests/support/pane_support.h"
#include "ui/frames/frame.h"
#include "ui/panes/pane.h"

namespace layout_support {

// A pane with a fixed preferred size (for hints >= 0, 0 otherwise).
class SizedPane : public LPane {
 public:
  SizedPane(LPane& frame, int32_t width, int32_t height)
      : LPane(&frame, &frame), m_width(width), m_height(height) {}
  int32_t PrefWidth(int32_t hint) override { return hint >= 0 ? m_width : 0; }
  int32_t PrefHeight(int32_t hint) override { return hint >= 0 ? m_height : 0; }

 private:
  int32_t m_width;
  int32_t m_height;
};

// A wrapping text: its natural width is one unwrapped line; hint -13 asks for
// the width of the letter "M"; its height for a width hint is the wrapped
// text's height (the unwrapped height for hint 0).
class TextPane : public LPane {
 public:
  TextPane(LPane& frame, std::string text) : LPane(&frame, &frame), m_text(std::move(text)) {}
  int32_t PrefWidth(int32_t hint) override {
    if (hint == -13) return Metrics().Measure({}, "M").width;
    return hint >= 0 ? Metrics().Measure({}, m_text).width : 0;
  }
  int32_t PrefHeight(int32_t hint) override {
    if (hint > 0) return Metrics().HeightForWidth({}, m_text, hint);
    return hint == 0 ? Metrics().Measure({}, m_text).height : 0;
  }

 private:
  static platform::TextMetrics& Metrics() { return platform::headless::HeadlessTextMetrics(); }
  std::string m_text;
};

// A frame stand-in whose children are the layout's numbered panes.
inline std::unique_ptr<pane_support::TestFrame> MakeFrame() {
  return std::make_unique<pane_support::TestFrame>(nullptr, CLRect{0, 0, 600, 400});
}

// Puts the container the build packed from resources/ into the default chain
// (once per test program).
inline void UseAppResources() {
  static const bool added = [] {
    const LStr location = AppResourceFileLocation();
    if (location.IsEmpty()) return false;
    auto file = std::make_unique<LResFile>(location);
    if (!file->IsOpen()) return false;
    DefaultResChain().Add(std::move(file));
    return true;
  }();
  ASSERT_TRUE(added) << "the build packs resources/ into " << kAppResourceFileName;
}

// Each child of `parent` (each shown one, when `shown_only`) has a width,
// lies inside the parent's frame and overlaps no child checked before it;
// a failure names the child by its number from 1.
inline void ExpectChildrenInsideApart(LFrame& parent, bool shown_only) {
  std::vector<CLRect> checked;
  for (uint32_t i = 0; i < parent.Children().Count(); ++i) {
    auto* pane = static_cast<LPane*>(parent.Children().At(i));
    if (shown_only && !pane->IsVisible()) continue;
    const CLRect rect = pane->Frame();
    SCOPED_TRACE(i + 1);
    EXPECT_GT(rect.Width(), 0);
    EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= parent.Frame().Width() &&
                rect.bottom <= parent.Frame().Height());
    for (const CLRect& other : checked) {
      EXPECT_TRUE(rect.left >= other.right || rect.right <= other.left || rect.top >= other.bottom ||
                  rect.bottom <= other.top);
    }
    checked.push_back(rect);
  }
}

}  // namespace layout_support
