// The name filters the open and save panels offer: one per file type, the
// text the panel shows followed by the file-name pattern in parentheses, as
// in "Plain text (*.txt)". An extension of "*" matches any file ("(*)"); a
// type without a text shows its pattern alone, and a text that already ends
// in its pattern is shown as it is. Characters that would end the
// pattern early (blanks, parentheses) are left out of it.
// Any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The filter of one file type: `text` is what the panel shows, `extension`
// the file-name extension without its dot.
std::string NameFilter(std::string_view text, std::string_view extension);

}  // namespace platform
