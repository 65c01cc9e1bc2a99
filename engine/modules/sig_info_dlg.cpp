/*
 * Shows the measured timing of a DMX signal in a small panel, with warnings when frames leave too
 * much idle time. ShowFlow attaches the panel to a holder; from then on FrameHeard counts frames
 * and slots, while the timer sends a timing query whose answer reaches TimingRead, which updates
 * the rows and starts the timer again. The frame counters are shared with the listener, so
 * ShowFlow and Update touch them under the host's lock. StopListening undoes the attachment and
 * must run before the holder is changed or the panel goes.
 */
#include "engine/modules/sig_info_dlg.h"

#include <algorithm>

#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "platform/system/clock.h"
#include "platform/windows/desktop.h"
#include "ui/draw/picture.h"
#include "ui/panes/pane_switch.h"

namespace {

constexpr int32_t kInfoPanelKind = 1;  // a titled, closable utility window
constexpr int32_t kMargin = 10;
constexpr int32_t kRowGap = 3;
constexpr int32_t kColumnGap = 10;
constexpr int32_t kValueLetters = 14;  // room for the longest address text shown in full
constexpr int32_t kWarningGap = 6;
// Where the panel first opens when its owner is no window or there is no
// room below the owner on the main screen; its size is its rows'.
constexpr CLRect kDefaultPlace{60, 80, 260, 280};
constexpr int32_t kBelowOwnerGap = 30;  // room for the panel's title bar under the owner
constexpr uint32_t kNoInterfaceString = 10;  // the note shown while no interface answers
constexpr uint32_t kFirstFrameLagMs = 11;  // the time stamps start as if a frame had just gone by

// Warnings stand beside the rate and the period.
constexpr CSigInfoDlg::Row kWarningRows[2] = {CSigInfoDlg::kRateRow, CSigInfoDlg::kPeriodRow};

// Milliseconds cut to 32 bits, which wrap after about 49 days; users must compare two stamps only
// by unsigned subtraction.
uint32_t HostNow(LAsyncHost* host) {
  return host ? host->Now() : static_cast<uint32_t>(platform::MonotonicMs());
}

// Holds the engine lock for a scope when there is a host.
class HostLockIf {
 public:
  explicit HostLockIf(LAsyncHost* host) : m_host(host) {
    if (m_host) m_host->Lock();
  }
  ~HostLockIf() {
    if (m_host) m_host->Unlock();
  }
  HostLockIf(const HostLockIf&) = delete;
  HostLockIf& operator=(const HostLockIf&) = delete;

 private:
  LAsyncHost* const m_host;
};

// The panel's first content rectangle, `width` x `height`: below the owner's
// window when that fits on the main screen, else the default place.
CLRect FirstPlace(LHandler* owner, int32_t width, int32_t height) {
  CLRect place{kDefaultPlace.left, kDefaultPlace.top, kDefaultPlace.left + width, kDefaultPlace.top + height};
  const auto* const frame = dynamic_cast<const LFrame*>(owner);
  if (!frame || !frame->Window()) return place;
  const CLRect below_of = frame->WindowContentRect();
  const CLRect below{below_of.left, below_of.bottom + kBelowOwnerGap, below_of.left + width,
                     below_of.bottom + kBelowOwnerGap + height};
  const platform::Rect usable = platform::GetMainDisplayUsableRect(platform::SystemDesktop().Screens());
  // The whole panel must fit below the owner; it is not shifted or shrunk to do so. An owner whose
  // content ends at 400 puts the panel's top at 430.
  if (below.left >= usable.left && below.right <= usable.right && below.top >= usable.top &&
      below.bottom <= usable.bottom) {
    place = below;
  }
  return place;
}

// The returned view points into the caller's `text`, so it holds only until `text` is used for the
// next number.
std::string_view Number(uint64_t value, LNumText& text) {
  text = FormatULong(static_cast<unsigned long>(value));
  return text.View();
}

}  // namespace

CSigInfoDlg::CSigInfoDlg(LHandler* owner)
    : LFrame(owner, nullptr, LWindowSpec(LWindowSpec::kAuxiliary, LPanelStyle(kInfoPanelKind, 0))),
      m_timer(this),
      m_warnings{{{this, this}, {this, this}}},
      m_note(this, this) {
  m_texts.Open(LResKey(kSigInfoDlgName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  const LFont label_font(platform::FontKind::kSmallSystem);
  const LFont value_font(platform::FontKind::kUserFixedPitch);
  for (uint32_t row = 0; row < kRowCount; ++row) {
    m_labels[row] = std::make_unique<LTextPane>(this, this);
    m_labels[row]->SetFont(label_font);
    m_labels[row]->SetAlignment(platform::TextAlign::kRight);
    // String 0 is the title, so the label of row n is string n + 1; the string list must follow
    // the order of Row.
    m_labels[row]->SetText(m_texts.GetString(row + 1).View());
    m_values[row] = std::make_unique<LTextPane>(this, this);
    m_values[row]->SetFont(value_font);
  }
  m_note.SetFont(label_font);
  m_note.SetText(m_texts.GetString(kNoInterfaceString).View());
  const LHandle<LImage> warning(new LPngImage(LResKey(kWarningPictureName)));
  for (LPicturePane& picture : m_warnings) {
    picture.SetPicture(warning);
    picture.SetFitMode(LPicturePane::kCentre);
  }
  ShowWarnings(false);
  // Placing comes after the fonts, texts and pictures are set, because it measures them.
  PlacePanes(owner);
  // The one query object is reused for every request; `context` lets the static callback find its
  // panel.
  m_query.context = this;
  m_query.done = &CSigInfoDlg::TimingRead;
}

// Without this the holder could still call FrameHeard or TimingRead on a destroyed panel.
CSigInfoDlg::~CSigInfoDlg() { StopListening(); }

void CSigInfoDlg::StopListening() {
  m_timer.Stop();
  if (!m_holder) return;
  m_holder->RemoveListener(this, &CSigInfoDlg::FrameHeard);
  if (m_query_pending) m_holder->CancelQuery(m_query);
  m_query_pending = false;
  m_holder = nullptr;
}

void CSigInfoDlg::ShowFlow(CDmxIoH* holder, std::string_view name, uint32_t gap_limit) {
  StopListening();
  ClearRows(kBreakRow);
  ShowWarnings(false);
  // The note stays up until a timing answer arrives, or for good when there is no holder.
  ShowNoInterface(true);
  m_values[kAddressRow]->SetText(name);
  // Nine tenths of the limit, so 1000 gives 900; the product is made in 64 bits so that a large
  // limit can't overflow it.
  m_margin_us = static_cast<uint32_t>(uint64_t{gap_limit} * 9 / 10);
  if (!holder) return;
  m_holder = holder;
  LAsyncHost* const host = holder->Host();
  {
    HostLockIf lock(host);
    m_frames = 0;
    // Both stamps start equal, so no time has passed until a frame is heard. A single frame heard
    // at once then gives 11 ms, which shows as a period of 11 and a rate of 91.
    m_previous_ms = m_last_ms = HostNow(host) - kFirstFrameLagMs;
  }
  m_timer.Start(kUpdateMs);
  // Listening starts last, once the counters are reset and m_holder is set, since FrameHeard uses
  // both.
  holder->AddListener(this, &CSigInfoDlg::FrameHeard);
}

void CSigInfoDlg::FrameHeard(void* context, uint8_t, uint32_t slot_count) {
  auto* const self = static_cast<CSigInfoDlg*>(context);
  self->m_last_ms = HostNow(self->m_holder ? self->m_holder->Host() : nullptr);
  // A count of zero marks a new span, so the first frame sets both extremes. Update can thus start
  // a span by clearing m_frames alone.
  if (self->m_frames == 0) {
    self->m_shortest = self->m_longest = slot_count;
  } else {
    self->m_shortest = std::min(self->m_shortest, slot_count);
    self->m_longest = std::max(self->m_longest, slot_count);
  }
  ++self->m_frames;
}

void CSigInfoDlg::SendQuery() {
  if (!m_holder) return;
  // An unanswered query is withdrawn first, because the same m_query object is about to be sent
  // again.
  if (m_query_pending) m_holder->CancelQuery(m_query);
  // Set before the call, so that an answer given during QueryTiming would not have its clearing of
  // the flag undone.
  m_query_pending = true;
  m_holder->QueryTiming(m_query);
}

void CSigInfoDlg::TimingRead(void* context, CDmxTimingReq& request, uint32_t status) {
  auto* const self = static_cast<CSigInfoDlg*>(context);
  self->m_query_pending = false;
  if (status == CDmxTimingReq::kDone) {
    self->ShowNoInterface(false);
    self->Update(request.timing);
  } else if (status == CDmxTimingReq::kFailed) {
    self->ShowNoInterface(true);
  }
  // The next round starts only after an answer, whatever its status; a status that is neither done
  // nor failed leaves the rows as they are.
  if (self->m_holder) self->m_timer.Start(kUpdateMs);
}

void CSigInfoDlg::Update(const CDmxTiming& timing) {
  LNumText text;
  m_values[kBreakRow]->SetText(Number(timing.brk, text));
  m_values[kMabRow]->SetText(Number(timing.mab, text));
  // Held at 0, since the unsigned difference would wrap when the reading is below the offset.
  const uint64_t third = timing.mbs > kMbsOffset ? timing.mbs - kMbsOffset : 0;
  m_values[kMbsRow]->SetText(Number(third, text));

  uint64_t frames = 0;
  uint64_t shortest = 0;
  uint64_t longest = 0;
  uint64_t elapsed_ms = 0;
  {
    HostLockIf lock(m_holder ? m_holder->Host() : nullptr);
    elapsed_ms = static_cast<uint32_t>(m_last_ms - m_previous_ms);
    // When no time has passed, frames already counted are kept for the next update. Otherwise the
    // new span starts at the last frame heard, not at the present moment, so n frames cover n
    // whole periods.
    if (m_frames != 0 && elapsed_ms != 0) {
      frames = m_frames;
      shortest = m_shortest;
      longest = m_longest;
      m_frames = 0;
      m_previous_ms = m_last_ms;
    }
  }
  if (frames == 0) {
    ClearRows(kShortestRow);
    ShowWarnings(false);
    return;
  }
  m_values[kShortestRow]->SetText(Number(shortest, text));
  m_values[kLongestRow]->SetText(Number(longest, text));
  // In µs, rounded: more than one frame a millisecond still gives a period.
  const uint64_t period_us = (elapsed_ms * 1000 + frames / 2) / frames;
  if (period_us == 0) {
    m_values[kRateRow]->SetText({});
  } else {
    m_values[kRateRow]->SetText(Number((1000000 + period_us / 2) / period_us, text));
  }
  m_values[kPeriodRow]->SetText(Number((period_us + 500) / 1000, text));
  const uint64_t overhead_us = third + timing.brk + timing.mab + kSlotUs;
  // The extra 1 makes slots / 2 the mean slot count rounded up: 100 and 103 give 204, so 102.
  // Below 2 both counts were zero and there is nothing to divide by.
  const uint64_t slots = shortest + longest + 1;
  if (slots >= 2) {
    uint64_t spacing = 0;
    if (period_us > overhead_us) {
      // Time left after the overhead, shared among the slots; slots / 4 is half the divisor and
      // rounds the result. With 512 slots, a period of 25000 and an overhead of 1000 this is 24256
      // / 512 = 47 µs, from which the slot's own time is then taken.
      const uint64_t per_slot = (slots / 4 + period_us - overhead_us) / (slots / 2);
      spacing = per_slot >= kSlotUs ? per_slot - kSlotUs : 0;
    }
    m_values[kSpacingRow]->SetText(Number(spacing, text));
  } else {
    m_values[kSpacingRow]->SetText({});
  }
  // The shortest frame, packed without spacing, is compared with the mean period; the warnings
  // show when more than the margin is left over.
  ShowWarnings(overhead_us + shortest * kSlotUs + m_margin_us < period_us);
}

// Clears to the end of the list, so the order of Row matters: Update counts on the rows worked out
// from frames standing from kShortestRow on.
void CSigInfoDlg::ClearRows(Row from) {
  for (uint32_t row = from; row < kRowCount; ++row) m_values[row]->SetText({});
}

void CSigInfoDlg::ShowWarnings(bool shown) {
  for (LPicturePane& picture : m_warnings) {
    ShowPane(picture, shown);
  }
}

void CSigInfoDlg::ShowNoInterface(bool shown) {
  ShowPane(m_note, shown);
}

void CSigInfoDlg::PlacePanes(LHandler* owner) {
  int32_t label_width = 0;
  int32_t row_height = 0;
  for (uint32_t row = 0; row < kRowCount; ++row) {
    label_width = std::max(label_width, m_labels[row]->PrefWidth(LTextPane::kHintNaturalWidth));
    row_height = std::max({row_height, m_labels[row]->PrefHeight(LTextPane::kHintOneLine),
                           m_values[row]->PrefHeight(LTextPane::kHintOneLine)});
  }
  // A fixed number of letters, not the present text, sets the width, so the panel need not change
  // as values do. The first value pane can stand for all because they share a font.
  const int32_t value_width = m_values[0]->PrefWidth(LTextPane::kHintLetterWidth) * kValueLetters;
  const int32_t warning_size = std::max(m_warnings[0].PrefWidth(0), m_warnings[0].PrefHeight(0));
  // Rows grow to hold the warning picture, and its column is reserved even while the warnings are
  // hidden.
  row_height = std::max(row_height, warning_size);
  const int32_t value_left = kMargin + label_width + kColumnGap;
  const int32_t warning_left = value_left + value_width + kWarningGap;
  for (uint32_t row = 0; row < kRowCount; ++row) {
    // With a row height of 16, row 2 starts at 10 + 2 * 19 = 48.
    const int32_t top = kMargin + static_cast<int32_t>(row) * (row_height + kRowGap);
    m_labels[row]->SetFrame(CLRect{kMargin, top, kMargin + label_width, top + row_height});
    m_values[row]->SetFrame(CLRect{value_left, top, value_left + value_width, top + row_height});
  }
  for (size_t index = 0; index < m_warnings.size(); ++index) {
    const int32_t top = kMargin + static_cast<int32_t>(kWarningRows[index]) * (row_height + kRowGap);
    m_warnings[index].SetFrame(CLRect{warning_left, top, warning_left + warning_size, top + row_height});
  }
  const int32_t width = warning_left + warning_size + kMargin;
  // The note takes a row of its own under the others.
  const int32_t note_top = kMargin + static_cast<int32_t>(kRowCount) * (row_height + kRowGap);
  m_note.SetFrame(CLRect{kMargin, note_top, width - kMargin, note_top + row_height});
  const int32_t height = note_top + row_height + kMargin;
  SetWindowContentRect(FirstPlace(owner, width, height));
}

LMessage CSigInfoDlg::Handle(const LMessage& in) {
  // Only the panel's own timer is taken here; messages from other timers go on to LFrame.
  if (in.Is(LTimer_Expire) && in.Origin() == &m_timer) {
    SendQuery();
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}
