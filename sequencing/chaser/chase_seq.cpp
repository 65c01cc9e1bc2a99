/*
 * Advances the running chases by elapsed time and renders them into one output frame. Generate, or
 * the watchdog when no frames come, calls Advance, which moves the fade levels and turns time into
 * whole steps through TakeSteps. RenderChase then blends a chase's current and previous frames
 * into a row, and Generate merges the rows. The run states lie parallel to the chases of the set,
 * and OnChaseSetChanged keeps the two lists matched. Step changes are posted through m_step_event,
 * which Handle passes on to the parent.
 */
#include "sequencing/chaser/chase_seq.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/dmx/dmx_frame.h"
#include "foundation/runtime/ticks.h"
#include "sequencing/chaser/chase_set.h"

namespace {

constexpr float kStepUnits = 1000.0f;  // position units of one step

// A fade time the level arithmetic can use: anything not finite or below 0
// counts as no fade.
float SaneSeconds(float seconds) noexcept { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

// Steps per second clamped to 0..kMaxStepRate (NaN stops).
float SaneSpeed(float speed) noexcept {
  if (!(speed > 0.0f)) return 0.0f;
  return std::min(speed, CPlomChaseSeq::kMaxStepRate);
}

// The number of step changes after which an order repeats its state: one
// pass for forward, backward and random (random has no period; a pass is
// plenty), there and back for bounce, one for an unknown order.
uint64_t OrderPeriod(uint32_t order, uint32_t step_count) noexcept {
  switch (order) {
    case CChase::kForward:
    case CChase::kBackward:
    case CChase::kRandom: return step_count;
    // With 4 steps a bounce runs 0 1 2 3 2 1 and is back at 0 after 6 changes.
    case CChase::kBounce: return 2u * (step_count - 1u);
    default: return 1;
  }
}

}  // namespace

CPlomChaseSeq::CPlomChaseSeq(LHandler* parent, LAsyncHost* host, CChaseSet& set)
    : CPlomChaseSeq(parent, host, set, LTicks::Now().ms) {}

CPlomChaseSeq::CPlomChaseSeq(LHandler* parent, LAsyncHost* host, CChaseSet& set, uint32_t seed)
    : LHandler(parent), m_host(host), m_set(set), m_step_event(this, host), m_watchdog(this, host), m_random(seed) {
  LHostLock lock(*m_host);
  m_last_time = m_host->Now();
  for (uint32_t i = 0; i < m_set.Count(); ++i) m_states.push_back(std::make_unique<SRunState>());
  if (!m_states.empty()) m_watchdog.Start(kWatchdogMs);
  m_set.AddListener(this, &OnChaseSetChanged);
}

// Leaves the set first, so no notice can reach a sequencer without states.
CPlomChaseSeq::~CPlomChaseSeq() {
  LHostLock lock(*m_host);
  m_set.RemoveListener(this, &OnChaseSetChanged);
  m_watchdog.Stop();
  m_states.clear();
}

void CPlomChaseSeq::OnChaseSetChanged(void* context, uint32_t kind, uint32_t index) {
  auto* self = static_cast<CPlomChaseSeq*>(context);
  auto& states = self->m_states;
  switch (kind) {
    case CChaseSet::kInserted:
      if (states.empty()) {
        // m_last_time may be old after a spell without chases; starting from now keeps that idle
        // time out of the first advance.
        self->m_last_time = self->m_host->Now();
        self->m_watchdog.Start(kWatchdogMs);
      }
      states.insert(states.begin() + std::min<size_t>(index, states.size()), std::make_unique<SRunState>());
      break;
    case CChaseSet::kRemoved:
      if (index < states.size()) states.erase(states.begin() + index);
      if (states.empty()) self->m_watchdog.Stop();
      break;
    default:
      break;  // fields and steps are read afresh at every advance
  }
}

LMessage CPlomChaseSeq::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_watchdog) {
    Advance();
    m_watchdog.Start(kWatchdogMs);
    return {};
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_step_event) {
    if (Parent()) LMessage(CPlomChaseSeq_Step, this, Parent()).Send();
    return {};
  }
  return LHandler::Handle(in);
}

// Levels are kept when one selected chase follows another, so the old one fades out from its
// present level. An index without a state, such as kNoChase, restarts nothing.
void CPlomChaseSeq::SelectChase(int32_t current, int32_t restart) {
  LHostLock lock(*m_host);
  m_held.store(false, std::memory_order_relaxed);
  const int32_t was = Current();
  if (current != was) {
    if (current >= 0) restart = current;
    // Chase mix does not maintain the levels, so they may be stale; from 0, no chase lingers and
    // the new one fades in fully.
    if (was < 0) {
      for (auto& state : m_states) state->level = 0.0f;
    }
  }
  if (restart >= 0 && static_cast<uint32_t>(restart) < m_states.size()) RestartChase(static_cast<uint32_t>(restart));
  m_current.store(current, std::memory_order_relaxed);
  m_step_event.Post();
}

void CPlomChaseSeq::SetStep(int32_t chase, uint32_t step) {
  LHostLock lock(*m_host);
  m_held.store(true, std::memory_order_relaxed);
  m_current.store(chase, std::memory_order_relaxed);
  if (chase >= 0 && static_cast<uint32_t>(chase) < m_states.size()) {
    SRunState& state = *m_states[static_cast<uint32_t>(chase)];
    state.cur.store(step, std::memory_order_relaxed);
    // With both steps equal the cross-fade blends a frame with itself, so the held step shows at
    // once wherever pos stands.
    state.prev = step;
  }
  m_step_event.Post();
}

// Shares m_rate with SetRelativeRate; the flag tells Advance how to read it. 2 means two steps per
// second here, double speed there.
void CPlomChaseSeq::SetFixedRate(float rate) {
  LHostLock lock(*m_host);
  m_rate = rate;
  m_fixed_rate = true;
}

void CPlomChaseSeq::SetRelativeRate(float factor) {
  LHostLock lock(*m_host);
  m_rate = factor;
  m_fixed_rate = false;
}

int32_t CPlomChaseSeq::CurrentStep(uint32_t chase) const noexcept {
  if (chase >= m_states.size()) return -1;
  return static_cast<int32_t>(m_states[chase]->cur.load(std::memory_order_relaxed));
}

// The step being left becomes the previous one, so the restart can cross-fade from it. The caller
// has checked the index.
void CPlomChaseSeq::RestartChase(uint32_t index) {
  SRunState& state = *m_states[index];
  const CChase* chase = m_set.Chase(index);
  const uint32_t cur = state.cur.load(std::memory_order_relaxed);
  state.prev = cur;
  state.dir = 1;
  state.pos = 0.0f;
  if (!chase) return;
  switch (chase->OrderOf()) {
    case CChase::kForward:
    case CChase::kBounce: state.cur.store(0, std::memory_order_relaxed); break;
    case CChase::kBackward:
      // For an empty chase, StepCount() - 1 would wrap to 4294967295.
      state.cur.store(chase->StepCount() > 0 ? chase->StepCount() - 1 : 0, std::memory_order_relaxed);
      break;
    default: break;  // random and unknown orders go on from where they are
  }
}

bool CPlomChaseSeq::TakeSteps(SRunState& state, uint32_t order, uint32_t step_count, uint64_t steps) {
  // With fewer than 2 steps there is no other step to go to, and the random draw below would never
  // end.
  if (steps == 0 || step_count < 2) return false;
  // Past two rounds of the order, whole rounds change nothing: keep one
  // round and the remainder, so the end state is the same.
  const uint64_t period = OrderPeriod(order, step_count);
  // With 4 steps forward and 11 changes, 11 > 8, so 4 + 7 % 4 = 7 are run and end on the same
  // step. The round kept also leaves prev and dir right.
  if (steps > 2 * period) steps = period + (steps - period) % period;
  const uint32_t last = step_count - 1;
  uint32_t cur = state.cur.load(std::memory_order_relaxed);
  for (uint64_t i = 0; i < steps; ++i) {
    state.prev = cur;
    switch (order) {
      case CChase::kForward: cur = cur >= last ? 0 : cur + 1; break;
      case CChase::kBackward: cur = cur == 0 ? last : cur - 1; break;
      case CChase::kBounce:
        // Turning before moving keeps cur within 0 to last: at step 3 of 0 to 3, dir becomes -1
        // and cur goes to 2.
        if (cur == 0) state.dir = 1;
        if (cur >= last) state.dir = -1;
        cur = static_cast<uint32_t>(static_cast<int32_t>(cur) + state.dir);
        break;
      case CChase::kRandom: {
        // The whole word scaled to the step count: the generator's low bits
        // repeat in a short pattern, its high bits do not.
        uint32_t next = cur;
        while (next == cur) next = static_cast<uint32_t>((uint64_t{m_random.Next()} * step_count) >> 32);
        cur = next;
        break;
      }
      default: break;  // an unknown order only moves the previous step
    }
  }
  state.cur.store(cur, std::memory_order_relaxed);
  return true;
}

void CPlomChaseSeq::Advance() {
  const uint32_t now = m_host->Now();
  // The unsigned difference stays right when the clock wraps past 2^32; a clock that went back
  // gives a negative value, which moves nothing below.
  const auto dt = static_cast<int32_t>(now - m_last_time);
  m_last_time = now;
  if (m_states.empty()) return;

  const float s = static_cast<float>(dt) * 0.001f;
  const int32_t current = Current();
  const bool held = IsHeld();
  const CChase* selected = current >= 0 ? m_set.Chase(static_cast<uint32_t>(current)) : nullptr;
  const float out_fade = selected ? SaneSeconds(selected->FadeOut()) : 0.0f;
  // Without a selected chase the fade-out is 0 and the others drop at once. With 0.5 s and 25 ms
  // since the last advance, decay is 0.05, about 20 advances from full to silent.
  const bool drop_at_once = !(s < out_fade);
  const float decay = drop_at_once ? 1.0f : s / out_fade;

  bool changed = false;
  const uint32_t count = std::min<uint32_t>(m_set.Count(), static_cast<uint32_t>(m_states.size()));
  for (uint32_t i = 0; i < count; ++i) {
    const CChase& chase = *m_set.Chase(i);
    SRunState& state = *m_states[i];
    const uint32_t step_count = chase.StepCount();
    if (step_count == 0) continue;
    const bool is_current = current >= 0 && static_cast<uint32_t>(current) == i;
    // A chase neither selected nor still sounding stands still; in chase mix every chase with
    // steps runs, whatever its input level.
    if (current >= 0 && !is_current && !(state.level > 0.0f)) continue;

    const uint32_t last = step_count - 1;
    // Steps may have been removed, or SetStep given a number past the end. This comes before the
    // held test so that a held chase is clamped too.
    if (state.cur.load(std::memory_order_relaxed) > last) {
      state.cur.store(last, std::memory_order_relaxed);
      changed = true;
    }
    state.prev = std::min(state.prev, last);
    // m_last_time has already moved on, so time spent held is not caught up afterwards.
    if (held || dt <= 0) continue;

    if (current >= 0) {
      if (is_current) {
        if (state.level < 1.0f) {
          const float fade_in = SaneSeconds(chase.FadeIn());
          state.level = fade_in > s ? std::min(1.0f, state.level + s / fade_in) : 1.0f;
        }
      } else if (state.level > 0.0f) {
        state.level = drop_at_once ? 0.0f : std::max(0.0f, state.level - decay);
      }
    }

    const float speed = SaneSpeed(m_fixed_rate ? m_rate : m_rate * chase.Rate());
    // At most kMaxStepRate x 2^31 ms: finite, and exact in whole steps.
    const double pos = static_cast<double>(state.pos) + static_cast<double>(speed) * dt;
    // One millisecond at speed 1 is one position unit. From 900, 600 ms at speed 2 give 2100: two
    // steps, and 100 stays as the new position.
    const double rest = std::fmod(pos, static_cast<double>(kStepUnits));
    const auto steps = static_cast<uint64_t>((pos - rest) / kStepUnits);
    state.pos = static_cast<float>(rest);
    if (TakeSteps(state, chase.OrderOf(), step_count, steps)) changed = true;
  }
  if (changed) m_step_event.Post();
}

void CPlomChaseSeq::RenderChase(uint32_t index, std::span<uint8_t, 512> row) const {
  const CChase* chase = m_set.Chase(index);
  if (!chase || chase->StepCount() == 0 || index >= m_states.size()) {
    std::fill(row.begin(), row.end(), uint8_t{0});
    return;
  }
  const SRunState& state = *m_states[index];
  const uint32_t last = chase->StepCount() - 1;
  const CDmxFrame& a = *chase->Step(std::min(state.cur.load(std::memory_order_relaxed), last));
  const CDmxFrame& b = *chase->Step(std::min(state.prev, last));
  const uint32_t fade = chase->Fade();
  const uint32_t span = fade * 1000u / 100u;
  const auto p = static_cast<uint32_t>(state.pos);
  // Slots at or past a step's length read 0.
  const uint32_t a_slots = a.SlotCount();
  std::copy_n(a.Data().begin() + 1, a_slots, row.begin());
  std::fill(row.begin() + a_slots, row.end(), uint8_t{0});
  // Past the fade the current step stands alone. A fade of 0 leaves here too, so the division
  // below never meets a zero span.
  if (span <= p) return;
  std::array<uint8_t, 512> from{};
  std::copy_n(b.Data().begin() + 1, b.SlotCount(), from.begin());
  // The nearest 1/256 of the way through the fade (fade x 5 is half the span).
  const uint32_t k = (fade * 5u + p * 256u) / span;
  // At fade 50 the span is 500, and position 125 gives k = (250 + 32000) / 500 = 64, a quarter of
  // the way. As p is below span, k stays within 256 and the other weight cannot wrap.
  for (uint32_t slot = 0; slot < 512; ++slot) {
    row[slot] = static_cast<uint8_t>((row[slot] * k + from[slot] * (256u - k)) >> 8);
  }
}

void CPlomChaseSeq::Generate(CDmxFrame& frame, bool mix_input) {
  Advance();
  // Gathered apart because frame still holds the input, which is read as chase levels or merged
  // before the final copy overwrites it.
  std::array<uint8_t, 512> out{};
  std::array<uint8_t, 512> row;
  frame.SetLength(CDmxFrame::kMaxLength);
  const int32_t current = Current();
  const uint32_t count = std::min<uint32_t>(m_set.Count(), static_cast<uint32_t>(m_states.size()));
  if (current < 0) {
    // Chase mix: chase i at the level of input slot i + 1.
    for (uint32_t i = 0; i < count && i < 512; ++i) {
      const uint32_t level = frame[i + 1];
      if (level == 0) continue;
      RenderChase(i, row);
      for (uint32_t slot = 0; slot < 512; ++slot) {
        // Level 255 leaves the row as it is, and 128 turns 200 into 100.
        out[slot] = std::max(out[slot], static_cast<uint8_t>(row[slot] * level / 255u));
      }
    }
  } else if (!IsHeld()) {
    for (uint32_t i = 0; i < count; ++i) {
      const float level = m_states[i]->level;
      if (static_cast<uint32_t>(current) != i && !(level > 0.0f)) continue;
      const auto scale = static_cast<uint32_t>(std::clamp(level, 0.0f, 1.0f) * 256.0f);
      RenderChase(i, row);
      for (uint32_t slot = 0; slot < 512; ++slot) {
        out[slot] = std::max(out[slot], static_cast<uint8_t>((row[slot] * scale) >> 8));
      }
    }
    if (mix_input) {
      for (uint32_t slot = 0; slot < 512; ++slot) out[slot] = std::max(out[slot], frame[slot + 1]);
    }
  } else if (static_cast<uint32_t>(current) < count) {
    // A held step goes out alone at full level: neither fading chases nor the input are mixed in.
    RenderChase(static_cast<uint32_t>(current), out);
  }
  std::copy(out.begin(), out.end(), frame.Data().begin() + 1);
  m_watchdog.Start(kWatchdogMs);
}
