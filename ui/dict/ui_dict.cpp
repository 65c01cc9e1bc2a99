#include "ui/dict/ui_dict.h"

#include "foundation/text/text_stream.h"

CUIDict& CUIDictEntry::AddChild() {
  auto* child = new CUIDict;
  m_children.PushBack(child);
  return *child;
}

CUIDictEntry& CUIDict::Add(const LStr& name, const LStr& value) {
  auto* entry = new CUIDictEntry(name, value);
  m_entries.PushBack(entry);
  return *entry;
}

CUIDictEntry* CUIDict::Find(std::string_view name, int32_t n) const noexcept {
  for (CUIDictEntry& entry : m_entries.Items<CUIDictEntry>()) {
    if (n-- < 1) break;
    if (entry.Name() == name) return &entry;
  }
  return nullptr;
}

void CUIDict::DropFront(int32_t n) noexcept {
  for (; n > 0; --n) {
    SSLink* first = m_entries.PopFront();
    if (!first) break;
    delete first;
  }
}

void CUIDict::WriteText(LTextWriter& out) const {
  for (const CUIDictEntry& entry : m_entries.Items<CUIDictEntry>()) {
    out.WriteText(entry.Name().View());
    out.AppendChar(':');
    if (!entry.Value().IsEmpty()) {
      out.AppendChar('"');
      for (char c : entry.Value().View()) {
        if (c == '"' || c == '\\') out.AppendChar('\\');
        out.AppendChar(c);
      }
      out.AppendChar('"');
    } else {
      bool first = true;
      for (const CUIDict& child : entry.Children().Items<CUIDict>()) {
        if (!first) out.AppendChar(',');
        first = false;
        out.AppendChar('\n');
        out.AppendChar('{');
        out.AppendChar('\n');
        child.WriteText(out);
        out.AppendChar('}');
      }
    }
    out.AppendChar(';');
    out.AppendChar('\n');
  }
}
