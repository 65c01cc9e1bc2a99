// Resources authored as files, and the application's resource sources.
// A resource tree holds one folder per resource type, named by its
// four-character code (four characters, each an upper-case letter, a digit or
// "#": "CST#", "LAYO", "UNMT", "BNMT", "TPNG"), and in it one file per
// resource, <NAME>.<ext>; a name "#<number>" gives a resource by id. Other
// folders (shared data such as Equipments) and files starting with "." are
// not resources.
// A ".txt" file is a string list: UTF-8, one string per line, "\n" standing
// for a line break inside a string and "\\" for a backslash (any other
// backslash stays as it is); a CR before a line's LF and a leading byte-order
// mark are dropped. Every other file is taken byte for byte (PNG pictures).
// The build packs the source tree into the container (res_file.h); the
// application adds, in this order, its container and the override folder
// $XDG_DATA_HOME/quorvane/resources, which holds files in the same form and,
// added later, wins.
// Any thread; a folder source reads the disk on every lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"
#include "foundation/res/res_chain.h"

inline constexpr char kAppResourceFileName[] = "quorvane.qvrs";
inline constexpr uint64_t kMaxAuthoredResourceBytes =
    64ull << 20;  // a resource file larger than this is refused

// The type a folder name stands for; nothing when the folder holds no resources.
std::optional<uint32_t> ResTypeFromFolderName(std::string_view folder_name);
// The key a resource file's name stands for ("DLG.txt" -> "DLG", "#128.txt"
// -> id 128); nothing for hidden files and names that make no key.
std::optional<LResKey> ResKeyFromFileName(std::string_view file_name);

// The strings of a string-list text.
std::vector<std::string> ParseStrListText(std::string_view text);
// The resource bytes of an authored file; nothing when a string list holds a
// NUL byte or more strings than its count can say.
std::optional<std::vector<uint8_t>> AuthoredResourceBytes(std::string_view file_name,
                                                          std::span<const uint8_t> file_bytes);

// Resources read from a folder tree in the authored form.
class LResFolderSource : public LResSource {
 public:
  explicit LResFolderSource(const LStr& folder_location) : m_folder(folder_location) {}
  LHandle<LResData> GetResource(uint32_t type, const LResKey& key) override;
  const LStr& Folder() const noexcept { return m_folder; }

 private:
  LStr m_folder;
};

// Packs every resource of the tree at `folder_path` into container bytes,
// ordered by type folder and file name. False, with the reason in `error`,
// for an unreadable file, a string list that cannot be packed, or two files
// that give one type the same key.
bool PackResourceFolder(const std::string& folder_path, std::vector<uint8_t>& container,
                        std::string& error);

// The application's container: <shared data>/quorvane.qvrs when installed, or
// the one the build wrote when run from the build tree; the null location
// when there is none.
LStr AppResourceFileLocation();
// The override folder, $XDG_DATA_HOME/quorvane/resources.
LStr ResOverrideFolderLocation();
// Adds the application's sources to the chain: the container (or, without
// one, the authored tree in the shared data folder), the localizer chosen
// for the user's language (localizer.h) when there is one, then the override
// folder. False, with the chain left alone, when neither the container nor
// a resource tree (a type folder in the shared data folder) can be found:
// the program has no menus, layouts or texts to show and should not start.
bool AddAppResourceSources(LResChain& chain);
