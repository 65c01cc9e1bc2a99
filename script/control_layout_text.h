// The layout text of one control in a generated layout: each control
// description writes the script texts that size its pane ("wp(n)", "hp(n)")
// and place it centred on hc at the top t1 ("PlaceSize(...)"), where n is the
// pane's number and hc, t1 are variables the generated layout sets.
// Descriptions of controls whose size is computed differently replace the
// width or height text; the placement text then uses the replaced texts.
// Main thread, while a layout is built.
#pragma once

#include <cstdint>
#include <utility>

#include "foundation/text/lstr.h"

class LTextWriter;

class LPlaceHelper {
 public:
  // `name` is the "name" value of the control's description.
  explicit LPlaceHelper(LStr name) : m_name(std::move(name)) {}
  virtual ~LPlaceHelper() = default;

  const LStr& Name() const noexcept { return m_name; }

  // "wp(<pane>)".
  virtual void WidthText(uint32_t pane, LTextWriter& out) const;
  // "hp(<pane>)".
  virtual void HeightText(uint32_t pane, LTextWriter& out) const;
  // "w1=<width text>;PlaceSize(<pane>,hc-w1/2,t1,w1,<height text>);".
  virtual void PlaceText(uint32_t pane, LTextWriter& out) const;

 private:
  LStr m_name;
};
