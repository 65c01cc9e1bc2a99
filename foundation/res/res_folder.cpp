/*
 * Turns a folder tree of authored files into resources, one at a time on lookup or all at once
 * into a container, and fills the application's chain at start-up. Both ways share the same steps:
 * the folder name gives the type, the file name gives the key, the file is read whole, and a .txt
 * file becomes string list bytes. A lookup passes over files it cannot use, while the packer skips
 * dot files and stops with an error at any other. Start-up prefers the packed container and falls
 * back on the tree.
 */
#include "foundation/res/res_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <utility>

#include "foundation/four_cc.h"
#include "foundation/files/location.h"
#include "foundation/log.h"
#include "foundation/text/numbers.h"
#include "foundation/res/localizer.h"
#include "foundation/res/res_file.h"
#include "foundation/files/xdg_folders.h"
#include "build_paths.h"

namespace {

constexpr size_t kMaxNameBytes = 255;  // resource names were Pascal strings
constexpr std::string_view kStrListExtension = ".txt";

bool IsTypeFolderChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// Cuts at the last dot only, so "About.box.txt" gives "About.box".
std::string_view Stem(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

// The whole file, when it is a regular file of a sane size. Opened without
// blocking (a FIFO put in a resource folder has no writer and would hold the
// start for ever) and checked before anything is read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::vector<uint8_t>> bytes;
  // The open descriptor is checked, not the path, so the file checked is the file read.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) <= kMaxAuthoredResourceBytes) {
    std::vector<uint8_t> data(static_cast<size_t>(info.st_size));
    size_t at = 0;
    while (at < data.size()) {
      // A read may return less than asked, so it is repeated until the size from fstat is reached;
      // a file that shrank meanwhile ends the loop early and gives nothing.
      const ssize_t got = read(fd, data.data() + at, data.size() - at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      at += static_cast<size_t>(got);
    }
    if (at == data.size()) bytes = std::move(data);
  }
  close(fd);
  return bytes;
}

// The entries of a folder sorted by name; empty when it cannot be listed.
std::vector<std::filesystem::directory_entry> SortedEntries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(*it);
  }
  // Directory order is unspecified; sorting makes lookups and packed containers repeatable. Names
  // compare byte by byte, so "#128" comes before "#5".
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  return entries;
}

std::string KeyText(const LResKey& key) {
  if (key.ByName()) return key.name.ToString();
  std::string text("#");
  text += FormatLong(key.id).View();
  return text;
}

}  // namespace

// Exactly four characters from A-Z, 0-9 and '#' make a type: "STR#" is one, "Localizers" is not.
std::optional<uint32_t> ResTypeFromFolderName(std::string_view folder_name) {
  if (folder_name.size() != 4 ||
      !std::all_of(folder_name.begin(), folder_name.end(), IsTypeFolderChar)) {
    return std::nullopt;
  }
  return FourCC(folder_name);
}

// A stem such as "#-5" gives an id, one without a leading '#' a name. A stem with '#' but no valid
// number, such as "#" or "#12a", is refused, not taken as a name.
std::optional<LResKey> ResKeyFromFileName(std::string_view file_name) {
  if (file_name.empty() || file_name.front() == '.') return std::nullopt;
  const std::string_view stem = Stem(file_name);
  if (stem.empty() || stem.size() > kMaxNameBytes || stem.find('\0') != std::string_view::npos)
    return std::nullopt;
  if (stem.front() != '#') return LResKey(LStr(stem));
  const std::string_view digits = stem.substr(1);
  const bool negative = !digits.empty() && digits.front() == '-';
  const std::string_view magnitude = negative ? digits.substr(1) : digits;
  // Five digits at most keep the number small enough to scan; the range check below then refuses
  // what 16 bits cannot hold, such as "#40000".
  if (magnitude.empty() || magnitude.size() > 5 ||
      !std::all_of(magnitude.begin(), magnitude.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const LNumScan<long> number = ScanLong(digits);
  if (number.value < INT16_MIN || number.value > INT16_MAX) return std::nullopt;
  return LResKey(static_cast<int16_t>(number.value));
}

// Makes one string per line and keeps empty lines, so later strings keep their index. A line end
// after the last line adds no string: "a", an empty line and "b" give three strings with or
// without it.
std::vector<std::string> ParseStrListText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> strings;
  std::string current;
  bool open = false;  // a string has begun on the current line
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      if (!current.empty() && current.back() == '\r') current.pop_back();
      strings.push_back(std::move(current));
      current.clear();
      open = false;
      continue;
    }
    open = true;
    // The index steps over the second character of an escape, so a doubled backslash followed by n
    // gives a backslash and an n, not a line break. A backslash before any other character is kept
    // as it is.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      current.push_back(text[++i] == 'n' ? '\n' : '\\');
    } else {
      current.push_back(c);
    }
  }
  if (open) strings.push_back(std::move(current));  // a last line without its line end
  return strings;
}

std::optional<std::vector<uint8_t>> AuthoredResourceBytes(std::string_view file_name,
                                                          std::span<const uint8_t> file_bytes) {
  // The extension decides, not the type: a .txt file in any type folder is a string list, and
  // other files pass through byte for byte.
  if (!file_name.ends_with(kStrListExtension))
    return std::vector<uint8_t>(file_bytes.begin(), file_bytes.end());
  const std::string_view text(reinterpret_cast<const char*>(file_bytes.data()), file_bytes.size());
  // A NUL ends each string in the resource bytes, so one inside the text would split a string and
  // put the count out of step.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::vector<std::string> strings = ParseStrListText(text);
  // MakeStrListBytes would silently drop the strings past this limit.
  if (strings.size() > 0xFFFF) return std::nullopt;
  const std::vector<std::string_view> views(strings.begin(), strings.end());
  return MakeStrListBytes(views);
}

// Lists and reads the folder anew at each call, so an edited file is seen at the next lookup.
LHandle<LResData> LResFolderSource::GetResource(uint32_t type, const LResKey& key) {
  const std::optional<std::string> root = LocationToPath(m_folder);
  const std::string type_name = FourCCToText(type).ToString();
  // Only a type whose text is a valid folder name goes into the path, which keeps separators and
  // dots out of it.
  if (!root || !ResTypeFromFolderName(type_name)) return {};
  // The first file, by name, whose key is the one wanted.
  for (const auto& entry : SortedEntries(std::filesystem::path(*root) / type_name)) {
    const std::string file_name = entry.path().filename().string();
    const std::optional<LResKey> file_key = ResKeyFromFileName(file_name);
    if (!file_key || !file_key->SameAs(key)) continue;
    const std::optional<std::vector<uint8_t>> file_bytes = ReadWholeFile(entry.path().string());
    if (!file_bytes) continue;
    std::optional<std::vector<uint8_t>> bytes = AuthoredResourceBytes(file_name, *file_bytes);
    if (bytes) return LHandle<LResData>(new LResBytes(std::move(*bytes)));
  }
  return {};
}

// Packs in sorted order, so the same tree gives the same container. The container is set only on
// success, the error only on failure.
bool PackResourceFolder(const std::string& folder_path, std::vector<uint8_t>& container,
                        std::string& error) {
  struct Packed {
    uint32_t type;
    LResKey key;
    std::string name;
    std::vector<uint8_t> data;
    std::string path;
  };
  std::vector<Packed> packed;
  std::error_code status;
  if (!std::filesystem::is_directory(folder_path, status)) {
    error = folder_path + ": not a folder";
    return false;
  }
  for (const auto& type_entry : SortedEntries(folder_path)) {
    const std::optional<uint32_t> type =
        ResTypeFromFolderName(type_entry.path().filename().string());
    if (!type || !type_entry.is_directory(status)) continue;
    for (const auto& file_entry : SortedEntries(type_entry.path())) {
      const std::string file_name = file_entry.path().filename().string();
      const std::string path = file_entry.path().string();
      // Dot files must be passed over here, since ResKeyFromFileName refuses them and that would
      // fail the whole pack.
      if (!file_name.empty() && file_name.front() == '.') continue;
      const std::optional<LResKey> key = ResKeyFromFileName(file_name);
      if (!key) {
        error = path + ": the name gives no resource key";
        return false;
      }
      const std::optional<std::vector<uint8_t>> file_bytes = ReadWholeFile(path);
      // A subfolder ends here too, since only regular files are read.
      if (!file_bytes) {
        error = path + ": cannot be read";
        return false;
      }
      std::optional<std::vector<uint8_t>> data = AuthoredResourceBytes(file_name, *file_bytes);
      if (!data) {
        error = path + ": a string list with a NUL byte or more than 65535 strings";
        return false;
      }
      // Two files can give one key, such as "#128.bin" and "#128.txt"; a lookup would take the
      // first usable one, but here it is an error.
      for (const Packed& earlier : packed) {
        if (earlier.type == *type && earlier.key.SameAs(*key)) {
          error = path + ": " + KeyText(*key) + " is also given by " + earlier.path;
          return false;
        }
      }
      packed.push_back(Packed{*type, *key, key->name.ToString(), std::move(*data), path});
    }
  }
  // The items only view the names and data in packed, so they are made after it has stopped
  // growing.
  std::vector<LResPackItem> items;
  items.reserve(packed.size());
  for (const Packed& item : packed)
    items.push_back(LResPackItem{item.type, item.key.id, item.name, item.data});
  container = PackResources(items);
  return true;
}

LStr AppResourceFileLocation() {
  const LStr shared = GetSharedSupportPath("");
  const std::optional<std::string> shared_path = LocationToPath(shared);
  std::error_code status;
  if (shared_path &&
      std::filesystem::is_regular_file(*shared_path + "/" + kAppResourceFileName, status)) {
    return JoinPath(shared, kAppResourceFileName);
  }
  // Run from the build tree, the shared data is the source tree's resources
  // folder and the container is the one the build packed from it.
  const std::string source_resources = std::string(QUORVANE_SOURCE_DIR) + "/resources";
  const std::string built = std::string(QUORVANE_BINARY_DIR) + "/" + kAppResourceFileName;
  // The built container counts only when the shared folder is the source tree's own, so a program
  // with another shared folder does not pick it up.
  if (shared == LocationFromPath(source_resources) &&
      std::filesystem::is_regular_file(built, status)) {
    return LocationFromPath(built);
  }
  return LStr();
}

LStr ResOverrideFolderLocation() {
  const LStr support = StdFolder(LStdFolder::kApplicationSupport);
  return support.IsEmpty() ? LStr() : JoinPath(support, "resources");
}

// The order of adding sets the precedence, because the chain asks the last source first: override
// folder, localizer, then container or tree. Main thread only, because of FindLocalizer. On
// failure the chain is left untouched.
bool AddAppResourceSources(LResChain& chain) {
  const LStr container = AppResourceFileLocation();
  auto file = container.IsEmpty() ? nullptr : std::make_unique<LResFile>(container);
  const LStr shared = GetSharedSupportPath("");
  if (!file || !file->IsOpen()) {
    // Without the container, the authored tree must be there instead.
    const std::optional<std::string> shared_path = LocationToPath(shared);
    bool tree = false;
    if (shared_path) {
      for (const auto& entry : SortedEntries(*shared_path)) {
        std::error_code status;
        // One type folder is enough for the shared folder to count as an authored tree.
        if (ResTypeFromFolderName(entry.path().filename().string()) && entry.is_directory(status)) tree = true;
      }
    }
    if (!tree) {
      LogLine("The application's resources cannot be found: " +
              (container.IsEmpty() ? std::string("there is no resource file ") + kAppResourceFileName
                                   : "the resource file " + container.ToString() + " is damaged") +
              " and there is no resource folder in " + shared_path.value_or(shared.ToString()));
      return false;
    }
  }
  if (file && file->IsOpen()) {
    chain.Add(std::move(file));
  } else {
    if (file)
      LogLine("The resource file " + container.ToString() +
              " is damaged; reading the resource folder instead");
    chain.Add(std::make_unique<LResFolderSource>(shared));
  }
  // FindLocalizer may give null, which Add ignores; the resources then come untranslated from the
  // source below.
  chain.Add(FindLocalizer(LocalizersFolder(), nullptr, LBundleInfo().Version()));
  const LStr override_folder = ResOverrideFolderLocation();
  if (!override_folder.IsEmpty()) chain.Add(std::make_unique<LResFolderSource>(override_folder));
  return true;
}
