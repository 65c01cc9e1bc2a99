// Reference-counted shared objects and their owning handle.
// The count lives in the object and changes with atomic increments and
// decrements; a new object starts at 0 and the first handle raises it to 1.
// When a release brings the count to 0 or below, the object's Destroy() runs
// (by default `delete this`). A handle retains the new object before it
// releases the old one, so assigning a handle its own object is safe.
// Any thread may copy and release handles; the objects' contents are guarded
// by whoever changes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

class LHandleData {
 public:
  LHandleData() = default;
  LHandleData(const LHandleData&) = delete;
  LHandleData& operator=(const LHandleData&) = delete;

  void Retain() const noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept {
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) {
      const_cast<LHandleData*>(this)->Destroy();
    }
  }
  int32_t RefCount() const noexcept { return m_count.load(std::memory_order_relaxed); }

 protected:
  virtual ~LHandleData() = default;
  // Runs when the last reference goes; objects that live in a block of their
  // own making (strings) or go back to a pool override it.
  virtual void Destroy() { delete this; }

 private:
  mutable std::atomic<int32_t> m_count{0};
};

// The owning pointer to an LHandleData object (or a class derived from it).
template <typename T = LHandleData>
class LHandle {
 public:
  LHandle() noexcept = default;
  explicit LHandle(T* raw) noexcept : m_ptr(raw) {
    if (m_ptr) m_ptr->Retain();
  }
  LHandle(const LHandle& other) noexcept : LHandle(other.m_ptr) {}
  LHandle(LHandle&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
  template <typename U>
  LHandle(const LHandle<U>& other) noexcept : LHandle(other.Get()) {}
  ~LHandle() { Assign(nullptr); }

  LHandle& operator=(const LHandle& other) noexcept {
    Assign(other.m_ptr);
    return *this;
  }
  LHandle& operator=(LHandle&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(m_ptr, std::exchange(other.m_ptr, nullptr));
      if (old) old->Release();
    }
    return *this;
  }

  // Retains `raw` first, then releases what the handle held.
  void Assign(T* raw) noexcept {
    if (raw) raw->Retain();
    T* old = std::exchange(m_ptr, raw);
    if (old) old->Release();
  }
  void Reset() noexcept { Assign(nullptr); }

  T* Get() const noexcept { return m_ptr; }
  T* operator->() const noexcept { return m_ptr; }
  T& operator*() const noexcept { return *m_ptr; }
  explicit operator bool() const noexcept { return m_ptr != nullptr; }

  // Identity, not content.
  template <typename U>
  static bool SameAs(const LHandle& a, const LHandle<U>& b) noexcept {
    return static_cast<const void*>(a.Get()) == static_cast<const void*>(b.Get());
  }

 private:
  T* m_ptr = nullptr;
};
