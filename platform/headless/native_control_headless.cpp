#include "platform/headless/native_control_headless.h"

#include <algorithm>

#include "platform/headless/desktop_headless.h"
#include "platform/headless/fixed_text_metrics.h"

namespace platform {
namespace headless {

namespace {

int32_t TextWidth(std::string_view text) {
  return HeadlessTextMetrics().Measure(FontSpec{}, text).width;
}

constexpr int32_t kLine = FixedTextMetrics::kLineHeight;

}  // namespace

HeadlessNativeControl::HeadlessNativeControl(const NativeControlSpec& request, NativeWindow* window,
                                             NativeControlListener& listener)
    : m_kind(request.kind),
      m_listener(listener),
      m_font(request.font),
      m_vertical(request.vertical),
      m_small(request.small),
      m_continuous(request.continuous) {
  switch (m_kind) {
    case ControlKind::kProgressBar: m_maximum = 100; break;
    case ControlKind::kSlider: m_maximum = 100; break;
    case ControlKind::kScrollBar: m_maximum = 0; break;
    case ControlKind::kPopupList:
      m_minimum = -1;
      m_maximum = -1;
      m_value = -1;
      break;
    default: break;
  }
  if (window) AttachTo(*window);
}

HeadlessNativeControl::~HeadlessNativeControl() = default;

NativeWindow* HeadlessNativeControl::Host() const {
  if (!m_host) return nullptr;
  for (HeadlessWindow* window : SystemHeadlessDesktop().AllWindows()) {
    if (window == m_host) return m_host;
  }
  return nullptr;
}

void HeadlessNativeControl::AttachTo(NativeWindow& window) {
  if (!Host()) m_host = &window;
}

void HeadlessNativeControl::Place(const Rect& frame, const Rect& visible) {
  const Rect part{std::max(frame.left, visible.left), std::max(frame.top, visible.top),
                  std::min(frame.right, visible.right), std::min(frame.bottom, visible.bottom)};
  if (part.IsEmpty() || !Host()) {
    Remove();
    return;
  }
  m_placed = true;
  m_frame = frame;
  m_visible = part;
}

void HeadlessNativeControl::Remove() {
  m_placed = false;
  m_frame = {};
  m_visible = {};
}

int32_t HeadlessNativeControl::Clamp(int32_t value) const noexcept {
  return std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
}

void HeadlessNativeControl::SetRange(int32_t minimum, int32_t maximum) {
  if (m_kind == ControlKind::kPopupList) return;  // follows the items
  m_scrolling = false;
  m_minimum = minimum;
  m_maximum = maximum;
  m_value = Clamp(m_value);
}

void HeadlessNativeControl::SetValue(int32_t value) {
  m_scrolling = false;  // the program has set where the bar stands
  m_value = Clamp(value);
}

int32_t HeadlessNativeControl::Value() const { return m_scrolling ? m_thumb : m_value; }

void HeadlessNativeControl::SetImage(const PixelBuffer& image) {
  m_image_size = image.IsEmpty() ? Size{} : Size{image.width, image.height};
}

void HeadlessNativeControl::InsertItem(int32_t index, std::string_view text) {
  const auto at = static_cast<size_t>(std::clamp<int32_t>(index, 0, ItemCount()));
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::string(text));
  m_maximum = ItemCount() - 1;
  // The chosen item stays the chosen one.
  if (m_value >= static_cast<int32_t>(at)) ++m_value;
}

void HeadlessNativeControl::RemoveItem(int32_t index) {
  if (index < 0 || index >= ItemCount()) return;
  m_items.erase(m_items.begin() + index);
  m_maximum = ItemCount() - 1;
  if (m_value == index) {
    m_value = -1;
  } else if (m_value > index) {
    --m_value;
  }
}

void HeadlessNativeControl::RemoveAllItems() {
  m_items.clear();
  m_maximum = -1;
  m_value = -1;
}

std::string HeadlessNativeControl::ItemText(int32_t index) const {
  if (index < 0 || index >= ItemCount()) return {};
  return m_items[static_cast<size_t>(index)];
}

Size HeadlessNativeControl::PreferredSize() const {
  switch (m_kind) {
    case ControlKind::kPushButton: return {TextWidth(m_title) + 24, kLine + 6};
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton: return {TextWidth(m_title) + 20, kLine + 2};
    case ControlKind::kStateButton:
      if (m_image_size.width > 0) return {m_image_size.width + 10, m_image_size.height + 10};
      return {TextWidth(m_title) + 16, kLine + 6};
    case ControlKind::kProgressBar: return {58, 14};
    case ControlKind::kSlider: return {22, 22};
    case ControlKind::kScrollBar:
      return m_vertical ? Size{HeadlessNativeControls::kScrollBarWidth, 4 * HeadlessNativeControls::kScrollBarWidth}
                        : Size{4 * HeadlessNativeControls::kScrollBarWidth, HeadlessNativeControls::kScrollBarWidth};
    case ControlKind::kPopupList: {
      int32_t widest = 0;
      for (const std::string& item : m_items) widest = std::max(widest, TextWidth(item));
      return {widest + 36, kLine + 4};
    }
  }
  return {};
}

void HeadlessNativeControl::Draw(DrawContext& context, const Rect& dest) {
  m_draws.push_back(dest);
  TextRun run;
  run.text = m_title;
  run.font = m_font;
  run.rect = dest;
  context.DrawText(run);
}

bool HeadlessNativeControl::Press() {
  if (!m_enabled || m_pressed) return false;
  const std::weak_ptr<char> alive = m_alive;
  const bool accepted = m_listener.OnControlPress();
  if (alive.expired()) return false;
  m_pressed = accepted;
  return accepted;
}

void HeadlessNativeControl::Drag(int32_t value) {
  if (!m_pressed) return;
  const int32_t moved = Clamp(value);
  if (moved == m_value) return;
  m_value = moved;
  m_listener.OnControlAction();
}

void HeadlessNativeControl::Release() {
  if (!m_pressed) return;
  m_pressed = false;
  m_listener.OnControlRelease();
}

bool HeadlessNativeControl::Click() {
  if (!Press()) return false;
  const std::weak_ptr<char> alive = m_alive;
  switch (m_kind) {
    case ControlKind::kCheckBox: m_value = m_value != 0 ? 0 : 1; break;
    case ControlKind::kRadioButton: m_value = 1; break;
    default: break;
  }
  if (m_kind == ControlKind::kPushButton || m_kind == ControlKind::kCheckBox ||
      m_kind == ControlKind::kRadioButton) {
    m_listener.OnControlAction();
    if (alive.expired()) return true;
  }
  Release();
  return true;
}

bool HeadlessNativeControl::Choose(int32_t index) {
  if (index < 0 || index >= ItemCount() || m_items[static_cast<size_t>(index)].empty()) return false;
  if (!Press()) return false;
  const std::weak_ptr<char> alive = m_alive;
  m_value = index;
  m_listener.OnControlAction();
  if (alive.expired()) return true;
  Release();
  return true;
}

bool HeadlessNativeControl::Scroll(ScrollPart part, int32_t thumb) {
  if (m_maximum <= m_minimum || !Press()) return false;
  const std::weak_ptr<char> alive = m_alive;
  m_scrolling = true;
  m_thumb = part == ScrollPart::kThumb ? Clamp(thumb) : m_value;
  m_listener.OnControlScroll(part);
  if (alive.expired()) return true;
  m_scrolling = false;
  Release();
  return true;
}

std::unique_ptr<NativeControl> HeadlessNativeControls::CreateControl(const NativeControlSpec& request,
                                                                     NativeWindow* window,
                                                                     NativeControlListener& listener) {
  return std::make_unique<HeadlessNativeControl>(request, window, listener);
}

HeadlessNativeControls& SystemHeadlessNativeControls() {
  static HeadlessNativeControls controls;
  return controls;
}

}  // namespace headless

NativeControls& SystemNativeControls() { return headless::SystemHeadlessNativeControls(); }

}  // namespace platform
