/*
 * Stores areas as horizontal bands and combines two of them by sweeping down the rows. Combine
 * wraps each operand in a BandWalk, Sweep has CombineEdges merge the column edges at each row
 * where a band starts, and StoreBands turns the result into null, a plain rectangle or a banded
 * object. Offset reuses the sweep with an empty second operand; shrinking goes through Subtract,
 * growing and mapping through UnionOf. The readers step through the words by 2 + 2n and rely on
 * the closing band having no pairs.
 */
#include "ui/geometry/region.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// A band may start at the largest 32-bit value itself, so the end marker is one more and the sweep
// holds y in 64 bits.
constexpr int64_t kNoMoreBands = int64_t{std::numeric_limits<int32_t>::max()} + 1;  // past every band top
// One count word, four for the band with its single pair, and two for the closing band.
constexpr uint32_t kRectWords = 7;  // "7, top, 1, left, right, bottom, 0"

// The band form of a plain rectangle.
struct RectBands {
  explicit RectBands(const CLRect& r) noexcept : words{7, r.top, 1, r.left, r.right, r.bottom, 0} {}
  int32_t words[kRectWords];
};

// One operand of the sweep: its band words and the current band's pairs.
class BandWalk {
 public:
  // Only borrows the words, so the array must outlive the walk and stay unchanged. With a null
  // pointer and count 0 the walk is finished at once and nothing is read.
  BandWalk(const int32_t* words, uint32_t count) noexcept : m_words(words), m_count(count) {}

  int64_t NextTop() const noexcept { return m_at < m_count ? int64_t{m_words[m_at]} : kNoMoreBands; }
  // Makes every band that starts at `y` current (the last of them wins: a
  // band of zero height covers nothing).
  void Advance(int64_t y) noexcept {
    while (m_at < m_count && m_words[m_at] == y) {
      m_pair_count = static_cast<uint32_t>(m_words[m_at + 1]);
      m_pairs = m_words + m_at + 2;
      m_at += 2 + 2 * m_pair_count;
    }
  }
  // Empty until the first band is current, so rows above an operand count as outside it.
  std::span<const int32_t> Edges() const noexcept { return {m_pairs, 2 * m_pair_count}; }

 private:
  const int32_t* m_words;
  uint32_t m_count;
  // Word 0 is the count, so the first band starts at index 1.
  uint32_t m_at = 1;
  const int32_t* m_pairs = nullptr;
  uint32_t m_pair_count = 0;
};

// Merges two sorted edge lists, toggling inside and outside at each edge. With a = 0, 10 and b =
// 5, 15, OR gives 0, 15, AND gives 5, 10 and XOR gives 0, 5, 10, 15. `keep` must be false when
// both inputs are false, or the output would not close into pairs.
template <typename OpFn>
bool CombineEdges(std::span<const int32_t> a, std::span<const int32_t> b, OpFn keep, LArray<int32_t>& out) {
  out.RemoveAll();
  size_t i = 0;
  size_t j = 0;
  bool in_a = false;
  bool in_b = false;
  bool covered = false;
  while (i < a.size() || j < b.size()) {
    int32_t x = std::numeric_limits<int32_t>::max();
    if (i < a.size()) x = a[i];
    if (j < b.size()) x = std::min(x, b[j]);
    // An edge value shared by both ends of a collapsed pair toggles twice.
    while (i < a.size() && a[i] == x) {
      in_a = !in_a;
      ++i;
    }
    while (j < b.size() && b[j] == x) {
      in_b = !in_b;
      ++j;
    }
    // Decided only after every edge at x has toggled: for OR, 0..5 and 5..9 stay covered across 5
    // and come out as one pair 0..9.
    const bool now = keep(in_a, in_b);
    if (now != covered) {
      if (!out.Append(x)) return false;
      covered = now;
    }
  }
  return true;
}

// Walks both band lists by y, combines the pairs of each step and appends a
// band whenever the combined pairs change. Leaves `out` with word 0 filled
// in, or just word 0 when nothing is covered. False when memory runs out.
template <typename OpFn>
bool Sweep(BandWalk a, BandWalk b, OpFn keep, LArray<int32_t>& out) {
  out.RemoveAll();
  // Holds the place of the count until the end, and lets index 0 stand for no band yet.
  if (!out.Append(0)) return false;
  LArray<int32_t> edges;
  uint32_t last_band = 0;  // index of the last band appended; 0: none yet
  while (true) {
    const int64_t y = std::min(a.NextTop(), b.NextTop());
    if (y == kNoMoreBands) break;
    a.Advance(y);
    b.Advance(y);
    if (!CombineEdges(a.Edges(), b.Edges(), keep, edges)) return false;
    const uint32_t pair_count = edges.Count() / 2;
    // Before any band is written, a step without pairs is skipped, so the first band always covers
    // something. Later, a step that repeats the last pairs merely extends that band: equal columns
    // in rows 0..5 and 5..9 become one band 0..9.
    const bool same = last_band == 0 ? pair_count == 0
                                     : static_cast<uint32_t>(out[last_band + 1]) == pair_count &&
                                           std::equal(edges.begin(), edges.end(), out.Data() + last_band + 2);
    if (same) continue;
    last_band = out.Count();
    if (!out.Append(static_cast<int32_t>(y)) || !out.Append(static_cast<int32_t>(pair_count)) ||
        !out.InsertN(out.Count(), edges.Count(), edges.Data())) {
      return false;
    }
  }
  out[0] = static_cast<int32_t>(out.Count());
  return true;
}

// Bounds of a normal band array of more than one band.
CLRect BandBounds(const LArray<int32_t>& words) {
  // The first band has pairs, so its top is the region's top. The bottom is set by each band
  // without pairs; the closing one comes last and wins.
  CLRect bounds{std::numeric_limits<int32_t>::max(), words[1], std::numeric_limits<int32_t>::min(), 0};
  uint32_t at = 1;
  while (at < words.Count()) {
    const uint32_t pair_count = static_cast<uint32_t>(words[at + 1]);
    if (pair_count == 0) {
      bounds.bottom = words[at];
    } else {
      bounds.left = std::min(bounds.left, words[at + 2]);
      // Pairs are sorted, so the first x1 and the last x2 are the band's extremes; with two pairs
      // the last x2 is at + 5.
      bounds.right = std::max(bounds.right, words[at + 1 + 2 * pair_count]);
    }
    at += 2 + 2 * pair_count;
  }
  return bounds;
}

}  // namespace

// Each operation yields false for a pixel outside both operands, which Sweep needs to end on a
// band without pairs.
bool CLRegion::Keep(Op op, bool in_this, bool in_other) noexcept {
  switch (op) {
    case Op::kAnd: return in_this && in_other;
    case Op::kOr: return in_this || in_other;
    case Op::kXor: return in_this != in_other;
    case Op::kSubtract: return in_this && !in_other;
  }
  return false;
}

CLRegion CLRegion::Create(const CLRect& rect) {
  CLRegion region;
  region.SetRect(rect);
  return region;
}

void CLRegion::SetRect(const CLRect& rect) {
  if (rect.IsEmpty()) {
    m_data.Reset();
    return;
  }
  StoreRect(rect);
}

void CLRegion::StoreRect(const CLRect& rect) {
  // Other handles may share the object, so it is replaced rather than changed; nothing is copied
  // because both fields are overwritten.
  if (!m_data || m_data->RefCount() > 1) m_data.Assign(new Data);
  m_data->bounds = rect;
  m_data->bands.RemoveAll();
}

void CLRegion::StoreBands(LArray<int32_t>&& words) {
  if (words.Count() <= 1) {
    m_data.Reset();
    return;
  }
  // Since the first band has pairs and the last has none, seven words can only be a single
  // rectangle, which is kept without bands.
  if (words.Count() == kRectWords) {
    StoreRect(CLRect{words[3], words[1], words[4], words[5]});
    return;
  }
  if (!m_data || m_data->RefCount() > 1) m_data.Assign(new Data);
  m_data->bounds = BandBounds(words);
  m_data->bands = std::move(words);
}

CLRect CLRegion::Bounds() const noexcept { return m_data ? m_data->bounds : CLRect{}; }

std::span<const int32_t> CLRegion::BandWords() const noexcept {
  if (!m_data) return {};
  return m_data->bands.Span();
}

bool CLRegion::Contains(CLPoint point) const noexcept {
  if (!m_data || !m_data->bounds.Contains(point)) return false;
  const LArray<int32_t>& words = m_data->bands;
  if (words.IsEmpty()) return true;
  uint32_t at = 1;
  while (at < words.Count()) {
    const uint32_t pair_count = static_cast<uint32_t>(words[at + 1]);
    const uint32_t next = at + 2 + 2 * pair_count;
    if (next >= words.Count()) return false;  // at or below the last band's top
    // The bounds test ruled out rows above the first band, so the first band that ends below the
    // point is the one holding it.
    if (point.y < words[next]) {
      for (uint32_t p = 0; p < pair_count; ++p) {
        if (words[at + 2 + 2 * p] <= point.x && point.x < words[at + 3 + 2 * p]) return true;
      }
      return false;
    }
    at = next;
  }
  return false;
}

bool CLRegion::IntersectsRect(const CLRect& rect) const noexcept {
  if (!m_data || !m_data->bounds.Overlaps(rect)) return false;
  const LArray<int32_t>& words = m_data->bands;
  if (words.IsEmpty()) return true;
  if (words.Count() < 2) return false;
  uint32_t at = 1;
  while (at < words.Count()) {
    const uint32_t pair_count = static_cast<uint32_t>(words[at + 1]);
    const uint32_t next = at + 2 + 2 * pair_count;
    if (next >= words.Count()) break;
    // Overlapping bounds are not enough, as the rectangle may sit in a gap. It can also span
    // several bands, so a miss in one moves on to the next.
    if (words[at] < rect.bottom && rect.top < words[next]) {
      for (uint32_t p = 0; p < pair_count; ++p) {
        if (words[at + 2 + 2 * p] < rect.right && rect.left < words[at + 3 + 2 * p]) return true;
      }
    }
    at = next;
  }
  return false;
}

bool CLRegion::Equals(const CLRegion& other) const noexcept {
  // Covers two null regions as well as two handles to one object.
  if (m_data.Get() == other.m_data.Get()) return true;
  if (!m_data || !other.m_data) return false;
  const LArray<int32_t>& mine = m_data->bands;
  const LArray<int32_t>& theirs = other.m_data->bands;
  // A single rectangle never keeps a band array, so a banded region and an unbanded one cannot
  // cover the same area.
  if (mine.IsEmpty() != theirs.IsEmpty()) return false;
  if (mine.IsEmpty()) return m_data->bounds == other.m_data->bounds;
  return mine.Count() == theirs.Count() && std::equal(mine.begin(), mine.end(), theirs.begin());
}

// Both regions must be non-null; the callers check this before coming here.
void CLRegion::Combine(const CLRegion& other, Op op) {
  // Keep the other operand alive: it may be this very region.
  const LHandle<Data> keep_other = other.m_data;
  // This second handle makes the object count as shared, so the result goes into a new object and
  // the words being walked stay intact.
  const LHandle<Data> keep_mine = m_data;
  const RectBands mine_rect(keep_mine->bounds);
  const RectBands other_rect(keep_other->bounds);
  const BandWalk a = keep_mine->bands.IsEmpty() ? BandWalk(mine_rect.words, kRectWords)
                                                : BandWalk(keep_mine->bands.Data(), keep_mine->bands.Count());
  const BandWalk b = keep_other->bands.IsEmpty()
                         ? BandWalk(other_rect.words, kRectWords)
                         : BandWalk(keep_other->bands.Data(), keep_other->bands.Count());
  LArray<int32_t> out;
  if (!Sweep(a, b, [op](bool in_a, bool in_b) { return Keep(op, in_a, in_b); }, out)) {
    m_data.Reset();
    return;
  }
  StoreBands(std::move(out));
}

void CLRegion::Intersect(const CLRegion& other) {
  if (!m_data) return;
  CLRect common = m_data->bounds;
  common.Intersect(other.Bounds());
  // A null `other` has all-zero bounds and ends here too, so other.m_data can be dereferenced
  // below.
  if (common.IsEmpty()) {
    m_data.Reset();
    return;
  }
  if (m_data->bands.IsEmpty() && other.m_data->bands.IsEmpty()) {
    StoreRect(common);
    return;
  }
  Combine(other, Op::kAnd);
}

void CLRegion::Union(const CLRegion& other) {
  if (!other.m_data) return;
  if (!m_data) {
    // Shares the other object instead of copying it; a later change to either region separates
    // them.
    m_data = other.m_data;
    return;
  }
  Combine(other, Op::kOr);
}

void CLRegion::Xor(const CLRegion& other) {
  if (!other.m_data) return;
  if (!m_data) {
    m_data = other.m_data;
    return;
  }
  if (Equals(other)) {
    m_data.Reset();
    return;
  }
  Combine(other, Op::kXor);
}

void CLRegion::Subtract(const CLRegion& other) {
  // When the bounds are apart nothing can be removed, so the object stays as it is, shared or not.
  if (!m_data || !other.m_data || !m_data->bounds.Overlaps(other.m_data->bounds)) return;
  Combine(other, Op::kSubtract);
}

void CLRegion::Offset(int32_t h, int32_t v) {
  if (!m_data || (h == 0 && v == 0)) return;
  if (m_data->bands.IsEmpty()) {
    CLRect moved = m_data->bounds;
    moved.Offset(h, v);
    // SetRect rather than StoreRect, because a rectangle squeezed flat at a limit must become
    // null.
    SetRect(moved);
    return;
  }
  // Move every word, then sweep the moved list alone: that drops pairs and
  // bands that collapsed at a limit and restores the normal form.
  const LArray<int32_t>& words = m_data->bands;
  LArray<int32_t> moved;
  if (!moved.Assign(words)) {
    m_data.Reset();
    return;
  }
  uint32_t at = 1;
  while (at < moved.Count()) {
    const uint32_t pair_count = static_cast<uint32_t>(moved[at + 1]);
    // Saturating keeps the tops and edges in non-decreasing order, which the sweep depends on,
    // though neighbours may become equal.
    moved[at] = SaturatingAdd(moved[at], v);
    for (uint32_t e = 0; e < 2 * pair_count; ++e) moved[at + 2 + e] = SaturatingAdd(moved[at + 2 + e], h);
    at += 2 + 2 * pair_count;
  }
  LArray<int32_t> out;
  if (!Sweep(BandWalk(moved.Data(), moved.Count()), BandWalk(nullptr, 0),
             [](bool in_a, bool in_b) { return in_a || in_b; }, out)) {
    m_data.Reset();
    return;
  }
  StoreBands(std::move(out));
}

bool CLRegion::GetRects(LArray<CLRect>& rects) const {
  if (!m_data) return true;
  const LArray<int32_t>& words = m_data->bands;
  if (words.IsEmpty()) return rects.Append(m_data->bounds);
  uint32_t at = 1;
  while (at < words.Count()) {
    const uint32_t pair_count = static_cast<uint32_t>(words[at + 1]);
    const uint32_t next = at + 2 + 2 * pair_count;
    if (next >= words.Count()) break;
    for (uint32_t p = 0; p < pair_count; ++p) {
      // A band's bottom is the next band's top. The words 11, 0, 1, 0, 10, 5, 1, 0, 4, 9, 0 give
      // columns 0..10 in rows 0..5 and columns 0..4 in rows 5..9.
      if (!rects.Append(CLRect{words[at + 2 + 2 * p], words[at], words[at + 3 + 2 * p], words[next]})) return false;
    }
    at = next;
  }
  return true;
}

CLRegion CLRegion::UnionOf(std::span<const CLRect> rects) {
  std::vector<CLRegion> parts;
  parts.reserve(rects.size());
  for (const CLRect& rect : rects) {
    if (!rect.IsEmpty()) parts.push_back(Create(rect));
  }
  // Pairwise merging keeps every sweep's inputs balanced.
  while (parts.size() > 1) {
    size_t kept = 0;
    // Five parts become three, then two, then one; an odd part at the end is carried over
    // unmerged.
    for (size_t i = 0; i < parts.size(); i += 2) {
      CLRegion merged = std::move(parts[i]);
      if (i + 1 < parts.size()) merged.Union(parts[i + 1]);
      // `kept` never passes i, so no part is overwritten before it has been read.
      parts[kept++] = std::move(merged);
    }
    parts.resize(kept);
  }
  return parts.empty() ? CLRegion() : std::move(parts.front());
}

void CLRegion::Inset(int32_t h, int32_t v) {
  if (!m_data) return;
  const int32_t shrink_h = std::max(h, 0);
  const int32_t shrink_v = std::max(v, 0);
  if (shrink_h > 0 || shrink_v > 0) {
    // A pixel goes when some pixel within reach is outside: remove the
    // outside (within a frame one pixel wider than the reach), grown by the
    // reach.
    CLRect frame = m_data->bounds;
    // For columns 0..10 and a shrink of 2, the frame spans -3..13, leaving -3..0 and 10..13
    // outside; grown by 2 these reach 2 and 8, so 2..8 remains.
    frame.Inset(Saturate32(-int64_t{shrink_h} - 1), Saturate32(-int64_t{shrink_v} - 1));
    CLRegion outside = Create(frame);
    outside.Subtract(*this);
    // Neither value is positive, so this call takes only the growing branch and goes no deeper.
    outside.Inset(-shrink_h, -shrink_v);
    Subtract(outside);
  }
  const int32_t grow_h = std::min(h, 0);
  const int32_t grow_v = std::min(v, 0);
  // Shrinking may have left nothing, hence the second test of m_data.
  if ((grow_h < 0 || grow_v < 0) && m_data) {
    LArray<CLRect> rects;
    if (!GetRects(rects)) {
      m_data.Reset();
      return;
    }
    // Grown rectangles can overlap, so they cannot be written back as bands directly; UnionOf
    // merges them into normal form.
    for (CLRect& rect : rects) rect.Inset(grow_h, grow_v);
    *this = UnionOf(rects.Span());
  }
}

void CLRegion::Map(const CLRect& from, const CLRect& to) {
  if (!m_data) return;
  LArray<CLRect> rects;
  if (!GetRects(rects)) {
    m_data.Reset();
    return;
  }
  for (CLRect& rect : rects) {
    // Scaling can make rectangles overlap or collapse to nothing; UnionOf merges the former and
    // drops the latter.
    rect.Map(from, to);
    rect.Normalize();  // a mirrored frame maps left beyond right
  }
  *this = UnionOf(rects.Span());
}
