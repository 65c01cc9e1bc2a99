// A numeric value model over a plain text, for tests of the numeric rules
// without an edit field: the frame runs from x = 10 to 110, the text starts
// 3 pixels in and each character is 7 pixels wide (the headless metrics).
// Also: a brace-text description parsed into a node tree.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/text/brace_text.h"
#include "foundation/text/char_src.h"
#include "ui/numeric/num_vol_model.h"

namespace num_field_support {

class TextField : public CNumVolModel {
 public:
  static constexpr CLRect kFrame{10, 0, 110, 20};
  static constexpr int32_t kMargin = 3;
  static constexpr int32_t kCharWidth = 7;

  explicit TextField(uint32_t precision = 0) : CNumVolModel(precision) {}

  LStr NumText() override { return text; }
  void SetNumText(std::string_view value) override { text = LStr(value); }
  void Refresh() override { ++refreshes; }
  bool IsPending() const override { return pending; }
  void ClearPending() override { pending = false; }
  CLRect NumFrame() const override { return kFrame; }
  int32_t TextLeftMargin() override { return kMargin; }
  int32_t TextWidth() override { return kCharWidth * static_cast<int32_t>(text.Length()); }

  std::string Shown() const { return text.ToString(); }
  // A point over the middle of character `index` of the text.
  static CLPoint OverChar(int32_t index) {
    return {kFrame.left + kMargin + kCharWidth * index + kCharWidth / 2, 10};
  }

  LStr text;
  bool pending = false;
  int refreshes = 0;
};

// Parses a description such as "min: 0; max: 100;" (the text must outlive
// the parse only).
inline void ParseDescription(std::string_view text, LNodeTree& tree) {
  LNodeParser parser;
  LCharSrc source(text);
  ASSERT_EQ(parser.Parse(source, tree), LNodeParser::kDone) << text;
}

}  // namespace num_field_support
