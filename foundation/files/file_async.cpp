/*
 * Runs queued reads and writes on one descriptor, one at a time, on a pool thread when there is
 * one. Queue fills in a request; StartNext takes the front one and hands a job to Transfer, which
 * leaves its outcome in the result fields and signals m_relay. The message that reaches Handle
 * finishes the request, calls its callback and starts the next. A counter under m_flight_mutex
 * lets Close and the destructor wait until no job uses the descriptor. Read and Write bypass the
 * queue and transfer on the calling thread.
 */
#include "foundation/files/file_async.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "foundation/files/location.h"
#include "foundation/threads/thread_pool.h"

namespace {

std::mutex g_hook_mutex;
std::function<void()> g_transfer_hook;

void RunTransferHook() {
  std::function<void()> hook;
  {
    // Copied under the lock and called outside it, so a hook that blocks or installs another hook
    // does not hold the mutex.
    std::lock_guard lock(g_hook_mutex);
    hook = g_transfer_hook;
  }
  if (hook) hook();
}

// Positioned transfer of up to `count` bytes: reads stop at the end of the
// file. False on an I/O error; `moved` is what was transferred before it.
bool TransferBytes(int descriptor, bool write, uint8_t* buffer, uint64_t offset, uint32_t count, uint32_t& moved) {
  moved = 0;
  while (moved < count) {
    // The position is signed, so a larger offset would turn negative in the cast.
    if (offset + moved > static_cast<uint64_t>(LLONG_MAX)) return false;
    const auto position = static_cast<off_t>(offset + moved);
    // A call may move fewer bytes than asked: if 60 of 100 are moved, the next round asks for 40
    // at offset + 60.
    const ssize_t got = write ? pwrite(descriptor, buffer + moved, count - moved, position)
                              : pread(descriptor, buffer + moved, count - moved, position);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return !write;  // end of file for a read; a write that moves nothing failed
    moved += static_cast<uint32_t>(got);
  }
  return true;
}

}  // namespace

CMacAsyncPB::CMacAsyncPB(LAsyncHost* host) : LHandler(nullptr), m_relay(this, host, CMacAsyncPB_Done) {}

CMacAsyncPB::~CMacAsyncPB() {
  // The wait comes before the close: a running job holds the descriptor's number, which the system
  // may give to another file once it is closed.
  WaitForTransfer();
  if (m_descriptor >= 0) close(m_descriptor);
  m_descriptor = -1;
  m_queue.UnlinkAll();
}

void CMacAsyncPB::SetTransferHookForTesting(std::function<void()> hook) {
  std::lock_guard lock(g_hook_mutex);
  g_transfer_hook = std::move(hook);
}

uint32_t CMacAsyncPB::Open(const LStr& location, uint32_t flags) {
  if (m_descriptor >= 0) return kOpened;
  if ((flags & kResourceFork) != 0) return kMissing;
  const auto path = LocationToPath(location);
  if (!path || path->ends_with('/')) return kMissing;
  const bool writable = (flags & kOpenForWriting) != 0;
  const int descriptor = OpenDataFile(*path, writable);
  if (descriptor < 0) {
    const int error = errno;
    // These three errors mean the path leads to no file; others, such as a denied permission,
    // count as a failed open.
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ? kMissing : kOpenFailed;
  }
  m_descriptor = descriptor;
  m_writable = writable;
  return kOpened;
}

uint32_t CMacAsyncPB::OpenDescriptor(int descriptor, uint32_t flags) {
  if (m_descriptor >= 0) return kOpened;
  if ((flags & kResourceFork) != 0) return kMissing;
  // The duplicate has its own lifetime: Close ends this copy, and the caller still owns the
  // descriptor passed in.
  const int copy = descriptor >= 0 ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
  if (copy < 0) return kOpenFailed;
  m_descriptor = copy;
  m_writable = (flags & kOpenForWriting) != 0;
  return kOpened;
}

void CMacAsyncPB::Close() {
  WaitForTransfer();
  if (m_descriptor >= 0) close(m_descriptor);
  m_descriptor = -1;
  m_writable = false;
}

void CMacAsyncPB::WaitForTransfer() {
  std::unique_lock lock(m_flight_mutex);
  m_flight_done.wait(lock, [this] { return m_transfers_in_flight == 0; });
}

void CMacAsyncPB::QueueRead(LAsyncFileRequest& request, void* buffer, uint64_t offset, uint32_t count,
                            LAsyncFileRequest::Callback callback, void* context) {
  Queue(request, LAsyncFileRequest::kRead, static_cast<uint8_t*>(buffer), offset, count, callback, context);
}

void CMacAsyncPB::QueueWrite(LAsyncFileRequest& request, const void* buffer, uint64_t offset, uint32_t count,
                             LAsyncFileRequest::Callback callback, void* context) {
  // The buffer is only read for a write.
  Queue(request, LAsyncFileRequest::kWrite, static_cast<uint8_t*>(const_cast<void*>(buffer)), offset, count,
        callback, context);
}

void CMacAsyncPB::Queue(LAsyncFileRequest& request, uint32_t kind, uint8_t* buffer, uint64_t offset,
                        uint32_t count, LAsyncFileRequest::Callback callback, void* context) {
  if (request.IsLinked()) return;  // already queued
  request.kind = kind;
  request.done = false;
  request.offset = offset;
  request.count = count;
  request.transferred = 0;
  request.buffer = buffer;
  request.callback = callback;
  request.context = context;
  m_queue.PushBack(&request);
  StartNext();
}

void CMacAsyncPB::StartNext() {
  while (!m_busy) {
    auto* request = static_cast<LAsyncFileRequest*>(m_queue.PopFront());
    if (!request) return;
    const bool known_kind = request->kind == LAsyncFileRequest::kRead || request->kind == LAsyncFileRequest::kWrite;
    const bool can_write = request->kind != LAsyncFileRequest::kWrite || m_writable;
    // A request that cannot run, such as one still queued after Close, is answered here with done
    // false and transferred 0, and the loop goes on to the next.
    if (m_descriptor < 0 || !known_kind || !can_write) {
      if (request->callback) request->callback(request->context, request);
      continue;
    }
    // Holds later requests in the queue until Handle clears it, so m_current and the result fields
    // serve a single transfer at a time.
    m_busy = true;
    m_current = request;
    {
      // Counted before the job is handed over, so a wait that begins before the job has run still
      // sees it.
      std::lock_guard lock(m_flight_mutex);
      ++m_transfers_in_flight;
    }
    const int descriptor = m_descriptor;
    const uint32_t kind = request->kind;
    uint8_t* buffer = request->buffer;
    const uint64_t offset = request->offset;
    const uint32_t count = request->count;
    auto job = [this, descriptor, kind, buffer, offset, count] { Transfer(descriptor, kind, buffer, offset, count); };
    if (!RunOnPoolThread(job)) job();  // no thread to be had: transfer here, complete as usual
  }
}

void CMacAsyncPB::Transfer(int descriptor, uint32_t kind, uint8_t* buffer, uint64_t offset, uint32_t count) {
  RunTransferHook();
  uint32_t moved = 0;
  // The result fields are written before Complete, because Handle reads them once the completion
  // arrives.
  m_result_ok = TransferBytes(descriptor, kind == LAsyncFileRequest::kWrite, buffer, offset, count, moved);
  m_result_bytes = moved;
  m_relay.Complete();
  // Last: once every transfer has got here, Close or the destructor may go on.
  std::lock_guard lock(m_flight_mutex);
  --m_transfers_in_flight;
  // Notified with the mutex held, so a waiting destructor cannot go on and destroy the condition
  // variable before this call returns.
  m_flight_done.notify_all();
}

LMessage CMacAsyncPB::Handle(const LMessage& in) {
  if (!in.Is(CMacAsyncPB_Done) || in.Origin() != &m_relay) return LHandler::Handle(in);
  LAsyncFileRequest* request = m_current;
  m_current = nullptr;
  // Cleared before the callback, so a request queued from inside it can start at once; the
  // StartNext below then finds m_busy set and returns.
  m_busy = false;
  if (request) {
    // After a failure done stays false and transferred 0, even if some bytes were moved. A read
    // cut short by the end of the file is a success with transferred below count.
    if (m_result_ok) {
      request->transferred = m_result_bytes;
      request->buffer += m_result_bytes;
      request->done = true;
    }
    if (request->callback) request->callback(request->context, request);
  }
  StartNext();
  return LMessage::Empty();
}

bool CMacAsyncPB::Read(uint64_t offset, void* buffer, uint32_t& count) {
  uint32_t moved = 0;
  const bool ok = m_descriptor >= 0 && TransferBytes(m_descriptor, false, static_cast<uint8_t*>(buffer), offset, count, moved);
  // Goes in as the bytes wanted and comes out as the bytes read: 100 wanted at offset 950 of a
  // 1000-byte file gives 50 and true.
  count = ok ? moved : 0;
  return ok;
}

bool CMacAsyncPB::Write(uint64_t offset, const void* buffer, uint32_t count) {
  if (m_descriptor < 0 || !m_writable) return false;
  uint32_t moved = 0;
  return TransferBytes(m_descriptor, true, static_cast<uint8_t*>(const_cast<void*>(buffer)), offset, count, moved);
}

uint64_t CMacAsyncPB::Size() {
  struct stat item {};
  if (m_descriptor < 0 || fstat(m_descriptor, &item) != 0) return 0;
  return static_cast<uint64_t>(item.st_size);
}

bool CMacAsyncPB::SetSize(uint64_t size) {
  if (m_descriptor < 0 || !m_writable || size > static_cast<uint64_t>(LLONG_MAX)) return false;
  return ftruncate(m_descriptor, static_cast<off_t>(size)) == 0;
}
