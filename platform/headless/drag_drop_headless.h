// The headless drag and drop: keeps each window's drop listener so tests can
// deliver drags to it, and records every drag the program starts. A drag
// runs the test's hook, if one is set (it may deliver the drag to a window's
// listener), and answers the hook's operation, else the preset answer.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/input/drag_drop.h"

namespace platform::headless {

class HeadlessDragDrop final : public DragDrop {
 public:
  struct Drag {
    DragContent content;
    std::vector<Rect> image;
    NativeWindow* source = nullptr;
  };

  void SetDropListener(NativeWindow& window, DropListener* listener) override;
  uint32_t RunDrag(NativeWindow* source, const DragContent& content, const std::vector<Rect>& image) override;

  // The listener of a window; null when it takes no drags.
  DropListener* Listener(const NativeWindow& window) const;
  const std::vector<Drag>& Drags() const noexcept { return m_drags; }
  void SetAnswer(uint32_t operation) noexcept { m_answer = operation; }
  void SetHook(std::function<uint32_t(const Drag&)> hook) { m_hook = std::move(hook); }
  // Forgets drags, hook and answer (listeners stay with their windows).
  void Reset();

 private:
  std::map<const NativeWindow*, DropListener*> m_listeners;
  std::vector<Drag> m_drags;
  std::function<uint32_t(const Drag&)> m_hook;
  uint32_t m_answer = kDragOpNone;
};

// The instance SystemDragDrop() answers with in headless builds.
HeadlessDragDrop& SystemHeadlessDragDrop();

}  // namespace platform::headless
