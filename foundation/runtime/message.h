// Messages and the handlers that receive them.
// A message is three words: the event id (the address of its
// "<Class>_<Event>" text), its origin and its receiver. LMessage::Send hands
// it to the receiver's Handle, which consumes it (returns the empty message),
// passes it on (returns it retargeted, usually to its parent) or replaces it
// (returns another message, which is then delivered in its place within the
// same Send). Ids are compared by text, so one event may be declared in
// several files. A message that climbs past the top handler goes back to its
// origin once; when the origin lets it pass unchanged, delivery ends.
// Messages are sent synchronously on the sending thread; nothing here locks.
#pragma once

#include "foundation/text/str_compare.h"

// Declares an event id whose name is its text: QV_EVENT(LTimer_Expire) gives
// the constant LTimer_Expire holding "LTimer_Expire".
#define QV_EVENT(name) inline constexpr char name[] = #name

using LEventId = const char*;

class LHandler;

class LMessage {
 public:
  constexpr LMessage() noexcept = default;
  constexpr LMessage(LEventId id, LHandler* origin, LHandler* receiver) noexcept
      : m_id(id), m_origin(origin), m_receiver(receiver) {}

  static constexpr LMessage Empty() noexcept { return {}; }
  // The same id and origin, delivered next to `receiver`.
  static constexpr LMessage Retarget(const LMessage& in, LHandler* receiver) noexcept {
    return {in.m_id, in.m_origin, receiver};
  }

  void Clear() noexcept { *this = LMessage(); }
  bool IsEmpty() const noexcept { return !m_id && !m_origin && !m_receiver; }
  bool Is(LEventId id) const { return StrEqual(m_id, id); }

  LEventId Id() const noexcept { return m_id; }
  LHandler* Origin() const noexcept { return m_origin; }
  LHandler* Receiver() const noexcept { return m_receiver; }

  // Delivers synchronously along the chain of handlers until it is consumed.
  static void Send(LMessage message);
  void Send() const { Send(*this); }

 private:
  LEventId m_id = nullptr;
  LHandler* m_origin = nullptr;
  LHandler* m_receiver = nullptr;
};

QV_EVENT(LHandler_Destructing);

class LHandler {
 public:
  explicit LHandler(LHandler* parent = nullptr) noexcept : m_parent(parent) {}
  // Sends "LHandler_Destructing" (origin this, receiver the parent) so that a
  // parent can forget a child that dies.
  virtual ~LHandler();
  LHandler(const LHandler&) = delete;
  LHandler& operator=(const LHandler&) = delete;

  // Default: pass to the parent or, at the top, back to the message's origin.
  virtual LMessage Handle(const LMessage& in);

  LHandler* Parent() const noexcept { return m_parent; }
  void SetParent(LHandler* parent) noexcept { m_parent = parent; }

  // Whether `c` is `a`, or lies on the parent chain from `b` up to but not
  // including `a`. False when `c` is null.
  static bool IsInChain(const LHandler* a, const LHandler* b, const LHandler* c) noexcept;

 private:
  LHandler* m_parent;
};
