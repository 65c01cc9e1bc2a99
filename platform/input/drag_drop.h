// Drag and drop: windows that receive drags, and drags the program starts.
// Receiving: a window with a drop listener accepts drags; the backend reports
// entering, every move, leaving and the drop with the drag's global point,
// the operations its source allows (kDragOp bits) and the modifier keys held
// (key_event.h's bits), and reads the drag's data on demand. The listener
// answers the one operation it would perform (0 refuses), which the platform
// shows with its own drag cursor.
// Data: each typed entry travels under "application/x-quorvane-T" framed as
// the clipboard frames it (clipboard.h), plain text as text, files as
// text/uri-list. A drag from another program is untrusted input.
// Sending: RunDrag starts a drag of the content with a translucent picture of
// the image rectangles and returns when it ends, answering the operation the
// target performed (0 when none). Inside the program a drag offers copy,
// link, generic and move; towards other programs only copy, or nothing when
// the content is local only.
// The linked platform backend provides the one drag-and-drop service of a
// program: the Qt backend works on QDrag and the windows' drag events; the
// headless backend records drags and lets tests deliver drops.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/clipboard.h"
#include "platform/drawing/geometry.h"
#include "platform/windows/native_window.h"

namespace platform {

// Operation bits of a drag's source and the operation a target chooses.
inline constexpr uint32_t kDragOpNone = 0;
inline constexpr uint32_t kDragOpCopy = 1;
inline constexpr uint32_t kDragOpLink = 2;
inline constexpr uint32_t kDragOpGeneric = 4;
inline constexpr uint32_t kDragOpMove = 16;
// What a drag offers inside the program.
inline constexpr uint32_t kDragOpsLocal = kDragOpCopy | kDragOpLink | kDragOpGeneric | kDragOpMove;

// The mouse must move this far (in either direction, pixels) from the press
// before a drag starts.
inline constexpr int32_t kDragStartDistance = 4;

// True when the larger of the horizontal and vertical distances between the
// press and the pointer reaches kDragStartDistance.
bool IsDragDistance(Point press, Point now) noexcept;

// The data of a drag being received.
class DropData {
 public:
  DropData() = default;
  virtual ~DropData() = default;
  DropData(const DropData&) = delete;
  DropData& operator=(const DropData&) = delete;

  // The MIME types the drag carries.
  virtual std::vector<std::string> Formats() const = 0;
  // The bytes under a MIME type; nothing when the drag does not carry it.
  virtual std::optional<std::vector<uint8_t>> Data(std::string_view mime_type) const = 0;
  // The URLs of text/uri-list, in order.
  virtual std::vector<std::string> Urls() const = 0;
  virtual std::optional<std::string> Text() const = 0;
};

// A drop data kept in memory: what the headless backend hands out, and what
// tests build.
class MemoryDropData final : public DropData {
 public:
  MemoryDropData() = default;
  explicit MemoryDropData(ClipboardContent content, std::vector<std::string> urls = {})
      : m_content(std::move(content)), m_urls(std::move(urls)) {}

  std::vector<std::string> Formats() const override;
  std::optional<std::vector<uint8_t>> Data(std::string_view mime_type) const override;
  std::vector<std::string> Urls() const override { return m_urls; }
  std::optional<std::string> Text() const override { return m_content.text; }

 private:
  ClipboardContent m_content;
  std::vector<std::string> m_urls;
};

struct DropEvent {
  Point where;              // global
  uint32_t source_ops = 0;  // kDragOp bits the source allows
  uint32_t modifiers = 0;   // kEventShift ... (key_event.h)
  const DropData* data = nullptr;  // valid only while the report runs
};

class DropListener {
 public:
  // Each answers the operation the window would perform (a kDragOp value, 0
  // to refuse).
  virtual uint32_t OnDragEnter(const DropEvent& event) = 0;
  virtual uint32_t OnDragMove(const DropEvent& event) = 0;
  virtual void OnDragLeave() = 0;
  // True when the window took the drop.
  virtual bool OnDrop(const DropEvent& event) = 0;

 protected:
  ~DropListener() = default;
};

// What a drag the program starts carries.
struct DragContent {
  ClipboardContent data;
  std::vector<std::string> urls;  // text/uri-list
  bool local_only = false;        // only windows of this program may take it
};

class DragDrop {
 public:
  DragDrop() = default;
  virtual ~DragDrop() = default;
  DragDrop(const DragDrop&) = delete;
  DragDrop& operator=(const DragDrop&) = delete;

  // Makes the window accept drags and report them to `listener` (null:
  // the window takes no drags any more). The listener must outlive the
  // window or be removed first.
  virtual void SetDropListener(NativeWindow& window, DropListener* listener) = 0;
  // Runs a drag from `source` (may be null) until it ends; `image` are the
  // rectangles (global) of its picture. Answers the operation performed.
  virtual uint32_t RunDrag(NativeWindow* source, const DragContent& content, const std::vector<Rect>& image) = 0;
};

// The backend's drag and drop (defined by the platform backend linked in).
DragDrop& SystemDragDrop();

}  // namespace platform
