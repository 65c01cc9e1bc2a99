/*
 * Mixes two banks of levels into one and combines the result with the scene mix and the input
 * already in the frame. MixTimed weighs the banks by per-slot fade factors, MixManual by two
 * positions; both store their levels in m_current and pass on to Finish, which applies the masters
 * and the channel modes. SetBank takes m_current as the source of the next fade. Records are read
 * before the host lock is taken, so that it is held only to store the copies. The mixing methods
 * take no lock themselves: their caller has to hold it.
 */
#include "console/mix/xfade_banks.h"

#include <algorithm>
#include <cstring>

#include "console/state/console_state.h"
#include "foundation/records/rec.h"

namespace {

// Every channel's output slot from its console level, the scene mix, its
// input and its mode (see the header's mode table), through the mode masks.
// The loop runs over all 512 channels on fixed-size arrays with no branch,
// so that the compiler handles 16 channels an instruction: bytes stay bytes
// where they can (the saturating add as a + min(b, 255 - a), the mask picks);
// the level and the scene mix meet in 16 bits, where the products are. A
// master of 256 leaves levels unchanged, so those steps are left out at
// compile time.
//   (x * m + 128) >> 8                    the masters, m in 0..256
//   (t + (t >> 8)) >> 8, t = x * y + 128  (x * y + 127) / 255 for x, y < 256
inline uint8_t ScaleByMaster(uint8_t x, uint16_t m) noexcept {
  // Adding 128 rounds to nearest: 200 at a master of 128 gives 25728 >> 8 = 100. The largest sum,
  // 255 x 256 + 128 = 65408, still fits 16 bits.
  return static_cast<uint8_t>(static_cast<uint16_t>(x * m + 128) >> 8);
}

// Each mask byte is 0 or 0xff, so the terms a mode does not use become 0 and the maximum picks the
// others. With sum_input set, an input of 200 and a level of 100 add min(100, 55) and stop at 255.
// With take_attenuated set, 128 and 200 give t = 25728 and a result of 100. No pointer may overlap
// the output, as __restrict promises.
template <bool kLevelMaster, bool kOutputMaster>
void MixChannels(uint8_t* __restrict out, const uint8_t* __restrict current, const uint8_t* __restrict input,
                 const uint8_t* __restrict mix, const uint8_t* __restrict sum_input,
                 const uint8_t* __restrict take_level, const uint8_t* __restrict take_input,
                 const uint8_t* __restrict take_attenuated, const uint8_t* __restrict thru, uint16_t level_master,
                 uint16_t output_master) noexcept {
  for (uint32_t c = 0; c < CCslXfadeBanks::kChannels; ++c) {
    uint16_t level = current[c];
    // Only the console level is scaled here. The scene mix joins on the next line, so it stays in
    // full even at a level master of 0.
    if constexpr (kLevelMaster) level = static_cast<uint16_t>(level * level_master + 128) >> 8;
    const uint16_t wide_v = std::max<uint16_t>(level, mix[c]);
    const auto v = static_cast<uint8_t>(wide_v);
    const uint8_t in = input[c];
    const auto t = static_cast<uint16_t>(in * wide_v + 128);
    const auto attenuated = static_cast<uint8_t>((t + (t >> 8)) >> 8);
    const auto a = static_cast<uint8_t>(in & sum_input[c]);
    const auto b = static_cast<uint8_t>(v & take_level[c]);
    const auto sum = static_cast<uint8_t>(a + std::min(b, static_cast<uint8_t>(~a)));
    const uint8_t r = std::max(std::max(sum, static_cast<uint8_t>(in & take_input[c])),
                               static_cast<uint8_t>(attenuated & take_attenuated[c]));
    if constexpr (kOutputMaster) {
      const uint8_t scaled = ScaleByMaster(r, output_master);
      // Selects without a branch: a mask of 0xff turns scaled back into the input, so the output
      // master does not touch such a channel, and a mask of 0 keeps scaled.
      out[c] = static_cast<uint8_t>(scaled ^ ((scaled ^ in) & thru[c]));
    } else {
      out[c] = r;  // Thru's result is its input already
    }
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

// Returns false without touching the bank when there is no such group, and the callers then keep
// the levels they have. A short level array leaves the remaining channels at 0.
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
  // The source, the target and the active bank change under one lock, so a mix cannot see them
  // half switched. When nothing could be loaded, bank n keeps its old levels but still becomes the
  // target.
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
  for (uint32_t c = 0; c < kChannels; ++c) SetModeUnlocked(c, modes[c]);
}

// The mode and its masks have to change together, with the lock held. Modes 0 and 5 upwards set
// both take_level and take_input, which makes the higher of level and input win.
void CCslXfadeBanks::SetModeUnlocked(uint32_t c, uint8_t mode) noexcept {
  m_modes[c] = mode;
  const auto mask = [](bool on) -> uint8_t { return on ? 0xff : 0; };
  const bool mix = mode == 0 || mode >= 5;  // any other mode mixes as Mix
  m_masks.sum_input[c] = mask(mode == 4);
  m_masks.take_level[c] = mask(mix || mode == 1 || mode == 4);
  m_masks.take_input[c] = mask(mix || mode == 3);
  m_masks.take_attenuated[c] = mask(mode == 2);
  m_masks.thru[c] = mask(mode == 3);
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
    // While one common mode applies to all channels, a single channel's mode has no effect, so it
    // is ignored here; LoadModes reads it when kCslAllModes changes.
    if (change.item >= static_cast<int32_t>(kChannels) || !banks->m_owner ||
        banks->m_owner->AllModes() < kAllModesPerChannel) {
      return;
    }
    const auto i = static_cast<uint32_t>(change.item);
    const uint8_t mode = banks->m_owner->GetChannelMode(i);
    LHostLock lock(*banks->m_host);
    banks->SetModeUnlocked(i, mode);
  }
}

void CCslXfadeBanks::Finish(CDmxFrame& frame, uint32_t count, uint32_t level_master, uint32_t output_master,
                            const uint8_t* mix) {
  static constexpr std::array<uint8_t, kChannels> kNoMix{};
  alignas(64) uint8_t out[kChannels];
  // Above 256 the products would no longer fit the 16 bits used in MixChannels. At exactly 256 the
  // scaling step is left out through the choice of template below.
  level_master = std::min(level_master, kUnity);
  output_master = std::min(output_master, kUnity);
  const bool scale_levels = level_master != kUnity;
  const bool scale_output = output_master != kUnity;
  auto* const mix_channels = scale_levels ? (scale_output ? &MixChannels<true, true> : &MixChannels<true, false>)
                                          : (scale_output ? &MixChannels<false, true> : &MixChannels<false, false>);
  mix_channels(out, m_current.data(), frame.Data().data() + 1, mix ? mix : kNoMix.data(), m_masks.sum_input.data(),
               m_masks.take_level.data(), m_masks.take_input.data(), m_masks.take_attenuated.data(),
               m_masks.thru.data(), static_cast<uint16_t>(level_master), static_cast<uint16_t>(output_master));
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
    // The cast cuts the fraction off: from 0 to 255 at a factor of 0.5 the result is 127. A factor
    // of 1 gives the new level exactly. Equal levels come out the same whichever factor is taken.
    levels[i] = static_cast<uint8_t>(
        static_cast<int32_t>(static_cast<float>(new_level - old_level) * f + static_cast<float>(old_level)));
  }
  // Stored before the masters, modes and scene mix are applied, so a fade starting from m_current
  // does not have them applied twice. Channels past the count keep their earlier value.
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
    // The position is the weight of bank 0, chosen per slot by which bank is higher. For 200 and
    // 100 with a at 64 the result is (25600 + 6400 + 128) >> 8 = 125. With a at 256 and b at 0
    // each slot gets the higher of its two levels, the other way round the lower. Positions have
    // to stay within 0..256 for the result to fit a byte.
    const int32_t p = b0 >= b1 ? pos_a : pos_b;
    levels[i] = static_cast<uint8_t>((b1 * 256 + (b0 - b1) * p + 128) >> 8);
  }
  std::memcpy(m_current.data(), levels, count);
  Finish(frame, count, level_master, output_master, mix);
}
