// Why a file could not be read, in words a message shows, and a file's name
// or path as a message shows it.
// The reason is the system's own ("No such file or directory", "Permission
// denied", "Is a directory"), in the C locale's words whatever the
// desktop's language, or "Not a regular file" for a FIFO, a socket or a
// device that a document can never be. The probe opens without blocking, so
// a FIFO never holds it up, and reads nothing.
// Linux file names are bytes: a name that is not UTF-8 (a Latin-1 "café"
// from an older system or a FAT stick) shows its valid UTF-8 sequences as
// they are and every other byte as the Latin-1 character of that value.
// Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/lstr.h"

// The system's description of errno value `error`, in the C locale's words.
std::string SystemErrorText(int error);
// `bytes` (a file name or path) as text to show.
std::string DisplayFileText(std::string_view bytes);
// The path of `location` as text to show; the location text itself when it
// names no file here.
std::string DisplayLocation(const LStr& location);
// Empty when `location` opens for reading as a regular file; else the reason
// it does not.
std::string ReadProblem(const LStr& location);
// The size in bytes of the file at `location` (its target, for a link); 0
// when there is none.
uint64_t FileSize(const LStr& location);
