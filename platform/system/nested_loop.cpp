#include "platform/system/nested_loop.h"

namespace platform {
namespace {

int g_depth = 0;

}  // namespace

NestedLoop::NestedLoop() noexcept { ++g_depth; }

NestedLoop::~NestedLoop() { --g_depth; }

int NestedLoopDepth() noexcept { return g_depth; }

}  // namespace platform
