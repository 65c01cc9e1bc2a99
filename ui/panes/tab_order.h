// The Tab key's order among the children of a frame: reading order of the
// children's frames, rows from top to bottom and left to right within a row.
// The order is built by taking the children in list order and inserting each
// before the first entry it lies wholly above, or whose row it shares while
// starting further left (or ending further left); otherwise it goes last, so
// children that compare equal keep their list order. It is kept as 1-based
// child indexes.
// TabNext moves the focus from the frame's focused child to the next child
// (the previous one going backward) that is visible, enabled, at least partly
// inside its visible clip area, and takes the focus when its TabFocus is
// called (the frame's focused child changes). Past the end the search wraps
// once; it ends when it comes back to where it started.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/containers/link_list.h"

class LPane;

// Rebuilds `order` from `children` (every element an LPane). False when
// memory runs out.
bool BuildTabOrder(const SSLinkList& children, LArray<uint32_t>& order);

// `focused_child` is the frame's own field, read again after each offer.
// Unless `keep_order` (and a kept order exists) the order is rebuilt first.
// Answers false when the focus moved without wrapping, true when it wrapped
// or no child took it; starting without a focused child counts as a wrap.
bool TabNext(const SSLinkList& children, LPane* const& focused_child, LArray<uint32_t>& order,
             bool keep_order, bool backward);
