#include "platform/headless/drag_drop_headless.h"

namespace platform {
namespace headless {

void HeadlessDragDrop::SetDropListener(NativeWindow& window, DropListener* listener) {
  if (listener) {
    m_listeners[&window] = listener;
  } else {
    m_listeners.erase(&window);
  }
}

uint32_t HeadlessDragDrop::RunDrag(NativeWindow* source, const DragContent& content, const std::vector<Rect>& image) {
  m_drags.push_back({content, image, source});
  if (m_hook) return m_hook(m_drags.back());
  return m_answer;
}

DropListener* HeadlessDragDrop::Listener(const NativeWindow& window) const {
  const auto found = m_listeners.find(&window);
  return found == m_listeners.end() ? nullptr : found->second;
}

void HeadlessDragDrop::Reset() {
  m_drags.clear();
  m_hook = nullptr;
  m_answer = kDragOpNone;
}

HeadlessDragDrop& SystemHeadlessDragDrop() {
  static HeadlessDragDrop drag_drop;
  return drag_drop;
}

}  // namespace headless

DragDrop& SystemDragDrop() { return headless::SystemHeadlessDragDrop(); }

}  // namespace platform
