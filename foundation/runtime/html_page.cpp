#include "foundation/runtime/html_page.h"

#include <memory>
#include <vector>

#include "foundation/files/file_temp.h"
#include "foundation/files/stream.h"
#include "foundation/runtime/open_url.h"
#include "foundation/text/text_stream.h"

namespace {

// Print files live until the program ends: the viewer may read them late.
std::vector<std::unique_ptr<LTempFile>>& PrintFiles() {
  static std::vector<std::unique_ptr<LTempFile>> files;
  return files;
}

}  // namespace

void WriteHtmlEscaped(LTextWriter& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out.WriteText("&amp;"); break;
      case '<': out.WriteText("&lt;"); break;
      case '>': out.WriteText("&gt;"); break;
      case '"': out.WriteText("&quot;"); break;
      default: out.AppendChar(c);
    }
  }
}

LStr WriteAndOpenHtmlPage(std::string_view name, std::string_view page) {
  auto file = std::make_unique<LTempFile>(name, PrivateTempFolder());
  if (file->Error() != 0) return {};
  LForkStrm stream(file->Descriptor(), LStrm::kReadWrite);
  stream.WriteText(page);
  if (stream.Close() != 0) return {};
  LStr location = file->Location();
  PrintFiles().push_back(std::move(file));
  if (!OpenFileInWorkspace(location)) return {};
  return location;
}
