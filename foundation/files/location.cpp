/*
 * Translates between POSIX paths and file URLs ("locations"), with the URL splitting, resolving
 * and escaping that this needs. The first path segment of a location names a volume: the startup
 * volume stands for "/", a mounted one for its mount point, so both directions consult the mount
 * table. LURLParts keeps its text escaped; decoding comes after the split at slashes, one segment
 * at a time, so an escaped slash cannot become a separator. The mount table lives in one
 * process-wide cache behind a mutex, and the same text can therefore give another result after a
 * mount or unmount.
 */
#include "foundation/files/location.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "foundation/files/file_name.h"
#include "foundation/files/file_ops.h"
#include "foundation/text/numbers.h"

namespace {

constexpr char kFileScheme[] = "file";
constexpr char kFilePrefix[] = "file:///";
constexpr size_t kMountInfoLimit = 16u << 20;  // a mount table larger than this is not read

bool IsAsciiLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whatever is not listed gets escaped, bytes of UTF-8 sequences included. Characters such as ";",
// "?" and "#" must stay off the list, because LURLParts would take them as the start of another
// part.
bool IsKeptInSegment(char c) noexcept {
  if (IsAsciiLetter(c) || IsAsciiDigit(c)) return true;
  switch (c) {
    case '!': case '$': case '\'': case '(': case ')': case '*':
    case '+': case ',': case '-': case '.': case '_':
      return true;
    default:
      return false;
  }
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Splits at every "/" (empty pieces kept).
std::vector<std::string_view> SplitAtSlashes(std::string_view text) {
  // The pieces are views into `text`, which must outlive them. "/a/" gives "", "a" and "", and an
  // empty text gives one empty piece, so the result has at least one element.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
}

// A decoded segment that could leave the folder it names, or that has no
// meaning as a file name on Linux.
bool IsRefusedSegment(std::string_view decoded, bool is_last) {
  // An empty segment is accepted at the end alone, where it stands for a trailing slash. The tests
  // see decoded text, so "%2E%2E" and "a%2Fb" are refused like their plain forms.
  if (decoded.empty()) return !is_last;
  if (decoded == "." || decoded == "..") return true;
  return decoded.find('/') != std::string_view::npos || decoded.find('\0') != std::string_view::npos;
}

// Decodes and checks every segment of an absolute location path; nothing when
// one is refused or the path is not absolute.
std::optional<std::vector<std::string>> DecodeLocationSegments(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  // Dropping the leading slash makes the first piece the volume name. For "/" that leaves one
  // empty last piece, which passes the loop and is caught by the test after it.
  const auto pieces = SplitAtSlashes(path.substr(1));
  std::vector<std::string> segments;
  segments.reserve(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string decoded = DecodeURLText(pieces[i]);
    if (IsRefusedSegment(decoded, i + 1 == pieces.size())) return std::nullopt;
    segments.push_back(std::move(decoded));
  }
  if (segments.front().empty()) return std::nullopt;  // no volume
  return segments;
}

bool IsFileURL(const LURLParts& parts) {
  if (!EqualIgnoringAsciiCase(parts.scheme, kFileScheme)) return false;
  return parts.net_location.empty() || EqualIgnoringAsciiCase(parts.net_location, "localhost");
}

std::optional<LVolume> FindVolume(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (LVolume& volume : MountedVolumes()) {
    // The list is the caller's own copy, so moving an entry out of it leaves the cache intact.
    if (volume.name == name) return std::move(volume);
  }
  return std::nullopt;
}

std::string CurrentFolderPath() {
  std::string buffer(PATH_MAX, '\0');
  // ERANGE means the buffer was too small, so it doubles, up to 2 MiB. Other errors, such as a
  // current folder that was deleted, give "/".
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

// Undoes the octal escapes (\040 and the like) of a mountinfo field.
std::string UnescapeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      // "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a space. Limiting the first digit to 3 keeps the
      // value within a byte ("\377" is 255). A backslash without three such digits is copied as it
      // is.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// The name of a media mount point, or empty when it is not one.
std::string_view MediaVolumeName(std::string_view mount_point, std::string_view user) {
  std::string_view rest;
  const std::string media = "/media/" + std::string(user) + "/";
  const std::string run_media = "/run/media/" + std::string(user) + "/";
  if (!user.empty() && mount_point.starts_with(media)) {
    rest = mount_point.substr(media.size());
  } else if (!user.empty() && mount_point.starts_with(run_media)) {
    rest = mount_point.substr(run_media.size());
  } else if (mount_point.starts_with("/mnt/")) {
    rest = mount_point.substr(5);
  } else {
    return {};
  }
  // Just a direct child counts: for user "ann", "/media/ann/Disk" gives "Disk" and
  // "/media/ann/Disk/x" gives nothing. The result is a view into `mount_point`.
  if (rest.empty() || rest.find('/') != std::string_view::npos) return {};
  return rest;
}

std::string CurrentUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no limit, hence the fallback size.
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384u, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
    return found->pw_name;
  }
  const char* env_user = std::getenv("USER");
  return env_user ? env_user : "";
}

// The mount table, re-read only when the kernel reports a change (POLLPRI on
// an open /proc/self/mountinfo).
class LVolumeCache {
 public:
  std::vector<LVolume> Get() {
    std::lock_guard lock(m_mutex);
    // An override wins before the real table is touched. Both returns hand out a copy made under
    // the lock, so the caller may use the list while another thread reloads.
    if (m_override) return *m_override;
    // A failed open leaves m_fd at -1 and the list empty, and the next call tries again.
    if (m_fd < 0) {
      m_fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
      m_user = CurrentUserName();
      Reload();
    } else {
      // The timeout of 0 makes this a check without waiting. The descriptor stays open between
      // calls because the kernel reports changes to whoever holds the file open.
      pollfd watch{m_fd, POLLPRI, 0};
      if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR))) Reload();
    }
    return m_volumes;
  }

  void SetOverride(std::optional<std::vector<LVolume>> volumes) {
    std::lock_guard lock(m_mutex);
    m_override = std::move(volumes);
  }

  ~LVolumeCache() {
    if (m_fd >= 0) close(m_fd);
  }

 private:
  void Reload() {
    m_volumes.clear();
    if (m_fd < 0) return;
    std::string text;
    char chunk[8192];
    // The same descriptor is read again on each reload, so it has to go back to the start first.
    if (lseek(m_fd, 0, SEEK_SET) != 0) return;
    while (text.size() < kMountInfoLimit) {
      const ssize_t got = read(m_fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      text.append(chunk, static_cast<size_t>(got));
    }
    m_volumes = ParseMountInfo(text, m_user);
  }

  std::mutex m_mutex;
  int m_fd = -1;
  std::string m_user;
  std::vector<LVolume> m_volumes;
  std::optional<std::vector<LVolume>> m_override;
};

LVolumeCache& VolumeCache() {
  static LVolumeCache cache;
  return cache;
}

}  // namespace

// ---- URL parts ----

LURLParts::LURLParts(std::string_view text) {
  if (const size_t hash = text.find('#'); hash != std::string_view::npos) {
    fragment = text.substr(hash + 1);
    text = text.substr(0, hash);
  }
  size_t run = 0;
  while (run < text.size() && (IsAsciiLetter(text[run]) || IsAsciiDigit(text[run]) || text[run] == '+' ||
                               text[run] == '-' || text[run] == '.')) {
    ++run;
  }
  // The run has to end at a colon, so "a/b:c" has no scheme, while "a:b" is read as scheme "a"
  // with path "b".
  if (run > 0 && run < text.size() && text[run] == ':') {
    scheme = text.substr(0, run);
    text = text.substr(run + 1);
  }
  if (text.starts_with("//")) {
    // In "///x" the search from 2 finds the slash at once, which leaves the net location empty and
    // the path "/x". Without a slash the rest is the net location and the path is empty.
    const size_t slash = text.find('/', 2);
    net_location = text.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  }
  if (const size_t mark = text.find('?'); mark != std::string_view::npos) {
    query = text.substr(mark + 1);
    text = text.substr(0, mark);
  }
  if (const size_t semi = text.find(';'); semi != std::string_view::npos) {
    parameters = text.substr(semi + 1);
    text = text.substr(0, semi);
  }
  path = text;
}

bool LURLParts::IsEmpty() const noexcept {
  return scheme.empty() && net_location.empty() && path.empty() && parameters.empty() && query.empty() &&
         fragment.empty();
}

std::string LURLParts::Compose() const {
  std::string text;
  if (!scheme.empty()) {
    text += scheme;
    text += ':';
  }
  // The slashes are written even for a relative reference: the path "a" alone composes to "///a".
  // Resolve the parts against a base first when a full location is wanted.
  text += "//";
  text += net_location;
  if (!path.starts_with('/')) text += '/';
  text += path;
  if (!parameters.empty()) {
    text += ';';
    text += parameters;
  }
  if (!query.empty()) {
    text += '?';
    text += query;
  }
  if (!fragment.empty()) {
    text += '#';
    text += fragment;
  }
  return text;
}

void LURLParts::Resolve(const LURLParts& base, bool keep_last_base_segment) {
  if (base.IsEmpty()) return;
  // An empty reference takes over the whole base, fragment included. One with just a query gets
  // the base path further down but keeps its own fragment.
  if (IsEmpty()) {
    *this = base;
    return;
  }
  // Parts are inherited from left to right, and the first one the reference has itself ends the
  // inheritance. An absolute path therefore returns before the dot segments are resolved and keeps
  // them.
  if (!scheme.empty()) return;
  scheme = base.scheme;
  if (!net_location.empty()) return;
  net_location = base.net_location;
  if (path.starts_with('/')) return;
  if (path.empty()) {
    path = base.path;
    // Parameters and query follow the same order: "?x" against "/a/b?y" keeps "x", and ";p"
    // against it drops the "y".
    if (parameters.empty()) {
      parameters = base.parameters;
      if (query.empty()) query = base.query;
    }
    return;
  }

  std::string combined;
  // Decides whether the base counts as a folder: "x" against "/home/ann" gives "/home/ann/x" when
  // the last segment is kept and "/home/x" when it is not.
  if (keep_last_base_segment) {
    combined = base.path;
  } else if (const size_t slash = base.path.rfind('/'); slash != std::string::npos) {
    combined = base.path.substr(0, slash + 1);
  }
  if (!combined.empty() && combined.back() != '/') combined += '/';
  combined += path;

  // These views point into `combined`, which must stay unchanged until the new path is built.
  std::vector<std::string_view> kept;
  for (std::string_view segment : SplitAtSlashes(combined)) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so "/a/../../b" becomes "/b". Empty
      // segments go too, and a trailing slash with them.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  std::string resolved = combined.starts_with('/') ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) resolved += '/';
    resolved += kept[i];
  }
  path = std::move(resolved);
}

// ---- Escaping ----

void EscapeURLSegment(std::string_view segment, std::string& out) {
  // Resolve compares escaped text, so in this form the two names are not taken as steps through
  // the folders. DecodeLocationSegments still refuses them once they are decoded.
  if (segment == ".") {
    out += "%2E";
    return;
  }
  if (segment == "..") {
    out += "%2E%2E";
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : segment) {
    if (IsKeptInSegment(c)) {
      out += c;
    } else {
      // char may be signed, and a negative value would index kHex out of range. Byte 0xC3 gives 12
      // and 3, written "%C3".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

std::string EscapeURLSegmentStr(std::string_view segment) {
  std::string out;
  EscapeURLSegment(segment, out);
  return out;
}

void AppendURLSegment(std::string& text, std::string_view segment) {
  // An empty segment adds nothing, not even a slash.
  if (segment.empty()) return;
  if (!text.ends_with('/')) text += '/';
  EscapeURLSegment(segment, text);
}

char DecodeURLChar(std::string_view text, size_t& cursor) {
  // The cursor must be inside the text. "%41" gives 4 * 16 + 1 = 65, "A", and moves three places;
  // a "%" without two hex digits after it comes back as itself and moves one.
  if (text[cursor] == '%' && cursor + 2 < text.size()) {
    const int high = HexValue(text[cursor + 1]);
    const int low = HexValue(text[cursor + 2]);
    if (high >= 0 && low >= 0) {
      cursor += 3;
      return static_cast<char>(high * 16 + low);
    }
  }
  return text[cursor++];
}

std::string DecodeURLText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t cursor = 0;
  while (cursor < text.size()) out += DecodeURLChar(text, cursor);
  return out;
}

// Skips leading slashes and decodes up to the next literal one, so "%2F" becomes part of the
// segment. Each decoded step adds one character, which means an empty result is the end of the
// path.
std::string NextURLSegment(std::string_view path, size_t& cursor) {
  while (cursor < path.size() && path[cursor] == '/') ++cursor;
  std::string segment;
  while (cursor < path.size() && path[cursor] != '/') segment += DecodeURLChar(path, cursor);
  return segment;
}

void SplitURLPath(std::string_view path, std::string& folder, std::string& name) {
  size_t start = 0;
  for (size_t i = path.size(); i-- > 0;) {
    // A slash in last place is passed over, so "/a/b/" splits into folder "/a/" and name "b". The
    // folder stays escaped while the name is decoded; callers that join them again must escape the
    // name.
    if (path[i] == '/' && i + 1 < path.size()) {
      start = i + 1;
      break;
    }
  }
  size_t end = path.find('/', start);
  if (end == std::string_view::npos) end = path.size();
  folder = path.substr(0, start);
  name = DecodeURLText(path.substr(start, end - start));
}

std::string URLLastSegment(std::string_view url) {
  std::string folder, name;
  SplitURLPath(LURLParts(url).path, folder, name);
  return name;
}

// Drops the segments both paths share and climbs out of what is left of the base, which counts as
// a folder to its last segment. "/a/b/c.x" against "/a/d/" shares "a", climbs once for "d" and
// gives "../b/c.x". Segments are compared decoded, so "%41" equals "A". Equal paths give an empty
// text.
std::string RelativeURLPath(std::string_view path, std::string_view base_path) {
  size_t path_cursor = 0, base_cursor = 0;
  std::string path_segment, base_segment;
  while (true) {
    path_segment = NextURLSegment(path, path_cursor);
    base_segment = NextURLSegment(base_path, base_cursor);
    if (path_segment.empty() && base_segment.empty()) return {};
    if (path_segment != base_segment) break;
  }
  std::string result;
  // The base segment that differed is already read, so it counts as the first level to climb.
  for (std::string left = base_segment; !left.empty(); left = NextURLSegment(base_path, base_cursor)) {
    result += "../";
  }
  // The segment was decoded for the comparison and needs escaping again; the rest below is copied
  // from the path, where it is still escaped.
  EscapeURLSegment(path_segment, result);
  while (path_cursor < path.size() && path[path_cursor] == '/') ++path_cursor;
  if (path_cursor < path.size()) {
    result += '/';
    result += path.substr(path_cursor);
  }
  return result;
}

std::string MakeRelativeURL(std::string_view url, std::string_view base_url) {
  const LURLParts parts(url);
  const LURLParts base(base_url);
  // No relative path leads to another host, so the host is written out.
  if (parts.net_location != base.net_location) return "//" + parts.net_location + parts.path;
  return RelativeURLPath(parts.path, base.path);
}

// ---- Locations ----

LStr ApplicationBaseLocation() {
  std::string target(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", target.data(), target.size() - 1);
  if (length <= 0) return LStr();
  // readlink adds no terminating zero; its return value is the length.
  target.resize(static_cast<size_t>(length));
  LStr folder;
  // Resolving "." against the program's own location drops the last segment and leaves its folder.
  if (!NormalizeRelativePath(LocationFromPath(target), folder)) return LStr();
  return folder;
}

namespace {

// The base as a folder: its path ends with "/", so that references resolve
// inside it.
LURLParts BaseFolderParts(const LStr& base) {
  LURLParts parts(base.View());
  if (parts.path.empty() || parts.path.back() != '/') parts.path += '/';
  return parts;
}

}  // namespace

std::string MakeBaseRelative(const LStr& location, const LStr& base) {
  const LURLParts parts(location.View());
  const LURLParts folder = BaseFolderParts(base);
  // Where no relative form exists the full text is returned. Its scheme tells ResolveBaseRelative
  // to take it as it stands.
  if (base.IsEmpty() || parts.scheme != "file" || folder.scheme != "file" || parts.net_location != folder.net_location) {
    return std::string(location.View());
  }
  return RelativeURLPath(parts.path, folder.path);
}

LStr ResolveBaseRelative(std::string_view text, const LStr& base) {
  if (text.empty()) return LStr();
  LURLParts parts(text);
  if (!parts.scheme.empty()) return LStr(text);
  // Without a base a relative text names nothing, so the result is null.
  if (base.IsEmpty()) return LStr();
  parts.Resolve(BaseFolderParts(base), false);
  return LStr(parts.Compose());
}

std::string GetPathFileName(const LStr& location) { return URLLastSegment(location.View()); }

void ResolveRelativePath(LStr& location, std::string_view reference) {
  // Composing two empty parts would give "///", so a null location is left null.
  if (location.IsEmpty() && reference.empty()) return;
  LURLParts parts(reference);
  parts.Resolve(LURLParts(location.View()), false);
  location = LStr(parts.Compose());
}

void MakeNumberedFileName(LStr& location, uint32_t number) {
  const LURLParts parts(location.View());
  std::string folder, name;
  SplitURLPath(parts.path, folder, name);
  // The distance to the returned pointer is the place for the number. With the pointer at the dot
  // and the number 42, "report.txt" becomes "report42.txt".
  const size_t extension = static_cast<size_t>(FindExtension(name.c_str()) - name.c_str());
  std::string numbered = name.substr(0, extension);
  numbered += FormatULong(number).View();
  numbered += name.substr(extension);

  LURLParts result = parts;
  // The folder is still escaped and keeps its final slash, so the new name is escaped and appended
  // directly.
  result.path = folder;
  EscapeURLSegment(numbered, result.path);
  location = LStr(result.Compose());
}

LStr JoinPath(const LStr& location, std::string_view segment) {
  // The segment goes to the end of the whole text, so the location must end with its path; after a
  // query it would become part of the query.
  std::string text(location.View());
  AppendURLSegment(text, segment);
  return LStr(text);
}

bool NormalizeRelativePath(const LStr& location, LStr& folder) {
  // "." against "/v/a/b" leaves "/v/a". `folder` is set even when the result is false, which means
  // that nothing but "/" was left.
  LURLParts parts(".");
  parts.Resolve(LURLParts(location.View()), false);
  folder = LStr(parts.Compose());
  return parts.path.size() >= 2;
}

bool FileSpecFromURLText(std::string_view text, LStr& location, bool create_folders) {
  location.SetEmpty();
  if (text.empty()) return false;
  LURLParts parts(text);
  // The current folder's location does not end with a slash, so its last segment must be kept for
  // "x" to land inside it.
  if (!parts.path.starts_with('/')) parts.Resolve(LURLParts(CurrentFolderLocation().View()), true);
  // A stored text may leave out the scheme ("/home/ann/x.dms"), never name another.
  if (!parts.scheme.empty() && !EqualIgnoringAsciiCase(parts.scheme, kFileScheme)) return false;
  if (!parts.net_location.empty() && !EqualIgnoringAsciiCase(parts.net_location, "localhost")) return false;
  const auto segments = DecodeLocationSegments(parts.path);
  if (!segments) return false;

  size_t first = 0;
  std::string volume = kStartupVolumeName;
  // A first segment that is no known volume is an ordinary folder on the startup volume.
  // "/home/ann/x.dms" keeps "home" because `first` stays 0, unless a volume of that name is
  // mounted.
  if ((*segments)[0] == kStartupVolumeName || IsMountedVolume((*segments)[0])) {
    volume = (*segments)[0];
    first = 1;
  }
  std::string built = kFilePrefix;
  EscapeURLSegment(volume, built);
  LStr result(built);
  for (size_t i = first; i < segments->size(); ++i) {
    // At this point `result` ends with the segment before i, so the parents are made and the last
    // segment is not: "/home/ann/x.dms" makes "home" and "home/ann". After a failure the folders
    // already made remain and `location` stays empty.
    if (create_folders && i > first) {
      if (LFolderCreate(result, 0).Result() != 0) return false;
    }
    result = JoinPath(result, (*segments)[i]);
  }
  location = result;
  return true;
}

LStr LocationFromPath(std::string_view posix_path) {
  if (posix_path.empty()) return LStr();
  std::string absolute;
  if (!posix_path.starts_with('/')) {
    absolute = CurrentFolderPath();
    absolute += '/';
  }
  absolute += posix_path;

  std::vector<std::string_view> segments;
  for (std::string_view segment : SplitAtSlashes(absolute)) {
    if (segment.empty() || segment == ".") continue;
    // ".." is resolved in the text alone, without following links on disk.
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }

  // The deepest mounted volume that holds the path names it.
  std::string volume = kStartupVolumeName;
  size_t first = 0;
  for (const LVolume& candidate : MountedVolumes()) {
    std::vector<std::string_view> mount;
    for (std::string_view piece : SplitAtSlashes(candidate.mount_point)) {
      if (!piece.empty()) mount.push_back(piece);
    }
    // Only a mount point with more segments than the best so far can win, which picks the deepest.
    // The second test keeps std::equal from reading past the end of `segments`.
    if (mount.size() <= first || mount.size() > segments.size()) continue;
    if (std::equal(mount.begin(), mount.end(), segments.begin())) {
      volume = candidate.name;
      first = mount.size();
    }
  }

  std::string text = kFilePrefix;
  EscapeURLSegment(volume, text);
  for (size_t i = first; i < segments.size(); ++i) AppendURLSegment(text, segments[i]);
  return LStr(text);
}

std::optional<std::string> LocationToPath(const LStr& location) {
  if (location.IsEmpty()) return std::nullopt;
  const LURLParts parts(location.View());
  if (!IsFileURL(parts)) return std::nullopt;
  const auto segments = DecodeLocationSegments(parts.path);
  if (!segments) return std::nullopt;

  std::string path;
  size_t first = 1;
  if ((*segments)[0] != kStartupVolumeName) {
    if (auto volume = FindVolume((*segments)[0])) {
      path = volume->mount_point;
    } else {
      first = 0;  // an unknown volume name is a folder below "/"
    }
  }
  for (size_t i = first; i < segments->size(); ++i) {
    path += '/';
    path += (*segments)[i];
  }
  if (path.empty()) path = "/";
  return path;
}

int OpenDataFile(const std::string& path, bool writable) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is cleared once the
  // file is known to be one that is read and written like a file.
  const int descriptor = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return -1;
  const auto refuse = [descriptor](int error) {
    // close may change errno, so the error is passed in by value and set afterwards.
    close(descriptor);
    errno = error;
    return -1;
  };
  struct stat item {};
  if (fstat(descriptor, &item) != 0) return refuse(errno);
  // A folder can be opened for reading, so a successful open proves little. The test uses the
  // descriptor, so it holds for the very file that was opened, whatever happens to the path.
  if (!S_ISREG(item.st_mode) && !S_ISCHR(item.st_mode)) return refuse(ENODEV);
  const int status = fcntl(descriptor, F_GETFL);
  if (status < 0 || fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) return refuse(errno);
  return descriptor;
}

LStr CurrentFolderLocation() { return LocationFromPath(CurrentFolderPath()); }

// ---- Volumes ----

std::vector<LVolume> ParseMountInfo(std::string_view mountinfo, std::string_view user) {
  std::vector<LVolume> volumes;
  size_t line_start = 0;
  while (line_start < mountinfo.size()) {
    size_t line_end = mountinfo.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = mountinfo.size();
    const std::string_view line = mountinfo.substr(line_start, line_end - line_start);
    line_start = line_end + 1;

    // Fields: id, parent id, major:minor, root, mount point, ...
    size_t field_start = 0;
    std::string_view mount_field;
    // Walks to field 4: "36 35 98:0 / /mnt/usb rw" gives "/mnt/usb". A line that ends sooner
    // leaves the field empty and is skipped.
    for (int field = 0; field <= 4 && field_start <= line.size(); ++field) {
      size_t field_end = line.find(' ', field_start);
      if (field_end == std::string_view::npos) field_end = line.size();
      if (field == 4) mount_field = line.substr(field_start, field_end - field_start);
      field_start = field_end + 1;
    }
    if (mount_field.empty()) continue;
    const std::string mount_point = UnescapeMountField(mount_field);
    const std::string_view name = MediaVolumeName(mount_point, user);
    // A medium with the startup volume's name is left out, since that name has to keep meaning
    // "/".
    if (name.empty() || name == kStartupVolumeName) continue;
    bool known = false;
    // Names must be unique because FindVolume looks them up by name. The first mount keeps the
    // name, and paths on a later one with the same name are written as folders of the startup
    // volume.
    for (const LVolume& volume : volumes) known = known || volume.name == name;
    if (!known) volumes.push_back({std::string(name), mount_point});
  }
  return volumes;
}

std::vector<LVolume> MountedVolumes() { return VolumeCache().Get(); }

bool IsMountedVolume(std::string_view name) { return FindVolume(name).has_value(); }

// Passing nullopt brings the real mount table back.
void SetMountedVolumesForTesting(std::optional<std::vector<LVolume>> volumes) {
  VolumeCache().SetOverride(std::move(volumes));
}
