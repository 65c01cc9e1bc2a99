#include "foundation/runtime/message.h"

void LMessage::Send(LMessage message) {
  if (message.m_origin == nullptr) return;
  while (message.m_receiver != nullptr) {
    LHandler* const called = message.m_receiver;
    const LMessage previous = message;
    message = called->Handle(previous);
    if (message.m_origin == nullptr) return;
    // The origin has seen its own message come back and let it pass unchanged.
    if (message.m_origin == previous.m_origin && StrEqual(message.m_id, previous.m_id) &&
        called == message.m_origin) {
      return;
    }
  }
}

LHandler::~LHandler() { LMessage(LHandler_Destructing, this, m_parent).Send(); }

LMessage LHandler::Handle(const LMessage& in) {
  return LMessage::Retarget(in, m_parent ? m_parent : in.Origin());
}

bool LHandler::IsInChain(const LHandler* a, const LHandler* b, const LHandler* c) noexcept {
  if (c == nullptr) return false;
  if (c == a) return true;
  for (const LHandler* p = b; p != nullptr; p = p->m_parent) {
    if (p == c) return true;
    if (p == a) return false;
  }
  return false;
}
