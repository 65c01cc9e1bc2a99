#include "foundation/containers/patricia.h"

#include <algorithm>
#include <cstring>
#include <vector>

LPatNode::LPatNode() noexcept : m_bit(-1), m_left(this), m_right(this), m_key(nullptr), m_length(0) {}

LPatNode::LPatNode(const char* key, uint32_t length) noexcept
    : m_bit(-1), m_left(this), m_right(this), m_key(key), m_length(key ? length : 0) {}

LPatNode::~LPatNode() {
  if (IsHead() && m_key == nullptr) DeleteAll(*this);
}

uint32_t LPatNode::GetBit(uint32_t i) const noexcept {
  if (i / 8 >= m_length) return 0;
  return (static_cast<uint8_t>(m_key[i / 8]) >> (i % 8)) & 1u;
}

bool LPatNode::Equals(const LPatNode& other) const noexcept {
  // Compared as C texts: the first NUL ends a key.
  const std::string_view a(m_key ? m_key : "", m_key ? strnlen(m_key, m_length) : 0);
  const std::string_view b(other.m_key ? other.m_key : "",
                           other.m_key ? strnlen(other.m_key, other.m_length) : 0);
  return a == b;
}

LPatNode* LPatNode::Find(LPatNode& head, const LPatNode& probe) noexcept {
  if (probe.m_length == 0 || !probe.m_key || probe.m_key[0] == '\0') return head.m_empty_key;
  LPatNode* p = &head;
  LPatNode* x = head.m_left;
  while (p->m_bit < x->m_bit) {
    p = x;
    x = x->LinkFor(probe.GetBit(static_cast<uint32_t>(x->m_bit)));
  }
  if (x->IsHead()) return nullptr;
  return x->Equals(probe) ? x : nullptr;
}

LPatNode* LPatNode::Insert(LPatNode& head, std::unique_ptr<LPatNode>& node) {
  if (!node) return nullptr;
  LPatNode& added = *node;
  if (added.m_length == 0 || !added.m_key || added.m_key[0] == '\0') {
    if (head.m_empty_key) return head.m_empty_key;
    head.m_empty_key = node.release();
    return nullptr;
  }

  // 1. The node a search ends on.
  LPatNode* p = &head;
  LPatNode* x = head.m_left;
  while (p->m_bit < x->m_bit) {
    p = x;
    x = x->LinkFor(added.GetBit(static_cast<uint32_t>(x->m_bit)));
  }
  if (!x->IsHead() && x->Equals(added)) return x;

  // 2. The critical bit: where the keys first differ, or, against the head,
  // the new key's first 1 bit. Never past the longer key's last bit.
  const uint32_t limit = 8 * std::max(added.m_length, x->IsHead() ? 0u : x->m_length);
  uint32_t critical = 0;
  if (x->IsHead()) {
    while (critical < limit && added.GetBit(critical) == 0) ++critical;
  } else {
    while (critical < limit && added.GetBit(critical) == x->GetBit(critical)) ++critical;
  }
  // Keys the bits cannot tell apart count as equal.
  if (critical >= limit || critical > static_cast<uint32_t>(INT32_MAX)) return x->IsHead() ? nullptr : x;

  // 3. Where the new node goes.
  p = &head;
  x = head.m_left;
  const auto bit = static_cast<int32_t>(critical);
  while (p->m_bit < x->m_bit && x->m_bit < bit) {
    p = x;
    x = x->LinkFor(added.GetBit(static_cast<uint32_t>(x->m_bit)));
  }

  // 4, 5. Link it in.
  added.m_bit = bit;
  const uint32_t new_bit = added.GetBit(critical);
  added.LinkFor(new_bit) = &added;
  added.LinkFor(new_bit ^ 1u) = x;
  if (p->IsHead()) {
    p->m_left = &added;
  } else {
    p->LinkFor(added.GetBit(static_cast<uint32_t>(p->m_bit))) = &added;
  }
  node.release();
  return nullptr;
}

void LPatNode::DeleteAll(LPatNode& head) noexcept {
  // Down links only ever lead to greater bit indexes, so the nodes below the
  // head form a plain binary tree; it is walked breadth first without
  // recursion (a long chain of keys cannot exhaust the call stack). Up links
  // may point at any node above, so all are collected before any is deleted.
  std::vector<LPatNode*> below;
  auto collect_down_links = [&below](LPatNode* node) {
    for (LPatNode* child : {node->m_left, node->m_right}) {
      if (child != node && child->m_bit > node->m_bit) below.push_back(child);
    }
  };
  collect_down_links(&head);
  for (size_t i = 0; i < below.size(); ++i) collect_down_links(below[i]);
  for (LPatNode* node : below) delete node;
  head.m_left = head.m_right = &head;
  delete head.m_empty_key;
  head.m_empty_key = nullptr;
}
