// One row of the console's scene list: a row label (the scene-mix input slot
// of the row), the scene's number and name edits, five time controls (up
// delay, down delay, up fade, down fade, wait; 0 to 999.9 s in steps of 0.1)
// and a link control (-99 to 99), over a separator line at the bottom. The
// layout "SCENECELL" places them; the list fills them and shows or hides
// them by its view flags (ApplyFlags).
// Modes: 0 a plain row (background the row colour), 1 selected while the
// list is inactive (standard colour 1 with a ring of standard colour 3 drawn
// 2 pixels inside the edge), 2 selected in the active list (standard colour
// 3, row label in standard colour 1).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/containers/handle.h"
#include "ui/draw/color_spec.h"
#include "ui/lists/cell_frame.h"
#include "ui/numeric/num_edit.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

class CCellListPane;

// The time controls of a scene row, in the order of the cell.
enum class SceneTime : uint8_t {
  kUpDelay = 0,
  kDownDelay = 1,
  kUpFade = 2,
  kDownFade = 3,
  kWait = 4
};
inline constexpr uint32_t kSceneTimeCount = 5;

// What the scene list shows besides number-less names.
struct SSceneViewFlags {
  uint16_t mix_slot = 0;       // first input slot of the scene mix; 0: none (no row labels)
  bool numbers = false;        // the number column
  bool single_fade = false;    // one fade: no delays, no down fade
  bool wait_and_link = false;  // the link column, and the wait column while the console uses waits
  bool operator==(const SSceneViewFlags&) const = default;
};

class CSceneCell final : public CCellFrame {
 public:
  static constexpr float kMaxTime = 999.9f;
  static constexpr float kTimeStep = 0.1f;
  static constexpr float kInitialTime = 1.0f;
  static constexpr float kLinkLimit = 99.0f;

  explicit CSceneCell(CCellListPane* list);
  ~CSceneCell() override;

  LTextPane& RowLabel() noexcept { return m_label; }
  LNumEdit& Number() noexcept { return m_number; }
  LEditText& Name() noexcept { return m_name; }
  CNumVol& Time(SceneTime which) noexcept { return m_times[static_cast<uint32_t>(which)]; }
  CNumVol& Link() noexcept { return m_link; }
  // Which time control `pane` is; false for any other pane.
  bool FindTime(const LHandler* pane, SceneTime& which) const noexcept;

  // Shows and hides the columns: `use_wait` is the console's "use wait
  // time" setting.
  void ApplyFlags(const SSceneViewFlags& flags, bool use_wait);

  uint8_t Mode() const noexcept { return m_mode; }
  void SetMode(uint8_t mode);
  // The background of a plain row (null: the list's background).
  void SetRowColor(const LHandle<LColorSpec>& color);

  void Draw(LDrawContext& context) override;

 private:
  void ApplyBackground();

  uint8_t m_mode = 0;
  LHandle<LColorSpec> m_row_color;
  LTextPane m_label;
  LNumEdit m_number;
  LEditText m_name;
  std::array<CNumVol, kSceneTimeCount> m_times;
  CNumVol m_link;
  CSeparatorPane m_separator;
};
