/*
 * Checks the byte size, asks the hook, then calls malloc or realloc; overflow, a zero size,
 * refusal and exhausted memory all give null.
 */
#include "foundation/containers/grow_buffer.h"

#include <atomic>
#include <limits>

namespace {

std::atomic<LGrowFailHook> g_fail_hook{nullptr};

// The byte size of count elements, or 0 when it does not fit a size_t.
std::size_t ByteSize(std::size_t count, std::size_t element_size) noexcept {
  // Dividing the limit tests for overflow before multiplying; the zero check guards the division.
  if (element_size != 0 && count > std::numeric_limits<std::size_t>::max() / element_size) {
    return 0;
  }
  return count * element_size;
}

bool HookRefuses(std::size_t bytes) noexcept {
  // One load serves both test and call, so clearing the hook meanwhile cannot cause a null call.
  LGrowFailHook hook = g_fail_hook.load(std::memory_order_acquire);
  return hook && hook(bytes);
}

}  // namespace

void SetGrowFailHook(LGrowFailHook hook) noexcept {
  g_fail_hook.store(hook, std::memory_order_release);
}

namespace grow_detail {

void* Allocate(std::size_t count, std::size_t element_size) noexcept {
  const std::size_t bytes = ByteSize(count, element_size);
  if (bytes == 0 || HookRefuses(bytes)) return nullptr;
  return std::malloc(bytes);
}

void* Reallocate(void* block, std::size_t count, std::size_t element_size) noexcept {
  const std::size_t bytes = ByteSize(count, element_size);
  // Returning before realloc keeps the caller's old block valid.
  if (bytes == 0 || HookRefuses(bytes)) return nullptr;
  return std::realloc(block, bytes);
}

}  // namespace grow_detail
