/*
 * Runs the module window that passes DMX frames and incoming MIDI events through a table of
 * mappings. The records in the holder are what the user edits and what gets stored; SetChanged
 * copies each change into the table, and the frame and input callbacks work on that table. The
 * ports are replaced, opened and closed under the host lock when there is a host. Detection goes
 * the other way: an input event is kept in a slot, and a posted message later writes it into the
 * selected records. Documents, preferences and chunks all load into the same set, after which
 * unknown modes are reset and the ports are matched to the settings where these were read too.
 */
#include "remote/midi/midi_win.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/midi/midi_port_dialog.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/stream.h"
#include "foundation/files/whole_file.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/rec_xml.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/char_src.h"
#include "foundation/text/numbers.h"
#include "foundation/text/xml_reader.h"
#include "remote/module_text_font.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kOpenTypesName[] = "QVMIDIFFLT";
constexpr char kSaveTypesName[] = "QVMIDIFFMT";
constexpr char kUntitled[] = "untitled.dmd";

constexpr uint32_t kOutputTitle = 1;
constexpr uint32_t kInputTitle = 2;
constexpr uint32_t kModeLabel = 3;
// The popup's items are consecutive strings, 4 to 7, so an item's position is the output mode's
// number.
constexpr uint32_t kMidiFirstModeItem = 4;
constexpr uint32_t kMidiModeItems = 4;
constexpr uint32_t kMidiOpenTitle = 8;
constexpr uint32_t kMidiSaveAsTitle = 9;
constexpr uint32_t kNewTitle = 10;
constexpr uint32_t kOutputDocName = 11;
constexpr uint32_t kInputDocName = 12;
// Output result 1 shows string 14. The two bases lie 4 apart, which leaves room for results 1 to 3
// before the output texts would run into the input ones.
constexpr uint32_t kOutputErrorBase = 13;  // + the open result
constexpr uint32_t kInputErrorBase = 17;   // + the open result
constexpr uint32_t kDetectStep = 21;
constexpr uint32_t kMidiSaveTitle = 22;
constexpr uint32_t kModesReset = 23;
// Detection steps carry their own context, so that a detection merges only
// with the detection step just before it, never with another group step.
constexpr uint64_t kDetectContext = 0x4D44455400000000ull;
constexpr int32_t kDefaultOutputMode = 2;

constexpr char kDetectCommand[] = "cQvMidiDet";
constexpr char kNotesOffCommand[] = "cQvMidiAllNoteOff";
constexpr char kCreateCommand[] = "CAppCmd_Create";

constexpr std::string_view kOutputModeKey = "dmxout";
constexpr std::string_view kUseOutKey = "usemidiout";
constexpr std::string_view kUseInKey = "usemidiin";
constexpr std::string_view kSetGroup = "dmset";
constexpr std::string_view kLastFileKey = "lastspec";
constexpr std::string_view kOutList = "out";
constexpr std::string_view kInList = "in";
constexpr std::string_view kOutValue = "comboid";
constexpr std::string_view kInValue = "devid";

constexpr uint64_t kMaxDocumentBytes = 16u << 20;  // far past any mapping set
constexpr uint8_t kMidiChannels = 16;
constexpr uint8_t kNotes = 128;


// Class-wide: the endpoints chosen per module number, and the last document.
struct SMidiChoices {
  // Keys are the module's kind number less one, so the first module of the kind uses key 0.
  std::map<uint32_t, std::string> out;
  std::map<uint32_t, std::string> in;
  LStr last_file;
};

// Made on first use and shared by all windows of this kind, so a window given a number finds the
// endpoint last kept under it.
SMidiChoices& Choices() {
  static SMidiChoices choices;
  return choices;
}

// Whether every element the text opens is closed again: the XML reader is
// tolerant and takes a document cut short as ending there.
bool IsWholeXml(std::string_view text) {
  LCharSrc source(text);
  LXmlReader reader(source);
  int64_t depth = 0;
  bool any = false;
  for (int event = reader.Next(); event != LXmlReader::kEnd; event = reader.Next()) {
    if (event == LXmlReader::kStartElement) {
      ++depth;
      any = true;
    } else if (event == LXmlReader::kEndElement) {
      // A closing tag with nothing open fails at once; a later opening tag could otherwise bring
      // the depth back to 0.
      if (--depth < 0) return false;
    }
  }
  // A text without elements also ends at depth 0, which is why one element must have been seen. A
  // text such as "<a><b></b>" ends at depth 1 and is refused.
  return any && depth == 0;
}

// Each module gets a child node named by its decimal number; the output endpoint of key 0 lands
// under out, 0, comboid.
void WriteChoices(LPrefNode& group, std::string_view list, std::string_view value,
                  const std::map<uint32_t, std::string>& choices) {
  LPrefNode node(group, list);
  if (!node.IsOpen()) return;
  for (const auto& [number, endpoint] : choices) {
    LPrefNode module(node, FormatULong(number).View());
    if (module.IsOpen()) module.PutString(value, endpoint);
  }
}

void ReadChoices(LPrefNode& group, std::string_view list, std::string_view value,
                 std::map<uint32_t, std::string>& choices) {
  // Opened to find only, so reading settings never creates an empty group.
  LPrefNode node(group, list, LPrefOpen::kFindOnly);
  if (!node.IsOpen()) return;
  for (const std::string& name : node.ChildNames()) {
    // At most nine digits keep the number below 1000000000, which fits 32 bits; ten digits could
    // exceed 4294967295. Children with other names are skipped.
    if (name.empty() || name.size() > 9 || !std::all_of(name.begin(), name.end(), [](char c) {
          return c >= '0' && c <= '9';
        })) {
      continue;
    }
    LPrefNode module(node, name, LPrefOpen::kFindOnly);
    LStr endpoint;
    if (module.IsOpen() && module.GetString(value, endpoint)) {
      // Entries are merged into the map: a number that is not in the preferences keeps the
      // endpoint it had.
      choices[static_cast<uint32_t>(TextToULong(name.c_str()))] = std::string(endpoint.View());
    }
  }
}

}  // namespace

CMidiWin::CMidiWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMidiDriver* driver)
    : CModuleWin(manager, window_parent, ModuleWindowSpec(manager, LResKey(CMidiWin::kTextsName)), &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_holder(LRec::Create(&MidiMapSetSchema())),
      m_out_button(this),
      m_in_button(this),
      m_mode_label(this, this),
      m_dmxout(this),
      m_map(this, m_holder, this),
      m_detect_signal(this, host),
      m_detect_event(this, host),
      m_send_timer(this, host),
      m_notes_off_timer(this, host) {
  // The document name is the map's file and the connected ports.
  m_doc.file_taken = [this] { UpdateLabels(); };
  m_doc.tell = [this](std::string_view text) { ShowFileError(text); };
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  m_out_button.SetTitle(m_texts.GetString(kOutputTitle).View());
  m_in_button.SetTitle(m_texts.GetString(kInputTitle).View());
  m_mode_label.SetFont(ModuleTextFont());
  m_mode_label.SetText(m_texts.GetString(kModeLabel).View());
  for (uint32_t k = 0; k < kMidiModeItems; ++k) m_dmxout.AddItem(m_texts.GetString(kMidiFirstModeItem + k).View());
  m_dmxout.Select(kDefaultOutputMode);
  m_output_mode = kDefaultOutputMode;
  m_table.Reserve(64);
  // The table is built from the set before the listener is added; from then on it is kept level
  // change by change.
  m_table.Rebuild(Set());
  m_holder.AddListener(this, &SetChanged);
  // The window title serves as port name until SetModuleName brings the module's own.
  MakePorts(m_texts.GetString(0).View());
  LStrListResRef layout;
  layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  PlaceWindow(kDefaultPlace);
  SetLayout(layout, LLayoutMode::kLive);
  Relayout();
  UpdateLabels();
  // Frames can arrive as soon as the callback is set, so this comes after the table, the ports and
  // the controls are ready.
  if (m_driver) m_driver->SetCallback(this, &OnFrame);
}

CMidiWin::~CMidiWin() {
  // Cleared first, so that the driver hands over no more frames while the members they use are
  // taken down.
  if (m_driver) m_driver->SetCallback(nullptr, nullptr);
  if (m_host) {
    LHostLock lock(*m_host);
    m_send_timer.Stop();
    m_notes_off_timer.Stop();
    // No MIDI input may reach the window once it starts going.
    m_in.reset();
    m_out.reset();
  }
  // After the locked block both pointers are already null and this does nothing; without a host it
  // is what removes the ports.
  m_in.reset();
  m_out.reset();
  // Cancelled after the input port is gone, since incoming messages are what start a detection.
  m_detect_event.Cancel();
  m_holder.RemoveListener(this, &SetChanged);
}

// The window keeps a plain pointer to the driver and still calls it in its destructor, so the
// driver must outlive the window. Ownership of both passes to the parts.
bool CMidiWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CMidiDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CMidiWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

void CMidiWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CMidiWin>::SaveLastSettings(group);
  const SMidiChoices& choices = Choices();
  group.PutString(kLastFileKey, choices.last_file.View());
  WriteChoices(group, kOutList, kOutValue, choices.out);
  WriteChoices(group, kInList, kInValue, choices.in);
}

void CMidiWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CMidiWin>::LoadLastSettings(group);
  SMidiChoices& choices = Choices();
  LStr file;
  // A missing key keeps the last file already known.
  if (group.GetString(kLastFileKey, file)) choices.last_file = file;
  ReadChoices(group, kOutList, kOutValue, choices.out);
  ReadChoices(group, kInList, kInValue, choices.in);
}

// Returns a copy, which is empty when nothing is kept under the number.
std::string CMidiWin::ChosenEndpoint(bool output, uint32_t number) {
  const auto& list = output ? Choices().out : Choices().in;
  const auto found = list.find(number);
  return found == list.end() ? std::string() : found->second;
}

void CMidiWin::ForgetChoicesForTesting() { Choices() = SMidiChoices{}; }

// The new ports are built outside the lock, which then covers just the swap and the end of the old
// ports. They start out closed, so a caller that had connections must follow with Reconnect.
void CMidiWin::MakePorts(std::string_view name) {
  m_port_name = name;
  auto out = std::make_unique<CMidiOutPort>(name);
  auto in = std::make_unique<CMidiInPort>(name);
  if (m_host) {
    LHostLock lock(*m_host);
    m_in = std::move(in);
    m_out = std::move(out);
  } else {
    m_in = std::move(in);
    m_out = std::move(out);
  }
}

void CMidiWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                             uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  // The ports carry the display name, so a new name needs new ports. An unchanged or empty name
  // leaves the present connections alone.
  if (display_name != m_port_name && !display_name.empty()) {
    MakePorts(display_name);
    Reconnect();
  }
}

// The first number given loads the choices kept under it; a later one carries this window's own
// choices to the new key. Going from 3 to 2 writes them under key 1. Number 0 leaves the key and
// the choices as they were.
void CMidiWin::SetKindNumber(uint32_t number) {
  // Asked before the base call, which takes over the new number.
  const bool renumbered = KindNumber() != 0;
  CModuleWin::SetKindNumber(number);
  if (number == 0) return;
  m_number = number - 1;
  if (!renumbered) {
    m_out_choice = ChosenEndpoint(true, m_number);
    m_in_choice = ChosenEndpoint(false, m_number);
    return;
  }
  // What was kept under the new key belonged to the module that had it.
  for (auto [list, choice] : {std::pair{&Choices().out, &m_out_choice}, std::pair{&Choices().in, &m_in_choice}}) {
    // An empty choice has to erase the entry, or this module would take over the endpoint of the
    // one that had the number before.
    if (choice->empty()) {
      list->erase(m_number);
    } else {
      (*list)[m_number] = *choice;
    }
  }
}

MidiDmxOut CMidiWin::EffectiveOutputMode() {
  // Read once into a local, so that both tests below see the same mode even if the popup changes
  // it meanwhile.
  const uint32_t mode = m_output_mode.load();
  if (mode == static_cast<uint32_t>(MidiDmxOut::kReplaceWhileIn)) {
    // Decided anew on each call, so opening or closing the input takes effect with the next frame.
    return m_in && m_in->IsOpen() ? MidiDmxOut::kReplace : MidiDmxOut::kPass;
  }
  return static_cast<MidiDmxOut>(std::min<uint32_t>(mode, 3));
}

void CMidiWin::OnFrame(void* context, CDmxFrame& frame) {
  auto& self = *static_cast<CMidiWin*>(context);
  self.m_table.ProcessFrame(frame, self.EffectiveOutputMode());
  self.SendPending();
}

// Reached from the frame callback and from the expired timer. While m_send_wait is set nothing
// more is sent, and the table holds back what is due until the wait is over.
void CMidiWin::SendPending() {
  if (m_send_wait || !m_out || !m_out->IsOpen()) return;
  const uint32_t sent = m_table.SendPending(*m_out);
  // Nothing sent means no timer and no wait, so the next frame may send at once.
  if (sent == 0) return;
  // A slow device gets a millisecond per message before the next batch.
  m_send_wait = true;
  // A batch of 12 messages holds the next one back for 12 ms.
  m_send_timer.Start(sent);
}

// Handles one channel per timer step and then pauses, so the 16 times 128 = 2048 messages do not
// go out in one burst. A port found closed is passed over, but the channel still advances and the
// sweep comes to its end.
void CMidiWin::NotesOffStep() {
  if (m_notes_off_channel >= kMidiChannels) return;
  if (m_out && m_out->IsOpen()) {
    for (uint8_t note = 0; note < kNotes; ++note) {
      // A note-on with velocity 0 counts as note-off in MIDI. The channel fills the low four bits,
      // so channel index 9 gives status 0x99.
      m_out->SendShort(static_cast<uint8_t>(0x90 | m_notes_off_channel), note, 0);
    }
  }
  ++m_notes_off_channel;
  if (m_notes_off_channel < kMidiChannels) m_notes_off_timer.Start(kNotesOffPauseMs);
}

void CMidiWin::AllNotesOff() {
  // Done even without a host or an open port, so the table forgets its note levels in each case.
  m_table.ClearNoteLevels();
  if (!m_host) return;
  LHostLock lock(*m_host);
  if (!m_out || !m_out->IsOpen()) return;
  // A second call during a sweep starts again from the first channel.
  m_notes_off_channel = 0;
  m_notes_off_timer.Start(0);
}

// The table receives each event, long ones included; detection looks at short messages alone.
void CMidiWin::OnMidiIn(void* context, const MidiInEvent& event) {
  auto& self = *static_cast<CMidiWin*>(context);
  self.m_table.Input(event);
  if (!self.m_detect.load() || !event.long_bytes.empty()) return;
  // The high four bits name the kind of message and the low four the channel: 0x93 is a note-on on
  // channel index 3.
  const uint8_t kind = event.status & 0xF0;
  size_t slot = 0;
  // Velocity 0 is a note-off, so releasing a key does not count as a detection.
  if (kind == 0x90 && event.data2 > 0) {
    slot = 0;
  } else if (kind == 0xB0) {
    slot = 1;
  } else if (kind == 0xC0) {
    slot = 2;
  } else {
    return;
  }
  {
    std::lock_guard lock(self.m_detect_mutex);
    // Each kind has one slot, and a newer message overwrites an older one not yet applied. The
    // mutex keeps ApplyDetections from reading a slot half written.
    self.m_detect_slots[slot] = {event.status, event.data1, event.data2};
  }
  // Posted after the mutex is released, so whoever answers the signal does not have to wait for
  // it.
  self.m_detect_signal.Post();
}

void CMidiWin::SetDetect(bool on) { m_detect = on; }

// Writes the latest message of each kind into the selected mappings whose mode listens to that
// kind. Does nothing when detection has been switched off since the message was posted.
void CMidiWin::ApplyDetections() {
  if (!m_detect.load()) return;
  std::array<SDetectSlot, 3> slots;
  {
    std::lock_guard lock(m_detect_mutex);
    // Copied and emptied under the mutex, so each detection is applied once and the record edits
    // run without holding up the input.
    slots = m_detect_slots;
    m_detect_slots = {};
  }
  LRec* set = Set();
  if (!set) return;
  // The slot a mapping's mode takes: note-on, control change, program change.
  const auto slot_of = [&slots](uint8_t mode) -> const SDetectSlot* {
    const SDetectSlot* slot = nullptr;
    if (mode == 1) slot = &slots[1];
    if (mode == 2 || mode == 3 || mode == 4 || mode == 6) slot = &slots[0];
    if (mode == 5) slot = &slots[2];
    // Status 0 marks an empty slot; stored messages begin with 0x90, 0xB0 or 0xC0 and so are never
    // 0.
    return slot && slot->status != 0 ? slot : nullptr;
  };
  const std::vector<uint32_t> selected = List().SelectedMappings();
  const bool any = std::any_of(selected.begin(), selected.end(), [&](uint32_t index) {
    const LRec* mapping = set->Item(kMidiMapSetList, index);
    return mapping && slot_of(mapping->GetU8(kMidiMapMode));
  });
  // Leaves before the undo group is made, so a message that fits no selected mapping adds no undo
  // step and does not disturb merging.
  if (!any) return;
  // Compared before the new selection is stored. Turning a knob again for the same mappings
  // continues the step; another selection begins a new one.
  const bool same = selected == m_last_detect_selection;
  m_last_detect_selection = selected;
  // A merged step holds each detection's edits as a group of their own after
  // the earlier ones, so that its undo goes back to before the first.
  CUndoStrm group(this, kDetectContext, CUndoStrm::kReplayGroup, m_texts.GetString(kDetectStep).View(),
                  CUndoStrm::kGroupInside, same ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone);
  for (const uint32_t index : selected) {
    LRecRef mapping = set->Item(kMidiMapSetList, index);
    if (!mapping) continue;
    const uint8_t mode = mapping->GetU8(kMidiMapMode);
    const SDetectSlot* slot = slot_of(mode);
    if (!slot) continue;
    // The stored channel counts from 0: status 0x93 stores 3, which the cell shows as 4. Mode 5
    // takes nothing but this channel.
    mapping.SetU8(this, kMidiMapMidiChannel, slot->status & 0x0F);
    if (mode == 1) mapping.SetU8(this, kMidiMapController, slot->data1);
    if (mode == 2 || mode == 3 || mode == 4 || mode == 6) mapping.SetU8(this, kMidiMapNote, slot->data1);
  }
}

// Keeps table positions equal to record positions. An insert reads its mapping from the set, so it
// relies on the record already being in place when the change is reported.
void CMidiWin::SetChanged(void* context, LRecChange& change) {
  auto& self = *static_cast<CMidiWin*>(context);
  LRec* set = self.Set();
  if (!set || !change.record) return;
  if (change.record == set && change.field == kMidiMapSetList) {
    switch (change.kind) {
      case LRecChangeKind::kInsert:
        self.m_table.Insert(static_cast<uint32_t>(change.item),
                            SMidiMapping::FromRecord(set->Item(kMidiMapSetList, static_cast<uint32_t>(change.item))));
        break;
      case LRecChangeKind::kRemove:
        self.m_table.Remove(static_cast<uint32_t>(change.item));
        break;
      case LRecChangeKind::kMove:
        self.m_table.Move(static_cast<uint32_t>(change.item), static_cast<uint32_t>(change.extra));
        break;
      default:
        break;
    }
    return;
  }
  // A record outside a list can have a negative index, which the cast would turn into a huge
  // position, hence the test.
  if (change.kind == LRecChangeKind::kValue && change.record->Parent() == set && change.record->ListIndex() >= 0) {
    self.m_table.Update(static_cast<uint32_t>(change.record->ListIndex()), SMidiMapping::FromRecord(change.record));
  }
}

void CMidiWin::UpdateLabels() {
  const bool out_open = m_out && m_out->IsOpen();
  const bool in_open = m_in && m_in->IsOpen();
  m_out_button.SetHighlight(out_open);
  m_in_button.SetHighlight(in_open);
  std::string ports;
  if (out_open) ports = m_texts.GetString(kOutputDocName).View();
  if (in_open) {
    if (!ports.empty()) ports += "/";
    ports += m_texts.GetString(kInputDocName).View();
  }
  // The map's file, when it has one, then the connected ports in brackets.
  std::string name = m_doc.File().IsEmpty() ? std::string() : GetPathFileName(m_doc.File());
  // With a file a.dmd and both ports open the name is "a.dmd (", the output text, "/", the input
  // text and ")". Without a file the port texts stand alone, without brackets.
  if (name.empty()) {
    name = ports;
  } else if (!ports.empty()) {
    name += " (" + ports + ")";
  }
  SetDocName(name);
}

int CMidiWin::ChooseOutput(const std::string& endpoint) { return Choose(true, endpoint); }

int CMidiWin::ChooseInput(const std::string& endpoint) { return Choose(false, endpoint); }

// Closes the old port, keeps the choice, then opens the new port. The choice and the use flag stay
// even when opening fails, so a later Reconnect tries the same endpoint again. Returns 0 on
// success.
int CMidiWin::Choose(bool output, const std::string& endpoint) {
  {
    LHostLock lock(*m_host);
    if (output) {
      m_out->Close();
    } else {
      m_in->Close();
    }
  }
  (output ? Choices().out : Choices().in)[m_number] = endpoint;
  (output ? m_out_choice : m_in_choice) = endpoint;
  (output ? m_use_out : m_use_in) = true;
  // A new destination starts from nothing sent: sounding notes are switched
  // off and every controller is sent again.
  if (output) m_table.ResetOutput();
  int result = 1;
  {
    LHostLock lock(*m_host);
    result = output ? m_out->Open(endpoint) : m_in->Open(endpoint, this, &OnMidiIn);
  }
  UpdateLabels();
  if (result != 0) {
    const uint32_t base = output ? kOutputErrorBase : kInputErrorBase;
    // Shown after the lock is released, because the dialog runs until it is answered and would
    // otherwise hold up the host.
    ShowMessage(m_texts.GetString(base + static_cast<uint32_t>(result)).View());
  }
  return result;
}

// Brings both ports in line with the use flags and the choices kept under m_number. Failures bring
// up no message here, since this also runs while settings load; the button highlights show what is
// open.
void CMidiWin::Reconnect() {
  {
    LHostLock lock(*m_host);
    m_in->Close();
    if (m_use_in) m_in->Open(ChosenEndpoint(false, m_number), this, &OnMidiIn);
    m_out->Close();
    if (m_use_out) m_out->Open(ChosenEndpoint(true, m_number));
  }
  UpdateLabels();
}

void CMidiWin::ChooseWithDialog(bool output) {
  std::unique_ptr<CMidiPortDialog> dialog = output ? NewMidiOutputDialog(this, this) : NewMidiInputDialog(this, this);
  dialog->Preset(ChosenEndpoint(output, m_number));
  // Any other way out of the dialog leaves ports and choices as they are.
  if (dialog->DoModal() != LModalDialog::kResultDefault) return;
  const std::string choice = dialog->Choice();
  // The dialog is removed before connecting, because a failed connection puts up a message dialog
  // of its own.
  dialog.reset();
  if (output) {
    ChooseOutput(choice);
  } else {
    ChooseInput(choice);
  }
}

void CMidiWin::ShowMessage(std::string_view text) {
  CSimpleMessageDialog dialog(this, this, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
  dialog.Run(text, 0, false);
}

void CMidiWin::ShowFileError(std::string_view text) { ShowMessage(text); }

void CMidiWin::NewMapping() {
  LRec* set = Set();
  LRecPtr mapping = LRec::Create(&MidiMappingSchema());
  if (!set || !mapping) return;
  const uint32_t at = set->ItemCount(kMidiMapSetList);
  // The insert reaches the list through its listener, so column `at` exists by the time it is
  // selected.
  if (LRecRef(set).InsertItem(this, kMidiMapSetList, at, std::move(mapping))) List().SelectMappings(at, 1);
}

// Moves the mappings over and leaves `from` empty. The edits go through the record reference, so
// the table and the columns follow each of them. They pass null as undo source, unlike the user's
// edits, which pass this window.
void CMidiWin::ReplaceSet(LRec& from) {
  LRecRef set = Set();
  // Deleting from the back leaves the positions of the remaining items unchanged.
  for (uint32_t count = set->ItemCount(kMidiMapSetList); count > 0; --count) {
    set.DeleteItem(nullptr, kMidiMapSetList, count - 1);
  }
  uint32_t at = 0;
  while (from.ItemCount(kMidiMapSetList) > 0) {
    LRecPtr item = from.TakeItemRaw(kMidiMapSetList, 0);
    // The position advances only after a successful insert, so a refused item leaves no gap.
    if (item && set.InsertItem(nullptr, kMidiMapSetList, at, std::move(item))) ++at;
  }
  m_holder.SetModified(false);
}

SModuleDocKind CMidiWin::DocKind() {
  return {kOpenTypesName, kSaveTypesName, kUntitled, &Choices().last_file, CModuleDocTitle::kFileName, kMaxDocumentBytes};
}

// Reads into a scratch set first; a file that is too long, cut short or unreadable leaves the
// current mappings untouched.
CModuleDocRead CMidiWin::ReadDocument(const LStr& location) {
  std::string text;
  CRecNotifier scratch(LRec::Create(&MidiMapSetSchema()));
  bool read = scratch.Root() && ReadWholeText(location, kMaxDocumentBytes, text) && IsWholeXml(text);
  if (read) {
    LCharSrc source(text);
    read = LRec::ReadXml(source, scratch.Root());
  }
  if (!read) return CModuleDocRead::kNotRead;
  // Done on the scratch set, so the live table never receives an unknown mode.
  const uint32_t reset = ResetUnknownModes(*scratch.Root());
  ReplaceSet(*scratch.Root());
  if (reset != 0) {
    // The mappings now differ from the file.
    m_holder.SetModified(true);
    ShowMessage(m_texts.GetString(kModesReset).View());
  }
  return CModuleDocRead::kDocument;
}

bool CMidiWin::WriteTo(const LStr& location) {
  LFileSave save(location);
  WriteDocument(save.Stream());
  // A failed commit returns before the flag is cleared, so the changes still count as unsaved.
  if (save.Commit() != 0) return false;
  m_holder.SetModified(false);
  return true;
}

bool CMidiWin::OpenDocument(const LStr& location) { return m_doc.ReadOrTell(location); }

bool CMidiWin::SaveDocument(const LStr& location) { return m_doc.SaveTo(location); }

void CMidiWin::OpenCommand() { m_doc.Open(); }

bool CMidiWin::SaveCommand() { return m_doc.Save(); }

bool CMidiWin::SaveAsCommand() { return m_doc.SaveAs(); }

bool CMidiWin::CanClose() { return m_doc.AskToGoOn(CSaveChangesDialog::kQuestionClose); }

bool CMidiWin::HasUnsavedDocument() const { return IsChanged(); }

std::string_view CMidiWin::DocumentExtension() const { return ".dmd"; }

void CMidiWin::WriteDocument(LStrm& stream) { LRec::WriteXml(stream, Set()); }

void CMidiWin::WriteKeys(LPrefNode& node) {
  // A popup without a selection reports a negative index, which is stored as 0.
  node.PutInt(kOutputModeKey, std::max(m_dmxout.GetSelection(), 0));
  node.PutInt(kUseOutKey, m_use_out ? 1 : 0);
  node.PutInt(kUseInKey, m_use_in ? 1 : 0);
  {
    LPrefNode set(node, kSetGroup);
    if (set.IsOpen()) LRec::SaveToPrefs(set, Set());
  }
  CModuleWin::WriteKeys(node);
}

// Each missing key falls back to the present value, so partial settings change just what they
// contain.
void CMidiWin::ReadKeys(LPrefNode& node) {
  const long mode = node.GetInt(kOutputModeKey, m_dmxout.GetSelection());
  m_dmxout.Select(static_cast<int32_t>(std::clamp<long>(mode, 0, kMidiModeItems - 1)));
  // Taken from the popup after selecting, so the mode used for frames agrees with the one shown.
  m_output_mode = static_cast<uint32_t>(std::max(m_dmxout.GetSelection(), 0));
  m_use_out = node.GetInt(kUseOutKey, m_use_out ? 1 : 0) != 0;
  m_use_in = node.GetInt(kUseInKey, m_use_in ? 1 : 0) != 0;
  {
    LPrefNode set(node, kSetGroup, LPrefOpen::kFindOnly);
    if (set.IsOpen()) LRec::LoadFromPrefs(set, Set());
  }
  // Preferences load straight into the live set, so unknown modes are reset afterwards and not
  // beforehand as for a document.
  if (Set()) ResetUnknownModes(*Set());
  m_holder.SetModified(false);
  CModuleWin::ReadKeys(node);
  // Comes last, when both use flags have their final values.
  Reconnect();
}

void CMidiWin::WriteChunk(LChunkWriter& parent) {
  {
    // Three 16-bit values in a fixed order: mode, output in use, input in use. ReadChunk reads
    // them by position.
    LChunkWriter chunk(parent, kTagState);
    chunk.PutU16(static_cast<uint16_t>(std::max(m_dmxout.GetSelection(), 0)));
    chunk.PutU16(m_use_out ? 1 : 0);
    chunk.PutU16(m_use_in ? 1 : 0);
  }
  {
    LChunkWriter chunk(parent, kTagSet);
    LRec::WriteChunk(chunk, Set());
  }
  CModuleWin::WriteChunk(parent);
}

void CMidiWin::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    // Tag 0 marks the end of the chunks. Each reader lives for one pass of the loop, and the next
    // is made from the parent.
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kTagSet) {
      // The record is a chunk of its own inside the set chunk, hence the second reader.
      LChunkReader record(chunk);
      if (record.Tag() != 0) LRec::ReadNextChunk(record, m_holder);
      if (Set()) ResetUnknownModes(*Set());
      m_holder.SetModified(false);
      continue;
    }
    if (chunk.Tag() != kTagState) {
      // Other tags go to the base class, so its chunks may come before, between or after the two
      // written here.
      ReadBaseChunk(chunk);
      continue;
    }
    uint32_t value = 0;
    // A short state chunk keeps the values it lacks: with the mode alone present, both use flags
    // stay as they were.
    if (!chunk.GetU16(value)) continue;
    m_dmxout.Select(static_cast<int32_t>(std::min<uint32_t>(value, kMidiModeItems - 1)));
    m_output_mode = static_cast<uint32_t>(std::max(m_dmxout.GetSelection(), 0));
    if (!chunk.GetU16(value)) continue;
    m_use_out = value != 0;
    if (!chunk.GetU16(value)) continue;
    m_use_in = value != 0;
  }
  // Once, after all chunks, so the order of the chunks does not matter to the ports.
  Reconnect();
}

void CMidiWin::ReadyMenus(LMenuBar& bar) {
  bar.EnableCommand(LStdCmd_Open, m_texts.GetString(kMidiOpenTitle).View());
  // Save greys out while nothing changed; an untitled map saves through the
  // save panel.
  bar.EnableCommand(LStdCmd_Save, m_texts.GetString(kMidiSaveTitle).View(), !IsChanged());
  bar.EnableCommand(LStdCmd_SaveAs, m_texts.GetString(kMidiSaveAsTitle).View());
  bar.EnableCommand(kCreateCommand, m_texts.GetString(kNewTitle).View());
  bar.EnableCommand(kDetectCommand);
  if (m_detect.load()) bar.CheckCommand(kDetectCommand);
  bar.EnableCommand(kNotesOffCommand);
  List().ReadyEditMenus(bar);
}

// The comma form reports a recognised command as handled whatever came of it, so a cancelled save
// is not offered to anyone else. What is left goes to the list's edit commands.
bool CMidiWin::DoMenuItem(const LMenuItem& item) {
  if (item.HasCommand(LStdCmd_Open)) return OpenCommand(), true;
  if (item.HasCommand(LStdCmd_Save)) return SaveCommand(), true;
  if (item.HasCommand(LStdCmd_SaveAs)) return SaveAsCommand(), true;
  if (item.HasCommand(kCreateCommand)) return NewMapping(), true;
  if (item.HasCommand(kDetectCommand)) return SetDetect(!m_detect.load()), true;
  if (item.HasCommand(kNotesOffCommand)) return AllNotesOff(), true;
  return List().DoEditCommand(item);
}

LMessage CMidiWin::Handle(const LMessage& in) {
  // Undo sees each message first, ahead of the window's own commands.
  if (m_undo.Handle(in)) return LMessage::Empty();
  // The signal from the input callback is passed on as an event, so the record edits and their
  // undo step run in the event's handler.
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_detect_signal) {
    m_detect_event.Post();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_detect_event) {
    ApplyDetections();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_send_timer) {
    // Cleared before the call, as SendPending returns at once while it is set.
    m_send_wait = false;
    SendPending();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_notes_off_timer) {
    NotesOffStep();
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected) && (in.Origin() == &m_out_button || in.Origin() == &m_in_button)) {
    ChooseWithDialog(in.Origin() == &m_out_button);
    return LMessage::Empty();
  }
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_dmxout) {
    m_output_mode = static_cast<uint32_t>(std::max(m_dmxout.GetSelection(), 0));
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    // Not used up here, so the base class can ready its own commands too.
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      if (DoMenuItem(*item)) return LMessage::Empty();
    }
  }
  return CModuleWin::Handle(in);
}
