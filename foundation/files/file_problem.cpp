/*
 * Turns file errors, names and paths into text fit for a message, and probes whether a location
 * can be read. Display text is built by copying each well-formed UTF-8 sequence and converting the
 * remaining bytes one at a time. The probe returns an empty string for success, so callers test
 * for emptiness.
 */
#include "foundation/files/file_problem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "foundation/files/location.h"
#include "foundation/text/encoding.h"

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
size_t Utf8SequenceAt(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 0;
  // A sequence cut off by the end of the text is no sequence, so its bytes are shown singly.
  if (at + length > text.size()) return 0;
  return IsStrictUTF8(text.substr(at, length)) ? length : 0;
}

}  // namespace

std::string SystemErrorText(int error) {
  // Null for a number the library does not know, which then shows as "Error" and the number.
  const char* const text = strerrordesc_np(error);
  return text ? std::string(text) : "Error " + std::to_string(error);
}

std::string DisplayFileText(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = Utf8SequenceAt(bytes, at);
    if (length > 0) {
      shown.append(bytes.substr(at, length));
      at += length;
    } else {
      // In "caf" followed by 0xE9, that byte asks for three bytes, finds one, and is appended as
      // U+00E9, "é".
      AppendUTF8Char(shown, static_cast<unsigned char>(bytes[at]));
      ++at;
    }
  }
  return shown;
}

std::string DisplayLocation(const LStr& location) {
  const std::optional<std::string> path = LocationToPath(location);
  return DisplayFileText(path ? std::string_view(*path) : location.View());
}

std::string ReadProblem(const LStr& location) {
  const std::optional<std::string> path = LocationToPath(location);
  if (!path) return SystemErrorText(ENOENT);
  const int descriptor = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return SystemErrorText(errno);
  struct stat item {};
  const int status = fstat(descriptor, &item);
  // Saved before close, which may overwrite errno.
  const int error = errno;
  close(descriptor);
  if (status != 0) return SystemErrorText(error);
  // A folder opens for reading without error, so only its type reveals it.
  if (S_ISDIR(item.st_mode)) return SystemErrorText(EISDIR);
  if (!S_ISREG(item.st_mode)) return "Not a regular file";
  return {};
}

uint64_t FileSize(const LStr& location) {
  const std::optional<std::string> path = LocationToPath(location);
  struct stat item {};
  // An empty file also gives 0, so the result cannot tell it from a missing one.
  if (!path || stat(path->c_str(), &item) != 0) return 0;
  return static_cast<uint64_t>(item.st_size);
}
