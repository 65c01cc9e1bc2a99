// The file types a document window opens or writes, for the open and save
// panels: one record per type, read from a string list ('CST#') named after
// the module with "FFLT" (types it opens) or "FFMT" (formats it writes).
// Each string of the list holds four lines: the creator code, the file type
// code, the extension, and the text the panel shows for the type. A string
// of fewer lines is skipped. Codes are taken in the application's legacy
// encoding, up to four characters, blanks filling the rest ("AB" is 'AB  ').
// Past the end a list answers "", "", '????' and 'TEXT'.
// An extension of "*" stands for any file; so does an empty one, a type
// whose files carry no extension (the type code is never taken for one).
// Any thread; a list is used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"

class CFileTypeList {
 public:
  inline static constexpr uint32_t kUnknownCreator = FourCC("????");
  inline static constexpr uint32_t kDefaultType = FourCC("TEXT");

  CFileTypeList() = default;  // empty
  explicit CFileTypeList(const LStrListResRef& strings);

  // Appends a record for each string of four lines or more.
  void AddFromStrings(const LStrListResRef& strings);

  uint32_t Count() const noexcept { return static_cast<uint32_t>(m_records.size()); }
  LStr NameAt(uint32_t index) const;
  LStr TextAt(uint32_t index) const;
  uint32_t CreatorAt(uint32_t index) const noexcept;
  uint32_t TypeAt(uint32_t index) const noexcept;
  // What a panel allows for record `index`: its extension, or "*" (any
  // name, none added) when the extension is empty.
  LStr AllowedType(uint32_t index) const;

 private:
  struct Record {
    LStr extension;
    LStr text;
    uint32_t creator = 0;
    uint32_t type = 0;
  };

  std::vector<Record> m_records;
};
