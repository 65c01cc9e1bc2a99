/*
 * Edits two time ranges, source and destination, each shown as start, end and length. A fixed
 * entry or a take button changes one field, and Recalc() then brings the other two into line, so
 * start does not pass end and length stays their difference. Handle() finds the field a message
 * came from through FieldOf() and leaves the take buttons to Take(). The apply button only sends a
 * message to the parent; the values are collected by Edit(), which orders both ranges once more.
 */
#include "sequencing/recorder_win/rec_time_editor.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "sequencing/recorder_win/rec_level_editor.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"

namespace {

// String list items.
enum : uint32_t {
  // Positions in the string list, so the numbers must match the resource.
  kTmApplyText = 0,
  kTmSourceText = 1,
  kTmDestText = 2,
  kTmStartText = 3,
  kTmEndText = 4,
  kTmLengthText = 5,
  kTmKeepText = 6,
  kTmSettleText = 7,
};

LStrListResRef OpenTimeEditorList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(name, nullptr, type);
  return list;
}

}  // namespace

CPlomRecTmEdF::CPlomRecTmEdF(LPane* parent, std::function<int64_t()> position)
    : CLayoutFrame(parent, OpenTimeEditorList(kRecTimeEditorName, kResTypeLayout), true),
      m_position(std::move(position)),
      m_texts(OpenTimeEditorList(kRecTimeEditorName, kResTypeStrings)),
      m_apply(this),
      m_start_label(this, this),
      m_end_label(this, this),
      m_length_label(this, this),
      m_source_label(this, this),
      m_source_start(this, this, kTimeRate, false),
      m_take_source_start(this, {}, CStateButton::kSmall),
      m_source_end(this, this, kTimeRate, false),
      m_take_source_end(this, {}, CStateButton::kSmall),
      m_source_length(this, this, kTimeRate, false),
      m_dest_label(this, this),
      m_dest_start(this, this, kTimeRate, false),
      m_take_dest_start(this, {}, CStateButton::kSmall),
      m_dest_end(this, this, kTimeRate, false),
      m_take_dest_end(this, {}, CStateButton::kSmall),
      m_dest_length(this, this, kTimeRate, false),
      m_take_dest_length(this, {}, CStateButton::kSmall),
      m_keep(this),
      m_settle_label(this, this),
      m_settle(this, this, kTimeRate, false) {
  m_apply.SetTitle(m_texts.GetString(kTmApplyText).View());
  const std::pair<LTextPane*, uint32_t> labels[] = {
      {&m_start_label, kTmStartText},   {&m_end_label, kTmEndText}, {&m_length_label, kTmLengthText},
      {&m_source_label, kTmSourceText}, {&m_dest_label, kTmDestText}, {&m_settle_label, kTmSettleText}};
  for (const auto& [label, item] : labels) {
    label->SetFont(LFont(platform::FontKind::kSmallSystem));
    label->SetText(m_texts.GetString(item).View());
  }
  m_keep.SetTitle(m_texts.GetString(kTmKeepText).View());
  // The picture name comes from the level editor's header, so both editors show the same take
  // button.
  LImage::SetChecked(m_take_picture, new LPngImage(kRecTakePicture));
  for (CStateButton* take : {&m_take_source_start, &m_take_source_end, &m_take_dest_start, &m_take_dest_end,
                             &m_take_dest_length}) {
    if (m_take_picture->IsValid()) {
      take->SetPicture(m_take_picture.Get());
    } else {
      take->SetTitle("<");  // the picture is missing from the resources
    }
  }
  // With zero in the three fields of a range, start, end and length agree from the beginning.
  for (CTimeEdit* field : {&m_source_start, &m_source_end, &m_source_length, &m_dest_start, &m_dest_end,
                           &m_dest_length, &m_settle}) {
    field->SetTime(0, 1000);
  }
}

CPlomRecTmEdF::~CPlomRecTmEdF() = default;

// The changed field decides which one gives way. With 2000 to 5000 ms, a start of 4000 keeps the
// end and shortens the length to 1000; a start of 6000 pulls the end along to 6000 and leaves
// length 0. A changed end treats the start the same way.
void CPlomRecTmEdF::Recalc(const SRange& range, EField changed) {
  const int64_t start = range.start->GetTime(1000);
  const int64_t end = range.end->GetTime(1000);
  switch (changed) {
    case EField::kStart:
      if (start > end) range.end->SetTime(start, 1000);
      break;
    case EField::kEnd:
      if (end < start) range.start->SetTime(end, 1000);
      break;
    case EField::kLength:
      // A new length keeps the start and moves the end: start 2000 and length 1500 give end 3500.
      // A negative length counts as 0, so the end cannot fall before the start.
      range.end->SetTime(start + std::max<int64_t>(range.length->GetTime(1000), 0), 1000);
      break;
  }
  // Reads both fields again instead of using the values from above, since either may just have
  // been set; this also replaces a negative length entry with 0.
  range.length->SetTime(range.end->GetTime(1000) - range.start->GetTime(1000), 1000);
}

SRecTimeEdit CPlomRecTmEdF::Edit() {
  // Treated as if the start had just changed, so an end before its start is raised to it. This
  // also updates the fields, so the screen shows what is returned.
  Recalc(Source(), EField::kStart);
  Recalc(Dest(), EField::kStart);
  SRecTimeEdit edit;
  edit.source_start_ms = m_source_start.GetTime(1000);
  edit.source_end_ms = m_source_end.GetTime(1000);
  edit.dest_start_ms = m_dest_start.GetTime(1000);
  edit.dest_end_ms = m_dest_end.GetTime(1000);
  edit.keep_rest = m_keep.IsChecked();
  // A negative settle time is handed out as 0; the field itself keeps its entry.
  edit.settle_ms = std::max<int64_t>(m_settle.GetTime(1000), 0);
  return edit;
}

// Sets the two results only when it returns true. The settle field belongs to neither range, so it
// is not found and its messages go on to the base class.
bool CPlomRecTmEdF::FieldOf(const LHandler* origin, SRange& range, EField& field) noexcept {
  for (const SRange& each : {Source(), Dest()}) {
    const std::pair<const CTimeEdit*, EField> fields[] = {
        {each.start, EField::kStart}, {each.end, EField::kEnd}, {each.length, EField::kLength}};
    for (const auto& [pane, which] : fields) {
      if (origin == pane) {
        range = each;
        field = which;
        return true;
      }
    }
  }
  return false;
}

bool CPlomRecTmEdF::Take(const LHandler* origin) {
  // Only the two source buttons use the position; the destination buttons copy from the source
  // fields.
  const int64_t position = m_position ? m_position() : 0;
  if (origin == &m_take_source_start) {
    m_source_start.SetTime(position, 1000);
    Recalc(Source(), EField::kStart);
  } else if (origin == &m_take_source_end) {
    m_source_end.SetTime(position, 1000);
    Recalc(Source(), EField::kEnd);
  } else if (origin == &m_take_dest_start) {
    m_dest_start.SetTime(m_source_start.GetTime(1000), 1000);
    Recalc(Dest(), EField::kStart);
  } else if (origin == &m_take_dest_end) {
    m_dest_end.SetTime(m_source_end.GetTime(1000), 1000);
    Recalc(Dest(), EField::kEnd);
  } else if (origin == &m_take_dest_length) {
    // Keeps the destination start and moves its end: a source length of 3000 with a destination
    // start of 10000 gives an end of 13000.
    m_dest_length.SetTime(m_source_length.GetTime(1000), 1000);
    Recalc(Dest(), EField::kLength);
  } else {
    // Tells Handle() that the press came from another button, with no field changed.
    return false;
  }
  return true;
}

LMessage CPlomRecTmEdF::Handle(const LMessage& in) {
  SRange range{};
  EField field = EField::kStart;
  // A held click or a drag counts once, fixed, at the release.
  if (in.Is(CNumVol_Move) && FieldOf(in.Origin(), range, field)) return LMessage::Empty();
  // Recalc() works through the pointers in the range, so the source and the destination share this
  // one path.
  if (in.Is(CNumVol_Fix) && FieldOf(in.Origin(), range, field)) return Recalc(range, field), LMessage::Empty();
  if (in.Is(LStdCtl_Selected)) {
    if (Take(in.Origin())) return LMessage::Empty();
    if (in.Origin() == &m_apply) {
      // No ordering is needed before this message, because Edit() does it when the owner asks for
      // the values.
      LMessage(CPlomRecTmEdF_Apply, this, Parent()).Send();
      return LMessage::Empty();
    }
  }
  return CLayoutFrame::Handle(in);
}
