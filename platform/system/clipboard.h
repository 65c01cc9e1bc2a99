// The clipboard, holding typed items and plain text.
// Each item type T travels under the MIME type "application/x-quorvane-T".
// An entry holds every item of its type, one or many, framed as a big-endian
// u32 count, then per item a big-endian u32 length and the bytes; readers
// take item n from that list. Plain text travels as the clipboard's text.
// Entries may come from another program: the readers check every length
// against the entry's size and refuse an entry that does not add up.
// The linked platform backend provides the one clipboard of a program: the
// Qt backend sets and reads QClipboard's QMimeData; the headless backend
// keeps the content in memory.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline constexpr std::string_view kClipboardMimePrefix = "application/x-quorvane-";

// What is put on the clipboard at once: typed entries (MIME type, framed
// bytes) and, when set, plain text.
struct ClipboardContent {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
  std::optional<std::string> text;
};

class Clipboard {
 public:
  Clipboard() = default;
  virtual ~Clipboard() = default;
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // Replaces everything on the clipboard.
  virtual void SetContent(const ClipboardContent& content) = 0;
  // The MIME types on the clipboard now.
  virtual std::vector<std::string> Formats() const = 0;
  // The bytes under a MIME type; nothing when it is not there.
  virtual std::optional<std::vector<uint8_t>> Data(std::string_view mime_type) const = 0;
  // The plain text; nothing when the clipboard holds none.
  virtual std::optional<std::string> Text() const = 0;
  // Whether the clipboard holds plain text, without reading it: another
  // program's text comes over the wire, and a megabyte of it takes seconds.
  virtual bool HasText() const { return Text().has_value(); }
};

// The backend's clipboard (defined by the platform backend linked in).
Clipboard& SystemClipboard();

// "application/x-quorvane-" followed by the type text.
std::string ClipboardMimeType(std::string_view type);
// The framed entry of a list of items.
std::vector<uint8_t> FrameClipboardItems(std::span<const std::span<const uint8_t>> items);
// The items of a framed entry, as views into it; nothing when the count or a
// length runs past the end or bytes are left over.
std::optional<std::vector<std::span<const uint8_t>>> UnframeClipboardItems(std::span<const uint8_t> entry);

// The entry of one type, read from the clipboard and taken apart once, so
// that reading every item costs one read of the clipboard. It holds no items
// when the type is absent or the entry malformed. Moving keeps the items'
// views valid.
class ClipboardEntry {
 public:
  ClipboardEntry(const Clipboard& clipboard, std::string_view type);
  ClipboardEntry(ClipboardEntry&&) noexcept = default;
  ClipboardEntry& operator=(ClipboardEntry&&) noexcept = default;
  ClipboardEntry(const ClipboardEntry&) = delete;
  ClipboardEntry& operator=(const ClipboardEntry&) = delete;

  size_t Count() const noexcept { return m_items.size(); }
  // Item `index` as a view into the entry; nothing past the end.
  std::optional<std::span<const uint8_t>> Item(size_t index) const;

 private:
  std::vector<uint8_t> m_bytes;
  std::vector<std::span<const uint8_t>> m_items;
};

// The number of items of a type on the clipboard (0 when absent or malformed).
size_t ClipboardItemCount(const Clipboard& clipboard, std::string_view type);
// Item `index` of a type; nothing when absent, malformed or out of range.
// Reads the whole entry: to read several items, use one ClipboardEntry.
std::optional<std::vector<uint8_t>> ReadClipboardItem(const Clipboard& clipboard, std::string_view type,
                                                      size_t index);

}  // namespace platform
