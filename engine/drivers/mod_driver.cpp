/*
 * Links a module driver to its ports and, for paced drivers, to a turn generator. A generator
 * message leads to Turn; the own frame that Turn sends reports TurnDone when it comes home, which
 * ends the turn.
 */
#include "engine/drivers/mod_driver.h"

CModDriver::CModDriver(LHandler* parent, LAsyncHost* host) noexcept
    : LHandler(parent), m_host(host), m_in_port(this, &CModDriver::InPortNote) {}

CModDriver::~CModDriver() = default;

void CModDriver::InPortNote(void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
  // A withdrawn frame needs nothing: drivers never keep an arriving frame.
  if (note == CDmxInPort::Note::kArrived) static_cast<CModDriver*>(context)->Arrived(frame);
}

CPacedDriver::CPacedDriver(LHandler* parent, LAsyncHost* host) noexcept
    : CModDriver(parent, host), m_turn_gen(this, host) {
  m_own.Init(this, [](void* context, CDmxFrame&) {
    static_cast<CPacedDriver*>(context)->m_turn_gen.TurnDone();
  });
}

// A derived destructor has usually run Shutdown already, so its steps must bear being repeated.
CPacedDriver::~CPacedDriver() { Shutdown(); }

void CPacedDriver::Shutdown() noexcept {
  LHostLock lock(*m_host);
  StopInput();
  m_own.Withdraw();
  m_turn_gen.Stop();
}

LMessage CPacedDriver::Handle(const LMessage& in) {
  if (in.Origin() == &m_turn_gen && in.Is(CPlomTurnGen_Gen)) {
    // A declined turn goes back to the generator as a retargeted message; an accepted one is
    // consumed.
    if (!Turn()) return LMessage::Retarget(in, &m_turn_gen);
    return LMessage::Empty();
  }
  return CModDriver::Handle(in);
}

CDmxFrame& CPacedDriver::OwnFromInput() noexcept {
  m_own.Assign(m_turn_gen.Input());
  return m_own;
}
