// Location texts: how every file and folder is named in documents,
// preferences and between modules.
// A location is "file:///" + volume + "/" + percent-escaped segments. The
// start-up volume (the file system's "/") has the reserved name "Root";
// mounted media under /media/$USER, /run/media/$USER and /mnt are volumes
// named by their mount point's last segment (read from /proc/self/mountinfo).
// A stored location such as "file:///Macintosh%20HD/Users/x" whose first
// segment is neither resolves below "/" and so names a missing file. A ":" is
// an ordinary byte of a name. Escaping keeps letters, digits and
// !$'()*+,-._ and writes every other byte as %XX; a segment that is "." or
// ".." is written %2E / %2E%2E so that it can never climb folders.
// Turning a location into a path refuses (gives no path) any decoded segment
// that is empty (except the last), ".", "..", or holds "/" or NUL: locations
// come from shared show files and must not lead outside the folder they name.
// URL texts are parsed into six parts and resolved in the manner of RFC 1808.
// Any thread; the mounted-volume table is cached under its own mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"

inline constexpr char kStartupVolumeName[] = "Root";  // the volume of "/"

// ---- URL texts ----

// The six parts of a URL text, each empty when absent.
struct LURLParts {
  std::string scheme;
  std::string net_location;
  std::string path;
  std::string parameters;  // text after ";"
  std::string query;       // text after "?"
  std::string fragment;    // text after "#"

  LURLParts() = default;
  explicit LURLParts(std::string_view text);

  bool IsEmpty() const noexcept;
  // Always writes "//" after the scheme, also for an empty net location.
  std::string Compose() const;
  // Resolves these parts as a reference relative to `base`. With
  // `keep_last_base_segment` the base path counts as a folder even when it
  // does not end with "/".
  void Resolve(const LURLParts& base, bool keep_last_base_segment);
};

// Appends the escaped form of one segment to `out`.
void EscapeURLSegment(std::string_view segment, std::string& out);
std::string EscapeURLSegmentStr(std::string_view segment);
// Appends "/" (unless `text` already ends with one) and the escaped segment;
// an empty segment appends nothing.
void AppendURLSegment(std::string& text, std::string_view segment);

// Decodes one character at `cursor` ("%" and two hex digits, or the byte as
// it is) and moves the cursor past it. The cursor must be inside the text.
char DecodeURLChar(std::string_view text, size_t& cursor);
std::string DecodeURLText(std::string_view text);

// Skips "/" characters, then decodes up to the next "/" or the end; the
// cursor stays on that "/". Empty at the end.
std::string NextURLSegment(std::string_view path, size_t& cursor);
// Splits a path into its folder part (with its "/") and its decoded last
// segment; a trailing "/" is ignored.
void SplitURLPath(std::string_view path, std::string& folder, std::string& name);
std::string URLLastSegment(std::string_view url);

// A path relative to `base_path` that leads to `path` ("../" per differing
// base segment); empty when both are the same.
std::string RelativeURLPath(std::string_view path, std::string_view base_path);
std::string MakeRelativeURL(std::string_view url, std::string_view base_url);

// ---- Locations ----

// Locations stored relative to a base folder, so that files kept beside the
// program move with it. The base is the folder that holds the running program
// (null when it cannot be told).
LStr ApplicationBaseLocation();
// The text under which `location` is stored against the folder `base`: a
// reference ("../" per folder climbed) when both are file locations, else
// the location's own text (also for a null base).
std::string MakeBaseRelative(const LStr& location, const LStr& base);
// The location a stored text names: a text with a scheme as it is, any other
// reference resolved against the folder `base`; null for an empty text or,
// with a reference, a null base.
LStr ResolveBaseRelative(std::string_view text, const LStr& base);

// The decoded file name (last segment); empty when the location has none.
std::string GetPathFileName(const LStr& location);
// Resolves a relative reference (escaped URL text, "../x" climbs) against the
// location: the reference replaces the location's last segment.
void ResolveRelativePath(LStr& location, std::string_view reference);
// The same folder, the file name given `number` before its extension
// ("Scene.dms", 2 -> "Scene2.dms"; "Notes", 3 -> "Notes3").
void MakeNumberedFileName(LStr& location, uint32_t number);
// The location with one more (unescaped) segment.
LStr JoinPath(const LStr& location, std::string_view segment);
// The folder of a location, without a final "/"; false when that leaves no
// path worth naming (shorter than 2 characters).
bool NormalizeRelativePath(const LStr& location, LStr& folder);
// The form under which a location is stored: the location text itself.
inline LStr FileSpecToURLText(const LStr& location) { return location; }

// Turns a stored text (a location or a relative reference, resolved against
// the current folder) into a location. The first segment picks the volume:
// "Root", a mounted volume, or else the start-up volume with the whole path.
// With `create_folders`, each folder on the way is created (or reused).
// False, with the null location, for an empty text, a refused segment or a
// folder that could not be made.
bool FileSpecFromURLText(std::string_view text, LStr& location, bool create_folders);

// The location of a POSIX path; a relative path is taken from the current
// folder; "." and ".." segments are resolved by name. Empty for an empty path.
LStr LocationFromPath(std::string_view posix_path);
// The POSIX path a location names, or nothing when it is null, not a file
// location, or holds a refused segment.
std::optional<std::string> LocationToPath(const LStr& location);
// Opens the file at a path, read-write or read-only, when it is a regular
// file or a character device; a FIFO does not block the call. -1 with errno
// set otherwise (ENODEV for a file of another kind).
int OpenDataFile(const std::string& path, bool writable);
// The current folder's location.
LStr CurrentFolderLocation();

// ---- Volumes ----

struct LVolume {
  std::string name;         // the mount point's last segment
  std::string mount_point;  // absolute, without a final "/"
};

// The media volumes of a mountinfo text for `user`: mount points directly
// below /media/<user>, /run/media/<user> and /mnt, in the table's order. A
// volume named like the start-up volume, or like an earlier one, is left out
// so that every volume name leads back to one mount point.
std::vector<LVolume> ParseMountInfo(std::string_view mountinfo, std::string_view user);
// The media volumes mounted now (cached; re-read when the mount table changes).
std::vector<LVolume> MountedVolumes();
bool IsMountedVolume(std::string_view name);
// Tests replace the mounted volumes; nullopt returns to the system's table.
void SetMountedVolumesForTesting(std::optional<std::vector<LVolume>> volumes);
