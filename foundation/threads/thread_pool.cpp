/*
 * Hands each job to a parked thread through a one-job slot and an event. Run picks or creates the
 * thread and fills its slot; Body empties the slot, runs the job with no lock held and reports
 * back through BecameIdle.
 */
#include "foundation/threads/thread_pool.h"

#include <utility>

#include "foundation/threads/cond_event.h"
#include "foundation/threads/thread.h"

// Give overwrites the slot, so it may be called only on a thread just taken off the idle list or
// newly made.
class LPoolThread {
 public:
  explicit LPoolThread(LThreadPool* pool) : m_pool(pool) {}
  ~LPoolThread() {
    {
      LMutexLock lock(m_job_mutex);
      m_stop = true;  // a job already given still runs first
    }
    m_event.Set();
    m_thread.Join();
  }

  bool StartThread() {
    return m_thread.Start([this] { Body(); });
  }

  void Give(std::function<void()> job) {
    {
      LMutexLock lock(m_job_mutex);
      m_job = std::move(job);
    }
    m_event.Set();
  }

 private:
  void Body() {
    for (;;) {
      std::function<void()> job;
      {
        LMutexLock lock(m_job_mutex);
        if (!m_job && m_stop) return;
        job = std::move(m_job);
        // A moved-from std::function has an unspecified state; clearing it keeps the emptiness
        // test above reliable.
        m_job = nullptr;
      }
      if (!job) {
        m_event.Wait();
        continue;
      }
      job();
      job = nullptr;  // the job's captures die before the thread is reused
      ResetThreadPriority();
      // Comes last, since Run may give the next job as soon as the thread is listed.
      m_pool->BecameIdle(this);
    }
  }

  LThreadPool* const m_pool;
  LCondEvent m_event;  // auto-reset: one Set per job
  LMutex m_job_mutex;
  std::function<void()> m_job;
  bool m_stop = false;
  LThread m_thread;
};

LThreadPool::LThreadPool() = default;

LThreadPool::~LThreadPool() {
  std::vector<std::unique_ptr<LPoolThread>> threads;
  {
    LMutexLock lock(m_mutex);
    // Moved out so that the joins run without m_mutex: a finishing thread needs it in BecameIdle
    // and would deadlock.
    threads = std::move(m_threads);
  }
  threads.clear();  // each thread finishes its job, then is joined
}

LThreadPool& LThreadPool::Shared() {
  static LThreadPool pool;
  return pool;
}

bool LThreadPool::Run(std::function<void()> job) {
  // Lock order: m_mutex, then the job mutex inside Give.
  LMutexLock lock(m_mutex);
  LPoolThread* thread = nullptr;
  if (!m_idle.empty()) {
    thread = m_idle.back();
    m_idle.pop_back();
  } else {
    auto made = std::make_unique<LPoolThread>(this);
    if (!made->StartThread()) return false;
    thread = made.get();
    m_threads.push_back(std::move(made));
  }
  thread->Give(std::move(job));
  return true;
}

void LThreadPool::BecameIdle(LPoolThread* thread) {
  LMutexLock lock(m_mutex);
  m_idle.push_back(thread);
}

size_t LThreadPool::ThreadCount() const {
  LMutexLock lock(m_mutex);
  return m_threads.size();
}

size_t LThreadPool::IdleCount() const {
  LMutexLock lock(m_mutex);
  return m_idle.size();
}

bool RunOnPoolThread(std::function<void()> job) { return LThreadPool::Shared().Run(std::move(job)); }
