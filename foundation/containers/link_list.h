// The intrusive singly linked list every listed framework object sits in.
// An object derives from SSLink; its next pointer is null while it is in no
// list, and every list ends at one process-wide end link (whose next is
// itself), so a link is "linked" exactly when its next is not null and can be
// in at most one list at a time. Adding a link that is already linked does
// nothing. A plain list never owns its elements: its destructor unlinks them;
// DeleteAll deletes them through their virtual destructors.
// All operations are O(1) except At, Remove, PopBack, Count and the walks.
// Not thread-safe: the list's owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

class SSLinkList;

class SSLink {
 public:
  constexpr SSLink() noexcept = default;
  // A copy is a new object: it is in no list.
  constexpr SSLink(const SSLink&) noexcept {}
  SSLink& operator=(const SSLink&) noexcept { return *this; }
  virtual ~SSLink() = default;

  bool IsLinked() const noexcept { return m_next != nullptr; }
  // The following link; the end link (End()) after the last element.
  SSLink* Next() const noexcept { return m_next; }

  // The one link every list ends at.
  static SSLink* End() noexcept { return &s_end; }

 private:
  friend class SSLinkList;
  struct EndTag {};
  constexpr explicit SSLink(EndTag) noexcept : m_next(this) {}
  static SSLink s_end;

  SSLink* m_next = nullptr;
};

class SSLinkList {
 public:
  SSLinkList() noexcept { m_head.m_next = SSLink::End(); }
  SSLinkList(const SSLinkList&) = delete;
  SSLinkList& operator=(const SSLinkList&) = delete;
  SSLinkList(SSLinkList&& other) noexcept : SSLinkList() { other.MoveAllTo(*this); }
  SSLinkList& operator=(SSLinkList&& other) noexcept {
    if (this != &other) {
      UnlinkAll();
      other.MoveAllTo(*this);
    }
    return *this;
  }
  ~SSLinkList() { UnlinkAll(); }

  bool IsEmpty() const noexcept { return m_head.m_next == SSLink::End(); }
  // The first and the last element, or null when empty.
  SSLink* First() const noexcept { return IsEmpty() ? nullptr : m_head.m_next; }
  SSLink* Last() const noexcept { return IsEmpty() ? nullptr : m_last; }
  uint32_t Count() const noexcept;

  // Each is ignored (false) when the link is null or already in a list.
  bool PushFront(SSLink* link) noexcept;
  bool PushBack(SSLink* link) noexcept;
  // Inserts after `after`, an element of this list, or at the front when
  // `after` is null. Also ignored when `after` is in no list.
  bool InsertAfter(SSLink* link, SSLink* after) noexcept;

  // Unlinks and returns the first / last element, or null when empty.
  SSLink* PopFront() noexcept;
  SSLink* PopBack() noexcept;
  // Unlinks `link` from this list; false when it is not in this list.
  bool Remove(SSLink* link) noexcept;
  // The element at a 0-based index, or null.
  SSLink* At(uint32_t index) const noexcept;

  // Appends every element to `other`, leaving this list empty.
  void MoveAllTo(SSLinkList& other) noexcept;
  // Unlinks every element without deleting it.
  void UnlinkAll() noexcept;
  // Unlinks every element and deletes it.
  void DeleteAll() noexcept;

  // Walks the elements as SSLink& (or as T& with Items<T>()). The walk reads
  // an element's next before handing it out, so the element in hand may be
  // removed or deleted during the walk; no other element may.
  template <typename T>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    Iterator() noexcept = default;
    explicit Iterator(SSLink* at) noexcept : m_at(at), m_next(at->Next()) {}
    T& operator*() const noexcept { return static_cast<T&>(*m_at); }
    T* operator->() const noexcept { return static_cast<T*>(m_at); }
    Iterator& operator++() noexcept {
      m_at = m_next;
      m_next = m_at->Next();
      return *this;
    }
    Iterator operator++(int) noexcept {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const noexcept { return m_at == other.m_at; }

   private:
    SSLink* m_at = nullptr;
    SSLink* m_next = nullptr;
  };

  template <typename T>
  class Range {
   public:
    explicit Range(const SSLinkList& list) noexcept : m_list(list) {}
    Iterator<T> begin() const noexcept { return Iterator<T>(m_list.m_head.m_next); }
    Iterator<T> end() const noexcept { return Iterator<T>(SSLink::End()); }

   private:
    const SSLinkList& m_list;
  };

  Iterator<SSLink> begin() const noexcept { return Iterator<SSLink>(m_head.m_next); }
  Iterator<SSLink> end() const noexcept { return Iterator<SSLink>(SSLink::End()); }
  // The elements seen as T (every element must be a T).
  template <typename T>
  Range<T> Items() const noexcept {
    return Range<T>(*this);
  }

 private:
  // The head's next is the first element; m_last is the head while empty.
  SSLink m_head;
  SSLink* m_last = &m_head;
};
