// The MTC reader: a small window that joins the application's MIDI timecode
// input ("MTC IN") to a MIDI source and shows the time it reads (the
// decoded time plus two frames, as the source keeps it). It holds the
// frame "MTCRCTLF": the source's name, the time, the Connect button (lit
// while the port is connected to a source that is there) and the source
// button.
// Connect, while connected, parts the port; otherwise it connects the port
// to the chosen source and is lit when that worked. The source button
// remembers whether the port was connected, parts it, runs the MIDI input
// chooser preset with the chosen source, keeps an OK'd choice and connects
// again when it was connected before (so a new source while connected
// reconnects to it; while parted it is only stored). The source's listener
// only posts the frame's event (on the worker); the time is read and shown
// on the main thread.
// Preferences (the caller's node, "mtcr"): "min" (node: the chosen source
// as engine/midi/midi_port_dialog.h's SaveMidiInPrefs writes it), "wpos",
// "visible" (0 or 1) and "use" (0 or 1, connected). Reading applies each
// key that is there; "use" connects, and a source that is gone leaves the
// reader parted with its choice and "use" kept, so it connects at the next
// start once the source is back (until the user presses Connect or
// chooses another source).
// Texts: 'CST#' "MTCRCTLF": 0 the title, 1 the Connect button, 2 the
// source button, 3 the text shown while no source is chosen. Layout 'LAYO'
// "MTCRCTLF": panes 1 source text, 2 source button, 3 Connect button,
// 4 time.
// CMtcReaderWin is the reader as the application holds it: a module
// (CModule) with the Flow chart as its window parent.
// Main thread only, except the source's listener (worker, posts only).
#pragma once

#include "engine/midi/midi_port_dialog.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "foundation/threads/async_event.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_button.h"
#include "ui/frames/frame.h"
#include "ui/panes/text_pane.h"

class CMtcSyncSrc;
class CSyncSource;
class LAsyncHost;
class LPrefNode;

class CMtcReaderFrame : public LFrame {
 public:
  static constexpr char kName[] = "MTCRCTLF";

  // `source` may be null (no MIDI timecode on this system): Connect then
  // does nothing.
  CMtcReaderFrame(LHandler* owner, LPane* parent, LAsyncHost* host, CMtcSyncSrc* source);
  ~CMtcReaderFrame() override;

  // Connect's work: true when connected afterwards.
  bool Connect();
  void Disconnect();
  bool IsConnected() const;
  // The source button's work.
  void ChooseSource();
  void SetSource(const SMidiInChoice& choice);
  const SMidiInChoice& Source() const noexcept { return m_choice; }

  void WriteKeys(LPrefNode& node);
  void ReadKeys(LPrefNode& node);
  // Brings the window to the front; the first time, unless ReadKeys gave it
  // a place, beside the windows it would cover.
  void ShowPlaced();

  LTextPane& SourceText() noexcept { return m_source_text; }
  LStdButton& SourceButton() noexcept { return m_source_button; }
  CStateButton& ConnectButton() noexcept { return m_connect; }
  LTextPane& TimeText() noexcept { return m_time; }

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnTime(void* context, CSyncSource* source);
  void ShowTime();
  void ShowSource();
  void ShowConnected();

  CMtcSyncSrc* const m_source;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LTextPane m_source_text;
  LStdButton m_source_button;
  CStateButton m_connect;
  LTextPane m_time;
  LAsyncEvent m_event;
  SMidiInChoice m_choice;
  bool m_use_kept = false;  // "use" was read but the port did not connect: written back as read
  bool m_placed = false;  // the window has a place: read, or found when first shown
};

class CMtcReaderWin final : public CModule, public CMtcReaderFrame {
 public:
  // `owner` (the application) hears "LFrame_Close"; `window_parent` is the
  // Flow chart.
  CMtcReaderWin(LHandler* owner, LPane* window_parent, LAsyncHost* host, CMtcSyncSrc* source);
};
