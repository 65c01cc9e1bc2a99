#include "ui/text/text_scrap.h"

bool LTextScrap::Accept(const LTextScrap& other) {
  if (other.TypeId() != TypeId()) return false;
  m_text = other.m_text;
  return true;
}

bool LTextScrap::HasClipboardText(const platform::Clipboard& clipboard) { return clipboard.HasText(); }

void LTextScrap::PutToClipboard(platform::Clipboard& clipboard) const {
  if (m_text.empty()) return;
  clipboard.SetContent({.entries = {}, .text = m_text});
}
