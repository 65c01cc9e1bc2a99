// Runs one script at a time as a child process for the serial controller's
// script output, and tells when it has ended.
// The child is started with posix_spawn on the script file itself (its "#!"
// line picks the interpreter), with the words as its arguments and no signal
// blocked (whatever the calling thread blocks); the parent
// then asks for the child's nice value to be one less than its own and
// ignores a refusal. A waiter thread waits for the child through a pidfd (or,
// on kernels without one, by polling), reaps it and posts `ended`; it never
// holds a lock while it waits.
// Destruction does not wait for a running script: the child gets SIGTERM,
// and SIGKILL when it is still there after kGraceMs of the program's clock
// (platform/system/clock.h); it is reaped either way, so no zombie stays.
// Threads: Launch and destruction on one thread (the main thread); `ended`
// is posted from the waiter thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/threads/thread.h"

class LAsyncSignal;

class CSerScriptProc {
 public:
  static constexpr uint32_t kGraceMs = 2000;  // what a script gets to end after SIGTERM

  explicit CSerScriptProc(LAsyncSignal* ended);
  ~CSerScriptProc();
  CSerScriptProc(const CSerScriptProc&) = delete;
  CSerScriptProc& operator=(const CSerScriptProc&) = delete;

  // Starts `path` with `words` as its arguments (argv[0] is the path): 0, or
  // the error number of a failed start (`ended` is then not posted).
  int Launch(const std::string& path, const std::vector<std::string>& words);
  // The running child's process id, 0 none.
  pid_t Child() const;

 private:
  void WaitLoop();
  // Waits for `pid` to end or for the stop wake; true when it ended.
  bool WaitForChild(pid_t pid);

  LAsyncSignal* const m_ended;
  mutable std::mutex m_mutex;  // guards m_child and m_stop
  std::condition_variable m_wake_cond;
  pid_t m_child = 0;
  bool m_stop = false;
  int m_stop_fd = -1;  // an eventfd that interrupts the wait for a child
  LThread m_waiter;
};
