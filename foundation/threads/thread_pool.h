// A pool of reusable threads for short jobs.
// A job goes to the most recently idle thread, or to a new thread when all are
// busy; a thread that finishes a job puts its scheduling back to the default
// (a job may have raised it) and waits for the next one. Threads stay until the
// pool is destroyed, which lets every running job finish and joins them all.
// Any thread may hand out jobs.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/lock.h"

class LPoolThread;

class LThreadPool {
 public:
  LThreadPool();
  ~LThreadPool();
  LThreadPool(const LThreadPool&) = delete;
  LThreadPool& operator=(const LThreadPool&) = delete;

  // The process-wide pool.
  static LThreadPool& Shared();

  // Runs `job` on a pooled thread. False when no thread could be started.
  bool Run(std::function<void()> job);

  size_t ThreadCount() const;
  size_t IdleCount() const;

 private:
  friend class LPoolThread;
  void BecameIdle(LPoolThread* thread);

  mutable LMutex m_mutex;
  std::vector<std::unique_ptr<LPoolThread>> m_threads;
  std::vector<LPoolThread*> m_idle;  // the back is the most recently idle
};

// Runs `job` on the process-wide pool.
bool RunOnPoolThread(std::function<void()> job);
