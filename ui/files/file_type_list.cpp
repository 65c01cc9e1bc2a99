#include "ui/files/file_type_list.h"

#include <string>

#include "foundation/text/char_src.h"
#include "foundation/text/encoding.h"
#include "foundation/text/text_read.h"
#include "foundation/text/text_stream.h"

namespace {

// The next line of `src` (without its end); false when the text has ended.
bool NextLine(LCharSrc& src, std::string& line) {
  line.clear();
  char c = 0;
  if (!src.GetChar(c)) return false;
  src.UngetChar();
  LInlineTextStream buffer;
  ReadToLineEnd(src, buffer);
  SkipLineEnd(src);
  line = std::string(buffer.View());
  return true;
}

uint32_t CodeOf(const std::string& text) {
  const std::string legacy = UTF8ToLegacy(text);
  return TextToFourCC(legacy.c_str());
}

}  // namespace

CFileTypeList::CFileTypeList(const LStrListResRef& strings) { AddFromStrings(strings); }

void CFileTypeList::AddFromStrings(const LStrListResRef& strings) {
  const uint32_t count = strings.Count();
  for (uint32_t index = 0; index < count; ++index) {
    const LStr entry = strings.GetString(index);
    LCharSrc src(entry.View());
    std::string lines[4];
    bool complete = true;
    for (std::string& line : lines) complete = complete && NextLine(src, line);
    if (!complete) continue;
    m_records.push_back({LStr(lines[2]), LStr(lines[3]), CodeOf(lines[0]), CodeOf(lines[1])});
  }
}

LStr CFileTypeList::NameAt(uint32_t index) const { return index < Count() ? m_records[index].extension : LStr(); }

LStr CFileTypeList::TextAt(uint32_t index) const { return index < Count() ? m_records[index].text : LStr(); }

uint32_t CFileTypeList::CreatorAt(uint32_t index) const noexcept {
  return index < Count() ? m_records[index].creator : kUnknownCreator;
}

uint32_t CFileTypeList::TypeAt(uint32_t index) const noexcept {
  return index < Count() ? m_records[index].type : kDefaultType;
}

LStr CFileTypeList::AllowedType(uint32_t index) const {
  // Type codes are no part of a file's name here: a type without an
  // extension takes files of any name, and a save adds none.
  const LStr name = NameAt(index);
  return name.IsEmpty() ? LStr("*") : name;
}
