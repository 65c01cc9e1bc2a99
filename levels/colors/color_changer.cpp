/*
 * Converts colour frames, each a name, a byte value and an RGB colour, to and from definition
 * text, and defines the record schemas for such frames. Saving goes through WriteColorChangerText,
 * which sorts a copy by value and lets ColorChangerRanges derive the span around each value.
 * ReadColorChangerText takes the text back but ignores the spans, since the next write derives
 * them again. Integer helpers spread values over 0 to 255 and convert between byte and percent.
 */
#include "levels/colors/color_changer.h"

#include <algorithm>

#include "equipment/definitions/definition_text.h"
#include "foundation/files/file_save.h"
#include "foundation/four_cc.h"
#include "foundation/records/rec.h"
#include "foundation/text/brace_text.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"
#include "ui/dict/ui_dict.h"

namespace {

constexpr uint32_t kColorClass = FourCC("ZOZO");

// Order matters: ColorFrameCreated writes the colour by its index, 2, so a field inserted before
// "rgb " would redirect that write.
constexpr LRecField kColorFrameFields[] = {
    RecStringField(FourCC("name"), ""),
    RecU8Field(FourCC("valu"), 0),
    RecArrayField(FourCC("rgb "), LRecSubtype::kU8),
};

// The element codes must match those ColorFrameSchema is built with.
constexpr LRecField kColorChangerFields[] = {
    RecListField(FourCC("frms"), kColorClass, FourCC("CLFR")),
};

// A new frame is white.
int32_t ColorFrameCreated(LRecEvent event, LRec* record, LRecChange* /*change*/) {
  if (event == LRecEvent::kCreated && record) {
    const uint8_t white[3] = {255, 255, 255};
    if (!record->SetArray(2, white, 3)) return 1;
  }
  return 0;
}

// The number's text for the dictionary.
LStr ColorNumberText(uint32_t value) { return LStr(FormatULong(value).View()); }

// strtol's reading of a text (0 when it holds no number).
long ColorParse(const LStr& text, int base) { return ScanLong(text.View(), base).value; }

}  // namespace

// Spaces count values evenly from 0 to 255; adding n / 2 rounds to nearest. Four values give 0,
// 85, 170, 255. A k past the end gives 255, and a count below 2 returns early, which avoids
// dividing by zero.
uint8_t SpreadColorValue(uint32_t k, uint32_t count) noexcept {
  if (count < 2) return 0;
  const uint32_t n = count - 1;
  return static_cast<uint8_t>((n / 2 + 255 * std::min(k, n)) / n);
}

// 16.16 fixed point: 25700 / 65536 is about 100 / 255, and 32768 adds the rounding half. 128 gives
// 50.
uint32_t ColorPercentFromValue(uint8_t value) noexcept { return (value * 25700u + 32768u) >> 16; }

// The inverse, with 167117 / 65536 about 2.55; 50 gives 128, and percents above 100 count as 100.
uint8_t ColorValueFromPercent(uint32_t percent) noexcept {
  return static_cast<uint8_t>((std::min(percent, 100u) * 167117u + 32768u) >> 16);
}

// Needs ascending input. Neighbours split at their midpoint: 0, 100, 200 give 0-50, 51-150,
// 151-255.
std::vector<SColorRange> ColorChangerRanges(std::span<const uint8_t> sorted) {
  std::vector<SColorRange> ranges(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    const uint32_t value = sorted[i];
    // Capping at the value keeps it inside its own range, even for duplicates: 100, 100 give 1-100
    // and 100-255. A first value above 0 starts at 1, leaving 0 outside.
    const uint32_t min = i == 0 ? std::min(1u, value) : std::min(ranges[i - 1].max + 1u, value);
    const uint32_t max = i + 1 < sorted.size() ? (value + sorted[i + 1]) >> 1 : 255u;
    ranges[i] = {static_cast<uint8_t>(min), static_cast<uint8_t>(max)};
  }
  return ranges;
}

std::string WriteColorChangerText(std::span<const SColorFrame> frames) {
  std::vector<SColorFrame> sorted(frames.begin(), frames.end());
  // Stable, so frames with equal values keep their given order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SColorFrame& a, const SColorFrame& b) { return a.value < b.value; });
  std::vector<uint8_t> values;
  for (const SColorFrame& frame : sorted) values.push_back(frame.value);
  const std::vector<SColorRange> ranges = ColorChangerRanges(values);

  CUIDict root;
  CUIDictEntry& controls = root.Add("controls");
  controls.AddChild().Add("type", "separator");
  CUIDict& selector = controls.AddChild();
  selector.Add("type", "selector");
  selector.Add("name", "Color");
  selector.Add("channel", "1");
  CUIDictEntry& items = selector.Add("items");
  for (size_t i = 0; i < sorted.size(); ++i) {
    CUIDict& item = items.AddChild();
    item.Add("text", LStr(sorted[i].name));
    item.Add("value", ColorNumberText(sorted[i].value));
    item.Add("min", ColorNumberText(ranges[i].min));
    item.Add("max", ColorNumberText(ranges[i].max));
    const uint32_t packed =
        uint32_t{sorted[i].rgb[0]} << 16 | uint32_t{sorted[i].rgb[1]} << 8 | sorted[i].rgb[2];
    item.Add("color", LStr(FormatHex(packed, true, false, 6).View()));
  }
  LInlineTextStream text;
  root.WriteText(text);
  return std::string(text.View());
}

// Gathers the items of every "Color" selector. On false, frames is unchanged.
bool ReadColorChangerText(std::string_view text, std::vector<SColorFrame>& frames) {
  LNodeTree tree;
  if (!ParseDefinitionText(text, tree)) return false;
  const LNode* controls = LNode::FindChild(tree, "controls");
  if (!controls) return false;
  std::vector<SColorFrame> read;
  for (const auto& control : controls->Blocks()) {
    if (LNode::GetChildValue(*control, "type").View() != "selector" ||
        LNode::GetChildValue(*control, "name").View() != "Color") {
      continue;
    }
    const LNode* items = LNode::FindChild(*control, "items");
    if (!items) continue;
    for (const auto& item : items->Blocks()) {
      // The first item reuses the first frame; every later one is new.
      SColorFrame frame = read.empty() && !frames.empty() ? frames.front() : SColorFrame{};
      frame.name = std::string(LNode::GetChildValue(*item, "text").View());
      // Keeps the low byte, so 300 becomes 44.
      frame.value =
          static_cast<uint8_t>(ColorParse(LNode::GetChildValue(*item, "value"), 10) & 0xFF);
      const LStr color = LNode::GetChildValue(*item, "color");
      // Without a colour the frame keeps the one it started with.
      if (!color.View().empty()) {
        const auto packed = static_cast<uint32_t>(ColorParse(color, 16));
        frame.rgb = {static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8),
                     static_cast<uint8_t>(packed)};
      }
      read.push_back(std::move(frame));
    }
  }
  if (read.empty()) return false;
  frames = std::move(read);
  return true;
}

uint32_t SaveColorChangerFile(const LStr& location, std::span<const SColorFrame> frames) {
  const std::string text = WriteColorChangerText(frames);
  LFileSave save(location);
  save.Stream().WriteText(text);
  return save.Commit();
}

const LRecSchema& ColorFrameSchema() {
  static const LRecSchema schema(kColorClass, FourCC("CLFR"), kColorFrameFields,
                                 &ColorFrameCreated);
  return schema;
}

const LRecSchema& ColorChangerSchema() {
  static const LRecSchema schema(kColorClass, FourCC("CLES"), kColorChangerFields);
  return schema;
}
