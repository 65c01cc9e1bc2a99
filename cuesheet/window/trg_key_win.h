// The trigger-key assigner in a small modeless window of its own, which the
// cue sheet window opens from "Trigger Key…" and brings to the front on later
// requests. It is an auxiliary window serving the cue sheet (no menu bar of
// its own), first shown beside the cue sheet where it covers no window. The cue list it is handed drives it: while the window is shown,
// the assigner shows the selected cue's key (disabled when no cue is
// selected), and its button assigns the key shown to the selected cue. The
// close box hides the window and lets the list go.
// Title: string 0 of the 'CST#' list "CTRGKEYASNR". Layout: the 'LAYO'
// resource "CTRGKEYWIN"; pane 1 the assigner.
// Main thread only.
#pragma once

#include "cuesheet/dialogs/trg_key_asnr.h"
#include "foundation/res/str_list_res.h"
#include "ui/dialogs/dialog.h"

class CCsCueList;

inline constexpr char kTrgKeyWinLayout[] = "CTRGKEYWIN";

class CTrgKeyWin final : public LDialog {
 public:
  CTrgKeyWin(LHandler* owner, LPane* parent);
  ~CTrgKeyWin() override;

  // Shows the window for `list` and brings it to the front.
  void ShowFor(CCsCueList& list);
  CTrgKeyAsnr& Assigner() noexcept { return m_assigner; }

  LMessage Handle(const LMessage& in) override;

 private:
  void Hide();

  LStrListResRef m_layout;
  CTrgKeyAsnr m_assigner;
  CCsCueList* m_list = nullptr;
  bool m_placed = false;  // shown once: it keeps the place the user leaves it at
};
