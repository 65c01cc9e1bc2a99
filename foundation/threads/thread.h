// Threads with the runtime's priority rules.
// A new thread takes its priority from the thread that creates it: step 0
// keeps the creator's policy and priority, another step adds to the priority
// (-1 = one lower), clamped to the policy's range; step kRealTimeStep asks
// for round-robin scheduling at the highest priority. Where the system refuses
// the scheduling request (EPERM: no rtprio allowance), the thread starts with
// the default policy and one line goes to the technician's log.
// Threads stop cooperatively: the owner tells the routine to return (a stop
// flag plus a wake-up of whatever it sleeps on) and then joins. Nothing here
// ever cancels a thread.
// Any thread may create threads; a thread object is joined by its owner.
#pragma once

#include <pthread.h>

#include <functional>

// One-line wrappers of the pthread attribute calls.
class LThreadAttr {
 public:
  LThreadAttr() noexcept;
  ~LThreadAttr();
  LThreadAttr(const LThreadAttr&) = delete;
  LThreadAttr& operator=(const LThreadAttr&) = delete;

  int GetPriority() const noexcept;
  void SetPriority(int priority) noexcept;
  // Also switches the attributes to explicit scheduling, so the policy is used
  // instead of the creator's.
  void SetPolicy(int policy) noexcept;
  const pthread_attr_t* Native() const noexcept { return &m_attr; }

 private:
  pthread_attr_t m_attr;
};

struct LSchedRequest {
  int policy;
  int priority;
};

// The policy and priority a thread created with `step` asks for when its
// creator runs with `policy` at `priority`.
LSchedRequest ThreadSchedFor(int policy, int priority, int step) noexcept;
// `priority` brought into the range of `policy` (each bound applied only when
// the system reports it).
int ClampPriority(int policy, int priority) noexcept;

// Sets the calling thread's scheduling; true on success.
bool SetCurrentThreadPriority(int policy, int priority) noexcept;
// Puts the calling thread back to the default time-sharing policy.
void ResetThreadPriority() noexcept;

// A running thread that its owner joins. Starting runs `routine` once on the
// new thread.
class LThread {
 public:
  static constexpr int kRealTimeStep = 3;

  LThread() noexcept = default;
  ~LThread() { Join(); }
  LThread(const LThread&) = delete;
  LThread& operator=(const LThread&) = delete;

  // False when no thread could be started (the routine never runs).
  bool Start(std::function<void()> routine, int priority_step = 0);
  // Starts with explicit attributes; a refused scheduling request falls back
  // to the default attributes as described above.
  bool Start(std::function<void()> routine, const LThreadAttr& attr);
  // Waits for the routine to return. The caller has told it to.
  void Join() noexcept;
  // The owner's view: started and not yet joined.
  bool IsRunning() const noexcept { return m_running; }
  // Whether the caller is this thread; the routine may ask at any time, even
  // while its owner is joining it.
  bool IsCurrent() const noexcept;

 private:
  pthread_t m_thread{};
  bool m_running = false;
};

// Tests replace pthread_create to inject refusals; nullptr restores it.
// Installing a function also re-arms the one-time log line about refused
// real-time scheduling.
using LThreadCreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
void SetThreadCreateForTesting(LThreadCreateFn create);
