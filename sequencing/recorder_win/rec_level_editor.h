// The Recorder's level editor: forces one channel, or a 16-bit pair (coarse
// then fine), to a new level over a time range with linear fades at both
// ends, optionally only in the records whose level lies within a tolerance
// of the reference level (the level at the channel at the current time).
// CPlomLevEdit is a level field: a value field and its percentage, at 8 bits
// (0..255 step 1, whole percents: p = (v x 25700 + 32768) >> 16, back
// v = (p x 167117 + 32768) >> 16) or 16 bits (0..65535 step 64, percents
// with two decimals: p = v x 100 / 65535, back v = round(p x 655.35)); a
// fixed entry in either field sets the other and tells the owner
// ("CPlomLevEdit_Change"); a changed resolution converts through the
// percentage. Layout 'LAYO' "RECLEVED": panes 1 value, 2 " ( ", 3 percent,
// 4 " %)"; host variables "dchs" and "pchs" are the two fields' widths in
// characters (resolution x 2 + 3, resolution x 3 + 3).
// CPlomRecLvEdF is the editor frame, layout and strings "RECLVEDF": 0 the
// apply button, 1 start, 2 end, 3 fade in, 4 fade out, 5 channel, 6 the
// 16-bit box, 7 the match box, 8 tolerance, 13 the new level. The take
// buttons copy the position into start or end (start never after end); the
// channel runs 1..512, 1..511 in 16-bit mode so that the fine byte stays in
// the frame. The reference level, the tolerance and its label show only
// while the match box is on. A change of the channel, the new level or a
// box says "CPlomRecLvEdF_OrgLev" to the owner (which previews the new level
// on the output); the apply button says "CPlomRecLvEdF_Apply", and Edit()
// gives the edit the fields describe. Fades and tolerance are remembered
// for the next editor at once (the "lved" preferences of the "rec" group).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cuesheet/timecode/time_edit.h"
#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "foundation/res/str_list_res.h"
#include "sequencing/recorder/rec_edit.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/frames/layout_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class LPrefNode;

QV_EVENT(CPlomLevEdit_Change);
QV_EVENT(CPlomRecLvEdF_OrgLev);
QV_EVENT(CPlomRecLvEdF_Apply);

inline constexpr char kRecLevelFieldName[] = "RECLEVED";
inline constexpr char kRecLevelEditorName[] = "RECLVEDF";
inline constexpr char kRecTakePicture[] = "LOADBTN";

// The level editor's remembered settings: fades in seconds, the tolerance
// in percent.
struct SRecLevelEditorPrefs {
  double cross_in = 0;
  double cross_out = 0;
  double tolerance_percent = 0;
};
SRecLevelEditorPrefs& RecLevelEditorPrefs();
// The sub-group "lved" of the family group: "crossin", "crossout",
// "orgtoler". Values out of their fields' range are not taken.
void SaveRecLevelEditorPrefs(LPrefNode& family_group);
void LoadRecLevelEditorPrefs(LPrefNode& family_group);

class CPlomLevEdit : public LFrame {
 public:
  // `parent` is also the owner.
  explicit CPlomLevEdit(LPane* parent);
  ~CPlomLevEdit() override;

  static uint32_t PercentOf8(uint32_t value) noexcept { return (value * 25700u + 32768u) >> 16; }
  static uint32_t ValueOf8(uint32_t percent) noexcept { return (percent * 167117u + 32768u) >> 16; }
  static double PercentOf16(uint32_t value) noexcept { return value * 100.0 / 65535.0; }
  static uint32_t ValueOf16(double percent) noexcept;

  bool IsSixteen() const noexcept { return m_sixteen; }
  // Converts the current percentage into the other resolution.
  void SetResolution(bool sixteen);
  uint32_t Value();
  // Clamped to the resolution's range; the percentage follows.
  void SetLevel(uint32_t value);
  double Percent();
  // Sets the percentage; the value follows.
  void SetPercent(double percent);

  CNumVol& ValueField() noexcept { return m_value; }
  CNumVol& PercentField() noexcept { return m_percent; }

  LMessage Handle(const LMessage& in) override;

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;

 private:
  void SetRanges();
  void PercentFromValue();
  void ValueFromPercent();

  CNumVol m_value;
  LTextPane m_open;
  CNumVol m_percent;
  LTextPane m_close;
  bool m_sixteen = false;
};

class CPlomRecLvEdF : public CLayoutFrame {
 public:
  static constexpr uint32_t kTimeRate = 30;
  // `parent` is also the owner; `position` gives the window's position (ms).
  CPlomRecLvEdF(LPane* parent, std::function<int64_t()> position);
  ~CPlomRecLvEdF() override;

  // Takes the levels at the channel and the next one; the reference text
  // follows when they changed.
  void ShowLevels(uint8_t level, uint8_t next_level);
  uint32_t ReferenceLevel() const noexcept { return m_reference; }
  const std::string& ReferenceText() const noexcept { return m_reference_text.Text(); }

  bool IsSixteen() const noexcept { return m_sixteen.IsChecked(); }
  void SetSixteen(bool on);
  void SetMatch(bool on);
  uint32_t Channel();
  // The edit the fields describe (start never after end).
  SRecLevelEdit Edit();
  // Start never after end: the other field follows the one just set.
  void OrderRange(bool start_moved);

  LStdButton& ApplyButton() noexcept { return m_apply; }
  CTimeEdit& Start() noexcept { return m_start; }
  CTimeEdit& End() noexcept { return m_end; }
  CStateButton& TakeStart() noexcept { return m_take_start; }
  CStateButton& TakeEnd() noexcept { return m_take_end; }
  CNumVol& FadeIn() noexcept { return m_fade_in; }
  CNumVol& FadeOut() noexcept { return m_fade_out; }
  CNumVol& ChannelField() noexcept { return m_channel; }
  LStdCheck& SixteenBox() noexcept { return m_sixteen; }
  LStdCheck& MatchBox() noexcept { return m_match; }
  CPlomLevEdit& Tolerance() noexcept { return m_tolerance; }
  CPlomLevEdit& NewLevel() noexcept { return m_level; }
  LTextPane& ReferencePane() noexcept { return m_reference_text; }

  LMessage Handle(const LMessage& in) override;

 private:
  void UpdateVisibility();
  void RefreshReference();
  void ChannelRange();
  void StorePrefs();
  void SayOrgLev();

  std::function<int64_t()> m_position;
  LStrListResRef m_texts;
  LHandle<LImage> m_take_picture;
  // In layout order (panes 1 to 20).
  LStdButton m_apply;
  LTextPane m_start_label;
  CTimeEdit m_start;
  CStateButton m_take_start;
  LTextPane m_end_label;
  CTimeEdit m_end;
  CStateButton m_take_end;
  LTextPane m_fade_in_label;
  CNumVol m_fade_in;
  LTextPane m_fade_out_label;
  CNumVol m_fade_out;
  LTextPane m_channel_label;
  CNumVol m_channel;
  LStdCheck m_sixteen;
  LStdCheck m_match;
  LTextPane m_reference_text;
  LTextPane m_tolerance_label;
  CPlomLevEdit m_tolerance;
  LTextPane m_level_label;
  CPlomLevEdit m_level;
  uint8_t m_levels[2] = {0, 0};
  uint32_t m_reference = 0;
};
