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

constexpr uint32_t kChannels = CCslXfadeBanks::kChannels;

// Input bytes at or past this count as high for the automatic trigger; below
// kAutoMiddle as low; between them the trigger keeps its state.
constexpr uint8_t kAutoMiddle = 100;
constexpr uint8_t kAutoHigh = 128;

// Slot k of the frame; 0 when the frame is shorter.
uint8_t SlotOf(const CDmxFrame& frame, uint32_t k) noexcept { return k < frame.Length() ? frame[k] : 0; }

// 0..255 as 0..256.
uint32_t InputLevel(uint8_t b) noexcept { return b * 256u / 255u; }

// The mix buffer keeps, per channel, the higher of its byte and the scene's
// level scaled by s (0..256). The products fit 16 bits, which lets the
// compiler work on many channels at once.
void MaxScaled(uint8_t* __restrict mix, const uint8_t* __restrict levels, uint16_t s) noexcept {
  for (uint32_t c = 0; c < kChannels; ++c) {
    const auto v = static_cast<uint8_t>(static_cast<uint16_t>(static_cast<uint16_t>(levels[c] * s) + 128) >> 8);
    mix[c] = std::max(mix[c], v);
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
  std::memset(mix, 0, kChannels);
  const uint32_t count = m_cache.Count();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t in = SlotOf(frame, m_slots.scene_mix + i);
    if (in == 0) continue;  // a scene at 0 adds nothing
    MaxScaled(mix, m_cache.Levels(i).data(), static_cast<uint16_t>((in * 256u + 127u) / 255u));
  }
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

  uint8_t mix_buffer[kChannels];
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
