/*
 * Keeps a level and its percentage in step, and builds on that an editor whose fields are read out
 * as one edit description. Child fields report to Handle() of their owner: a level field converts
 * the entry and sends its own change message on, and the editor then orders the range, stores the
 * preferences or tells its parent. The resolution is held in the 16-bit box and copied into both
 * level fields, so a change has to go through SetSixteen(). Remembered settings live in one shared
 * structure, which new editors read and the load and save functions exchange with the preferences.
 */
#include "sequencing/recorder_win/rec_level_editor.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "foundation/prefs/pref_node.h"
#include "foundation/text/numbers.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"
#include "ui/layout/layout_calc.h"

namespace {

constexpr std::string_view kLevelEditorGroup = "lved";
constexpr std::string_view kLevelEditorCrossInKey = "crossin";
constexpr std::string_view kLevelEditorCrossOutKey = "crossout";
constexpr std::string_view kLevelEditorToleranceKey = "orgtoler";
// As a float this is slightly below 9.9 (about 9.8999996), which matters where it is compared with
// a double or turned into milliseconds.
constexpr float kLevelEditorMaxFade = 9.9f;
constexpr uint32_t kLevelEditorLastChannel = 512;

// String list items.
enum : uint32_t {
  kLvApplyText = 0,
  kLvStartText = 1,
  kLvEndText = 2,
  kLvFadeInText = 3,
  kLvFadeOutText = 4,
  kLvChannelText = 5,
  kLvSixteenText = 6,
  kLvMatchText = 7,
  kLvToleranceText = 8,
  // The numbers are positions in the string list and must match the resource; the numbering jumps
  // here from 8 to 13.
  kLvLevelText = 13,
};

LStrListResRef OpenLevelEditorList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(name, nullptr, type);
  return list;
}

// The small margin lets a stored double 9.9 pass, which is just above the float limit and would
// otherwise be refused.
bool IsLevelEditorFade(double seconds) { return seconds >= 0 && seconds <= kLevelEditorMaxFade + 1e-6; }

// Seconds as shown by a fade field, in whole milliseconds.
uint32_t LevelEditorFadeMs(float seconds) {
  // Rounds to the nearest millisecond, because float tenths are not exact: 9.9f times 1000 is
  // about 9899.9996, which plain truncation would turn into 9899 instead of 9900.
  const double ms = std::floor(static_cast<double>(seconds) * 1000.0 + 0.5);
  return ms > 0 ? static_cast<uint32_t>(ms) : 0;
}

}  // namespace

SRecLevelEditorPrefs& RecLevelEditorPrefs() {
  // One instance for the whole program, made on first use; a change by one editor is what the next
  // one starts with.
  static SRecLevelEditorPrefs prefs;
  return prefs;
}

void SaveRecLevelEditorPrefs(LPrefNode& family_group) {
  LPrefNode group(family_group, kLevelEditorGroup);
  if (!group.IsOpen()) return;
  const SRecLevelEditorPrefs& prefs = RecLevelEditorPrefs();
  group.PutNum(kLevelEditorCrossInKey, prefs.cross_in);
  group.PutNum(kLevelEditorCrossOutKey, prefs.cross_out);
  group.PutNum(kLevelEditorToleranceKey, prefs.tolerance_percent);
}

void LoadRecLevelEditorPrefs(LPrefNode& family_group) {
  // Opened to find only, so loading does not create the group; without one the current settings
  // stay.
  LPrefNode group(family_group, kLevelEditorGroup, LPrefOpen::kFindOnly);
  if (!group.IsOpen()) return;
  SRecLevelEditorPrefs& prefs = RecLevelEditorPrefs();
  const double cross_in = group.GetNum(kLevelEditorCrossInKey, prefs.cross_in);
  const double cross_out = group.GetNum(kLevelEditorCrossOutKey, prefs.cross_out);
  const double tolerance = group.GetNum(kLevelEditorToleranceKey, prefs.tolerance_percent);
  // Each value is checked by itself, so one bad entry leaves its old setting in place and the
  // others are still taken.
  if (IsLevelEditorFade(cross_in)) prefs.cross_in = cross_in;
  if (IsLevelEditorFade(cross_out)) prefs.cross_out = cross_out;
  if (tolerance >= 0 && tolerance <= 100) prefs.tolerance_percent = tolerance;
}

// ---- The level field ---------------------------------------------------------

CPlomLevEdit::CPlomLevEdit(LPane* parent)
    : LFrame(parent, parent), m_value(this, this, 0, 0), m_open(this, this), m_percent(this, this, 0, 0),
      m_close(this, this) {
  m_open.SetText(" ( ");
  m_close.SetText(" %)");
  SetLayout(OpenLevelEditorList(kRecLevelFieldName, kResTypeLayout), LLayoutMode::kPasses);
  // The ranges come before the values, and m_sixteen is still false here, so a new field starts at
  // 8 bits.
  SetRanges();
  m_value.SetValue(0);
  m_percent.SetValue(0);
}

CPlomLevEdit::~CPlomLevEdit() = default;

uint32_t CPlomLevEdit::ValueOf16(double percent) noexcept {
  // Adding 0.5 before the floor rounds to nearest: 25% gives 16383.75, so 16384. The clamp keeps
  // percentages outside 0 to 100 within 16 bits.
  const double value = std::floor(percent * 655.35 + 0.5);
  return static_cast<uint32_t>(std::clamp(value, 0.0, 65535.0));
}

// Follows m_sixteen, so it has to run after that flag changes and before new numbers are put into
// the fields.
void CPlomLevEdit::SetRanges() {
  if (m_sixteen) {
    m_value.SetRange(0, 65535, 64);
    m_percent.SetRange(0, 100, 0.1f);
    m_percent.SetStyle(2);
  } else {
    m_value.SetRange(0, 255, 1);
    m_percent.SetRange(0, 100, 1);
    m_percent.SetStyle(0);
  }
}

void CPlomLevEdit::SetResolution(bool sixteen) {
  if (sixteen == m_sixteen) return;
  // The percentage is read before the flag and the ranges change, since it is what carries the
  // level across. At 8 bits 64 shows 25%, which becomes 16384 at 16 bits. Whole percents are
  // coarser than 8-bit values, so a round trip can shift a level: 65 also shows 25% and comes back
  // as 64.
  const double percent = Percent();
  m_sixteen = sixteen;
  SetRanges();
  SetPercent(percent);
  ChangeState(LPaneState::kRelayout);
}

uint32_t CPlomLevEdit::Value() {
  // The field works in floats, which hold whole numbers up to 65535 exactly; rounding removes any
  // fraction and a negative reading counts as 0.
  const float value = m_value.GetValue();
  return value > 0 ? static_cast<uint32_t>(std::lround(value)) : 0;
}

void CPlomLevEdit::SetLevel(uint32_t value) {
  m_value.SetValue(static_cast<float>(std::min<uint32_t>(value, m_sixteen ? 65535 : 255)));
  PercentFromValue();
}

double CPlomLevEdit::Percent() { return m_percent.GetValue(); }

void CPlomLevEdit::SetPercent(double percent) {
  m_percent.SetValue(static_cast<float>(std::clamp(percent, 0.0, 100.0)));
  ValueFromPercent();
}

// Writes only the percentage and leaves the entered value alone. At 16 bits 12345 is 18.837...%,
// shown as 18.84; converting that back would give 12347, so the two directions must not be
// chained.
void CPlomLevEdit::PercentFromValue() {
  const uint32_t value = Value();
  if (m_sixteen) {
    m_percent.SetValue(static_cast<float>(std::floor(PercentOf16(value) * 100.0 + 0.5) / 100.0));
  } else {
    m_percent.SetValue(static_cast<float>(PercentOf8(value)));
  }
}

void CPlomLevEdit::ValueFromPercent() {
  const double percent = Percent();
  if (m_sixteen) {
    m_value.SetValue(static_cast<float>(ValueOf16(percent)));
  } else {
    // The 8-bit conversion takes whole percents, so the reading is rounded first: 50% gives 128.
    m_value.SetValue(static_cast<float>(ValueOf8(static_cast<uint32_t>(std::lround(percent)))));
  }
}

void CPlomLevEdit::SetLayoutVars(LLayoutCalc& calc) {
  // Room for the longest number of each field: "255" and "100" at 8 bits, "65535" and "100.00" at
  // 16 bits.
  const int32_t resolution = m_sixteen ? 1 : 0;
  calc.SetVar("dchs", resolution * 2 + 3);
  calc.SetVar("pchs", resolution * 3 + 3);
}

LMessage CPlomLevEdit::Handle(const LMessage& in) {
  // Moves of the two inner fields stop here, so the pair is converted and the owner told only when
  // an entry is fixed.
  if (in.Is(CNumVol_Move) && (in.Origin() == &m_value || in.Origin() == &m_percent)) return LMessage::Empty();
  if (in.Is(CNumVol_Fix) && (in.Origin() == &m_value || in.Origin() == &m_percent)) {
    if (in.Origin() == &m_value) {
      PercentFromValue();
    } else {
      ValueFromPercent();
    }
    // Sent after the other field has been set, so an owner that reads the level or the percentage
    // on this message gets a matching pair.
    LMessage(CPlomLevEdit_Change, this, Parent()).Send();
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}

// ---- The editor frame --------------------------------------------------------

CPlomRecLvEdF::CPlomRecLvEdF(LPane* parent, std::function<int64_t()> position)
    : CLayoutFrame(parent, OpenLevelEditorList(kRecLevelEditorName, kResTypeLayout), true),
      m_position(std::move(position)),
      m_texts(OpenLevelEditorList(kRecLevelEditorName, kResTypeStrings)),
      m_apply(this),
      m_start_label(this, this),
      m_start(this, this, kTimeRate, false),
      m_take_start(this, {}, CStateButton::kSmall),
      m_end_label(this, this),
      m_end(this, this, kTimeRate, false),
      m_take_end(this, {}, CStateButton::kSmall),
      m_fade_in_label(this, this),
      m_fade_in(this, this, 1, 0),
      m_fade_out_label(this, this),
      m_fade_out(this, this, 1, 0),
      m_channel_label(this, this),
      m_channel(this, this, 0, 0),
      m_sixteen(this),
      m_match(this),
      m_reference_text(this, this),
      m_tolerance_label(this, this),
      m_tolerance(this),
      m_level_label(this, this),
      m_level(this) {
  m_apply.SetTitle(m_texts.GetString(kLvApplyText).View());
  const std::pair<LTextPane*, uint32_t> labels[] = {
      {&m_start_label, kLvStartText},     {&m_end_label, kLvEndText},         {&m_fade_in_label, kLvFadeInText},
      {&m_fade_out_label, kLvFadeOutText}, {&m_channel_label, kLvChannelText}, {&m_tolerance_label, kLvToleranceText},
      {&m_level_label, kLvLevelText}};
  for (const auto& [label, item] : labels) {
    label->SetFont(LFont(platform::FontKind::kSmallSystem));
    label->SetText(m_texts.GetString(item).View());
  }
  m_reference_text.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_sixteen.SetTitle(m_texts.GetString(kLvSixteenText).View());
  m_match.SetTitle(m_texts.GetString(kLvMatchText).View());
  // One picture serves both take buttons. Its handle is declared before them in the class, so it
  // is destroyed after them.
  LImage::SetChecked(m_take_picture, new LPngImage(kRecTakePicture));
  for (CStateButton* take : {&m_take_start, &m_take_end}) {
    if (m_take_picture->IsValid()) {
      take->SetPicture(m_take_picture.Get());
    } else {
      take->SetTitle("<");  // the picture is missing from the resources
    }
  }
  for (CNumVol* fade : {&m_fade_in, &m_fade_out}) fade->SetRange(0, kLevelEditorMaxFade, 0.1f);
  const SRecLevelEditorPrefs& prefs = RecLevelEditorPrefs();
  m_fade_in.SetValue(static_cast<float>(prefs.cross_in));
  m_fade_out.SetValue(static_cast<float>(prefs.cross_out));
  m_channel.SetRange(1, kLevelEditorLastChannel, 1);
  m_channel.SetValue(1);
  // The tolerance is remembered as a percentage, which means the same at either resolution; the
  // field derives its value from it.
  m_tolerance.SetPercent(prefs.tolerance_percent);
  m_start.SetTime(0, 1000);
  m_end.SetTime(0, 1000);
  // Both levels are still 0 here, so the text starts as "0 (0%)" until ShowLevels() brings others.
  RefreshReference();
  UpdateVisibility();
}

CPlomRecLvEdF::~CPlomRecLvEdF() = default;

// Hiding changes only what is seen: the tolerance and the reference keep their values, and Edit()
// hands them out whether or not the match box is on.
void CPlomRecLvEdF::UpdateVisibility() {
  const LPaneState state = m_match.IsChecked() ? LPaneState::kShow : LPaneState::kHide;
  for (LPane* pane : std::initializer_list<LPane*>{&m_reference_text, &m_tolerance_label, &m_tolerance}) {
    pane->ChangeState(state);
  }
}

void CPlomRecLvEdF::ChannelRange() {
  // A 16-bit level takes the channel and the next: the last channel has none.
  const float last = IsSixteen() ? kLevelEditorLastChannel - 1 : kLevelEditorLastChannel;
  m_channel.SetRange(1, last, 1);
  // Channel 512 becomes 511 when 16-bit mode is switched on; switching it off widens the range
  // again but does not bring 512 back.
  if (m_channel.GetValue() > last) m_channel.SetValue(last);
}

uint32_t CPlomRecLvEdF::Channel() {
  // Rounded and clamped again on reading, so the result fits the current resolution whatever the
  // field holds.
  const long channel = std::lround(m_channel.GetValue());
  const long last = IsSixteen() ? kLevelEditorLastChannel - 1 : kLevelEditorLastChannel;
  return static_cast<uint32_t>(std::clamp<long>(channel, 1, last));
}

void CPlomRecLvEdF::SetSixteen(bool on) {
  // The box comes first because IsSixteen() reads it, and the channel range and the reference
  // depend on that. The owner is told last, when the fields already agree. Handle() also comes
  // through here after a click, when the box is already set.
  m_sixteen.SetChecked(on);
  ChannelRange();
  m_tolerance.SetResolution(on);
  m_level.SetResolution(on);
  Relayout();  // the level fields' widths follow the resolution
  RefreshReference();
  SayOrgLev();
}

void CPlomRecLvEdF::SetMatch(bool on) {
  m_match.SetChecked(on);
  UpdateVisibility();
  RefreshReference();
  SayOrgLev();
}

void CPlomRecLvEdF::ShowLevels(uint8_t level, uint8_t next_level) {
  // Unchanged levels return at once, so repeated calls with the same pair do no work. Both bytes
  // are kept even at 8 bits, so a switch to 16 bits can build the reference from them.
  if (m_levels[0] == level && m_levels[1] == next_level) return;
  m_levels[0] = level;
  m_levels[1] = next_level;
  RefreshReference();
}

void CPlomRecLvEdF::RefreshReference() {
  std::string text;
  if (IsSixteen()) {
    // The level at the channel is the high byte and the next channel the low byte: 128 and 64 give
    // 128 x 256 + 64 = 32832, shown with 50.10%. At 8 bits the same pair gives 128 and 50%.
    m_reference = uint32_t{m_levels[0]} << 8 | m_levels[1];
    text = std::string(FormatULong(m_reference).View()) + " (" +
           std::string(FormatFixed(CPlomLevEdit::PercentOf16(m_reference), 2).View()) + "%)";
  } else {
    m_reference = m_levels[0];
    text = std::string(FormatULong(m_reference).View()) + " (" +
           std::string(FormatULong(CPlomLevEdit::PercentOf8(m_reference)).View()) + "%)";
  }
  // The pane is set only when the text differs, which spares it needless updates.
  if (text != m_reference_text.Text()) m_reference_text.SetText(text);
}

void CPlomRecLvEdF::OrderRange(bool start_moved) {
  const int64_t start = m_start.GetTime(1000);
  const int64_t end = m_end.GetTime(1000);
  if (start <= end) return;
  // The field just set wins and the other is moved to it: a start of 5000 ms against an end of
  // 3000 ms makes the end 5000 ms, an empty range.
  if (start_moved) {
    m_end.SetTime(start, 1000);
  } else {
    m_start.SetTime(end, 1000);
  }
}

SRecLevelEdit CPlomRecLvEdF::Edit() {
  SRecLevelEdit edit;
  edit.start_ms = m_start.GetTime(1000);
  // Raises the end in the result only; the fields themselves are not changed here.
  edit.end_ms = std::max(edit.start_ms, m_end.GetTime(1000));
  edit.fade_in_ms = LevelEditorFadeMs(m_fade_in.GetValue());
  edit.fade_out_ms = LevelEditorFadeMs(m_fade_out.GetValue());
  edit.fine = IsSixteen();
  edit.channel = Channel();
  edit.match = m_match.IsChecked();
  edit.reference = m_reference;
  // Goes out in level units of the current resolution, not in percent: 10% is 26 at 8 bits.
  edit.tolerance = m_tolerance.Value();
  edit.level = m_level.Value();
  return edit;
}

// Updates the shared settings in memory; SaveRecLevelEditorPrefs() is what writes them to the
// preferences.
void CPlomRecLvEdF::StorePrefs() {
  SRecLevelEditorPrefs& prefs = RecLevelEditorPrefs();
  prefs.cross_in = m_fade_in.GetValue();
  prefs.cross_out = m_fade_out.GetValue();
  prefs.tolerance_percent = m_tolerance.Percent();
}

void CPlomRecLvEdF::SayOrgLev() { LMessage(CPlomRecLvEdF_OrgLev, this, Parent()).Send(); }

LMessage CPlomRecLvEdF::Handle(const LMessage& in) {
  LHandler* const origin = in.Origin();
  // A held click or a drag counts once, fixed, at the release.
  if (in.Is(CNumVol_Move) && (origin == &m_start || origin == &m_end || origin == &m_fade_in ||
                              origin == &m_fade_out || origin == &m_channel)) {
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix)) {
    // The comma runs the action and then returns the empty message, so a handled message does not
    // reach the base class.
    if (origin == &m_start || origin == &m_end) return OrderRange(origin == &m_start), LMessage::Empty();
    if (origin == &m_fade_in || origin == &m_fade_out) return StorePrefs(), LMessage::Empty();
    if (origin == &m_channel) return SayOrgLev(), LMessage::Empty();
  }
  if (in.Is(CPlomLevEdit_Change)) {
    // A tolerance change is only remembered; unlike a new level it sends no message to the owner.
    if (origin == &m_tolerance) return StorePrefs(), LMessage::Empty();
    if (origin == &m_level) return SayOrgLev(), LMessage::Empty();
  }
  if (in.Is(LStdCheck_Change)) {
    if (origin == &m_sixteen) return SetSixteen(m_sixteen.IsChecked()), LMessage::Empty();
    if (origin == &m_match) return SetMatch(m_match.IsChecked()), LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected)) {
    if (origin == &m_take_start || origin == &m_take_end) {
      // Without a position function the take buttons set time 0.
      const int64_t position = m_position ? m_position() : 0;
      CTimeEdit& field = origin == &m_take_start ? m_start : m_end;
      field.SetTime(position, 1000);
      OrderRange(origin == &m_take_start);
      return LMessage::Empty();
    }
    if (origin == &m_apply) {
      // Orders the fields before the owner is told, so the range on screen is the one Edit()
      // returns; the start wins here.
      OrderRange(true);
      LMessage(CPlomRecLvEdF_Apply, this, Parent()).Send();
      return LMessage::Empty();
    }
  }
  return CLayoutFrame::Handle(in);
}
