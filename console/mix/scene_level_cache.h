// A plain copy of every scene's 512 levels, in scene-list order, for the
// scene mix of the console's output computation: the worker reads these
// blocks every turn instead of walking the scene records, which the main
// thread edits. The cache listens to the scene set and follows it: a scene's
// levels changing copies its block again, an insertion adds a block, a
// removal frees one, a move moves the block itself (its levels are not
// copied). Block byte k is the level of slot k + 1.
// Threads: the set's edits reach the cache on the main thread, which changes
// the blocks under the engine host's work lock; the worker reads Count and
// Levels under the same lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/threads/async.h"

class CSceneSet;
class LRec;
struct LRecChange;

class CCslSceneLevelCache {
 public:
  static constexpr uint32_t kChannels = 512;
  using Block = std::array<uint8_t, kChannels>;

  // One block per scene of `set` (which may be null), then listens to it.
  CCslSceneLevelCache(LAsyncHost* host, CSceneSet* set);
  ~CCslSceneLevelCache();
  CCslSceneLevelCache(const CCslSceneLevelCache&) = delete;
  CCslSceneLevelCache& operator=(const CCslSceneLevelCache&) = delete;

  // Follows another scene set (one read in place of the old), rebuilding
  // every block.
  void SetSceneSet(CSceneSet* set);

  // Under the engine lock.
  uint32_t Count() const noexcept { return static_cast<uint32_t>(m_blocks.size()); }
  std::span<const uint8_t, kChannels> Levels(uint32_t n) const noexcept { return *m_blocks[n]; }

  // Levels 1..512 of a scene's 'turn' field (the start code skipped); zeros
  // past its end.
  static void CopySceneLevels(const LRec* scene, Block& block) noexcept;

 private:
  static void OnChange(void* context, LRecChange& change);
  void AddScene(uint32_t n);
  void RemoveAt(uint32_t n);
  void MoveBlock(uint32_t from, uint32_t to);
  void RecopyScene(const LRec* scene);
  void Detach();

  LAsyncHost* const m_host;
  CSceneSet* m_set = nullptr;
  std::vector<std::unique_ptr<Block>> m_blocks;
};
