// Level window test helpers: a fixture that makes one module window of a
// level kind with its driver on a manual host, from the application's
// resources, and reads chunks into it as a document would.
// The test's thread only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/records/chunk_format.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/chunk_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

namespace level_window_support {

using Bytes = std::vector<uint8_t>;

// `Window` is made as (manager, no window parent, [host,] driver): kinds
// whose constructor takes the host get it.
template <class Window, class Driver>
class LevelWindowTest : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    if constexpr (std::is_constructible_v<Window, LHandler*, LPane*, LAsyncHost*, Driver*>) {
      window = std::make_unique<Window>(&manager, nullptr, &host, &driver);
    } else {
      window = std::make_unique<Window>(&manager, nullptr, &driver);
    }
  }
  void TearDown() override {
    window.reset();
    window_support::WindowTest::TearDown();
  }

  // Reads `inner` as the window's chunks, inside a parent chunk.
  void ReadChunks(const Bytes& inner) {
    std::vector<uint8_t> bytes = chunk_test::InParentChunk(inner);
    LVectorStrm stream(bytes, 0);
    LChunkReader parent(stream);
    window->ReadChunk(parent);
  }

  window_support::WindowOwner manager;
  engine_test::ManualHost host;
  Driver driver{nullptr, &host};
  std::unique_ptr<Window> window;
};

}  // namespace level_window_support
