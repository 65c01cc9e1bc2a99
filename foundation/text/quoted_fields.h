// Readers and a writer of fields in delimited text: comma-separated (CSV)
// fields and texts in single or double quotes, as the record text forms and
// the importers and exporters use them.
// Inside quotes a doubled quote character stands for one; a CSV field groups
// with double quotes only. An unquoted CR or LF ends a field and is put back
// for the line reader (text_read.h).
// Any thread, on a source and a writer used by that thread only.
#pragma once

#include "foundation/text/char_src.h"
#include "foundation/text/text_stream.h"

// One comma-separated field. Double quotes group (and are not written); a
// double quote right after the one that closed a quoted part writes one
// double quote and opens quoting again, so "" inside quotes is one quote.
// Outside quotes a comma ends the field and is consumed (true); a CR or LF
// ends it and is put back. The end of input, or a line end, gives true when
// any character was written.
bool ReadCSVField(LCharSrc& src, LTextWriter& out);

// After skipping blanks, a text in single or double quotes: a doubled quote
// character inside stands for one; an unquoted CR or LF ends the text unless
// `allow_line_ends`. A text that does not begin with a quote is read as one
// word in the line. True when a quoted text (even an empty one) or a word was
// read.
bool ReadQuoted(LCharSrc& src, LTextWriter& out, bool allow_line_ends);

// A field that begins with a quote is read with ReadQuoted and whatever
// follows the closing quote up to the delimiter (consumed) is dropped; any
// other field is a plain delimited field (ReadField, delimiter consumed).
bool ReadFieldQuoted(LCharSrc& src, LTextWriter& out, char delimiter, bool allow_line_ends);

// Writes the text bare when it holds no white space and no double quote and
// quoting is not forced; otherwise in double quotes with every inner double
// quote doubled. A null text writes nothing, or "" when quoting is forced.
void WriteQuoted(const char* text, LTextWriter& out, bool always_quote);
