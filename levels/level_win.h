// Level module windows: the common part of the small module windows in
// levels/ that are a few labelled numeric fields under a title.
// CLevelWin opens the kind's texts ('CST#', string 0 the window title) and
// layout ('LAYO'), both under the same name, and gives the window the plain
// module style (titled, closable, miniaturizable; no menu bar). The kind
// makes its panes in layout order, then calls FinishLayout.
// CFieldLevelWin adds whole-number fields, each a label (in the text font,
// so it follows the user's choice) and a CNumVol with step 1, described by a
// table (key, range, initial value):
// Keys: one integer per field, in table order, then the base's "wpos".
// Chunk: the kind's tag with one big-endian u16 per field, in table order,
// then the base's 'DMUI'. Reading takes the current value for whatever is
// missing and leaves clamping to the field's range; AfterRead runs once the
// keys or chunks were read.
// Apply runs on every "CNumVol_Fix" from one of the fields.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class CLevelWin : public CModuleWin {
 public:
  ~CLevelWin() override;

 protected:
  // `texts_name` names both the strings and the layout resource.
  CLevelWin(LHandler* manager, LPane* window_parent, CLRect* saved_place, const char* texts_name);

  const LStrListResRef& Texts() const noexcept { return m_texts; }
  // Places the window (PlaceWindow) and lays out its panes.
  void FinishLayout(const CLRect& default_place);

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
};

// One numeric field of a CFieldLevelWin.
struct SLevelFieldInfo {
  std::string_view key;
  float min;
  float max;
  float initial;
};

class CFieldLevelWin : public CLevelWin {
 public:
  ~CFieldLevelWin() override;

  CNumVol& FieldAt(uint32_t field) noexcept { return *m_fields[field]; }
  // The field's value as a whole number, 0 for anything not above 0.
  uint32_t Value(uint32_t field) const noexcept;
  // Hands the fields' values to the driver.
  virtual void Apply() = 0;

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;

  LMessage Handle(const LMessage& in) override;

 protected:
  // `fields` must outlive the window (a static table).
  CFieldLevelWin(LHandler* manager, LPane* window_parent, CLRect* saved_place, const char* texts_name,
                 uint32_t chunk_tag, std::span<const SLevelFieldInfo> fields);

  // Makes the labels (texts from `first_label_text` on), then the fields.
  void MakeFields(uint32_t first_label_text);
  // After keys or chunks were read; the default applies.
  virtual void AfterRead() { Apply(); }

 private:
  const uint32_t m_chunk_tag;
  const std::span<const SLevelFieldInfo> m_info;
  std::vector<std::unique_ptr<LTextPane>> m_labels;
  std::vector<std::unique_ptr<CNumVol>> m_fields;
};
