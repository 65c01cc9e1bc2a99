/*
 * Moves one frame round with a single timer, and m_state tells what an expiry means: in kLent the
 * holder has filled the frame, so it is sent on; in kSent it has come home, so it is lent again.
 */
#include "engine/dmx/dmx_in_pump.h"

CDmxInPump::CDmxInPump(LHandler* parent, LAsyncHost* host, CDmxIoH* holder)
    : LHandler(parent), m_host(host), m_holder(holder), m_timer(this, host) {
  m_frame.Init(this, &CDmxInPump::FrameHome);
  LHostLock lock(*m_host);
  m_state = State::kLent;
  m_holder->LendInputFrame(m_frame);
}

CDmxInPump::~CDmxInPump() {
  LHostLock lock(*m_host);
  m_timer.Stop();
  // kLent also covers a frame already completed whose timer turn has not come yet.
  if (m_state == State::kLent) m_holder->TakeBackInputFrame(m_frame);
  m_frame.Withdraw();
  m_state = State::kIdle;
}

void CDmxInPump::FrameHome(void* context, CDmxFrame&) {
  // Not from inside the completing call: the next step comes on a turn of
  // its own.
  static_cast<CDmxInPump*>(context)->m_timer.Start(0);
}

LMessage CDmxInPump::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_timer) {
    if (m_state == State::kSent) {
      m_state = State::kLent;
      m_holder->LendInputFrame(m_frame);
    } else if (m_state == State::kLent) {
      m_state = State::kSent;
      m_out_port.Send(m_frame);
    }
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
