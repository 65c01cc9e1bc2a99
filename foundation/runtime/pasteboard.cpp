#include "foundation/runtime/pasteboard.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/records/chunk_payload.h"

bool WriteScrapItems(const SSLinkList& items, platform::ClipboardContent& content) {
  struct Group {
    std::string type;
    std::vector<std::span<const uint8_t>> items;
  };
  std::vector<Group> groups;
  bool general_only = true;
  for (const LScrapItem& item : items.Items<LScrapItem>()) {
    if ((item.flags & kScrapGeneralOnly) == 0) general_only = false;
    std::string type(ScrapItemType(item).View());
    auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.type == type; });
    if (group == groups.end()) group = groups.insert(groups.end(), Group{std::move(type), {}});
    group->items.push_back(item.Bytes());
  }
  for (const Group& group : groups) {
    content.entries.emplace_back(platform::ClipboardMimeType(group.type), platform::FrameClipboardItems(group.items));
  }
  return general_only;
}

bool WritePasteboardData(const SSLinkList& items) {
  platform::ClipboardContent content;
  const bool general_only = WriteScrapItems(items, content);
  platform::SystemClipboard().SetContent(content);
  return general_only;
}
