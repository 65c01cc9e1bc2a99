/*
 * Turns a channel level into its text, a list width into a grid, a font size into its menu entry
 * and an arriving frame into the patched one; only the patch keeps state, and each of its methods
 * takes the lock.
 */
#include "levels/lookout/lookout_view.h"

#include <algorithm>
#include <charconv>

std::string LookoutValueText(uint8_t value, LookoutRadix radix) {
  char text[8] = {};
  char* end = text;
  switch (radix) {
    case LookoutRadix::kPercent:
      // The factor maps 0..255 to 0..100 in 16-bit fixed point, rounded by the added half: 255
      // gives 6586268 / 65536 = 100, 128 gives 50 and 1 gives 0.
      end = std::to_chars(text, text + sizeof text, (value * 25700U + 32768U) / 65536U).ptr;
      break;
    case LookoutRadix::kHex:
      if (value == 0) return "0";
      if (value < 0x10) *end++ = '0';
      end = std::to_chars(end, text + sizeof text, value, 16).ptr;
      break;
    case LookoutRadix::kDecimal:
    default:
      end = std::to_chars(text, text + sizeof text, value).ptr;
      break;
  }
  return std::string(text, end);
}

SLookoutGrid LookoutListGrid(int32_t list_width, int32_t cell_width) noexcept {
  SLookoutGrid grid;
  grid.cols = cell_width > 0 ? std::max(list_width / cell_width, 1) : 1;
  grid.rows = (grid.cols + 511) / grid.cols;
  return grid;
}

int32_t LookoutSizeIndex(uint32_t font_size) noexcept {
  if (font_size < 110) return 0;
  if (font_size < 140) return 1;
  if (font_size < 170) return 2;
  return 3;
}

void CLookoutPatch::Set(std::span<const int32_t, kChannels> table, bool active) noexcept {
  const std::lock_guard lock(m_lock);
  std::copy(table.begin(), table.end(), m_table.begin());
  m_active = active;
}

bool CLookoutPatch::IsActive() const noexcept {
  const std::lock_guard lock(m_lock);
  return m_active;
}

bool CLookoutPatch::Apply(const CDmxFrame& in, CDmxFrame& shown) const noexcept {
  const std::lock_guard lock(m_lock);
  if (!m_active) return false;
  shown.SetLength(CDmxFrame::kMaxLength);
  shown[0] = in.StartCode();
  for (int32_t i = 0; i < kChannels; ++i) {
    const int32_t slot = m_table[static_cast<size_t>(i)];
    // Length() counts the start code: in a frame of length 25, input slot 23 reads frame slot 24,
    // while input slot 24 or a negative one gives 0.
    shown[static_cast<uint32_t>(i) + 1] =
        slot >= 0 && slot + 1 < static_cast<int32_t>(in.Length()) ? in[static_cast<uint32_t>(slot) + 1] : 0;
  }
  return true;
}
