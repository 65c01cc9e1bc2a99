// Collation and case-blind comparison of UTF-8 texts, the way the user's
// language sorts them. The linked platform backend provides the one
// implementation of a program: the Qt backend through QCollator and Qt's
// case-insensitive compare, the headless backend by simple case folding on
// the canonical decomposition (enough for tests, pinned on ASCII and a few
// accented letters). Canonically equivalent texts (a precomposed letter and
// its base letter with combining marks) compare equal.
// Any thread: implementations keep no mutable state, or guard it.
#pragma once

#include <string_view>

namespace platform {

class Collation {
 public:
  virtual ~Collation() = default;

  // Sort order of two texts: negative when a sorts first, 0 when they are
  // equivalent, positive when b sorts first. Letters sort alphabetically
  // whatever their case; accents and then case only break ties.
  virtual int Compare(std::string_view a, std::string_view b) const = 0;
  // The same text ignoring case; accents and punctuation count.
  virtual bool EqualNoCase(std::string_view a, std::string_view b) const = 0;
};

// The backend's collation (defined by the platform backend linked in).
const Collation& SystemCollation();

}  // namespace platform
