#include "ui/dnd/dragger.h"

#include "foundation/containers/array.h"
#include "foundation/runtime/pasteboard.h"
#include "platform/input/drag_drop.h"
#include "ui/windows/window.h"

CDragger::CDragger(LPane* parent) : LPane(parent, parent) {
  if (const LMouseState* mouse = LMouseState::Instance()) m_start = mouse->Location();
  RequestCapture();
}

LMessage CDragger::Handle(const LMessage& in) {
  LMouseState* const mouse = LMouseState::Instance();
  if (mouse && in.Origin() == mouse) {
    if (in.Is(LMouse_Move)) {
      const LMousePoint now = mouse->Location();
      if (m_dragged || !platform::IsDragDistance({m_start.x, m_start.y}, {now.x, now.y})) return LMessage::Empty();
      m_dragged = true;
      return LMessage(CDragger_Drag, this, Parent());
    }
    if (in.Is(LMouse_Release)) return LMessage(CDragger_End, this, Parent());
  }
  if (in.Origin() == this) {
    if (in.Is(CDragger_Drag)) {
      RunDrag();
      return LMessage(CDragger_End, this, Parent());
    }
    if (in.Is(CDragger_End)) return LMessage::Empty();
  }
  return LPane::Handle(in);
}

void CDragger::RunDrag() {
  platform::DragContent content;
  if (m_payload) content.local_only = WriteScrapItems(*m_payload, content.data);
  std::vector<platform::Rect> image;
  LArray<CLRect> rects;
  if (m_region.GetRects(rects)) {
    for (const CLRect& rect : rects) image.push_back({rect.left, rect.top, rect.right, rect.bottom});
  }
  LWindow* const window = NativeWindow();
  if (LMouseState* mouse = LMouseState::Instance(); mouse && mouse->Capture() == this) {
    mouse->SetCapture(nullptr);  // the platform's drag has the mouse now
  }
  const uint32_t operation = platform::SystemDragDrop().RunDrag(window ? window->Native() : nullptr, content, image);
  m_result = operation == platform::kDragOpNone ? kResultNoOperation : kResultPerformed;
}
