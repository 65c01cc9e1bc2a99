#include "foundation/runtime/open_url.h"

#include "platform/url_opener.h"

bool OpenURLText(std::string_view text) {
  return !text.empty() && platform::SystemUrlOpener().OpenUrl(text);
}
