/*
 * Moves coded record bytes from m_pending through two buffers into an asynchronous file. Add hands
 * a record to Emit, which fills buffers and calls StartWrite; Written frees the buffer and calls
 * Emit again to carry on with what had to wait. One write is in flight at a time, so m_offset is
 * where the next one goes. Arm begins a pass and Finish ends it.
 */
#include "sequencing/recorder/rec_pass_writer.h"

#include <algorithm>

CRecPassWriter::CRecPassWriter(CMacAsyncPB& file) noexcept : m_file(file) {}

bool CRecPassWriter::Arm() noexcept {
  if (!IsIdle()) return false;
  m_encoder.Reset();
  for (SBuffer& buffer : m_buffers) {
    buffer.used = 0;
    buffer.queued = false;
  }
  m_current = kNone;
  m_pending = {};
  m_marker_pending = false;
  m_finishing = false;
  m_failed = false;
  m_dropped = 0;
  m_offset = 0;
  if (!m_file.SetSize(0)) {
    m_failed = true;
    return false;
  }
  return true;
}

bool CRecPassWriter::Add(std::span<const uint8_t> frame, uint32_t time_ms) noexcept {
  if (m_failed || m_finishing) return false;
  // Dropping the frame before Encode keeps the coder in step with what is recorded, and m_pending,
  // a mere view of the record's bytes, is not replaced half copied.
  if (!m_pending.empty()) {
    ++m_dropped;
    return false;
  }
  m_pending = m_encoder.Encode(frame, time_ms);
  Emit();
  return true;
}

void CRecPassWriter::Finish() noexcept {
  if (m_finishing) return;
  m_finishing = true;
  m_marker_pending = true;
  Emit();
  // A failed pass with no write in flight is reported here, as no completion will follow to do it.
  TellIfFinished();
}

bool CRecPassWriter::IsIdle() const noexcept {
  if (m_writing != kNone) return false;
  // After a failure the bytes still buffered no longer count; just a write in flight keeps the
  // writer busy.
  if (m_failed) return true;
  return m_pending.empty() && !m_marker_pending && m_next == kNone &&
         (m_current == kNone || m_buffers[m_current].used == 0);
}

int CRecPassWriter::FreeBuffer() const noexcept {
  for (int i = 0; i < static_cast<int>(m_buffers.size()); ++i) {
    if (!m_buffers[i].queued && i != m_current) return i;
  }
  return kNone;
}

void CRecPassWriter::Emit() noexcept {
  if (m_failed) return;
  for (;;) {
    // The marker waits until the last record is copied, so it cannot land inside one.
    if (m_pending.empty() && m_marker_pending) {
      m_pending = kRecSyncMarker;
      m_marker_pending = false;
    }
    if (m_pending.empty()) break;
    if (m_current == kNone) {
      m_current = FreeBuffer();
      if (m_current == kNone) break;  // the rest waits for a write to end
    }
    SBuffer& buffer = m_buffers[m_current];
    // With 16000 bytes used, a record of 500 puts 384 here and fills the buffer; the other 116 go
    // to the second buffer, or stay pending while that one is being written.
    const size_t count = std::min<size_t>(m_pending.size(), kBufferBytes - buffer.used);
    std::copy(m_pending.begin(), m_pending.begin() + count, buffer.bytes.begin() + buffer.used);
    buffer.used += static_cast<uint32_t>(count);
    m_pending = m_pending.subspan(count);
    if (buffer.used == kBufferBytes) {
      buffer.queued = true;
      m_next = m_next == kNone ? m_current : m_next;
      m_current = kNone;
      StartWrite();
    }
  }
  // The end of the pass: the last buffer goes as it is.
  if (m_finishing && m_pending.empty() && !m_marker_pending && m_current != kNone &&
      m_buffers[m_current].used > 0 && !m_buffers[m_current].queued) {
    m_buffers[m_current].queued = true;
    if (m_next == kNone) m_next = m_current;
    m_current = kNone;
  }
  StartWrite();
}

void CRecPassWriter::StartWrite() noexcept {
  if (m_writing != kNone || m_failed) return;
  // The oldest queued buffer: the one named as next, else any other queued.
  int chosen = m_next;
  if (chosen == kNone) return;
  m_next = kNone;
  // No write is in flight at this point, so a queued buffer other than the chosen one is still
  // waiting and becomes the next.
  for (int i = 0; i < static_cast<int>(m_buffers.size()); ++i) {
    if (i != chosen && m_buffers[i].queued) m_next = i;
  }
  m_writing = chosen;
  SBuffer& buffer = m_buffers[chosen];
  m_file.QueueWrite(buffer.request, buffer.bytes.data(), m_offset, buffer.used, &CRecPassWriter::Written, this);
}

void CRecPassWriter::Written(void* context, LAsyncFileRequest* request) {
  auto* self = static_cast<CRecPassWriter*>(context);
  SBuffer& buffer = self->m_buffers[self->m_writing];
  const bool whole = request->done && request->transferred == buffer.used;
  self->m_writing = kNone;
  if (!whole) {
    // A full disk or a failed write: the pass is lost, never a short recording.
    self->m_failed = true;
    self->m_pending = {};
    self->m_marker_pending = false;
    self->TellIfFinished();
    return;
  }
  // The offset moves and the buffer is released before Emit, which may refill this buffer and
  // start the next write at m_offset.
  self->m_offset += buffer.used;
  buffer.used = 0;
  buffer.queued = false;
  self->Emit();
  self->TellIfFinished();
}

void CRecPassWriter::TellIfFinished() noexcept {
  if (m_finishing && m_finished && IsIdle()) m_finished(m_finished_context);
}
