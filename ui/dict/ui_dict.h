// Description dictionaries: the small trees of named text values that a pane
// may own and that the layout language and the interface parameters read.
// A dictionary is a list of entries in insertion order; an entry holds a
// name and either a text value or a list of child dictionaries.
// Text form, per entry: the name and ":"; a non-empty value in double quotes
// with "\" before every "\" and '"' inside it; otherwise the children as
// braced blocks ("{", line end, the child, "}") separated by "," and a line
// end; then ";" and a line end. The brace-text parser reads it back.
// A dictionary is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/containers/link_list.h"
#include "foundation/text/lstr.h"

class LTextWriter;
class CUIDict;

class CUIDictEntry final : public SSLink {
 public:
  CUIDictEntry(const LStr& name, const LStr& value) : m_name(name), m_value(value) {}
  ~CUIDictEntry() override { m_children.DeleteAll(); }
  CUIDictEntry(const CUIDictEntry&) = delete;
  CUIDictEntry& operator=(const CUIDictEntry&) = delete;

  const LStr& Name() const noexcept { return m_name; }
  const LStr& Value() const noexcept { return m_value; }
  void SetValue(const LStr& value) { m_value = value; }
  // The child dictionaries (CUIDict), owned.
  const SSLinkList& Children() const noexcept { return m_children; }
  // A new empty child dictionary at the end of the children.
  CUIDict& AddChild();

 private:
  LStr m_name;
  LStr m_value;
  SSLinkList m_children;
};

class CUIDict final : public SSLink {
 public:
  static constexpr int32_t kWholeList = 0x7FFFFFFF;  // Find's n that searches every entry

  CUIDict() = default;
  ~CUIDict() override { m_entries.DeleteAll(); }
  CUIDict(const CUIDict&) = delete;
  CUIDict& operator=(const CUIDict&) = delete;

  // The entries (CUIDictEntry), owned.
  const SSLinkList& Entries() const noexcept { return m_entries; }
  // Appends a new entry and returns it.
  CUIDictEntry& Add(const LStr& name, const LStr& value = LStr());

  // The first entry among the first n whose name equals `name` exactly;
  // null when n < 1 or there is none.
  CUIDictEntry* Find(std::string_view name, int32_t n = kWholeList) const noexcept;
  // Removes and deletes the first n entries (nothing for n <= 0).
  void DropFront(int32_t n) noexcept;

  // Writes the text form (see above).
  void WriteText(LTextWriter& out) const;

 private:
  SSLinkList m_entries;
};
