/*
 * Turns a definition's control blocks, or a ready list of entries, into a list of channel entries
 * and one highest channel. Both constructors pass their values through LastChannel, so the
 * footprint follows the same formula either way. Skipped controls leave no gap, so an entry's
 * index is not its position among the definition's controls.
 */
#include "equipment/definitions/eq_ctl_channel_map.h"

#include <algorithm>

#include "foundation/text/brace_text.h"
#include "foundation/text/numbers.h"

namespace {

// A definition value as a base-10 integer from the start of its text, kept
// within 0..65535 (no digits: 0).
uint32_t ReadMapNumber(const LNodeTree& control, std::string_view key) {
  const LStr text = LNode::GetChildValue(control, key);
  const LNumScan<long> scan = ScanLong(text.View());
  if (scan.length == 0) return 0;
  return static_cast<uint32_t>(std::clamp<long>(scan.value, 0, UINT16_MAX));
}

// The last channel is the first plus count - 1 strides: channel 3, count 2, stride 4 gives 7. With
// all three at 65535 the result is 4294836225, which still fits 32 bits.
uint32_t LastChannel(uint32_t channel, uint32_t count, uint32_t lsb) { return lsb * (count - 1) + channel; }

}  // namespace

CEqCtlChannelMap::CEqCtlChannelMap(const LNodeTree& definition) {
  const LNode* controls = LNode::FindChild(definition, "controls");
  if (controls == nullptr) return;
  for (const auto& control : controls->Blocks()) {
    const uint32_t channel = ReadMapNumber(*control, "channel");
    if (channel == 0) continue;
    const uint32_t count = std::max<uint32_t>(ReadMapNumber(*control, "channels"), 1);
    const uint32_t lsb = std::max<uint32_t>(ReadMapNumber(*control, "lsb"), 1);
    // Taken before the type test below, so that a separator with a channel widens the footprint
    // without becoming an entry.
    m_highest = std::max(m_highest, LastChannel(channel, count, lsb));
    const LStr type = LNode::GetChildValue(*control, "type");
    if (!type.IsEmpty() && type.View() != "numeric" && type.View() != "selector") continue;
    m_entries.push_back({static_cast<uint16_t>(channel), static_cast<uint8_t>(count), static_cast<uint8_t>(lsb)});
  }
}

CEqCtlChannelMap::CEqCtlChannelMap(std::initializer_list<CEqChannelEntry> entries) : m_entries(entries) {
  for (const CEqChannelEntry& entry : m_entries) {
    // Such an entry stays in the list but adds nothing to the highest channel.
    if (entry.channel == 0) continue;
    m_highest = std::max(m_highest, LastChannel(entry.channel, std::max<uint32_t>(entry.count, 1),
                                                std::max<uint32_t>(entry.lsb, 1)));
  }
}

int CEqCtlChannelMap::FindChannel(uint32_t channel) const noexcept {
  for (size_t i = m_entries.size(); i-- > 0;) {
    if (m_entries[i].channel == channel) return static_cast<int>(i);
  }
  return -1;
}
