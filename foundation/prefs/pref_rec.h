// Typed records in the preference store: one preference node per record, one
// key per field, child nodes for nested records, record lists and string
// arrays. Keyed by tag throughout, so the order of fields does not matter.
// A field's key is the text of its tag (FourCCToText: 'i   ' gives "i");
// fields of tag 0 and of unknown types have none.
//   signed, unsigned, byte   PutInt
//   float                    the number text with the field's precision
//   string                   the text
//   array of int or uint     PutIntArray (widened to 64 bits)
//   array of bytes           the bytes
//   array of floats          PutNumArray
//   array of strings         child node, rebuilt: "s0", "s1", ...
//   nested record            child node holding its fields
//   record list              child node, rebuilt: one child per item named
//                            "a0", "a1", ..., a null item an empty node
//                            (read back as null where the list keeps nulls)
// List and string-array nodes are removed before they are rebuilt, so no
// stale item survives a shrinking list.
// Main thread only.
#pragma once

#include "foundation/prefs/pref_node.h"
#include "foundation/records/rec.h"

// LRec::SaveToPrefs(node, record) writes every field of the record under
// `node`; nothing for a null record.
//
// LRec::LoadFromPrefs(node, record) resets the record (announced), then reads
// every field that has a key: a missing key leaves the field at its default.
// Values are stored through the record edits without undo, so real changes
// are announced. Child nodes are only looked up, never created. List items
// always take the field's item schema; a list whose item schema is not
// registered is left empty.
