/*
 * Drives a group of timed ramps and publishes them as one pair of factors per slot plus an overall
 * progress. Start puts the ramps in their delay and arms the timer; each expiry reaches Handle,
 * which calls Tick, reports to the parent and rearms the timer while a ramp is still active. Tick
 * works from the host clock, so a late tick covers more ground and does not stretch the fade.
 * Methods that lock call others that lock again, so the host's work lock has to be re-entrant.
 */
#include "console/mix/cross_fader.h"

#include <algorithm>
#include <cmath>

#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "foundation/records/rec.h"

namespace {

// Signed distance from `from` to `to` on the wrapping tick clock.
int32_t TickDiff(uint32_t to, uint32_t from) noexcept { return static_cast<int32_t>(to - from); }

float Seconds(int64_t ms) noexcept { return static_cast<float>(ms) * 0.001f; }

// The product is formed in 64 bits because two ten-minute times, 600000 x 600000, already exceed
// 32. Callers have to rule out an old_ms of 0.
uint32_t Rescaled(uint32_t span, uint32_t new_ms, uint32_t old_ms) noexcept {
  return static_cast<uint32_t>(static_cast<uint64_t>(span) * new_ms / old_ms);
}

}  // namespace

uint32_t FadeMs(float seconds) noexcept {
  // The negated test also turns NaN into 0. At the other end, infinity and times past the 32-bit
  // range are held at its maximum, since casting them would be undefined.
  if (!(seconds > 0.0f)) return 0;
  const double ms = std::round(static_cast<double>(seconds) * 1000.0);
  return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

// ---- FadeSegment ------------------------------------------------------------

void FadeSegment::Begin(uint32_t now) noexcept {
  last_tick = now;
  end_tick = now + delay_ms;
  state = kDelay;
  value = 0.0f;
}

void FadeSegment::Advance(uint32_t now) noexcept {
  if (state == kDelay) {
    if (TickDiff(now, end_tick) < 0) {
      last_tick = now;
      return;
    }
    // Example: begun at 0 with a delay of 100 and a fade of 1000, an Advance at 115 sets last_tick
    // to 100 and end_tick to 1100, then goes on into the fade below and covers 15 ms of it,
    // reaching 0.015.
    state = kFading;
    last_tick = end_tick;  // the fade is timed from the end of the delay
    end_tick += fade_ms;
  }
  if (state == kFading) {
    // The step spreads the rest of the value over the rest of the time, so a fade rescaled by
    // SetFade goes on from where it stands without a jump. At 0.4 with 600 ms left, 30 ms add 30 x
    // 0.6 / 600 = 0.03. Testing left keeps the division away from 0.
    const int32_t left = TickDiff(end_tick, last_tick);
    if (TickDiff(now, end_tick) < 0 && left > 0) {
      const float step = static_cast<float>(TickDiff(now, last_tick)) * (1.0f - value) / static_cast<float>(left);
      value = std::min(1.0f, value + step);
      last_tick = now;
      return;
    }
    state = kIdle;
  }
  // A ramp that was idle already also ends up here, so advancing it puts it at its target.
  value = 1.0f;
}

uint32_t FadeSegment::TimeLeftMs() const noexcept {
  const uint32_t left = static_cast<uint32_t>(std::max(0, TickDiff(end_tick, last_tick)));
  if (state == kFading) return left;
  if (state == kDelay) return left + fade_ms;
  return 0;
}

float FadeSegment::DelayLeft() const noexcept {
  return state == kDelay ? Seconds(std::max(0, TickDiff(end_tick, last_tick))) : 0.0f;
}

float FadeSegment::FadeLeft() const noexcept {
  if (state == kFading) return Seconds(std::max(0, TickDiff(end_tick, last_tick)));
  if (state == kDelay) return Seconds(fade_ms);
  return 0.0f;
}

// The time left is end_tick - last_tick, so moving both by the same amount keeps it: 500 and 1100
// resumed at 3000 become 3000 and 3600. Time between the last tick and the pause is not counted.
void FadeSegment::Shift(uint32_t now) noexcept {
  end_tick += now - last_tick;
  last_tick = now;
}

// The rest of a running delay is rescaled against the old delay_ms, which is therefore overwritten
// last: with 400 of 1000 ms left, a new delay of 500 leaves 200. In another phase, or after an old
// delay of 0, the new time counts from the next Begin.
void FadeSegment::SetDelay(uint32_t ms) noexcept {
  if (state == kDelay && delay_ms > 0) {
    end_tick = last_tick + Rescaled(static_cast<uint32_t>(std::max(0, TickDiff(end_tick, last_tick))), ms, delay_ms);
  }
  delay_ms = ms;
}

void FadeSegment::SetFade(uint32_t ms) noexcept {
  if (state == kFading && fade_ms > 0) {
    end_tick = last_tick + Rescaled(static_cast<uint32_t>(std::max(0, TickDiff(end_tick, last_tick))), ms, fade_ms);
  }
  fade_ms = ms;
}

// ---- CPlomCrossFader --------------------------------------------------------

CPlomCrossFader::CPlomCrossFader(LHandler* parent, LAsyncHost* host)
    : LHandler(parent), m_host(host), m_timer(this, host) {
  m_channels.reserve(kChannels);
}

CPlomCrossFader::~CPlomCrossFader() {
  LHostLock lock(*m_host);
  m_timer.Stop();
  m_running = false;
}

// AllInState and the search for the longest ramp in Tick list the ramps by hand, so a ramp added
// here has to be considered there too.
template <typename Fn>
void CPlomCrossFader::ForEachSegment(Fn&& fn) {
  fn(m_up);
  fn(m_down);
  fn(m_wait);
  for (ChannelFadeTimes& entry : m_channels) {
    fn(entry.up);
    fn(entry.down);
  }
}

void CPlomCrossFader::SendChange() {
  if (Parent()) LMessage(CPlomCrossFader_ChangeA, this, Parent()).Send();
}

void CPlomCrossFader::Start(float start_progress) {
  LHostLock lock(*m_host);
  m_now_tick = m_host->Now();
  ForEachSegment([this](FadeSegment& segment) { segment.Begin(m_now_tick); });
  m_factors.fill(SFadeFactors{});
  m_progress = std::clamp(start_progress, 0.0f, 1.0f);
  m_running = true;
  m_timer.Start(kTickMs);
}

void CPlomCrossFader::Stop() {
  LHostLock lock(*m_host);
  StopUnlocked();
}

void CPlomCrossFader::StopUnlocked() {
  if (IsIdle()) return;
  ForEachSegment([](FadeSegment& segment) { segment.state = FadeSegment::kIdle; });
  m_timer.Stop();
  m_running = false;
  SendChange();
}

void CPlomCrossFader::Pause() {
  LHostLock lock(*m_host);
  if (!m_running) return;
  m_timer.Stop();
  // The ramps keep their phases, which is how IsPaused and Resume tell a paused fade from a
  // finished one.
  m_running = false;
  SendChange();
}

void CPlomCrossFader::Resume() {
  LHostLock lock(*m_host);
  if (m_running || IsIdle()) return;
  m_now_tick = m_host->Now();
  ForEachSegment([this](FadeSegment& segment) { segment.Shift(m_now_tick); });
  m_running = true;
  m_timer.Start(kTickMs);
}

bool CPlomCrossFader::AllInState(uint32_t state) const {
  LHostLock lock(*m_host);
  if (m_up.state != state || m_down.state != state || m_wait.state != state) return false;
  return std::all_of(m_channels.begin(), m_channels.end(), [state](const ChannelFadeTimes& entry) {
    return entry.up.state == state && entry.down.state == state;
  });
}

bool CPlomCrossFader::IsRunning() const {
  LHostLock lock(*m_host);
  return m_running;
}

bool CPlomCrossFader::IsPaused() const {
  LHostLock lock(*m_host);
  return !m_running && !IsIdle();
}

void CPlomCrossFader::SetUpDelay(float seconds) {
  LHostLock lock(*m_host);
  m_up.SetDelay(FadeMs(seconds));
}
void CPlomCrossFader::SetUpFade(float seconds) {
  LHostLock lock(*m_host);
  m_up.SetFade(FadeMs(seconds));
}
void CPlomCrossFader::SetDownDelay(float seconds) {
  LHostLock lock(*m_host);
  m_down.SetDelay(FadeMs(seconds));
}
void CPlomCrossFader::SetDownFade(float seconds) {
  LHostLock lock(*m_host);
  m_down.SetFade(FadeMs(seconds));
}
void CPlomCrossFader::SetWaitTime(float seconds) {
  LHostLock lock(*m_host);
  m_wait.SetFade(FadeMs(seconds));
}

float CPlomCrossFader::GetUpDelayLeft() const {
  LHostLock lock(*m_host);
  return m_up.DelayLeft();
}
float CPlomCrossFader::GetUpFadeLeft() const {
  LHostLock lock(*m_host);
  return m_up.FadeLeft();
}
float CPlomCrossFader::GetDownDelayLeft() const {
  LHostLock lock(*m_host);
  return m_down.DelayLeft();
}
float CPlomCrossFader::GetDownFadeLeft() const {
  LHostLock lock(*m_host);
  return m_down.FadeLeft();
}
float CPlomCrossFader::GetWaitLeft() const {
  LHostLock lock(*m_host);
  return m_wait.FadeLeft();
}

void CPlomCrossFader::LoadChannelTimes(const LRec* scene, bool down_from_up) {
  LHostLock lock(*m_host);
  m_channels.clear();
  if (!scene || !scene->Is(kSceneClass, SceneSchema().TypeCode())) return;
  const uint32_t count = scene->ItemCount(kScnChanTimes);
  for (uint32_t i = 0; i < count; ++i) SetChannelTimes(scene->Item(kScnChanTimes, i), down_from_up);
}

void CPlomCrossFader::SetChannelTimes(const LRec* times, bool down_from_up) {
  if (!times || !times->Is(kSceneClass, SceneTimeSchema().TypeCode())) return;
  const int32_t chan = times->GetI32(kSctChan);
  if (chan < 0 || chan >= static_cast<int32_t>(kChannels)) return;  // not a slot of this console
  const auto channel = static_cast<uint32_t>(chan);
  LHostLock lock(*m_host);
  // Keeps the list ascending with one entry per channel. A new entry is idle at 1.0 until Start,
  // so channel times belong before it: added in mid-fade, an entry would put its slot at the
  // target on the next tick.
  auto place = std::lower_bound(m_channels.begin(), m_channels.end(), channel,
                                [](const ChannelFadeTimes& entry, uint32_t c) { return entry.channel < c; });
  if (place == m_channels.end() || place->channel != channel) {
    place = m_channels.insert(place, ChannelFadeTimes{});
    place->channel = channel;
  }
  const float up_delay = times->GetFloat(kSctUpDelay);
  const float up_fade = times->GetFloat(kSctUpFade);
  place->up.SetDelay(FadeMs(up_delay));
  place->up.SetFade(FadeMs(up_fade));
  place->down.SetDelay(FadeMs(down_from_up ? up_delay : times->GetFloat(kSctDownDelay)));
  place->down.SetFade(FadeMs(down_from_up ? up_fade : times->GetFloat(kSctDownFade)));
}

void CPlomCrossFader::WriteChannelTimesLeft(CCslState& state) const {
  struct Left {
    uint32_t channel;
    std::array<float, 4> seconds;  // up delay, down delay, up fade, down fade
  };
  std::vector<Left> left;
  {
    // Read under the lock, written without it: the state's listeners redraw,
    // and the worker must not wait on that.
    LHostLock lock(*m_host);
    left.reserve(m_channels.size());
    for (const ChannelFadeTimes& entry : m_channels) {
      left.push_back({entry.channel, {entry.up.DelayLeft(), entry.down.DelayLeft(), entry.up.FadeLeft(),
                                      entry.down.FadeLeft()}});
    }
  }
  for (const Left& entry : left) {
    // The order of the four seconds has to match the state's fields counted up from
    // kCslUpDelayLeft.
    for (uint8_t k = 0; k < entry.seconds.size(); ++k) {
      state.SetRunValueCeil(entry.channel, static_cast<uint8_t>(kCslUpDelayLeft + k), entry.seconds[k]);
    }
  }
}

void CPlomCrossFader::Tick() {
  // The longest time left over the up and down ramps: the wait keeps the
  // engine running but does not count for the progress.
  uint32_t longest = std::max(m_up.TimeLeftMs(), m_down.TimeLeftMs());
  for (const ChannelFadeTimes& entry : m_channels) {
    longest = std::max({longest, entry.up.TimeLeftMs(), entry.down.TimeLeftMs()});
  }
  const uint32_t previous = m_now_tick;
  m_now_tick = m_host->Now();
  bool all_delaying = true;
  ForEachSegment([this, &all_delaying](FadeSegment& segment) {
    segment.Advance(m_now_tick);
    all_delaying = all_delaying && segment.state == FadeSegment::kDelay;
  });
  if (all_delaying) return;

  const SFadeFactors global{m_up.value, m_down.value};
  // One pass is enough because m_channels is ascending; an entry out of order would hold back
  // those after it. A slot with its own times ignores the global ramps in both directions.
  auto entry = m_channels.begin();
  for (uint32_t slot = 0; slot < kChannels; ++slot) {
    if (entry != m_channels.end() && entry->channel == slot) {
      m_factors[slot] = {entry->up.value, entry->down.value};
      ++entry;
    } else {
      m_factors[slot] = global;
    }
  }

  // The value of longest was taken before the ramps advanced, so it is the time left at the
  // previous tick, delays included. From 0.4 with 1000 ms left, 23 ms add 23 x 0.6 / 1000, giving
  // 0.4138. When only the wait still runs, longest is 0 and the first branch avoids the division.
  const uint32_t elapsed = m_now_tick - previous;
  if (elapsed >= longest) {
    m_progress = 1.0f;
  } else {
    const double progress = m_progress;
    m_progress = static_cast<float>(progress + elapsed * (1.0 - progress) / longest);
  }
}

LMessage CPlomCrossFader::Handle(const LMessage& in) {
  if (!in.Is(LAsyncTimer_Expire) || in.Origin() != &m_timer) return LHandler::Handle(in);
  Tick();
  SendChange();
  // IsIdle counts the wait ramp, so ticks go on after the progress has reached 1 until the wait is
  // over.
  if (!IsIdle()) {
    m_timer.Start(kTickMs);
  } else {
    m_running = false;
  }
  return LMessage::Empty();
}
