#include "foundation/runtime/scrap.h"

#include <utility>

#include "foundation/four_cc.h"
#include "foundation/runtime/pasteboard.h"

namespace {

LScrap* g_current = nullptr;

}  // namespace

LScrap::LScrap(platform::Clipboard& clipboard) : m_clipboard(clipboard) {
  if (!g_current) g_current = this;
}

LScrap::~LScrap() {
  Clear();
  if (g_current == this) g_current = nullptr;
}

LScrap* LScrap::Current() noexcept { return g_current; }

bool LScrap::HasType(std::string_view type) const { return Count(type) > 0; }
bool LScrap::HasType(uint32_t type_code) const { return HasType(FourCCToText(type_code).View()); }

size_t LScrap::Count(std::string_view type) const { return platform::ClipboardItemCount(m_clipboard, type); }

std::optional<std::vector<uint8_t>> LScrap::Read(std::string_view type, size_t index) const {
  return platform::ReadClipboardItem(m_clipboard, type, index);
}

std::optional<std::vector<uint8_t>> LScrap::Read(uint32_t type_code, size_t index) const {
  return Read(FourCCToText(type_code).View(), index);
}

platform::ClipboardEntry LScrap::ReadEntry(std::string_view type) const {
  return platform::ClipboardEntry(m_clipboard, type);
}

void LScrap::Put(LHandle<LScrapProvider> provider) {
  // The handle keeps the old provider alive while it hears the news.
  LHandle<LScrapProvider> old = std::move(m_provider);
  m_provider = provider;
  if (old && old.Get() != provider.Get()) old->LostScrap(provider.Get());
  if (provider) {
    platform::ClipboardContent content;
    WriteScrapItems(provider->ScrapItems(), content);
    m_clipboard.SetContent(content);
  }
}

void LScrap::Clear() {
  LHandle<LScrapProvider> old = std::move(m_provider);
  if (old) old->LostScrap(nullptr);
}

bool LScrap::CanPaste(const LScrapProvider& provider) const {
  const LStr kind = provider.ScrapKind();
  if (m_provider && !kind.IsEmpty() && m_provider->ScrapKind() == kind) return true;
  return provider.AcceptsClipboard(m_clipboard);
}
