// Drags arriving in the program's windows, as messages to panes.
// One LDrop per window that holds drop targets (LDropRegistry counts them)
// is that window's drop listener (platform/input/drag_drop.h). Each report of the
// platform first stores the drag's global point, the operations its source
// allows, the modifiers (into the mouse state, so IsShiftKeyDown sees them)
// and its data, and resets the chosen operation to 0 (not for the drop: the
// operation chosen while dragging stays the answer unless a handler of the
// drop sets another).
// Entering: "LDrop_EnterWin" goes to the window's frame; when it comes back
// to the LDrop unconsumed the window accepts the drag (a window that takes no
// drops consumes it). While accepted, every enter and move runs the sense
// pass: "LDrop_Sense" to the pane under the point (the frame's hit test),
// or to the LDrop itself when there is none. A pane that wants the drag calls
// SetTarget (the old target hears "LDrop_Leave", the new one "LDrop_Enter",
// then the target hears "LDrop_Drag") and SetOperation. A sense or enter
// that comes back unconsumed means nobody here wants the drag: the target
// leaves and the operation is 0; so does a sense that a pane takes without
// answering (a disabled one, or one a dialog silences). Leaving the window sends "LDrop_Leave" to
// the target; dropping sends "LDrop_Drop" to it (and no leave).
// Operation codes: 0 none, 1 as the source offers, 2 move, 3 copy, 4 copy
// shown as "add", 5 link; the platform is answered the source's operations,
// move, copy or link (Qt owns the drag cursor, which shows the answer).
// Every message has the LDrop as origin; receivers read the drag from it.
// The platform's data lives only while its report runs: the drag's bytes can
// be read during a report (enter, move, drop), its types until it leaves or
// drops. A report that arrives while another one of the same window runs
// (a handler that brings another window forward can make the platform report
// at once) is not passed on: enter and move answer the operation chosen so
// far, a drop is refused, and a leave is carried out once the running report
// is over. A window that loses its last drop target during a report keeps
// its LDrop until the report is over.
// Readers: LDropReader reads typed items (application/x-quorvane-T, framed
// as on the clipboard) from the drag; LFileDropReader the local files of its
// URL list. What a drag holds may come from another program: every length is
// checked, and an entry that does not add up reads as absent.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "platform/input/drag_drop.h"
#include "ui/geometry/rect.h"

class LWindow;

// Origin the LDrop, receiver a window's frame or a pane.
QV_EVENT(LDrop_EnterWin);
QV_EVENT(LDrop_Sense);
QV_EVENT(LDrop_Enter);
QV_EVENT(LDrop_Drag);
QV_EVENT(LDrop_Leave);
QV_EVENT(LDrop_Drop);

// Drop-effect (operation) codes.
inline constexpr int32_t kDropNone = 0;
inline constexpr int32_t kDropAsOffered = 1;
inline constexpr int32_t kDropMove = 2;
inline constexpr int32_t kDropCopy = 3;
inline constexpr int32_t kDropAdd = 4;
inline constexpr int32_t kDropLink = 5;

// A type of dragged or clipboard data: a name, or a four-character code when
// the name is empty.
struct LScrapFlavor {
  LStr name;
  uint32_t code = 0;
  // The name, or FourCCToText(code) when the name is empty.
  std::string TypeText() const;
  // "application/x-quorvane-" and the type text.
  std::string MimeType() const;
};

class LDrop final : public LHandler, public platform::DropListener {
 public:
  explicit LDrop(LWindow* window) noexcept : m_window(window) {}
  ~LDrop() override;

  LWindow* Window() const noexcept { return m_window; }

  // A drop target that answers "LDrop_Sense" (see the header comment).
  void SetTarget(LHandler* handler);
  // When `handler` is the target: no target, and it hears "LDrop_Leave".
  void Leave(LHandler* handler);
  // Forgets `handler` without a message (it is going away).
  void Forget(LHandler* handler) noexcept;
  LHandler* Target() const noexcept { return m_target; }

  void SetOperation(int32_t code) noexcept { m_operation = code; }
  int32_t Operation() const noexcept { return m_operation; }
  // The platform operation answered for the chosen code.
  uint32_t PlatformAnswer() const noexcept;
  // True when the source allows copy alone among copy, link, generic and
  // move (a drag from another program).
  bool IsCopyOnly() const noexcept;
  uint32_t SourceOperations() const noexcept { return m_source_ops; }
  bool IsAccepted() const noexcept { return m_accepted; }
  // A drag is over the window now.
  bool IsActive() const noexcept { return m_over; }
  // The drag's point, global and in the window's content.
  CLPoint GlobalPoint() const noexcept { return m_where; }
  CLPoint WindowPoint() const;
  // The drag's data while a report runs; null otherwise.
  const platform::DropData* Data() const noexcept { return m_data; }
  // Whether the drag over the window carries the MIME type (from its last
  // report until it leaves or drops).
  bool HasFormat(std::string_view mime_type) const;

  // Sense and enter coming back unconsumed: nobody wants the drag here;
  // "LDrop_EnterWin" coming back: the window accepts it.
  LMessage Handle(const LMessage& in) override;

  // platform::DropListener.
  uint32_t OnDragEnter(const platform::DropEvent& event) override;
  uint32_t OnDragMove(const platform::DropEvent& event) override;
  void OnDragLeave() override;
  bool OnDrop(const platform::DropEvent& event) override;

  // Drop targets registered in the window (LDropRegistry counts them).
  uint32_t m_count = 0;

 private:
  friend class LDropRegistry;
  class Report;

  void Update(const platform::DropEvent& event);
  void EnterWindow(const platform::DropEvent& event);
  void SensePass();
  void NobodyWants();
  void LeaveNow();
  void EndDrag() noexcept;

  LWindow* const m_window;
  LHandler* m_target = nullptr;
  const platform::DropData* m_data = nullptr;  // only while a report runs
  std::vector<std::string> m_formats;          // the drag's types, until it ends
  bool m_over = false;
  uint32_t m_reporting = 0;     // reports running (more than one: nested)
  bool m_leave_pending = false;  // a leave came during a report
  bool m_retired = false;        // unregistered during a report: deleted after it
  CLPoint m_where;
  uint32_t m_source_ops = 0;
  int32_t m_operation = kDropNone;
  bool m_accepted = false;
  bool m_sense_answered = false;  // a pane called SetTarget during the sense pass
};

// The windows that hold drop targets, each with its LDrop.
class LDropRegistry {
 public:
  // The first registration of a window makes its LDrop and makes the window
  // take drags; a null window (or one without a native window) is ignored.
  static void Register(LWindow* window);
  // The last one gives the window back its refusal and deletes the LDrop.
  static void Unregister(LWindow* window);
  // The LDrop of a window, or null.
  static LDrop* Find(const LWindow* window) noexcept;
  // Whether a drag is over any registered window now.
  static bool AnyDragActive() noexcept;
};

// Whether Shift is held now (the mouse state's flags, which the drags keep
// current as well).
bool IsShiftKeyDown() noexcept;

// Typed items of the drag an LDrop is receiving.
class LDropReader {
 public:
  explicit LDropReader(const LDrop* drop) noexcept : m_drop(drop) {}

  // Whether the drag carries the flavour (known until it leaves or drops).
  bool HasFlavor(const LScrapFlavor& flavor) const;
  // Item `index` of the flavour's entry: the bytes stay valid as long as the
  // reader. Nothing when the drag has no such entry, the entry is malformed
  // or the index lies past its items, and nothing read anew outside a report
  // (the platform's data is gone by then).
  std::optional<std::span<const uint8_t>> GetFlavorData(const LScrapFlavor& flavor, uint32_t index);
  // Every item of the flavour's entry in order, read at once: nothing when
  // the drag has no such entry or the entry is malformed. The bytes stay
  // valid as long as the reader.
  std::vector<std::span<const uint8_t>> GetFlavorItems(const LScrapFlavor& flavor);

 private:
  struct Received {
    std::string mime_type;
    uint32_t index;
    std::vector<uint8_t> bytes;
  };
  const LDrop* m_drop;
  std::vector<std::unique_ptr<Received>> m_received;
};

// The pasteboard accessor over a drag's data.
class CScrapAcs_Cca {
 public:
  explicit CScrapAcs_Cca(const platform::DropData* data) noexcept : m_data(data) {}
  bool HasType(const LScrapFlavor& flavor) const;
  // The whole entry of the flavour (still framed); false without one.
  bool Read(const LScrapFlavor& flavor, std::vector<uint8_t>& buffer) const;

 private:
  const platform::DropData* m_data;
};

// Files dropped on a window: the local files of the drag's URL list.
class LFileDropReader {
 public:
  explicit LFileDropReader(const LDrop* drop) noexcept : m_drop(drop) {}
  bool HasFiles() const;
  // The path of the URL at `index`; false when there is none or it is not a
  // local file URL.
  bool GetFile(uint32_t index, std::string& path) const;
  // As GetFile; links need no resolving here.
  bool GetFileResolved(uint32_t index, std::string& path) const { return GetFile(index, path); }

 private:
  const LDrop* m_drop;
};

// The path of a local file URL ("file:///..." or "file://localhost/..."),
// percent escapes decoded; nothing for another URL or a path holding NUL.
std::optional<std::string> FileUrlToPath(std::string_view url);
