// The MIDI module's window (kind 20): a DMX stage that turns the levels of
// mapped channels into MIDI messages on a chosen destination and MIDI
// messages from a chosen source into levels (midi_map.h has the mappings
// and their modes).
// Controls (layout and 'CST#' "QVMIDIWIN", panes 1 output button, 2 input
// button, 3 the DMX output label, 4 its pop-up, 5 the mapping list with its
// side header): the buttons choose the destination and the source (each
// shown pressed while its port is connected); the pop-up picks the DMX
// output mode (pass, replace, replace while the input is connected, the
// higher of both; "replace while connected" is read per frame).
// Texts: 0 title, 1 output, 2 input, 3 the pop-up's label, 4-7 its items,
// 8-10 the menu titles of Open, Save As and New Mapping, 11 and 12 the
// document name shown with a connected output and input, 14-15 the output
// errors (1 no MIDI or refused, 2 no such destination), 18-19 the input
// errors, 22 the menu title of Save, 23 the message for mappings whose
// unknown modes became none.
// Menus (menu bar "QVMIDIWIN"): Open, Save and Save As of '.dmd' documents (the
// XML form of the 'DMPS' record; types "QVMIDIFFLT" and "QVMIDIFFMT"), New
// Mapping, Detect (while on, the next note-on, control change or program
// change fills the MIDI channel and controller or note of the selected
// mappings whose mode takes it, as one undo step), All Notes Off (the MIDI
// levels of note mappings drop to 0, then 16 x 128 note-ons of velocity 0
// go out, one MIDI channel every 128 ms); the list's cut, copy, paste and
// delete; Undo and Redo.
// Opening over a changed document asks to save first; a file that cannot be
// read changes nothing (mappings, path, changed flag, undo) and says so,
// naming the file and the reason (message_dialog.h). A
// mapping mode past the last (a file, the preferences or a document made
// elsewhere) becomes none, and opening a file that held one says so.
// Save writes an opened or saved map back to its file (an untitled one goes
// through the save panel) and is greyed while nothing changed; the map's
// file name is the module's document name (title and flow), followed by the
// connected ports' labels in brackets.
// Output pacing: after a batch of n messages the module waits n ms before
// it sends again, and only each mapping's final state goes out.
// Ports: an output and an input port on the application's MIDI client,
// named after the module. A chosen endpoint is kept by display name per
// module number (its number among the MIDI modules less 1, whatever the
// module's name; class-wide, family group "midi": "out"/"in" -> number ->
// "comboid"/"devid", beside "lastplace" and "lastspec"); "usemidiout" and
// "usemidiin" say whether to connect. Reading keys or chunks reconnects
// silently (an endpoint gone: the flag stays, the next read retries).
// Keys: "dmxout", "usemidiout", "usemidiin", the group "dmset" (the
// mapping set), then the base's. Chunks: 'MDPT' (three big-endian u16:
// dmxout, usemidiout, usemidiin; a shorter chunk leaves the rest), 'DMPS'
// (the set as a record chunk), then the base's 'DMUI'.
// Threads: main thread, except the frame callback and the send timers
// (worker, under the engine lock) and the MIDI input (the MIDI thread: the
// mapping table and the detect slots, each under its own mutex).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/drivers/paced_drivers.h"
#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_out_port.h"
#include "engine/modules/module_doc_steps.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "remote/midi/midi_map.h"
#include "remote/midi/midi_map_list.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/state_button.h"
#include "ui/panes/text_pane.h"
#include "ui/undo/undo_queue.h"

class CMidiWin : public CModuleWin, public CModulePlace<CMidiWin> {
 public:
  static constexpr uint32_t kKind = 20;
  // Resource name of its texts, layout and menu bar.
  static constexpr char kTextsName[] = "QVMIDIWIN";
  // Where a new MIDI window opens while the kind has none saved.
  static constexpr CLRect kDefaultPlace{480, 100, 480 + 520, 100 + 260};
  static constexpr uint32_t kTagState = 0x4D445054;  // 'MDPT'
  static constexpr uint32_t kTagSet = 0x444D5053;    // 'DMPS'
  static constexpr uint32_t kNotesOffPauseMs = 128;  // after each MIDI channel's 128 note-offs

  CMidiWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMidiDriver* driver);
  ~CMidiWin() override;

  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The family group "midi".
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);
  // The endpoint chosen for module `number` ("out" or "in"); empty: none.
  static std::string ChosenEndpoint(bool output, uint32_t number);
  static void ForgetChoicesForTesting();

  void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                     uint32_t suffix) override;
  // The first number given takes the choices kept for it; a later one
  // (a MIDI module before it went, or it moved) takes this module's own
  // choices along, so they stay its own when the set-up is next restored.
  void SetKindNumber(uint32_t number) override;
  bool CanClose() override;
  bool HasUnsavedDocument() const override;
  std::string_view DocumentExtension() const override;
  void WriteDocument(LStrm& stream) override;
  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;
  LMessage Handle(const LMessage& in) override;

  // What the chooser buttons do once a name is chosen: answers the open
  // result (0 connected, 1 no MIDI or refused, 2 no such endpoint) and shows
  // the error text for 1 and 2.
  int ChooseOutput(const std::string& endpoint);
  int ChooseInput(const std::string& endpoint);
  // Connects again what the flags ask for, silently.
  void Reconnect();
  // Appends a mapping with its defaults (undoable) and selects it.
  void NewMapping();
  void SetDetect(bool on);
  bool IsDetecting() const noexcept { return m_detect.load(); }
  // Takes the pending detections (main thread).
  void ApplyDetections();
  void AllNotesOff();
  // The document: reads `location` (false, with a message and nothing
  // changed, when it cannot); writes the set to `location` (false, with
  // the file error shown and the changed flag kept, when it fails).
  bool OpenDocument(const LStr& location);
  bool SaveDocument(const LStr& location);
  // The Open command: asks to save a changed document first, then runs the
  // open panel.
  void OpenCommand();
  // The Save command: writes to the document's file, or runs Save As when
  // the map has none; true when saved.
  bool SaveCommand();
  // The Save As command; true when saved.
  bool SaveAsCommand();

  CRecNotifier& Holder() noexcept { return m_holder; }
  LRec* Set() const noexcept { return m_holder.Root(); }
  CMidiMapTable& Table() noexcept { return m_table; }
  CMidiMapList& List() noexcept { return m_map.List(); }
  CMidiMapFrame& MapFrame() noexcept { return m_map; }
  CMidiOutPort& OutPort() noexcept { return *m_out; }
  CMidiInPort& InPort() noexcept { return *m_in; }
  LPopupList& OutputModePopup() noexcept { return m_dmxout; }
  CStateButton& OutputButton() noexcept { return m_out_button; }
  CStateButton& InputButton() noexcept { return m_in_button; }
  CUNDOQ& UndoQueue() noexcept { return m_undo; }
  const LStr& DocPath() const noexcept { return m_doc.File(); }
  bool IsChanged() const noexcept { return m_holder.Modified(); }
  bool UsesOutput() const noexcept { return m_use_out; }
  bool UsesInput() const noexcept { return m_use_in; }
  // The DMX output mode the frames see now.
  MidiDmxOut EffectiveOutputMode();

 protected:
  // The user-facing messages; tests answer them.
  virtual void ShowMessage(std::string_view text);
  // A file message naming the file and the reason (a failed open or save).
  virtual void ShowFileError(std::string_view text);

 private:
  static void OnFrame(void* context, CDmxFrame& frame);
  static void OnMidiIn(void* context, const MidiInEvent& event);
  static void SetChanged(void* context, LRecChange& change);
  void MakePorts(std::string_view name);
  void SendPending();
  void NotesOffStep();
  void UpdateLabels();
  // What the MIDI module's document steps are made of, its reader and writer.
  static SModuleDocKind DocKind();
  CModuleDocRead ReadDocument(const LStr& location);
  bool WriteTo(const LStr& location);
  void ReadyMenus(LMenuBar& bar);
  bool DoMenuItem(const LMenuItem& item);
  void ChooseWithDialog(bool output);
  int Choose(bool output, const std::string& endpoint);
  // Replaces the mapping set with `set`'s mappings (announced, no undo).
  void ReplaceSet(LRec& from);

  LAsyncHost* const m_host;
  CMidiDriver* const m_driver;  // owned by the module manager's entry
  LStrListResRef m_texts;
  CUNDOQ m_undo;
  CRecNotifier m_holder;
  CMidiMapTable m_table;
  std::unique_ptr<CMidiOutPort> m_out;
  std::unique_ptr<CMidiInPort> m_in;
  std::string m_port_name;
  CStateButton m_out_button;
  CStateButton m_in_button;
  LTextPane m_mode_label;
  LPopupList m_dmxout;
  CMidiMapFrame m_map;
  uint32_t m_number = 0;     // the port choices' key: the number among MIDI modules less 1
  std::string m_out_choice;  // this module's chosen endpoints, as kept under its key
  std::string m_in_choice;
  bool m_use_out = false;
  bool m_use_in = false;
  std::atomic<uint32_t> m_output_mode{0};  // the pop-up's index, read on the worker
  std::atomic<bool> m_detect{false};
  // Detections from the MIDI thread: note-on, control change, program
  // change (status 0 = empty).
  struct SDetectSlot {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
  };
  std::recursive_mutex m_detect_mutex;
  std::array<SDetectSlot, 3> m_detect_slots{};
  std::vector<uint32_t> m_last_detect_selection;
  LAsyncSignal m_detect_signal;
  LAsyncEvent m_detect_event;
  // Worker, under the engine lock.
  bool m_send_wait = false;
  LAsyncTimer m_send_timer;
  LAsyncTimer m_notes_off_timer;
  uint32_t m_notes_off_channel = 16;  // the next channel to switch off; 16: none
  // Open, Save, Save As and the save question over the map set.
  CModuleDocSteps m_doc{*this, DocKind(), [this] { return IsChanged(); },
                        [this](const LStr& location) { return ReadDocument(location); },
                        [this](const LStr& location) { return WriteTo(location); }};
};
