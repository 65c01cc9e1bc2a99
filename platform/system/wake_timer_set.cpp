#include "platform/system/wake_timer_set.h"

#include <algorithm>
#include <utility>

#include "platform/system/clock.h"

namespace platform {

class WakeTimerSet::Timer final : public WakeTimer {
 public:
  Timer(WakeTimerSet* set, std::function<void()> on_fire)
      : m_set(set), m_on_fire(std::move(on_fire)) {}
  ~Timer() override {
    if (m_set) m_set->Forget(this);
  }

  void Arm(uint32_t delay_ms) override {
    if (!m_set) return;
    m_deadline = MonotonicMs() + std::min(delay_ms, kMaxDelayMs);
    m_sequence = ++m_set->m_arm_sequence;
    m_armed = true;
    m_set->Changed();
  }
  void Disarm() override {
    m_armed = false;
    if (m_set) m_set->Changed();
  }
  bool IsArmed() const override { return m_armed; }

 private:
  friend class WakeTimerSet;
  WakeTimerSet* m_set;  // null once the set is gone
  const std::function<void()> m_on_fire;
  uint64_t m_deadline = 0;
  uint64_t m_sequence = 0;
  std::optional<uint64_t> m_fired_turn;
  bool m_armed = false;
};

WakeTimerSet::WakeTimerSet(std::function<void()> on_change) : m_on_change(std::move(on_change)) {}

WakeTimerSet::~WakeTimerSet() {
  for (Timer* timer : m_timers) timer->m_set = nullptr;
}

std::unique_ptr<WakeTimer> WakeTimerSet::Create(std::function<void()> on_fire) {
  auto timer = std::make_unique<Timer>(this, std::move(on_fire));
  m_timers.push_back(timer.get());
  return timer;
}

void WakeTimerSet::Changed() const {
  if (m_on_change) m_on_change();
}

void WakeTimerSet::Forget(Timer* timer) {
  std::erase(m_timers, timer);
  Changed();
}

std::optional<uint64_t> WakeTimerSet::NextDelayMs() const {
  std::optional<uint64_t> earliest;
  for (const Timer* timer : m_timers) {
    if (timer->m_armed && (!earliest || timer->m_deadline < *earliest)) earliest = timer->m_deadline;
  }
  if (!earliest) return std::nullopt;
  const uint64_t now = MonotonicMs();
  return *earliest > now ? *earliest - now : 0;
}

void WakeTimerSet::FireDue(uint64_t turn) {
  const uint64_t now = MonotonicMs();
  struct Due {
    Timer* timer;
    uint64_t deadline;
    uint64_t sequence;
  };
  std::vector<Due> due;
  for (Timer* timer : m_timers) {
    if (timer->m_armed && timer->m_deadline <= now && timer->m_fired_turn != turn) {
      due.push_back({timer, timer->m_deadline, timer->m_sequence});
    }
  }
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    return a.deadline != b.deadline ? a.deadline < b.deadline : a.sequence < b.sequence;
  });
  for (const Due& entry : due) {
    // An earlier callback may have destroyed, disarmed or re-armed it.
    if (std::find(m_timers.begin(), m_timers.end(), entry.timer) == m_timers.end()) continue;
    Timer* timer = entry.timer;
    if (!timer->m_armed || timer->m_sequence != entry.sequence) continue;
    timer->m_armed = false;
    timer->m_fired_turn = turn;
    const std::function<void()> on_fire = timer->m_on_fire;  // may destroy its timer
    on_fire();
  }
}

}  // namespace platform
