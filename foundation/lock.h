// The runtime's mutex and its scoped lock.
// Every mutex of the runtime is recursive, so a handler that calls back into
// code taking the same lock does not deadlock itself; the one exception is a
// mutex paired with a condition variable, which is a plain std::mutex (see
// cond_event.h). Lock order across the runtime: the worker's work mutex, then
// its signal-queue mutex, then a descriptor watcher's mutex.
// Any thread.
#pragma once

#include <mutex>

using LMutex = std::recursive_mutex;
using LMutexLock = std::lock_guard<LMutex>;
