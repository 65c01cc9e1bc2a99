// Queued asynchronous reads and writes on one open file (the recorder's
// streaming files).
// Requests run one at a time, strictly in queue order: each is a positioned
// pread/pwrite on a pool thread; when it ends the pool thread only posts a
// completion, and on the asynchronous host's thread the relay sends
// "CMacAsyncPB_Done" to the CMacAsyncPB, which fills in the request (done
// set, bytes transferred, buffer advanced; end of file is not a failure),
// calls its callback and starts the next one. A request that cannot start
// (file closed, unknown kind) is called back at once with done clear.
// Threads: queueing, completion handling and callbacks happen on the host's
// thread under its work lock (or on another thread that holds the work lock);
// only the transfer itself runs on the pool thread. Close and destruction
// wait for the transfer in flight, so the descriptor and the buffer are never
// used after them; destroy the object on the host's thread or under its work
// lock, so that no completion is being delivered to it meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "foundation/threads/async.h"
#include "foundation/containers/link_list.h"
#include "foundation/text/lstr.h"
#include "foundation/runtime/message.h"

QV_EVENT(CMacAsyncPB_Done);

class CMacAsyncPB;

// One request, owned by the caller and linked into the queue while pending.
struct LAsyncFileRequest : SSLink {
  static constexpr uint32_t kRead = 0;
  static constexpr uint32_t kWrite = 1;
  using Callback = void (*)(void* context, LAsyncFileRequest* request);

  uint32_t kind = kRead;
  bool done = false;
  uint64_t offset = 0;
  uint32_t count = 0;
  uint32_t transferred = 0;
  uint8_t* buffer = nullptr;  // advanced by the bytes transferred on completion
  Callback callback = nullptr;
  void* context = nullptr;
};

class CMacAsyncPB : public LHandler {
 public:
  static constexpr uint32_t kOpenForWriting = 1;
  static constexpr uint32_t kResourceFork = 2;  // there are none: such an open fails with 1

  static constexpr uint32_t kOpened = 0;
  static constexpr uint32_t kMissing = 1;  // volume, folder or file missing, or a bad name
  static constexpr uint32_t kOpenFailed = 2;

  explicit CMacAsyncPB(LAsyncHost* host);
  // Waits for the transfer in flight, closes the file and empties the queue
  // (without callbacks).
  ~CMacAsyncPB() override;

  uint32_t Open(const LStr& location, uint32_t flags);
  // Works on a copy of an open descriptor (a scratch file's): kOpened, or
  // kOpenFailed when it cannot be copied.
  uint32_t OpenDescriptor(int descriptor, uint32_t flags);
  void Close();
  bool IsOpen() const noexcept { return m_descriptor >= 0; }

  void QueueRead(LAsyncFileRequest& request, void* buffer, uint64_t offset, uint32_t count,
                 LAsyncFileRequest::Callback callback, void* context);
  void QueueWrite(LAsyncFileRequest& request, const void* buffer, uint64_t offset, uint32_t count,
                  LAsyncFileRequest::Callback callback, void* context);

  // Synchronous forms. Read: count in = wanted, out = read (0 and false on
  // failure; the end of the file is no failure).
  bool Read(uint64_t offset, void* buffer, uint32_t& count);
  bool Write(uint64_t offset, const void* buffer, uint32_t count);
  uint64_t Size();  // 0 when closed or on error
  bool SetSize(uint64_t size);

  LMessage Handle(const LMessage& in) override;

  // Tests: runs on the pool thread just before each transfer.
  static void SetTransferHookForTesting(std::function<void()> hook);

 private:
  void Queue(LAsyncFileRequest& request, uint32_t kind, uint8_t* buffer, uint64_t offset, uint32_t count,
             LAsyncFileRequest::Callback callback, void* context);
  void StartNext();
  void Transfer(int descriptor, uint32_t kind, uint8_t* buffer, uint64_t offset, uint32_t count);
  void WaitForTransfer();

  LAsyncCompletion m_relay;
  int m_descriptor = -1;
  bool m_writable = false;
  bool m_busy = false;
  LAsyncFileRequest* m_current = nullptr;
  SSLinkList m_queue;

  // Written on the pool thread before the completion is posted; read on the
  // host's thread after it is delivered.
  bool m_result_ok = false;
  uint32_t m_result_bytes = 0;

  // Pool threads still inside Transfer. A counter, not a flag: the pool
  // thread of one request may still be finishing after its completion has
  // already started the next request on another pool thread.
  std::mutex m_flight_mutex;  // paired with m_flight_done
  std::condition_variable m_flight_done;
  uint32_t m_transfers_in_flight = 0;
};
