// Fonts as panes name them: a small key, interned, so that panes compare and
// copy fonts as pointers.
// The key is a font kind (system, user, small system, user fixed-pitch, or
// named by its family), a size in points (0: the kind's default), a relative
// size in percent (-1: none), bold and italic; the family name belongs to
// the key of named fonts only. Equal keys give the same record; a record
// leaves the registry with its last handle.
// The platform makes its font from the key (platform/text/text_metrics.h), with
// the family and size the user chose for the kind when the preferred-font
// query (installed by whoever keeps the view preferences) answers one. A
// record keeps the measures of its font until the fonts change: InvalidateAll
// (after the user chose other fonts), or the platform's own fonts changing
// (text_metrics.h, FontGeneration).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/containers/handle.h"
#include "platform/text/text_metrics.h"

class LFontData final : public LHandleData {
 public:
  const platform::FontSpec& Key() const noexcept { return m_key; }
  // The measures of the font made from the key, made again after the fonts
  // changed.
  const platform::FontMetrics& Metrics() const;
  // What the platform makes the font from: the key, with the user's preferred
  // family and size for its kind.
  platform::FontSpec PlatformSpec() const;

 private:
  friend class LFont;
  explicit LFontData(const platform::FontSpec& key) : m_key(key) {}
  ~LFontData() override;

  const platform::FontSpec m_key;
  mutable platform::FontMetrics m_metrics;
  mutable bool m_valid = false;
  mutable uint32_t m_generation = 0;
};

// The user's choice of family and size for a kind: true with both filled in
// when there is one.
using LPreferredFontQuery =
    std::function<bool(platform::FontKind kind, std::string& family, double& points)>;

class LFont {
 public:
  static constexpr uint32_t kBold = 2;    // the weight that is bold
  static constexpr uint32_t kItalic = 2;  // the slant that is italic

  LFont() = default;  // no font
  explicit LFont(platform::FontKind kind) { SetStandard(kind); }

  // The shared record of the kind with default values.
  void SetStandard(platform::FontKind kind);
  // Each takes the record that differs only in that value; nothing for a null
  // font or a value it has already.
  void WithRelativeSize(int32_t percent);
  void WithTrait(uint32_t weight);
  void WithSlant(uint32_t slant);

  // The registered record with an equal key, or null.
  static LFontData* Find(const platform::FontSpec& key);
  // The registered record with an equal key, registered now when there is
  // none. The family of a kind other than the named one is not part of it.
  static LFont Intern(platform::FontSpec key);
  static size_t RegistrySize();

  // Two null fonts are equal; otherwise the records (so the keys) decide.
  friend bool operator==(const LFont& a, const LFont& b) noexcept { return a.m_data.Get() == b.m_data.Get(); }
  static bool Equals(const LFont& a, const LFont& b) noexcept { return a == b; }

  bool IsNull() const noexcept { return !m_data; }
  const LFontData* Data() const noexcept { return m_data.Get(); }
  // The platform font's point size; 12 for no font.
  double PointSize() const;
  // The platform font's family; empty for no font.
  std::string FamilyName() const;
  // What a text run names: the record's platform key; the default key for no
  // font.
  platform::FontSpec PlatformFont() const;

  // Every record makes its font again on its next use.
  static void InvalidateAll();
  static void SetPreferredFontQuery(LPreferredFontQuery query);

 private:
  explicit LFont(LHandle<LFontData> data) : m_data(std::move(data)) {}
  void Replace(platform::FontSpec key);

  LHandle<LFontData> m_data;
};
