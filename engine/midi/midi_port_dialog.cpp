/*
 * Builds a modal chooser over a fixed list of MIDI endpoint names, and stores a chosen input as
 * two preference texts. The two factory functions take the names from the client when the dialog
 * is made, and the dialog keeps its own copy for its whole life. Pop-up items are added in the
 * order of that copy, so a selection index is also an index into it; presetting and reading the
 * choice both rest on this.
 */
#include "engine/midi/midi_port_dialog.h"

#include <utility>

#include "engine/midi/midi_client.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kPopupLabel = 3;
constexpr uint32_t kNoMidiNote = 4;      // no MIDI system at all
constexpr uint32_t kNoEndpointNote = 5;  // a MIDI system without sources or destinations
constexpr std::string_view kDeviceKey = "dev";
constexpr std::string_view kSourceKey = "src";

}  // namespace

CMidiPortDialog::CMidiPortDialog(LHandler* owner, LPane* parent, std::string_view name,
                                 std::vector<std::string> endpoints, bool have_midi)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_endpoints(std::move(endpoints)),
      m_ok(this),
      m_cancel(this),
      m_label(this, this),
      m_popup(this),
      m_note(this, this) {
  m_texts.Open(LResKey(name), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(name), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_label.SetText(m_texts.GetString(kPopupLabel).View());
  for (const std::string& endpoint : m_endpoints) m_popup.AddItem(endpoint);
  m_note.SetLineMode(platform::TextLayoutMode::kWrapped);
  // With no endpoints the note stays visible and explains why; otherwise it is hidden and the
  // first item is selected, so Choice has an answer before the user touches anything.
  if (m_endpoints.empty()) {
    m_popup.ChangeState(LPaneState::kDisable);
    m_note.SetText(m_texts.GetString(have_midi ? kNoEndpointNote : kNoMidiNote).View());
  } else {
    m_popup.Select(0);
    m_note.ChangeState(LPaneState::kHide);
  }
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  // The controls are filled and their states set before the layout is applied and the dialog
  // reflowed.
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CMidiPortDialog::~CMidiPortDialog() = default;

void CMidiPortDialog::Preset(std::string_view endpoint) {
  if (m_endpoints.empty()) return;
  // Index 0 is the fallback for a name that is not in the list. With duplicate names the first
  // match wins, because the loop stops there.
  int32_t index = 0;
  for (size_t i = 0; i < m_endpoints.size(); ++i) {
    if (m_endpoints[i] == endpoint) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  m_popup.Select(index);
}

std::string CMidiPortDialog::Choice() const {
  const int32_t index = m_popup.GetSelection();
  // Covers both no selection and an empty list; the caller gets an empty string.
  if (index < 0 || static_cast<size_t>(index) >= m_endpoints.size()) return {};
  return m_endpoints[static_cast<size_t>(index)];
}

std::unique_ptr<CMidiPortDialog> NewMidiInputDialog(LHandler* owner, LPane* parent) {
  const CMidiClient* client = CMidiClient::Get();
  return std::make_unique<CMidiPortDialog>(owner, parent, kMidiInputDialogName,
                                           client ? client->Sources() : std::vector<std::string>{},
                                           client && client->System());
}

std::unique_ptr<CMidiPortDialog> NewMidiOutputDialog(LHandler* owner, LPane* parent) {
  const CMidiClient* client = CMidiClient::Get();
  return std::make_unique<CMidiPortDialog>(owner, parent, kMidiOutputDialogName,
                                           client ? client->Destinations() : std::vector<std::string>{},
                                           client && client->System());
}

void SaveMidiInPrefs(const SMidiInChoice& choice, LPrefNode& parent, std::string_view group) {
  LPrefNode node(parent, group);
  if (!node.IsOpen()) return;
  node.PutString(kDeviceKey, choice.device);
  node.PutString(kSourceKey, choice.source);
}

void LoadMidiInPrefs(SMidiInChoice& choice, LPrefNode& parent, std::string_view group) {
  LPrefNode node(parent, group, LPrefOpen::kFindOnly);
  // A group that does not open leaves the whole choice as the caller filled it, so defaults can be
  // set beforehand.
  if (!node.IsOpen()) return;
  LStr text;
  if (node.GetString(kDeviceKey, text)) choice.device = std::string(text.View());
  // Emptied so that the second read does not start with the device text.
  text = LStr();
  if (node.GetString(kSourceKey, text)) choice.source = std::string(text.View());
}
