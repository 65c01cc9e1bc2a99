// Drivers paced by a turn generator whose module computes the levels through
// a callback: the Console family (Console, Colors), MIDI and the Chaser.
// Arriving frames with start code 0 are latched and given to the callback in
// place, then passed on; other start codes pass unchanged. On a turn the
// latched input is copied into the driver's own frame, given to the callback
// and sent. A held driver passes its input untouched and declines its turns.
// The Chaser's callback answers whether there is nothing to send: the
// arriving frame is then completed instead of passed on, and a turn ends
// without a frame.
// Worker thread; setters take the engine lock; callbacks run on the worker
// under the lock.
#pragma once

#include "engine/drivers/mod_driver.h"

class CCslDriver final : public CPacedDriver {
 public:
  CCslDriver(LHandler* parent, LAsyncHost* host) noexcept : CPacedDriver(parent, host) { StartTurns(); }
  ~CCslDriver() override { Shutdown(); }

  void SetHold(bool hold);
  void SetCallback(void* context, OutputFn callback);
  // Copies the latched input (aged) into the caller's frame.
  void GetInputFrame(CDmxFrame& frame);

 protected:
  void Arrived(CDmxFrame& frame) override;
  bool Turn() override;

 private:
  bool m_hold = false;
  void* m_context = nullptr;
  OutputFn m_callback = nullptr;
};

class CMidiDriver final : public CPacedDriver {
 public:
  CMidiDriver(LHandler* parent, LAsyncHost* host) noexcept : CPacedDriver(parent, host) { StartTurns(); }
  ~CMidiDriver() override { Shutdown(); }

  // A callback kicks the generator; without one the driver declines turns.
  void SetCallback(void* context, OutputFn callback);

 protected:
  void Arrived(CDmxFrame& frame) override;
  bool Turn() override;

 private:
  void* m_context = nullptr;
  OutputFn m_callback = nullptr;
};

class CChsDriver final : public CPacedDriver {
 public:
  // True: nothing to send for this frame.
  using ChaseFn = bool (*)(void* context, CDmxFrame& frame);
  struct Callback {
    void* context = nullptr;
    ChaseFn function = nullptr;
  };

  // Its turns first run when it is kicked (callback set or hold released).
  CChsDriver(LHandler* parent, LAsyncHost* host) noexcept : CPacedDriver(parent, host) {}
  ~CChsDriver() override { Shutdown(); }

  void SetHold(bool hold);
  void SetCallback(const Callback& callback);

 protected:
  void Arrived(CDmxFrame& frame) override;
  bool Turn() override;

 private:
  bool m_hold = false;
  Callback m_callback;
};
