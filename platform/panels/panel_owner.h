// Who owns a shared panel (colour, font): the caller that opened it last,
// named by its reference and callback. Opening again hands the panel to the
// new caller; the owner alone hears changes; a caller closes the panel only
// while it owns it, and closing without a callback closes it for whoever
// does.
// Main thread only.
#pragma once

namespace platform {

template <typename Callback>
class PanelOwner {
 public:
  void Take(void* reference, Callback callback) {
    m_reference = reference;
    m_callback = callback;
    m_owned = true;
  }
  void Release() {
    m_reference = nullptr;
    m_callback = nullptr;
    m_owned = false;
  }
  bool Is(void* reference, Callback callback) const {
    return m_owned && m_reference == reference && m_callback == callback;
  }
  // This caller may close the panel: it owns it, or passes no callback.
  bool MayClose(void* reference, Callback callback) const { return !callback || Is(reference, callback); }
  // Hands a change to the owner, if there is one.
  template <typename... Args>
  void Report(const Args&... args) const {
    if (m_owned && m_callback) m_callback(m_reference, args...);
  }

 private:
  void* m_reference = nullptr;
  Callback m_callback = nullptr;
  bool m_owned = false;
};

}  // namespace platform
