#include "console/mix/console_output.h"

#include <algorithm>
#include <cstring>

#include "console/mix/cross_fader.h"
#include "console/mix/scene_level_cache.h"
#include "console/mix/xfade_banks.h"
#include "console/state/console_state.h"
#include "foundation/records/rec.h"
#include "foundation/threads/async_event.h"

namespace {

// Input bytes at or past this count as high for the automatic trigger; below
// kAutoMiddle as low; between them the trigger keeps its state.
constexpr uint8_t kAutoMiddle = 100;
constexpr uint8_t kAutoHigh = 128;

// Slot k of the frame; 0 when the frame is shorter.
uint8_t SlotOf(const CDmxFrame& frame, uint32_t k) noexcept { return k < frame.Length() ? frame[k] : 0; }

// 0..255 as 0..256.
uint32_t InputLevel(uint8_t b) noexcept { return b * 256u / 255u; }

// The scene mix keeps, per channel, the highest of the scenes' levels x,
// each scaled by its scene's factor s (1..256) as (x * s + 128) >> 8. That
// rounding never goes down as x * s goes up, so the highest scaled level is
// that of the highest product: the products are compared over all scenes and
// rounded once at the end. They are compared halved, k = (x * s) >> 1, which
// fits a signed 16-bit lane (at most 32640) and rounds the same: whether
// x * s is 2k or 2k + 1, (x * s + 128) >> 8 is (2k + 128) >> 8 (2k + 129 is
// odd, never a multiple of 256), which is (k + 64) >> 7. k is the high half
// of (x << 8) x (s << 7), one multiply for 8 channels.
// A block is read as 256 two-byte words; the low and the high byte of each
// word have their own halved products, and the results go back into the same
// halves, so no byte is unpacked and the byte order does not matter. Four
// scenes share one pass over the products; the first pass writes them.
constexpr uint32_t kWords = CCslXfadeBanks::kChannels / 2;
constexpr uint32_t kScenesAPass = 4;

struct SHalfProducts {
  alignas(16) int16_t low[kWords];
  alignas(16) int16_t high[kWords];
};

inline int16_t Max16(int16_t a, int16_t b) noexcept { return a < b ? b : a; }

// `high_byte` is x << 8 and `factor` s << 7.
inline int16_t HalfProduct(uint16_t high_byte, uint16_t factor) noexcept {
  return static_cast<int16_t>((static_cast<uint32_t>(high_byte) * factor) >> 16);
}

// Kept out of line: inlined into the scene loop, clang runs out of vector
// registers and prepares the four factors again on every pass of the loop.
template <bool kFirst>
[[gnu::noinline]] void MaxHalfProducts(SHalfProducts& __restrict products, const uint8_t* const* blocks,
                     const uint16_t* factors) noexcept {
  int16_t* __restrict low = products.low;
  int16_t* __restrict high = products.high;
  const uint8_t* __restrict a = blocks[0];
  const uint8_t* __restrict b = blocks[1];
  const uint8_t* __restrict c = blocks[2];
  const uint8_t* __restrict d = blocks[3];
  const uint16_t fa = factors[0];
  const uint16_t fb = factors[1];
  const uint16_t fc = factors[2];
  const uint16_t fd = factors[3];
  for (uint32_t j = 0; j < kWords; ++j) {
    uint16_t wa;
    uint16_t wb;
    uint16_t wc;
    uint16_t wd;
    std::memcpy(&wa, a + 2 * j, 2);
    std::memcpy(&wb, b + 2 * j, 2);
    std::memcpy(&wc, c + 2 * j, 2);
    std::memcpy(&wd, d + 2 * j, 2);
    const int16_t low_ab = Max16(HalfProduct(static_cast<uint16_t>(wa << 8), fa),
                                 HalfProduct(static_cast<uint16_t>(wb << 8), fb));
    const int16_t low_cd = Max16(HalfProduct(static_cast<uint16_t>(wc << 8), fc),
                                 HalfProduct(static_cast<uint16_t>(wd << 8), fd));
    const int16_t high_ab = Max16(HalfProduct(static_cast<uint16_t>(wa & 0xff00), fa),
                                  HalfProduct(static_cast<uint16_t>(wb & 0xff00), fb));
    const int16_t high_cd = Max16(HalfProduct(static_cast<uint16_t>(wc & 0xff00), fc),
                                  HalfProduct(static_cast<uint16_t>(wd & 0xff00), fd));
    if constexpr (kFirst) {
      low[j] = Max16(low_ab, low_cd);
      high[j] = Max16(high_ab, high_cd);
    } else {
      low[j] = Max16(low[j], Max16(low_ab, low_cd));
      high[j] = Max16(high[j], Max16(high_ab, high_cd));
    }
  }
}

// The rounded levels, (k + 64) >> 7, back into their bytes.
void RoundHalfProducts(uint8_t* __restrict mix, const SHalfProducts& __restrict products) noexcept {
  for (uint32_t j = 0; j < kWords; ++j) {
    const auto low = static_cast<uint16_t>(static_cast<uint16_t>(products.low[j] + 64) >> 7);
    const auto high = static_cast<uint16_t>(static_cast<uint16_t>(products.high[j] + 64) >> 7);
    const auto word = static_cast<uint16_t>(low | high << 8);
    std::memcpy(mix + 2 * j, &word, 2);
  }
}

}  // namespace

CCslOutput::CCslOutput(LHandler* parent, LAsyncHost* host, CCslState& state, CCslXfadeBanks& banks,
                       CPlomCrossFader& fader, CCslSceneLevelCache& cache, LAsyncEvent* notifier)
    : LHandler(parent),
      m_host(host),
      m_state(state),
      m_banks(banks),
      m_fader(fader),
      m_cache(cache),
      m_notifier(notifier) {
  ReadStateMirrors();
  m_state.AddListener(this, &CCslOutput::OnStateChange);
}

CCslOutput::~CCslOutput() { m_state.RemoveListener(this, &CCslOutput::OnStateChange); }

void CCslOutput::ReadStateMirrors() {
  const LRec* root = m_state.Root();
  const uint32_t count = m_state.ChannelCount();
  const bool scene_display = root && root->GetU8(kCslSceneDisplay) != 0;
  const bool single_view = root && root->GetU8(kCslSingleView) != 0;
  LHostLock lock(*m_host);
  m_channel_count = count;
  m_scene_display = scene_display;
  m_single_view = single_view;
}

void CCslOutput::OnStateChange(void* context, LRecChange& change) {
  auto* output = static_cast<CCslOutput*>(context);
  if (change.record != output->m_state.Root()) return;
  if (change.field == kCslSceneDisplay || change.field == kCslSingleView || change.field == kCslChannelCount) {
    output->ReadStateMirrors();
  }
}

void CCslOutput::Notify() {
  if (m_notifier) m_notifier->Post();
}

void CCslOutput::RaiseFlags(uint16_t flags) {
  m_change_flags.fetch_or(flags, std::memory_order_acq_rel);
  Notify();
}

void CCslOutput::Compute(void* context, CDmxFrame& frame) { static_cast<CCslOutput*>(context)->ComputeOutput(frame); }

void CCslOutput::SetXfadePositions(uint32_t a, uint32_t b, bool from_input) {
  LHostLock lock(*m_host);
  if (a == m_position_a && b == m_position_b) return;
  uint16_t flags = a != m_position_a ? kPositionAChanged : 0;
  m_position_a = a;
  m_position_b = b;
  if (a == 0 && b == 0) flags |= from_input ? kBothZeroByInput : kBothZero;
  if (a == kUnity && b == kUnity) flags |= from_input ? kBothFullByInput : kBothFull;
  if (from_input) flags |= kFromInput;
  RaiseFlags(flags | kPositionsChanged);
}

uint32_t CCslOutput::PositionA() const {
  LHostLock lock(*m_host);
  return m_position_a;
}

uint32_t CCslOutput::PositionB() const {
  LHostLock lock(*m_host);
  return m_position_b;
}

void CCslOutput::StartCrossfade(uint32_t n, const CDmxFrame* frame) {
  n &= 1;
  LHostLock lock(*m_host);
  m_fader.StopUnlocked();
  m_banks.SetBank(n, frame);
  const float f = m_single_view ? 0.0f : static_cast<float>(m_position_a + m_position_b) / 512.0f;
  m_fade_target = n;
  m_fader.Start(n == 0 ? f : 1.0f - f);
}

void CCslOutput::SetMaster(uint32_t level) {
  LHostLock lock(*m_host);
  m_master = std::min(level, kUnity);
}

uint32_t CCslOutput::Master() const {
  LHostLock lock(*m_host);
  return m_master;
}

void CCslOutput::SetMasterType(MasterType type) {
  LHostLock lock(*m_host);
  m_master_type = type;
}

void CCslOutput::SetInputSlots(const SCslInputSlots& slots) {
  LHostLock lock(*m_host);
  m_slots = slots;
}

SCslInputSlots CCslOutput::InputSlots() const {
  LHostLock lock(*m_host);
  return m_slots;
}

void CCslOutput::SetDualXfade(bool dual) {
  LHostLock lock(*m_host);
  m_dual_xfade = dual;
}

void CCslOutput::SetSceneMix(bool on) {
  LHostLock lock(*m_host);
  m_scene_mix = on;
}

bool CCslOutput::SceneMix() const {
  LHostLock lock(*m_host);
  return m_scene_mix;
}

void CCslOutput::SetInputWatch(bool on) {
  LHostLock lock(*m_host);
  m_input_watch = on;
}

void CCslOutput::SetAutoToggle(bool on) {
  LHostLock lock(*m_host);
  m_auto_toggle = on;
}

bool CCslOutput::AutoToggle() const {
  LHostLock lock(*m_host);
  return m_auto_toggle;
}

uint32_t CCslOutput::XfadeFromInput(const CDmxFrame& frame, uint16_t slot, uint32_t position, uint8_t& last_seen) {
  if (slot == 0) return position;
  if (slot < frame.Length()) {
    const uint8_t b = frame[slot];
    if (b == last_seen) return position;
    last_seen = b;
    return InputLevel(b);
  }
  // The input lost the slot: the crossfader closes once, then stays the user's.
  if (last_seen == 0) return position;
  last_seen = 0;
  return 0;
}

void CCslOutput::AutoTrigger(const CDmxFrame& frame) {
  const uint16_t k = m_slots.auto_trigger;
  if (k == 0) return;
  const uint8_t b = SlotOf(frame, k);
  if (b >= kAutoHigh) {
    if (m_auto_state == 1) RaiseFlags(kAutoWentHigh);
    m_auto_state = 2;
  } else if (b < kAutoMiddle) {
    if (m_auto_state == 2) RaiseFlags(kAutoWentLow);
    m_auto_state = 1;
  }
}

bool CCslOutput::SceneMix(const CDmxFrame& frame, uint8_t* mix) const {
  if (!m_scene_display || !m_scene_mix || m_slots.scene_mix == 0) return false;
  SHalfProducts products;
  const uint8_t* blocks[kScenesAPass];
  uint16_t factors[kScenesAPass];
  uint32_t queued = 0;
  bool first = true;
  const uint32_t count = m_cache.Count();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t in = SlotOf(frame, m_slots.scene_mix + i);
    if (in == 0) continue;  // a scene at 0 adds nothing
    blocks[queued] = m_cache.Levels(i).data();
    factors[queued] = static_cast<uint16_t>(((in * 256u + 127u) / 255u) << 7);
    if (++queued == kScenesAPass) {
      first ? MaxHalfProducts<true>(products, blocks, factors) : MaxHalfProducts<false>(products, blocks, factors);
      first = false;
      queued = 0;
    }
  }
  if (queued != 0) {
    for (uint32_t q = queued; q < kScenesAPass; ++q) {  // a scene twice changes no maximum
      blocks[q] = blocks[0];
      factors[q] = factors[0];
    }
    first ? MaxHalfProducts<true>(products, blocks, factors) : MaxHalfProducts<false>(products, blocks, factors);
    first = false;
  }
  if (first) return false;  // every scene at 0: the same output as a mix of zeros
  RoundHalfProducts(mix, products);
  return true;
}

void CCslOutput::ComputeOutput(CDmxFrame& frame) {
  if (m_input_watch && !frame.Equals(m_input_shown)) {
    m_input_shown.Assign(frame);
    Notify();
  }

  if (m_slots.master != 0) {
    const uint8_t b = SlotOf(frame, m_slots.master);
    if (b != m_last_master_byte) {
      m_last_master_byte = b;
      const uint32_t m = InputLevel(b);
      if (m != m_master) {
        m_master = m;
        Notify();
      }
    }
  }

  uint8_t mix_buffer[CCslXfadeBanks::kChannels];
  const bool has_mix = SceneMix(frame, mix_buffer);

  const uint32_t a = XfadeFromInput(frame, m_slots.main_xfade, m_position_a, m_last_main_byte);
  const uint32_t b = XfadeFromInput(frame, m_slots.sub_xfade, m_position_b, m_last_sub_byte);
  SetXfadePositions(a, m_dual_xfade ? b : a, true);

  AutoTrigger(frame);

  uint32_t level_master = kUnity;
  uint32_t output_master = kUnity;
  if (m_master_type == MasterType::kLevels) level_master = m_master;
  if (m_master_type == MasterType::kOutput) output_master = m_master;

  const uint8_t* mix = has_mix ? mix_buffer : nullptr;
  if (!m_fader.IsIdle()) {
    m_banks.MixTimed(frame, m_channel_count, level_master, output_master, m_fader.Factors(), mix);
  } else if (m_single_view && m_banks.ActiveBank() == 1) {
    m_banks.MixManual(frame, m_channel_count, level_master, output_master, kUnity, kUnity, mix);
  } else {
    m_banks.MixManual(frame, m_channel_count, level_master, output_master, m_position_a, m_position_b, mix);
  }
}

void CCslOutput::FollowFade() {
  if (!m_fader.IsRunning()) return;  // a pause or a stop: the positions stay
  const float progress = m_fader.Progress();
  const float share = m_fade_target == 0 ? progress : 1.0f - progress;
  auto position = static_cast<uint32_t>(std::clamp(share, 0.0f, 1.0f) * static_cast<float>(kUnity));
  if (!m_fader.IsIdle()) position = std::clamp<uint32_t>(position, 1, kUnity - 1);
  SetXfadePositions(position, position, false);
  Notify();
}

LMessage CCslOutput::Handle(const LMessage& in) {
  if (!in.Is(CPlomCrossFader_ChangeA) || in.Origin() != &m_fader) return LHandler::Handle(in);
  FollowFade();
  return Parent() ? LMessage::Retarget(in, Parent()) : LMessage::Empty();
}
