/*
 * Keeps a source's latest time and its listener list behind the host's work lock. Storing a time
 * and announcing it are separate steps, so SetTime has to come before NotifyListeners for
 * listeners to read the new value. Removal only blanks an entry; blanks are erased once no
 * notification runs, which keeps a running loop's indexes valid.
 */
#include "engine/timecode/sync_source.h"

#include <algorithm>

#include "foundation/threads/async.h"

void CSyncSource::AddListener(void* context, Listener callback) {
  LHostLock lock(*m_host);
  for (const Entry& entry : m_listeners) {
    if (entry.context == context && entry.callback == callback) return;
  }
  m_listeners.push_back({context, callback});
}

void CSyncSource::RemoveListener(void* context, Listener callback) {
  LHostLock lock(*m_host);
  for (Entry& entry : m_listeners) {
    if (entry.context == context && entry.callback == callback) entry.callback = nullptr;
  }
  if (m_notifying == 0)
    std::erase_if(m_listeners, [](const Entry& entry) { return !entry.callback; });
}

CTimeValue CSyncSource::GetTime() const {
  LHostLock lock(*m_host);
  return m_time;
}

size_t CSyncSource::ListenerCount() const {
  LHostLock lock(*m_host);
  return static_cast<size_t>(std::count_if(m_listeners.begin(), m_listeners.end(),
                                           [](const Entry& entry) { return entry.callback; }));
}

void CSyncSource::SetTime(const CTimeValue& time) {
  LHostLock lock(*m_host);
  m_time = time;
}

void CSyncSource::NotifyListeners() {
  LHostLock lock(*m_host);
  // A count, not a flag: if a listener causes a nested notification, only the outermost one may
  // erase entries.
  ++m_notifying;
  // By index: a listener added meanwhile is called too; one removed is skipped.
  for (size_t i = 0; i < m_listeners.size(); ++i) {
    // Copied, because the callback may add a listener and the growing vector would leave a
    // reference dangling.
    const Entry entry = m_listeners[i];
    if (entry.callback) entry.callback(entry.context, this);
  }
  if (--m_notifying == 0)
    std::erase_if(m_listeners, [](const Entry& entry) { return !entry.callback; });
}
