// Regions: shared areas of pixels, used for invalid areas, clips and the
// changed area between two states of a pane.
// A region is a counted handle to an immutable-when-shared object holding
// its bounds and, unless it is exactly its bounds, a band array of 32-bit
// words: word 0 is the word count; then bands in increasing y, each "top y,
// n, n pairs (x1, x2)" with the pairs sorted, x1 < x2, never touching; a band
// covers the rows from its top to the next band's top; the last band has
// n = 0 and its top is the region's bottom. The form is normal: a region that
// is one rectangle keeps no band array, no two adjacent bands carry the same
// pairs, and the empty region is the null handle, so equal areas have equal
// words.
// Set operations walk both band lists by y and combine the pair lists of each
// step in one pass over their edges. Offsets saturate at the 32-bit limits.
// Copy on write: an operation on a region whose object is shared builds a new
// object for this handle; an unshared object is changed in place.
// A region value is used by one thread at a time; copies may live on other
// threads (the count is atomic and a shared object never changes).
#pragma once

#include <cstdint>
#include <span>

#include "foundation/containers/array.h"
#include "foundation/containers/handle.h"
#include "ui/geometry/rect.h"

class CLRegion {
 public:
  // The null (empty) region.
  CLRegion() noexcept = default;

  // A region covering the rectangle; null for an empty one.
  static CLRegion Create(const CLRect& rect);
  void SetRect(const CLRect& rect);
  void SetNull() noexcept { m_data.Reset(); }

  bool IsNull() const noexcept { return !m_data; }
  // The smallest rectangle covering the region; all zero for the null region.
  CLRect Bounds() const noexcept;
  bool Contains(CLPoint point) const noexcept;
  // True when the rectangle shares a pixel with the region.
  bool IntersectsRect(const CLRect& rect) const noexcept;
  // True when both cover the same pixels.
  bool Equals(const CLRegion& other) const noexcept;
  friend bool operator==(const CLRegion& a, const CLRegion& b) noexcept { return a.Equals(b); }

  // This AND / OR / XOR / minus other. When memory for the result runs out
  // the region becomes null.
  void Intersect(const CLRegion& other);
  void Union(const CLRegion& other);
  void Xor(const CLRegion& other);
  void Subtract(const CLRegion& other);
  void Union(const CLRect& rect) { Union(Create(rect)); }
  void Subtract(const CLRect& rect) { Subtract(Create(rect)); }

  // Moves every edge, saturating at the 32-bit limits; pairs and bands that
  // collapse there are dropped.
  void Offset(int32_t h, int32_t v);
  // Positive values shrink: a pixel stays when every pixel within h columns
  // and v rows of it is in the region. Negative values grow: every rectangle
  // of the region grows by -h and -v on each side. A positive and a negative
  // value shrink along one axis and then grow along the other.
  void Inset(int32_t h, int32_t v);
  // Maps every rectangle of the region from the frame `from` onto `to`
  // (CLRect::Map) and unites the results.
  void Map(const CLRect& from, const CLRect& to);

  // Appends the region's rectangles, band by band, left to right; false when
  // memory runs out (the array then holds what was appended before).
  bool GetRects(LArray<CLRect>& rects) const;

  // How many handles share the region's object; 0 for the null region.
  int32_t SharedCount() const noexcept { return m_data ? m_data->RefCount() : 0; }
  // The band words; empty when the region is null or exactly its bounds.
  std::span<const int32_t> BandWords() const noexcept;

 private:
  class Data final : public LHandleData {
   public:
    CLRect bounds;
    LArray<int32_t> bands;  // empty: the region is its bounds
  };
  enum class Op { kAnd, kOr, kXor, kSubtract };

  static bool Keep(Op op, bool in_this, bool in_other) noexcept;
  void Combine(const CLRegion& other, Op op);
  // Takes a finished band array (word 0 filled in) and stores it in normal
  // form, in place when the object is not shared.
  void StoreBands(LArray<int32_t>&& words);
  void StoreRect(const CLRect& rect);
  // The union of the rectangles, built by merging halves.
  static CLRegion UnionOf(std::span<const CLRect> rects);

  LHandle<Data> m_data;
};
