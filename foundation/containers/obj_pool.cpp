/*
 * Moves reference-counted objects between a free list and their users. Get pops a resting object
 * or builds one and takes a pool reference for it; Destroy leads to Recycle, which relinks the
 * object and gives that reference back. The list functions pair each link with one Retain and each
 * unlink with one Release.
 */
#include "foundation/containers/obj_pool.h"

void LPooledObj::Destroy() {
  if (m_pool) {
    m_pool->Recycle(this);
  } else {
    delete this;
  }
}

LHandle<LPooledObj> LObjPool::Get() {
  LPooledObj* object = nullptr;
  {
    // Only the pop needs the lock; MakeObject runs outside it, so a slow build holds up no other
    // thread.
    std::lock_guard lock(m_mutex);
    object = static_cast<LPooledObj*>(m_free.PopFront());
  }
  if (!object) {
    object = MakeObject().release();
    if (!object) return {};
  }
  Retain();  // the object's reference to its pool
  object->m_pool = this;
  return LHandle<LPooledObj>(object);
}

uint32_t LObjPool::FreeCount() const {
  std::lock_guard lock(m_mutex);
  return m_free.Count();
}

void LObjPool::Recycle(LPooledObj* object) noexcept {
  {
    std::lock_guard lock(m_mutex);
    m_free.PushFront(object);
  }
  // Outside the lock: this may be the pool's last reference, and the pool
  // with its mutex goes with it.
  Release();
}

LObjPool::~LObjPool() { m_free.DeleteAll(); }

bool LRefPtrList::PushBack(LPooledObj* object) noexcept {
  // Tested before Retain, so a refused object keeps its count.
  if (!object || object->IsLinked()) return false;
  object->Retain();
  m_list.PushBack(object);
  return true;
}

bool LRefPtrList::PushFront(LPooledObj* object) noexcept {
  if (!object || object->IsLinked()) return false;
  object->Retain();
  m_list.PushFront(object);
  return true;
}

LHandle<LPooledObj> LRefPtrList::PopFront() noexcept {
  auto* object = static_cast<LPooledObj*>(m_list.PopFront());
  if (!object) return {};
  LHandle<LPooledObj> handle(object);
  object->Release();
  return handle;
}

bool LRefPtrList::Remove(LPooledObj* object) noexcept {
  if (!m_list.Remove(object)) return false;
  object->Release();
  return true;
}

void LRefPtrList::ReleaseAll() noexcept {
  while (auto* object = static_cast<LPooledObj*>(m_list.PopFront())) object->Release();
}
