// The XML form of records: any record tree as an XML document and back,
// named from the schemas' four-character codes, so no record type needs code
// of its own.
// Form: the XML declaration and a line break, then the root's element. A
// record is the element CLASS_TYPE ("YUND_PRMS"); a null list item is the
// empty element YUND_UDNL. Scalar and array fields (those before the first
// nested or list field) are attributes named by their tag text, written only
// when they differ from the default (an array when it has items): integers
// in decimal, floats as number texts with the field's precision, texts up to
// their first NUL (as in the chunk form) with line breaks as LF; array
// items separated by one blank, strings in the quoting form of the text
// utilities ('' for an empty one), bytes as two lower-case hex digits each
// with no separator. A text that holds a line
// break, is at least 33 bytes long and holds no "]]>" is written instead as
// a field element CLASS_TYPE_tag holding a CDATA section. Nested records and
// list items follow as field elements holding record elements. Elements open
// lazily: only the root, list items and present optional nested records
// appear without a value; a start tag closes with ">" and a line break at its
// first child, an element without children ends with "/>", and a line break
// follows every closed element. No indentation.
// Reading resets the record, then takes attributes and field elements by tag
// (unknown ones skipped), through the record edits without undo; new records
// get their schemas from the root's notifier when there is one.
// Threads: as the record tree (rec.h).
#pragma once

#include "foundation/text/char_src.h"
#include "foundation/records/rec.h"
#include "foundation/files/stream.h"

// LRec::WriteXml(stream, record) cuts the stream at its position and writes
// the document of `record` (the null element for a null record).
//
// LRec::ReadXml(source, record) finds the first top-level element named after
// the record's class and type, resets the record and reads the element into
// it. False, leaving the record untouched, when no element matches; false too
// when a nested record read in place, the creation of a record of a known
// schema or a list insertion fails, or a record lies at the depth limit
// (LRec::kMaxDepth; one line is logged).
//
// LRec::WriteXml fails the stream (error 4, one line logged) and writes
// nothing for a tree nested to the depth limit or deeper.
