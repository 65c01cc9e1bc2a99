// Location texts come from shared show files: parsing, resolving and turning
// them into paths must neither crash nor produce a path that climbs folders.
// Folders are only ever created inside a private sandbox folder.
#include <cstdint>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/files/location.h"

namespace {

// A private folder that is the current folder, so that relative texts
// resolve (and create their folders) inside it; removed at exit.
class LSandbox {
 public:
  LSandbox() {
    char pattern[] = "/tmp/location-fuzz-XXXXXX";
    if (mkdtemp(pattern) && chdir(pattern) == 0) m_path = pattern;
  }
  ~LSandbox() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

const std::string& Sandbox() {
  static const LSandbox sandbox;
  return sandbox.Path();
}

void CheckPath(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string_view segment(path.data() + start, slash - start);
    if (segment == "." || segment == ".." || segment.find('\0') != std::string_view::npos) std::abort();
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  (void)Sandbox();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  LURLParts parts(text);
  (void)parts.Compose();
  LURLParts resolved = parts;
  resolved.Resolve(LURLParts("file:///Root/base/folder/file.dms;p?q#f"), false);
  if (resolved.scheme == "file" && resolved.net_location.empty()) {
    if (const auto path = LocationToPath(LStr(resolved.Compose()))) CheckPath(*path);
  }
  if (const auto path = LocationToPath(LStr(text))) CheckPath(*path);

  // Every byte string survives escaping.
  if (DecodeURLText(EscapeURLSegmentStr(text)) != text) std::abort();
  (void)RelativeURLPath(text, "/Root/a/b");
  (void)URLLastSegment(text);
  LStr numbered(text);
  MakeNumberedFileName(numbered, 7);

  LStr location;
  if (FileSpecFromURLText(text, location, false)) {
    const auto path = LocationToPath(location);
    if (!path) std::abort();  // an accepted text always names a path
    CheckPath(*path);
    if (!Sandbox().empty() && path->starts_with(Sandbox() + "/") && path->size() < Sandbox().size() + 200) {
      LStr made;
      (void)FileSpecFromURLText(location.View(), made, true);
    }
  }
  return 0;
}
