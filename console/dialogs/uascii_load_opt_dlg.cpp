/*
 * Offers the choices for reading a USITT file and turns them into load options. Prepare must
 * follow construction, since it fits the kinds, patch box and page range to the scan; until then
 * the page range is just 1 to 1. After Run, Options returns the kind, page and locate flag, while
 * the patch choice is read through ReadPatch. UpdateLocate keeps the locate box in step with the
 * chosen kind.
 */
#include "console/dialogs/uascii_load_opt_dlg.h"

#include <algorithm>
#include <cmath>

#include "ui/panes/pane_switch.h"
#include "foundation/res/res_chain.h"

CUAsciiLoadOptDlg::CUAsciiLoadOptDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_note(this, this),
      m_note2(this, this),
      m_cue(this),
      m_group(this),
      m_sub(this),
      m_patch(this),
      m_page_group(this, this),
      m_page(this, this, 0, 0),
      m_locate(this) {
  m_texts.Open(LResKey(kUAsciiLoadOptDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kUAsciiLoadOptDlgName), nullptr, kResTypeLayout);
  const auto text = [this](uint32_t n) { return m_texts.GetString(n); };
  SetTitle(text(kTitle).View());
  m_ok.SetTitle(text(kOkText).View());
  m_cancel.SetTitle(text(kCancelText).View());
  m_note.SetText(text(kNote).View());
  m_note2.SetText(text(kNote2).View());
  m_cue.SetTitle(text(kCueText).View());
  m_group.SetTitle(text(kGroupText).View());
  m_sub.SetTitle(text(kSubText).View());
  m_patch.SetTitle(text(kPatchText).View());
  m_page_group.SetText(text(kPageGroup).View());
  m_locate.SetTitle(text(kLocateText).View());
  m_cue.LinkNext(&m_group);
  m_group.LinkNext(&m_sub);
  m_sub.LinkNext(&m_cue);
  m_cue.SelectIndex(0);
  m_page.SetRange(1, 1, 1);
  m_page.SetValue(1);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  UpdateLocate();
}

CUAsciiLoadOptDlg::~CUAsciiLoadOptDlg() = default;

void CUAsciiLoadOptDlg::Prepare(const SUAsciiScan& scan, bool patch_target) {
  // Indexed by kind, in the same order as KindRadio and the radio ring; 0 means the file has no
  // records of that kind.
  const uint32_t pages[] = {scan.cue_page, scan.group_page, scan.sub_page};
  // The search stops at 2 at the latest, so SUB is chosen when neither of the others is present.
  // Pages 0, 4, 2 give first = 1, GROUP.
  uint32_t first = 0;
  while (first < 2 && pages[first] == 0) ++first;
  for (uint32_t kind = 0; kind < 3; ++kind) EnablePane(KindRadio(kind), pages[kind] != 0);
  m_cue.SelectIndex(first);
  EnablePane(m_patch, scan.patch_page != 0 && patch_target);
  m_patch.SetChecked(false);
  // At least 1, so a scan without pages gives the range 1 to 1 instead of an upside-down 1 to 0.
  const uint32_t highest = std::max<uint32_t>(scan.HighestPage(), 1);
  m_page.SetRange(1, static_cast<float>(highest), 1);
  m_page.SetValue(1);
  EnablePane(m_page_group, highest >= 2);
  EnablePane(m_page, highest >= 2);
  UpdateLocate();
}

CUAsciiLoadOptions CUAsciiLoadOptDlg::Options() {
  CUAsciiLoadOptions options;
  const uint32_t kind = m_cue.SelectedIndex();
  // No chosen radio counts as CUE, so exactly one of the three flags is set.
  options.cues = kind == 0 || kind == LStdRadio::kNone;
  options.groups = kind == 1;
  options.subs = kind == 2;
  // std::lround returns long, hence the long literal: std::max needs both arguments of one type.
  options.page = static_cast<uint32_t>(std::max(std::lround(m_page.GetValue()), 1l));
  // The box can stay checked while disabled, for instance after a switch from GROUP back to CUE,
  // so both states are tested.
  options.locate = m_locate.IsEnabled() && m_locate.IsChecked();
  return options;
}

bool CUAsciiLoadOptDlg::Run() { return DoModal() == kResultDefault; }

LMessage CUAsciiLoadOptDlg::Handle(const LMessage& in) {
  // Reacts to a change from any check or radio without looking at the origin, then still passes
  // the message to the base dialog.
  if (in.Is(LStdCheck_Change)) UpdateLocate();
  return LModalDialog::Handle(in);
}

void CUAsciiLoadOptDlg::UpdateLocate() {
  const uint32_t kind = m_cue.SelectedIndex();
  // Comparing with 1 and 2 also leaves the box disabled when no radio is chosen.
  EnablePane(m_locate, kind == 1 || kind == 2);
}
