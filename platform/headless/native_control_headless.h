// Headless native controls: every control a record in memory of what the
// program set (window, placement, enabling, font, title, range, value, page,
// orientation, looks, picture size, items) that tests read back, and through
// which tests act as the user would: a click, a slider drag, a scroll-bar
// part, an item chosen from a pop-up list. Each action first offers the
// press to the listener (a disabled or refused control does nothing more),
// then changes the value as the platform's control would (a check box
// toggles, a radio button turns on, a pop-up list takes the item, a slider
// the dragged value), reports the action and finally the release; a report
// that destroyed the control ends the action.
// Preferred sizes come from the fixed text metrics (7 pixels a character,
// 14 a line): push button title + 24 by line + 6; check box and radio button
// title + 20 by line + 2; state button title + 16 (picture + 10) by line + 6
// (picture + 10); progress bar 58 by 14; slider 22 by 22; scroll bar 16
// thick and 64 long; pop-up list widest item + 36 by line + 4. Drawing a
// control writes its title as a text run at the rectangle.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/native_control.h"

namespace platform::headless {

class HeadlessNativeControl final : public NativeControl {
 public:
  HeadlessNativeControl(const NativeControlSpec& request, NativeWindow* window, NativeControlListener& listener);
  ~HeadlessNativeControl() override;

  ControlKind Kind() const override { return m_kind; }
  NativeWindow* Host() const override;
  void AttachTo(NativeWindow& window) override;
  void Place(const Rect& frame, const Rect& visible) override;
  void Remove() override;
  bool IsPlaced() const override { return m_placed && Host() != nullptr; }
  void SetEnabled(bool enabled) override { m_enabled = enabled; }
  bool IsEnabled() const override { return m_enabled; }
  void SetFont(const FontSpec& font) override { m_font = font; }
  void SetTitle(std::string_view title) override { m_title = title; }
  std::string Title() const override { return m_title; }
  void SetRange(int32_t minimum, int32_t maximum) override;
  int32_t Minimum() const override { return m_minimum; }
  int32_t Maximum() const override { return m_maximum; }
  void SetValue(int32_t value) override;
  int32_t Value() const override;
  void SetPageStep(int32_t page) override { m_page = page < 1 ? 1 : page; }
  void SetVertical(bool vertical) override { m_vertical = vertical; }
  bool IsVertical() const override { return m_vertical; }
  void SetHighlight(bool on) override { m_highlight = on; }
  bool IsHighlighted() const override { return m_highlight; }
  void SetDefault(bool on) override { m_default = on; }
  bool IsDefault() const override { return m_default; }
  void SetImage(const PixelBuffer& image) override;
  void InsertItem(int32_t index, std::string_view text) override;
  void RemoveItem(int32_t index) override;
  void RemoveAllItems() override;
  int32_t ItemCount() const override { return static_cast<int32_t>(m_items.size()); }
  std::string ItemText(int32_t index) const override;
  Size PreferredSize() const override;
  void Draw(DrawContext& context, const Rect& dest) override;

  // What the program set.
  const Rect& PlacedFrame() const noexcept { return m_frame; }
  const Rect& VisiblePart() const noexcept { return m_visible; }
  const FontSpec& Font() const noexcept { return m_font; }
  int32_t PageStep() const noexcept { return m_page; }
  bool IsContinuous() const noexcept { return m_continuous; }
  bool IsSmall() const noexcept { return m_small; }
  Size ImageSize() const noexcept { return m_image_size; }
  // Whether a progress bar shows no amount, only that work goes on.
  bool IsIndeterminate() const noexcept { return m_maximum <= m_minimum; }
  // Every rectangle the control was drawn at, in the context's current
  // coordinates.
  const std::vector<Rect>& Draws() const noexcept { return m_draws; }

  // The user acts (see the header comment). Each answers whether the press
  // was accepted.
  bool Click();
  bool Choose(int32_t index);
  // A slider: the mouse goes down on it, drags it to `value`, and goes up.
  bool Press();
  void Drag(int32_t value);
  void Release();
  // A scroll bar: a part used; `thumb` is where the thumb was dragged to.
  bool Scroll(ScrollPart part, int32_t thumb = 0);

 private:
  int32_t Clamp(int32_t value) const noexcept;

  const ControlKind m_kind;
  NativeControlListener& m_listener;
  NativeWindow* m_host = nullptr;
  std::shared_ptr<char> m_alive = std::make_shared<char>();
  bool m_placed = false;
  Rect m_frame;
  Rect m_visible;
  bool m_enabled = true;
  FontSpec m_font;
  std::string m_title;
  int32_t m_minimum = 0;
  int32_t m_maximum = 1;
  int32_t m_value = 0;
  int32_t m_page = 1;
  bool m_vertical = false;
  bool m_small = false;
  bool m_continuous = true;
  bool m_highlight = false;
  bool m_default = false;
  bool m_pressed = false;
  bool m_scrolling = false;  // during OnControlScroll
  int32_t m_thumb = 0;       // where the thumb was dragged, while scrolling
  Size m_image_size;
  std::vector<std::string> m_items;
  std::vector<Rect> m_draws;
};

class HeadlessNativeControls final : public NativeControls {
 public:
  static constexpr int32_t kScrollBarWidth = 16;

  std::unique_ptr<NativeControl> CreateControl(const NativeControlSpec& request, NativeWindow* window,
                                               NativeControlListener& listener) override;
  int32_t ScrollBarWidth() const override { return kScrollBarWidth; }
};

// The instance SystemNativeControls() answers with in headless builds.
HeadlessNativeControls& SystemHeadlessNativeControls();

}  // namespace platform::headless
