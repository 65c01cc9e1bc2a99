#include "console/mix/xfade_banks.h"

#include <algorithm>
#include <cstring>

#include "console/state/console_state.h"
#include "foundation/records/rec.h"

namespace {

constexpr uint32_t kChannels = CCslXfadeBanks::kChannels;

// Every channel's output slot from its console level, the scene mix, its
// input and its mode (see the header's mode table). The loop runs
// over all 512 channels on fixed-size arrays with no branch, so that the
// compiler handles many channels at once; x / 255 for x < 65536 is
// (x + 1 + (x >> 8)) >> 8.
void MixChannels(uint8_t* __restrict out, const uint8_t* __restrict current, const uint8_t* __restrict input,
                 const uint8_t* __restrict modes, const uint8_t* __restrict mix, uint16_t level_master,
                 uint16_t output_master) noexcept {
  for (uint32_t c = 0; c < kChannels; ++c) {
    const uint16_t scaled = static_cast<uint16_t>(static_cast<uint16_t>(current[c] * level_master + 128) >> 8);
    const uint16_t v = std::max<uint16_t>(scaled, mix[c]);
    const uint16_t in = input[c];
    const uint16_t product = static_cast<uint16_t>(in * v + 127);
    const uint16_t attenuated = static_cast<uint16_t>((product + 1 + (product >> 8)) >> 8);
    const uint16_t added = std::min<uint16_t>(static_cast<uint16_t>(in + v), 255);
    const uint16_t mixed = std::max(in, v);
    const uint8_t mode = modes[c];
    const uint16_t r = mode == 1 ? v : mode == 2 ? attenuated : mode == 4 ? added : mixed;
    const uint16_t result = static_cast<uint16_t>(static_cast<uint16_t>(r * output_master + 128) >> 8);
    out[c] = static_cast<uint8_t>(mode == 3 ? in : result);
  }
}

}  // namespace

CCslXfadeBanks::CCslXfadeBanks(LAsyncHost* host, CCslState* owner) : m_host(host), m_owner(owner) {
  LoadModes();
  if (m_owner) m_owner->AddListener(this, &CCslXfadeBanks::OnStateChange);
}

CCslXfadeBanks::~CCslXfadeBanks() {
  if (m_owner) m_owner->RemoveListener(this, &CCslXfadeBanks::OnStateChange);
}

bool CCslXfadeBanks::LoadBankFromGroup(uint32_t n, Bank& bank) const {
  const LRec* group = m_owner ? m_owner->FaderGroup(n) : nullptr;
  if (!group) return false;
  const auto levels = group->U8Items(kFdgLevels);
  const size_t count = std::min<size_t>(levels.size(), kChannels);
  bank.fill(0);
  if (count) std::memcpy(bank.data(), levels.data(), count);
  return true;
}

void CCslXfadeBanks::ReadModes(std::array<uint8_t, kChannels>& modes) const {
  const uint8_t all = m_owner ? m_owner->AllModes() : 0;
  if (all < kAllModesPerChannel) {
    modes.fill(all);
    return;
  }
  for (uint32_t i = 0; i < kChannels; ++i) modes[i] = m_owner->GetChannelMode(i);
}

void CCslXfadeBanks::SetBank(uint32_t n, const CDmxFrame* frame) {
  n &= 1;
  Bank levels{};
  bool loaded = true;
  if (frame) {
    const uint32_t slots = std::min(frame->Length() - 1, kChannels);
    std::memcpy(levels.data(), frame->Data().data() + 1, slots);
  } else {
    loaded = LoadBankFromGroup(n, levels);
  }
  LHostLock lock(*m_host);
  m_banks[1 - n] = m_current;  // the next fade starts from what is being output
  m_active = n;
  if (loaded) m_banks[n] = levels;
}

void CCslXfadeBanks::Refresh() {
  Bank levels[2];
  const bool loaded[2] = {LoadBankFromGroup(0, levels[0]), LoadBankFromGroup(1, levels[1])};
  LHostLock lock(*m_host);
  for (uint32_t n = 0; n < 2; ++n) {
    if (loaded[n]) m_banks[n] = levels[n];
  }
}

void CCslXfadeBanks::LoadModes() {
  std::array<uint8_t, kChannels> modes;
  ReadModes(modes);
  LHostLock lock(*m_host);
  m_modes = modes;
}

void CCslXfadeBanks::SetActiveBank(uint32_t n) {
  LHostLock lock(*m_host);
  m_active = n & 1;
}

void CCslXfadeBanks::OnStateChange(void* context, LRecChange& change) {
  auto* banks = static_cast<CCslXfadeBanks*>(context);
  const LRec* record = change.record;
  if (!record || record->Schema().ClassCode() != kConsoleClass) return;
  const uint32_t type = record->Schema().TypeCode();
  if (type == FaderGroupSchema().TypeCode()) {
    // One level of group 0 or 1 reaches its bank at once; a whole array or a
    // group past the second waits for the next Refresh or SetBank.
    if (change.kind != LRecChangeKind::kValue || change.field != kFdgLevels) return;
    if (change.item < 0 || change.item >= static_cast<int32_t>(kChannels)) return;
    if (change.extra < 0 || change.extra > 1) return;
    const auto levels = record->U8Items(kFdgLevels);
    const auto i = static_cast<uint32_t>(change.item);
    const uint8_t level = i < levels.size() ? levels[i] : 0;
    LHostLock lock(*banks->m_host);
    banks->m_banks[static_cast<uint32_t>(change.extra)][i] = level;
  } else if (type == ConsoleStateSchema().TypeCode()) {
    if (change.field == kCslAllModes) banks->LoadModes();
  } else if (type == FaderSetSchema().TypeCode()) {
    if (change.field != kFdsModes) return;
    if (change.kind != LRecChangeKind::kValue || change.item < 0) {
      banks->LoadModes();
      return;
    }
    if (change.item >= static_cast<int32_t>(kChannels) || !banks->m_owner ||
        banks->m_owner->AllModes() < kAllModesPerChannel) {
      return;
    }
    const auto i = static_cast<uint32_t>(change.item);
    const uint8_t mode = banks->m_owner->GetChannelMode(i);
    LHostLock lock(*banks->m_host);
    banks->m_modes[i] = mode;
  }
}

void CCslXfadeBanks::Finish(CDmxFrame& frame, uint32_t count, uint32_t level_master, uint32_t output_master,
                            const uint8_t* mix) {
  static constexpr std::array<uint8_t, kChannels> kNoMix{};
  alignas(64) uint8_t out[kChannels];
  MixChannels(out, m_current.data(), frame.Data().data() + 1, m_modes.data(), mix ? mix : kNoMix.data(),
              static_cast<uint16_t>(level_master), static_cast<uint16_t>(output_master));
  std::memcpy(frame.Data().data() + 1, out, count);  // channels past the count keep their input
}

void CCslXfadeBanks::MixTimed(CDmxFrame& frame, uint32_t count, uint32_t level_master, uint32_t output_master,
                              std::span<const SFadeFactors, kChannels> factors, const uint8_t* mix) {
  frame.SetLength(CDmxFrame::kMaxLength);
  count = std::min(count, kChannels);
  const Bank& from = m_banks[1 - m_active];
  const Bank& to = m_banks[m_active];
  alignas(64) uint8_t levels[kChannels];
  for (uint32_t i = 0; i < kChannels; ++i) {
    const int32_t old_level = from[i];
    const int32_t new_level = to[i];
    const float f = new_level <= old_level ? factors[i].down : factors[i].up;
    levels[i] = static_cast<uint8_t>(
        static_cast<int32_t>(static_cast<float>(new_level - old_level) * f + static_cast<float>(old_level)));
  }
  std::memcpy(m_current.data(), levels, count);
  Finish(frame, count, level_master, output_master, mix);
}

void CCslXfadeBanks::MixManual(CDmxFrame& frame, uint32_t count, uint32_t level_master, uint32_t output_master,
                               uint32_t a, uint32_t b, const uint8_t* mix) {
  frame.SetLength(CDmxFrame::kMaxLength);
  count = std::min(count, kChannels);
  const Bank& bank0 = m_banks[0];
  const Bank& bank1 = m_banks[1];
  const auto pos_a = static_cast<int32_t>(a);
  const auto pos_b = static_cast<int32_t>(b);
  alignas(64) uint8_t levels[kChannels];
  for (uint32_t i = 0; i < kChannels; ++i) {
    const int32_t b0 = bank0[i];
    const int32_t b1 = bank1[i];
    const int32_t p = b0 >= b1 ? pos_a : pos_b;
    levels[i] = static_cast<uint8_t>((b1 * 256 + (b0 - b1) * p + 128) >> 8);
  }
  std::memcpy(m_current.data(), levels, count);
  Finish(frame, count, level_master, output_master, mix);
}
