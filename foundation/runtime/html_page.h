// HTML print-outs: pages the desktop's browser shows and prints (the
// console's scene list, the cue sheet).
// Every text a page inserts from a document (titles, names, keys, commands)
// goes through WriteHtmlEscaped, so "&", "<", ">" and '"' read as typed and
// a name can neither break the page nor add markup to it.
// A page is written to a new file in the private temporary folder (a unique
// name, permission bits 0600, opened with O_EXCL|O_NOFOLLOW: never a fixed
// path another user could prepare) and handed to the desktop to open. The
// file stays until the program ends, because the viewer may read it late.
// Main thread only (the desktop is asked through the URL opener).
#pragma once

#include <string_view>

#include "foundation/text/lstr.h"

class LTextWriter;

// Writes `text` with "&amp;", "&lt;", "&gt;" and "&quot;" in place of the
// four characters that make markup; every other byte as it is.
void WriteHtmlEscaped(LTextWriter& out, std::string_view text);

// Writes `page` to a new file named after `name` ("console-print.htm") in
// the private temporary folder and asks the desktop to open it. The file's
// location, or an empty one when it could not be written or the desktop
// refused it.
LStr WriteAndOpenHtmlPage(std::string_view name, std::string_view page);
