// The clipboard object: the application's one clipboard, as the edit
// commands see it. It remembers which data provider's data is on the
// clipboard (holding a reference to it), writes a provider's items to the
// clipboard when it is put there (pasteboard.h: one entry per type, every
// item of a type in it), tells a provider once when it loses the clipboard,
// and answers whether something can be pasted: a provider of the current
// provider's kind can, without the clipboard being read; otherwise the
// asking provider's own test decides. Typed items are read back from the
// clipboard by type text (or four-character code) and index; what is there
// may come from another program and is checked as pasteboard.h says.
// One LScrap is made at start-up; Current() reaches it.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "platform/system/clipboard.h"

class LScrap {
 public:
  // Over the backend's clipboard, or another one (tests). The first one made
  // becomes Current().
  explicit LScrap(platform::Clipboard& clipboard = platform::SystemClipboard());
  // Tells the current provider that it lost the clipboard.
  ~LScrap();
  LScrap(const LScrap&) = delete;
  LScrap& operator=(const LScrap&) = delete;

  // The application's clipboard object; null before it is made.
  static LScrap* Current() noexcept;

  // Whether the clipboard holds an item of the type.
  bool HasType(std::string_view type) const;
  bool HasType(uint32_t type_code) const;
  // The number of items of the type (0 when absent or malformed).
  size_t Count(std::string_view type) const;
  // Item `index` of the type; nothing when absent, malformed or past the end.
  std::optional<std::vector<uint8_t>> Read(std::string_view type, size_t index) const;
  std::optional<std::vector<uint8_t>> Read(uint32_t type_code, size_t index) const;
  // Every item of the type, from one read of the clipboard (no items when
  // absent or malformed): the way to read more than one.
  platform::ClipboardEntry ReadEntry(std::string_view type) const;

  // Makes `provider` the current one and writes its items to the clipboard
  // (a null provider writes nothing). The previous provider, if another one,
  // is told once that it lost the clipboard and released. Putting the
  // current provider again writes its items again and tells nobody.
  void Put(LHandle<LScrapProvider> provider);
  // Tells the current provider that it lost the clipboard (to nobody) and
  // forgets it; the clipboard's content stays.
  void Clear();
  LScrapProvider* Provider() const noexcept { return m_provider.Get(); }

  // True when `provider` has the current provider's kind; otherwise its own
  // test of the clipboard decides.
  bool CanPaste(const LScrapProvider& provider) const;

 private:
  platform::Clipboard& m_clipboard;
  LHandle<LScrapProvider> m_provider;
};
