// Pools of reference-counted objects that are expensive to build.
// An object handed out by LObjPool::Get goes back to its pool's free list
// when its last handle goes, state and all, and the next Get hands the same
// object out again. The pool is itself reference-counted: its owner holds one
// reference and every object handed out holds another, so a pool released by
// its owner lives on until the last of its objects has come back. The pool's
// destructor deletes the objects on its free list.
// LRefPtrList is a list that holds one reference to each of its objects.
// Any thread may get and release pooled objects: counts change atomically and
// the free list is guarded by the pool's recursive mutex. An LRefPtrList is
// guarded by its owner.
#pragma once

#include <memory>
#include <mutex>

#include "foundation/containers/handle.h"
#include "foundation/containers/link_list.h"

class LObjPool;

// The base of every pooled object. The link is the free-list entry while the
// object rests in its pool, or its place in an LRefPtrList while in use.
class LPooledObj : public SSLink, public LHandleData {
 public:
  LPooledObj() = default;
  ~LPooledObj() override = default;

  // The pool the object came from; null for an object made outside a pool.
  LObjPool* Pool() const noexcept { return m_pool; }

 protected:
  // Last handle gone: back to the pool, or deleted when there is none.
  void Destroy() override;

 private:
  friend class LObjPool;
  LObjPool* m_pool = nullptr;
};

class LObjPool : public LHandleData {
 public:
  LObjPool() = default;

  // The first object of the free list, or a new one from MakeObject; null
  // only when MakeObject gives none. The object holds a reference to the pool
  // until it comes back.
  LHandle<LPooledObj> Get();

  // How many objects rest on the free list.
  uint32_t FreeCount() const;

 protected:
  // Deletes every object on the free list.
  ~LObjPool() override;
  // Builds a new object for Get.
  virtual std::unique_ptr<LPooledObj> MakeObject() = 0;

 private:
  friend class LPooledObj;
  // Puts an object whose last handle went at the front of the free list and
  // gives up its reference to the pool.
  void Recycle(LPooledObj* object) noexcept;

  mutable std::recursive_mutex m_mutex;  // guards m_free
  SSLinkList m_free;
};

// A pool of default-constructed T (derived from LPooledObj).
template <typename T>
class LObjPoolOf final : public LObjPool {
 public:
  LHandle<T> Get() { return LHandle<T>(static_cast<T*>(LObjPool::Get().Get())); }

 protected:
  std::unique_ptr<LPooledObj> MakeObject() override { return std::make_unique<T>(); }
};

// A list that holds one reference to each of its objects and gives them up
// when it is destroyed. An object can be in one such list (or free list) at
// a time; adding one that is already listed does nothing.
class LRefPtrList {
 public:
  LRefPtrList() = default;
  LRefPtrList(const LRefPtrList&) = delete;
  LRefPtrList& operator=(const LRefPtrList&) = delete;
  ~LRefPtrList() { ReleaseAll(); }

  bool IsEmpty() const noexcept { return m_list.IsEmpty(); }
  uint32_t Count() const noexcept { return m_list.Count(); }
  LPooledObj* First() const noexcept { return static_cast<LPooledObj*>(m_list.First()); }

  bool PushBack(LPooledObj* object) noexcept;
  bool PushFront(LPooledObj* object) noexcept;
  // Takes the first object off; the list's reference passes to the handle.
  LHandle<LPooledObj> PopFront() noexcept;
  // Takes the object off and releases the list's reference to it.
  bool Remove(LPooledObj* object) noexcept;
  void ReleaseAll() noexcept;

  SSLinkList::Range<LPooledObj> Items() const noexcept { return m_list.Items<LPooledObj>(); }

 private:
  SSLinkList m_list;
};
