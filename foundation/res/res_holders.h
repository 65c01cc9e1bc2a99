// Small holders used beside resource access.
// - LTextRef: a C text and its length that is never null: a null or empty
//   text refers to the shared empty text, with length 0. It does not copy
//   or own the text.
// - LHandleLock: the bytes of one loaded resource, held in place while the
//   lock lives. Resource bytes never move or change once loaded, so holding
//   the resource is all the lock has to do; a null resource gives a null
//   pointer and size 0.
// - LComPtr: holds one reference to a reference-counted platform interface
//   (any type with AddRef and Release); a new interface is retained before
//   the held one is released.
// Each holder is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "foundation/containers/handle.h"
#include "foundation/text/lstr.h"
#include "foundation/res/res_chain.h"

class LTextRef {
 public:
  explicit LTextRef(const char* text) noexcept : LTextRef(text, text ? std::strlen(text) : 0) {}
  LTextRef(const char* text, size_t length) noexcept
      : m_text(text && length > 0 ? text : m_empty.CStr()), m_length(text ? length : 0) {}

  const char* Text() const noexcept { return m_text; }
  size_t Length() const noexcept { return m_length; }
  std::string_view View() const noexcept { return {m_text, m_length}; }

 private:
  LStr m_empty;
  const char* m_text;
  size_t m_length;
};

class LHandleLock {
 public:
  explicit LHandleLock(LHandle<LResData> resource) noexcept : m_resource(std::move(resource)) {}

  const uint8_t* Data() const noexcept { return m_resource ? m_resource->Bytes().data() : nullptr; }
  uint32_t Size() const noexcept {
    return m_resource ? static_cast<uint32_t>(m_resource->Bytes().size()) : 0;
  }
  std::span<const uint8_t> Bytes() const noexcept {
    return m_resource ? m_resource->Bytes() : std::span<const uint8_t>();
  }

 private:
  LHandle<LResData> m_resource;
};

template <typename Interface>
class LComPtr {
 public:
  LComPtr() noexcept = default;
  explicit LComPtr(Interface* held) noexcept { Assign(held); }
  LComPtr(const LComPtr& other) noexcept { Assign(other.m_held); }
  LComPtr& operator=(const LComPtr& other) noexcept {
    Assign(other.m_held);
    return *this;
  }
  ~LComPtr() { Reset(); }

  // Retains the new interface (when there is one), releases the held one
  // (when there is one), then holds the new one.
  void Assign(Interface* other) noexcept {
    if (other) other->AddRef();
    if (m_held) m_held->Release();
    m_held = other;
  }
  void Reset() noexcept {
    if (m_held) std::exchange(m_held, nullptr)->Release();
  }

  Interface* Get() const noexcept { return m_held; }
  Interface* operator->() const noexcept { return m_held; }
  explicit operator bool() const noexcept { return m_held != nullptr; }

 private:
  Interface* m_held = nullptr;
};
