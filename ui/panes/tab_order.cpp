#include "ui/panes/tab_order.h"

#include <vector>

#include "ui/panes/pane.h"

namespace {

// Whether `pane` goes before `entry` in reading order.
bool ReadsBefore(const CLRect& pane, const CLRect& entry) noexcept {
  if (pane.bottom <= entry.top) return true;  // wholly above
  return pane.top < entry.bottom && (pane.left < entry.left || pane.right < entry.right);
}

// A child worth offering the focus: visible, enabled and partly inside the
// area of the window in which it can be seen.
bool CanTakeTab(LPane& child) {
  if (!child.IsEnabled()) return false;
  LDrawEnv env;
  child.GetDrawEnv(env);
  CLRect in_window = child.Frame();
  in_window.Offset(env.origin.x, env.origin.y);
  return env.clip.IntersectsRect(in_window);
}

}  // namespace

bool BuildTabOrder(const SSLinkList& children, LArray<uint32_t>& order) {
  order.RemoveAll();
  std::vector<const LPane*> panes;  // the children in list order
  for (const LPane& child : children.Items<LPane>()) panes.push_back(&child);
  for (uint32_t index = 0; index < panes.size(); ++index) {
    const CLRect& frame = panes[index]->Frame();
    uint32_t at = 0;
    while (at < order.Count() && !ReadsBefore(frame, panes[order[at] - 1]->Frame())) ++at;
    if (!order.Insert(at, index + 1)) return false;
  }
  return true;
}

bool TabNext(const SSLinkList& children, LPane* const& focused_child, LArray<uint32_t>& order,
             bool keep_order, bool backward) {
  if (!keep_order || order.IsEmpty()) BuildTabOrder(children, order);
  std::vector<LPane*> panes;
  for (LPane& child : children.Items<LPane>()) panes.push_back(&child);

  // The order's entries that still name a child.
  std::vector<LPane*> sequence;
  for (const uint32_t index : order) {
    if (index >= 1 && index <= panes.size()) sequence.push_back(panes[index - 1]);
  }
  const int64_t count = static_cast<int64_t>(sequence.size());
  int64_t start = -1;
  for (int64_t at = 0; at < count; ++at) {
    if (sequence[at] == focused_child) start = at;
  }

  bool wrapped = start < 0;
  const int64_t step = backward ? -1 : 1;
  // With no focused child the search starts just outside the order.
  int64_t at = start >= 0 ? start : (backward ? count : -1);
  for (int64_t tried = 0; tried < count; ++tried) {
    at += step;
    if (at >= count || at < 0) {
      if (start < 0) break;  // every child was offered once
      at = backward ? count - 1 : 0;
      wrapped = true;
    }
    if (at == start) break;
    LPane* const candidate = sequence[at];
    if (!CanTakeTab(*candidate)) continue;
    const LPane* const before = focused_child;
    candidate->TabFocus(backward, true);
    if (focused_child != before) return wrapped;
  }
  return true;
}
