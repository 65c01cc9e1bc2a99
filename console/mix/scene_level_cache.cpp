/*
 * Mirrors the levels of a scene set into plain byte blocks that can be read without touching the
 * records. SetSceneSet builds the blocks and starts listening; after that OnChange turns each
 * relevant edit into one change of the block list. Block n has to stay the copy of scene n, so
 * insertions, removals and moves are replayed with the indexes the set reports.
 */
#include "console/mix/scene_level_cache.h"

#include <algorithm>
#include <cstring>

#include "console/scenes/scene_set.h"
#include "foundation/records/rec.h"

CCslSceneLevelCache::CCslSceneLevelCache(LAsyncHost* host, CSceneSet* set) : m_host(host) { SetSceneSet(set); }

CCslSceneLevelCache::~CCslSceneLevelCache() {
  Detach();
  LHostLock lock(*m_host);
  while (!m_blocks.empty()) m_blocks.pop_back();  // last first
}

void CCslSceneLevelCache::Detach() {
  if (m_set) m_set->RemoveListener(this, &CCslSceneLevelCache::OnChange);
  m_set = nullptr;
}

void CCslSceneLevelCache::SetSceneSet(CSceneSet* set) {
  Detach();
  std::vector<std::unique_ptr<Block>> blocks;
  const uint32_t count = set ? set->Count() : 0;
  blocks.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    blocks.push_back(std::make_unique<Block>());
    CopySceneLevels(set->Scene(i), *blocks.back());
  }
  {
    // The blocks are built without the lock and only swapped in under it, which keeps the worker's
    // wait short. The old ones are freed when the function returns, after the lock is released.
    LHostLock lock(*m_host);
    m_blocks.swap(blocks);
  }
  m_set = set;
  if (m_set) m_set->AddListener(this, &CCslSceneLevelCache::OnChange);
}

void CCslSceneLevelCache::CopySceneLevels(const LRec* scene, Block& block) noexcept {
  block.fill(0);
  if (!scene) return;
  const auto turn = scene->U8Items(kScnTurn);
  const size_t m = std::min<size_t>(turn.size(), kSceneTurnSize);
  // Byte 0 is skipped, so a field of 25 bytes fills slots 1 to 24, and one of 0 or 1 byte leaves
  // the block at zero.
  if (m > 1) std::memcpy(block.data(), turn.data() + 1, m - 1);
}

void CCslSceneLevelCache::AddScene(uint32_t n) {
  auto block = std::make_unique<Block>();
  CopySceneLevels(m_set ? m_set->Scene(n) : nullptr, *block);
  LHostLock lock(*m_host);
  m_blocks.insert(m_blocks.begin() + std::min<size_t>(n, m_blocks.size()), std::move(block));
}

void CCslSceneLevelCache::RemoveAt(uint32_t n) {
  std::unique_ptr<Block> gone;  // freed outside the lock
  LHostLock lock(*m_host);
  if (n >= m_blocks.size()) return;
  gone = std::move(m_blocks[n]);
  m_blocks.erase(m_blocks.begin() + n);
}

void CCslSceneLevelCache::MoveBlock(uint32_t from, uint32_t to) {
  LHostLock lock(*m_host);
  if (from >= m_blocks.size() || to >= m_blocks.size() || from == to) return;
  // The target is the index after the move: with A B C D, moving 1 to 3 gives A C D B, and 3 to 1
  // gives A D B C.
  if (from < to) {
    std::rotate(m_blocks.begin() + from, m_blocks.begin() + from + 1, m_blocks.begin() + to + 1);
  } else {
    std::rotate(m_blocks.begin() + to, m_blocks.begin() + from, m_blocks.begin() + from + 1);
  }
}

void CCslSceneLevelCache::RecopyScene(const LRec* scene) {
  const int32_t n = scene->ListIndex();
  if (n < 0) return;
  // Copied to the stack first, so that the lock covers only the assignment.
  Block levels;
  CopySceneLevels(scene, levels);
  LHostLock lock(*m_host);
  if (static_cast<uint32_t>(n) < m_blocks.size()) *m_blocks[n] = levels;
}

void CCslSceneLevelCache::OnChange(void* context, LRecChange& change) {
  auto* cache = static_cast<CCslSceneLevelCache*>(context);
  const LRec* record = change.record;
  if (!record || !cache->m_set) return;
  if (record == cache->m_set->Root()) {
    if (change.field != kCsnScenes || change.item < 0) return;
    const auto item = static_cast<uint32_t>(change.item);
    switch (change.kind) {
      case LRecChangeKind::kInsert:
        cache->AddScene(item);
        break;
      case LRecChangeKind::kRemove:
        cache->RemoveAt(item);
        break;
      case LRecChangeKind::kMove:
        if (change.extra >= 0) cache->MoveBlock(item, static_cast<uint32_t>(change.extra));
        break;
      default:
        break;
    }
    return;
  }
  const bool levels_changed = change.kind == LRecChangeKind::kValue || change.kind == LRecChangeKind::kInsert ||
                              change.kind == LRecChangeKind::kRemove;
  if (levels_changed && change.field == kScnTurn &&
      record->Parent() == cache->m_set->Root() && record->FieldInParent() == kCsnScenes) {
    cache->RecopyScene(record);
  }
}
