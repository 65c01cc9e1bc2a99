// Writing a scrap (a list of LScrapItem, or the LScrapData holding one,
// foundation/records/chunk_payload.h) to the clipboard or to a drag's data.
// Each item goes under the type text of its item: the type name, or the
// four-character type code as text when the name is empty. Items of one type
// are written together as one entry, in their order, so that two items of a
// type both arrive (platform/system/clipboard.h frames the entry and reads item n
// back); the entries follow the order in which their types first appear.
// Main thread only.
#pragma once

#include "foundation/containers/link_list.h"
#include "foundation/records/chunk_payload.h"
#include "platform/system/clipboard.h"

// Adds the scrap's entries to `content`, after what it holds. True when every
// item is marked kScrapGeneralOnly (an empty scrap too).
bool WriteScrapItems(const SSLinkList& items, platform::ClipboardContent& content);
// Replaces the clipboard's content with the scrap; answers as WriteScrapItems.
bool WritePasteboardData(const SSLinkList& items);

// The same for a whole scrap payload.
inline bool WriteScrapItems(const LScrapData& scrap, platform::ClipboardContent& content) {
  return WriteScrapItems(scrap.Items(), content);
}
inline bool WritePasteboardData(const LScrapData& scrap) { return WritePasteboardData(scrap.Items()); }
