// The text scrap: one string on its way to or from the clipboard as plain
// text. It takes another scrap's string only when that scrap has its type
// id; putting it on the clipboard replaces the clipboard's content with the
// text, except that an empty text leaves the clipboard as it was.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/system/clipboard.h"

class LTextScrap {
 public:
  static constexpr std::string_view kTypeId = "LTextScrap";

  LTextScrap() = default;
  explicit LTextScrap(std::string_view text) : m_text(text) {}
  virtual ~LTextScrap() = default;

  virtual std::string_view TypeId() const { return kTypeId; }
  // Takes the other scrap's string when its type id is this one's.
  bool Accept(const LTextScrap& other);

  const std::string& Text() const noexcept { return m_text; }
  void SetText(std::string_view text) { m_text = text; }

  // Whether the clipboard offers plain text.
  static bool HasClipboardText(const platform::Clipboard& clipboard = platform::SystemClipboard());
  void PutToClipboard(platform::Clipboard& clipboard = platform::SystemClipboard()) const;

 private:
  std::string m_text;
};
