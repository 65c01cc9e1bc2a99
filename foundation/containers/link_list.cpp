/*
 * Keeps a chain that runs from an embedded head link to the shared end link, so inserting at the
 * front, in the middle or into an empty list is the same pointer splice. Each change leaves m_last
 * on the final element, or on the head when there is none. Taking a link out nulls its next
 * pointer, which is what lets an insertion accept it again.
 */
#include "foundation/containers/link_list.h"

// Constant-initialised, so it exists before any list is built, on any thread.
constinit SSLink SSLink::s_end{SSLink::EndTag{}};

uint32_t SSLinkList::Count() const noexcept {
  uint32_t count = 0;
  for (const SSLink* link = m_head.m_next; link != SSLink::End(); link = link->m_next) ++count;
  return count;
}

bool SSLinkList::PushFront(SSLink* link) noexcept { return InsertAfter(link, nullptr); }

bool SSLinkList::PushBack(SSLink* link) noexcept {
  if (!link || link->IsLinked()) return false;
  link->m_next = SSLink::End();
  // In an empty list m_last is the head, so this store also sets the first element.
  m_last->m_next = link;
  m_last = link;
  return true;
}

bool SSLinkList::InsertAfter(SSLink* link, SSLink* after) noexcept {
  if (!link || link->IsLinked()) return false;
  if (!after) after = &m_head;
  if (!after->IsLinked() || after == SSLink::End()) return false;
  link->m_next = after->m_next;
  after->m_next = link;
  if (m_last == after) m_last = link;
  return true;
}

SSLink* SSLinkList::PopFront() noexcept {
  if (IsEmpty()) return nullptr;
  SSLink* first = m_head.m_next;
  m_head.m_next = first->m_next;
  if (m_last == first) m_last = &m_head;
  first->m_next = nullptr;
  return first;
}

SSLink* SSLinkList::PopBack() noexcept {
  if (IsEmpty()) return nullptr;
  // Links do not point back, so the new last element is found by walking; for a single element it
  // is the head.
  SSLink* before = &m_head;
  while (before->m_next != m_last) before = before->m_next;
  SSLink* last = m_last;
  before->m_next = SSLink::End();
  m_last = before;
  last->m_next = nullptr;
  return last;
}

bool SSLinkList::Remove(SSLink* link) noexcept {
  if (!link || !link->IsLinked() || link == SSLink::End()) return false;
  for (SSLink* before = &m_head; before->m_next != SSLink::End(); before = before->m_next) {
    if (before->m_next == link) {
      before->m_next = link->m_next;
      if (m_last == link) m_last = before;
      link->m_next = nullptr;
      return true;
    }
  }
  return false;
}

SSLink* SSLinkList::At(uint32_t index) const noexcept {
  for (SSLink* link = m_head.m_next; link != SSLink::End(); link = link->m_next) {
    if (index-- == 0) return link;
  }
  return nullptr;
}

void SSLinkList::MoveAllTo(SSLinkList& other) noexcept {
  if (IsEmpty() || &other == this) return;
  // The moved chain already ends at the shared end link, so none of its elements is touched.
  other.m_last->m_next = m_head.m_next;
  other.m_last = m_last;
  m_head.m_next = SSLink::End();
  m_last = &m_head;
}

void SSLinkList::UnlinkAll() noexcept {
  while (PopFront()) {
  }
}

void SSLinkList::DeleteAll() noexcept {
  while (SSLink* link = PopFront()) delete link;
}
