// The native scroll bar: a value between a minimum and a maximum, and a page
// that sizes the thumb. The bar never moves by itself: each part the user
// uses is sent to the parent (origin the bar) as "LScrollBar_Up" or
// "LScrollBar_Dw" (a line towards the minimum or the maximum),
// "LScrollBar_PgUp" or "LScrollBar_PgDw" (a page), or "LScrollBar_Thumb"
// (dragged; GetValue answers where to during the message). A parent that
// scrolls sets the bar's value itself. When the message comes back
// unconsumed the bar moves its own value by -1, +1, -page, +page or not at
// all (the thumb: to where it was dragged), held to its range, and the
// message becomes "LScrollBar_Change", except that a line or page move that
// left the value where it was is simply consumed.
// SetValues stores the range and the page; the bar is enabled only while
// its maximum lies above its minimum (and the pane is enabled and active),
// and a bar with no range reads its minimum.
// Preferred sizes: the platform's scroll bar width across the bar, four
// times it along.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/controls/std_ctl.h"

QV_EVENT(LScrollBar_Up);
QV_EVENT(LScrollBar_Dw);
QV_EVENT(LScrollBar_PgUp);
QV_EVENT(LScrollBar_PgDw);
QV_EVENT(LScrollBar_Thumb);
QV_EVENT(LScrollBar_Change);

class LScrollBar : public LStdCtl {
 public:
  // Minimum and maximum 0 (so disabled), page 1.
  LScrollBar(LPane* parent, bool vertical, bool continuous);

  // The minimum when the maximum is not above it.
  int32_t GetValue() const;
  // Held to the range; nothing for a bar with no range.
  void SetValue(int32_t value);
  void SetValues(int32_t value, int32_t minimum, int32_t maximum, int32_t page);
  int32_t Minimum() const noexcept { return m_minimum; }
  int32_t Maximum() const noexcept { return m_maximum; }
  int32_t Page() const noexcept { return m_page; }
  bool IsVertical() const noexcept { return m_vertical; }

  LMessage Handle(const LMessage& in) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 protected:
  void Scroll(platform::ScrollPart part) override;
  bool NativeEnabled() const noexcept override;

 private:
  const bool m_vertical;
  int32_t m_minimum = 0;
  int32_t m_maximum = 0;
  int32_t m_page = 1;
};
