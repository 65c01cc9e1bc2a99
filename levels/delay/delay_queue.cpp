#include "levels/delay/delay_queue.h"

#include <algorithm>
#include <cstring>

CDelayQueue::CDelayQueue(LAsyncHost* host, CNetDriver* driver)
    : LHandler(nullptr), m_host(host), m_driver(driver), m_timer(this, host) {
  if (m_driver) m_driver->SetCallback(this, &FrameArrived);
}

CDelayQueue::~CDelayQueue() {
  if (m_driver) m_driver->SetCallback(nullptr, nullptr);
  LHostLock lock(*m_host);
  m_timer.Stop();
  m_queue.clear();
  m_pool.clear();
}

void CDelayQueue::SetDelayMs(uint32_t delay_ms) {
  LHostLock lock(*m_host);
  m_delay_ms = delay_ms;
  if (m_driver)
    m_driver->SetMode(delay_ms != 0 ? CNetDriver::Mode::kReceived : CNetDriver::Mode::kLocal);
  Reschedule();
}

void CDelayQueue::FrameArrived(void* context, CDmxFrame& frame) {
  static_cast<CDelayQueue*>(context)->Put(frame.Data().first(frame.Length()));
}

void CDelayQueue::Put(std::span<const uint8_t> bytes) {
  if (m_delay_ms == 0 || bytes.empty() || m_queue.size() >= kMaxQueued) return;
  std::unique_ptr<SRecord> record;
  if (m_pool.empty()) {
    record = std::make_unique<SRecord>();
  } else {
    record = std::move(m_pool.back());
    m_pool.pop_back();
  }
  record->tick = m_host->Now();
  record->length = static_cast<uint16_t>(std::min<size_t>(bytes.size(), CDmxFrame::kMaxLength));
  std::memcpy(record->bytes.data(), bytes.data(), record->length);
  m_queue.push_back(std::move(record));
  Reschedule();
}

std::span<const uint8_t> CDelayQueue::QueuedBytes(size_t index) const noexcept {
  if (index >= m_queue.size()) return {};
  const SRecord& record = *m_queue[index];
  return std::span<const uint8_t>(record.bytes.data(), record.length);
}

void CDelayQueue::Reschedule() {
  if (m_queue.empty()) return;
  // Signed: a head already due gives a wait of 0, also across the wrap.
  const auto wait = static_cast<int32_t>(m_queue.front()->tick + m_delay_ms - m_host->Now());
  m_timer.Start(wait > 0 ? static_cast<uint32_t>(wait) : 0);
}

void CDelayQueue::Expire() {
  if (m_queue.empty()) return;
  if (m_host->Now() - m_queue.front()->tick >= m_delay_ms) {
    std::unique_ptr<SRecord> record = std::move(m_queue.front());
    m_queue.pop_front();
    if (m_driver)
      m_driver->PutReceived(std::span<const uint8_t>(record->bytes.data(), record->length));
    m_pool.push_back(std::move(record));
  }
  Reschedule();
}

LMessage CDelayQueue::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_timer) {
    Expire();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
