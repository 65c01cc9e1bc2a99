/*
 * Turns scene-list rows into the bytes of a drag or clipboard item and back. The writer builds a
 * parameter list with one sublist per row and streams it into a memory buffer. The reader parses
 * bytes into such a list and follows the same keys down to the pointed row alone. The key
 * constants and the decimal row names tie both directions together, so a change to either has to
 * be made on both sides.
 */
#include "console/window/dmx_line_state.h"

#include <algorithm>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/records/param_list.h"
#include "foundation/records/rec.h"
#include "foundation/text/numbers.h"

namespace {

constexpr char kPointedKey[] = "pointed";
constexpr char kLinesKey[] = "lines";
constexpr char kStateKey[] = "stat";

// The value of one digit of a line state's hex text (either case); -1 for
// any other character.
int StateHexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const LScrapFlavor& DmxLineStateFlavor() {
  static const LScrapFlavor flavor{LStr("org.quorvane.dmxlinestate"), 0};
  return flavor;
}

const LScrapFlavor& SceneDragFlavor() {
  static const LScrapFlavor flavor{LStr(), FourCC("FDST")};
  return flavor;
}

std::vector<uint8_t> WriteDmxLineState(int32_t pointed, std::span<const SDmxLineRow> rows) {
  RegisterParamListSchemas();
  LRecPtr list = LParamList::NewList();
  if (!list) return {};
  LParamList::SetInt(list.get(), nullptr, kPointedKey, pointed);
  LRec* lines = LParamList::OpenSublist(list.get(), nullptr, kLinesKey);
  for (const SDmxLineRow& row : rows) {
    LRec* line = LParamList::OpenSublist(lines, nullptr, FormatLong(row.row).View());
    // A frame shorter than the limit is written at its own length, without padding.
    const size_t size = std::min<size_t>(row.frame.size(), kLineStateMaxBytes);
    LParamList::SetHex(line, nullptr, kStateKey, std::span<const uint8_t>(row.frame.data(), size));
  }
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm stream(buffer);
    LRec::WriteChunkTop(stream, list.get());
    // A stream error gives the same empty result as a list that could not be created.
    if (stream.Error() != 0) return {};
    length = stream.Length();
  }
  return {buffer.Data(), buffer.Data() + length};
}

std::optional<std::vector<uint8_t>> ReadDmxLineState(std::span<const uint8_t> bytes) {
  RegisterParamListSchemas();
  const LRecPtr list = LRec::ReadFromBytes(bytes);
  // The schema is compared by address, so a well-formed record of another kind is refused too.
  if (!list || &list->Schema() != &ParamListSchema()) return std::nullopt;
  long pointed = 0;
  if (LParamList::GetInt(list.get(), kPointedKey, pointed) < 0) return std::nullopt;
  LRec* const lines = LParamList::GetSublist(list.get(), kLinesKey);
  LRec* const line = lines ? LParamList::GetSublist(lines, FormatLong(pointed).View()) : nullptr;
  LStr text;
  if (!line || LParamList::Find(line, kStateKey, &text) < 0) return std::nullopt;
  const std::string_view hex = text.View();
  // At most 1026 digits pass. Refusing empty text here is also what makes the read of frame[0]
  // below valid.
  if (hex.empty() || hex.size() % 2 != 0 || hex.size() / 2 > kLineStateMaxBytes) return std::nullopt;
  std::vector<uint8_t> frame(hex.size() / 2);
  for (size_t i = 0; i < frame.size(); ++i) {
    const int high = StateHexDigit(hex[2 * i]);
    const int low = StateHexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit is the high half: "3F" gives 3 * 16 + 15 = 63.
    frame[i] = static_cast<uint8_t>(high * 16 + low);
  }
  if (frame[0] != 0) return std::nullopt;
  return frame;
}
