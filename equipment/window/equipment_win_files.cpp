// The Equipment window's files: the '.dme' document (Open, Save, Save As,
// a document offered from the command line, closing with changes), the
// window's preference keys, its chunks in module-list documents and the
// family group "eqp".
// Every write goes through LFileSave, so a failed one leaves the old file.
// Main thread only.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "equipment/document/eq_document.h"
#include "equipment/document/eq_record_forms.h"
#include "engine/modules/module_doc_steps.h"
#include "equipment/window/equipment_win.h"
#include "foundation/files/file_problem.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/read_faults.h"
#include "foundation/records/undo_strm.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kOpenTypesName[] = "EQPFFLT";
constexpr char kSaveTypesName[] = "EQPFFMT";
constexpr char kUntitled[] = "untitled.dme";

// Items of EQPWIN.
constexpr uint32_t kOpenTitle = 3;
constexpr uint32_t kSaveTitle = 4;
constexpr uint32_t kSaveAsTitle = 5;

// Window keys.
constexpr std::string_view kMonitorKey = "monitor";
constexpr std::string_view kPercentKey = "percent";
constexpr std::string_view kRelativeKey = "relmdf";
constexpr std::string_view kEntryModeKey = "entmode";
constexpr std::string_view kSceneModeKey = "scenemode";
constexpr std::string_view kLfoEditKey = "lfoedit";
constexpr std::string_view kLfoUseKey = "lfouse";
constexpr std::string_view kFxUseKey = "fxuse";
constexpr std::string_view kUnitNumbersKey = "vwunitno";
constexpr std::string_view kFileKey = "eqfile";
constexpr std::string_view kPadPlaceKey = "padplace";
constexpr std::string_view kInstrumentsKey = "insts";
constexpr std::string_view kTurnKey = "turn";

// Family group "eqp".
constexpr std::string_view kFolderKey = "fspec";
constexpr std::string_view kLastPercentKey = "lastpct";
constexpr std::string_view kLastRelativeKey = "lastrelmdf";
constexpr std::string_view kLastEntryModeKey = "lastentmode";
constexpr std::string_view kLastAutoApplyKey = "lastautoapprange";
constexpr std::string_view kLastPadPlaceKey = "lastpadplace";
constexpr std::string_view kDelayKey = "defdelaytime";
constexpr std::string_view kFadeKey = "deffadetime";

// Limits the instrument list kept in the preference node: ReadKeys sizes its buffer by it and
// hands it to GetIntArray as the most it can take.
constexpr uint32_t kMaxInstruments = 512;

// The name of a location's file with "%0" of a message text replaced.
std::string FillName(std::string_view text, std::string_view name) {
  // Just the first "%0" is replaced, and a text without one comes back unchanged. With the name
  // "spot", "No %0 here" becomes "No spot here".
  std::string out(text);
  const size_t at = out.find("%0");
  if (at != std::string::npos) out.replace(at, 2, name);
  return out;
}

// The last segment of a definition name, which may be a path or a location.
std::string LastSegment(std::string_view name) {
  // A name without a slash is its own last segment: "wash/spot" gives "spot", and "spot" stays
  // "spot".
  const size_t slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// The stored numbers go into a local array first, so a missing key returns false and leaves rect
// as it was. The callers here ignore the result and so keep their present place as the default.
bool ReadRect(const LPrefNode& node, std::string_view key, CLRect& rect) {
  std::array<int32_t, 4> stored{};
  if (!node.GetRect(key, stored)) return false;
  rect = {stored[0], stored[1], stored[2], stored[3]};
  return true;
}

}  // namespace

// ---- Family group

void CEquipmentWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CEquipmentWin>::SaveLastSettings(group);
  const SEqpLastSettings& last = LastSettings();
  // No key is put for an empty folder. LoadLastSettings in turn replaces the folder just when it
  // finds the key.
  if (!last.folder.IsEmpty()) group.PutFileSpec(kFolderKey, last.folder);
  group.PutInt(kLastPercentKey, last.percent);
  group.PutInt(kLastRelativeKey, last.relative);
  group.PutInt(kLastEntryModeKey, last.entry_mode);
  group.PutInt(kLastAutoApplyKey, last.auto_apply_range);
  const CLRect& pad = last.pad_place;
  group.PutRect(kLastPadPlaceKey, {pad.left, pad.top, pad.right, pad.bottom});
  group.PutNum(kDelayKey, last.step_delay_s);
  group.PutNum(kFadeKey, last.step_fade_s);
}

// The numbers are read with the present setting as the default, so a missing key falls back to
// what is already set.
void CEquipmentWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CEquipmentWin>::LoadLastSettings(group);
  SEqpLastSettings& last = LastSettings();
  LStr folder;
  if (group.GetFileSpec(kFolderKey, folder)) last.folder = folder;
  // Clamped while still a long, before the cast, so an outsized number cannot wrap into a
  // valid-looking one: a stored 7 becomes 2, a stored -1 becomes 0.
  last.percent = static_cast<int32_t>(std::clamp<long>(group.GetInt(kLastPercentKey, last.percent), 0, 2));
  last.relative = group.GetInt(kLastRelativeKey, last.relative) != 0 ? 1 : 0;
  last.entry_mode = static_cast<int32_t>(std::clamp<long>(group.GetInt(kLastEntryModeKey, last.entry_mode), 0, 255));
  last.auto_apply_range =
      static_cast<int32_t>(std::clamp<long>(group.GetInt(kLastAutoApplyKey, last.auto_apply_range), 0, 255));
  ReadRect(group, kLastPadPlaceKey, last.pad_place);
  last.step_delay_s = group.GetNum(kDelayKey, last.step_delay_s);
  last.step_fade_s = group.GetNum(kFadeKey, last.step_fade_s);
}

// ---- Document

bool CEquipmentWin::HasUnsavedDocument() const { return m_set.Modified(); }

std::string_view CEquipmentWin::DocumentExtension() const { return kExtension; }

// The equipment id and definition name put in the header are what Load later compares to tell
// whether the document belongs to its window. The current levels and a copy of the merge record
// travel with the scenes.
void CEquipmentWin::WriteDocument(LStrm& stream) {
  CEqDocHeader header;
  header.equipment_id = m_equipment_id;
  header.template_name = m_definition_name;
  header.frame.Assign(Levels());
  header.merge_record = CopyMergeRecord();
  WriteEquipmentDoc(stream, header, m_set);
}

// The changed mark is cleared only after Commit has returned 0. After a failed save
// HasUnsavedDocument therefore still reports the changes.
bool CEquipmentWin::Write(const LStr& location) {
  LFileSave save(location);
  WriteDocument(save.Stream());
  if (save.Commit() != 0) return false;
  m_set.SetModified(false);
  return true;
}

// Checks the file in stages, each run only if the one before it passed: the outer chunk's extent,
// the fixture named, then the full reading into m_set. With messages false the same failures
// return false without a dialog, which is how ReadKeys uses it.
bool CEquipmentWin::Load(const LStr& location, bool messages) {
  LForkStrm file(location, 0, 0);
  if (!file.IsOpen()) {
    // Missing, forbidden or no file at all: the system's reason, not a
    // guess at the content.
    if (messages) ShowFileError(FileOpenErrorText(location));
    return false;
  }
  // A document cut short would be read as far as it goes: refuse it whole
  // before anything is replaced.
  const uint64_t size = file.SeekToEnd();
  // Measuring the size left the position at the end, and the chunk reader has to start at the
  // first byte.
  file.SetPos(0);
  LReadFaults faults;
  bool readable = false;
  {
    LChunkReader top(file);
    // In a file of 900 bytes an outer chunk ending at 1000 is refused, while one ending at 900 or
    // before passes. A tag of 0 means there was no chunk to read.
    readable = top.Tag() != 0 && top.DataEnd() <= size && file.Error() == 0;
    // An equipment document cut short is damaged where the file ends.
    uint32_t type = 0;
    // The type is read last, once the tag is known to be a form that runs past the end. Other
    // kinds of file are refused too, but without being noted as damaged equipment documents.
    if (!readable && top.Tag() == kEqTagForm && top.DataEnd() > size && top.GetU32(type) && type == kEqDocType) {
      LReadFaults::NoteDamage(size);
    }
  }
  CEqDocHeader header;
  if (readable) {
    // A document names the fixture it was made for: one that names none is
    // damaged, and is refused before it replaces a scene.
    file.SetPos(0);
    readable = EquipmentDocNamesFixture(file);
  }
  if (readable) {
    file.SetPos(0);
    // The first step that is given m_set. The checks above work on the file alone, so a document
    // they refuse leaves the scenes as they were.
    readable = ReadEquipmentDoc(file, header, m_set);
  }
  if (!readable) {
    // Said with the file's path and what the reading found (nothing to go
    // by when the file itself failed).
    const LReadRefusal refusal = file.Error() != 0 ? LReadRefusal{} : faults.Refusal();
    if (messages) ShowFileError(FileOpenErrorText(location, 0, refusal));
    return false;
  }
  // The recorded undo steps refer to the contents just replaced, so they go as soon as the reading
  // has succeeded.
  ClearUndoHistory();
  // The merge record is optional in the header. Without one the window keeps its own, and the
  // table is applied in both cases.
  if (header.merge_record) TakeMergeRecord(*header.merge_record);
  ApplyMergeTable();
  // Two empty ids do not count as a match here; the definition name has to decide then. Either
  // match alone is enough.
  const bool ours = (!header.equipment_id.IsEmpty() && header.equipment_id.View() == m_equipment_id.View()) ||
                    header.template_name.View() == m_definition_name.View();
  if (ours) {
    // Slot 0 of a DMX frame is the start code, so a frame of length 1 carries no levels. A frame
    // with another start code does not hold plain levels and is passed over.
    if (header.frame.Length() > 1 && header.frame.StartCode() == 0) {
      CDmxFrame& levels = m_list.Values().Frame();
      levels.SetLength(CDmxFrame::kMaxLength);
      // Cleared first because the document's frame may be shorter than the full one: a length of
      // 101 fills slots 1 to 100, and the slots after them stay at 0.
      std::fill(levels.Data().begin(), levels.Data().end(), uint8_t{0});
      for (uint32_t slot = 1; slot < header.frame.Length(); ++slot) levels[slot] = header.frame[slot];
      SendLevels();
    }
    SetDocument(location);
    m_set.SetModified(false);
  } else {
    // The scenes came from a document of another fixture: the window keeps
    // its own file, so the imported scenes count as changes not yet saved.
    m_set.SetModified(true);
    if (messages) {
      Message(kMsgOtherFixture, header.equipment_id.IsEmpty() ? LastSegment(header.template_name.View())
                                                              : std::string(header.equipment_id.View()));
    }
  }
  return true;
}

SModuleDocKind CEquipmentWin::DocKind() {
  // Hands out the address of the last folder and not a copy, so a folder set through it is the one
  // SaveLastSettings writes.
  return {kOpenTypesName, kSaveTypesName, kUntitled, &LastSettings().folder};
}

void CEquipmentWin::SetDocument(const LStr& location) { m_doc.SetFile(location); }

LStr CEquipmentWin::DocumentTitle() const { return LStr(m_doc.Title()); }

void CEquipmentWin::ClearUndoHistory() { m_undo.Buffer().Clear(); }

// Returns false for a name that is nothing but the four-character extension, or that ends
// otherwise. The comparison is exact, so upper and lower case matter.
bool CEquipmentWin::TakeFile(const LStr& location) {
  const std::string name = GetPathFileName(location);
  if (name.size() <= 4 || !name.ends_with(kExtension)) return false;
  m_doc.TakeHandedFile(location);
  return true;
}

void CEquipmentWin::OpenCommand() { m_doc.Open(); }

bool CEquipmentWin::SaveCommand() { return m_doc.Save(); }

bool CEquipmentWin::SaveAsCommand() { return m_doc.SaveAs(); }

bool CEquipmentWin::CanClose() { return m_doc.AskToGoOn(CSaveChangesDialog::kQuestionClose); }

void CEquipmentWin::Message(uint32_t number, std::string_view name) {
  LStrListResRef texts;
  texts.Open(LResKey(kMessagesName), nullptr, kResTypeStrings);
  CSimpleMessageDialog dialog(this, this, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
  // The name takes the place of "%0" in the text; a message without that mark is shown as it
  // stands.
  dialog.Run(FillName(texts.GetString(number).View(), name), 0, false);
}

void CEquipmentWin::ShowFileError(std::string_view text) { module_doc::ShowMessage(*this, text); }

void CEquipmentWin::ReadyFileMenus(LMenuBar& bar) {
  bar.EnableCommand(LStdCmd_Open, m_texts.GetString(kOpenTitle).View());
  bar.EnableCommand(LStdCmd_Save, m_texts.GetString(kSaveTitle).View());
  bar.EnableCommand(LStdCmd_SaveAs, m_texts.GetString(kSaveAsTitle).View());
}

// The result says whether the item was one of these three, not how the command went: a Save that
// returns false still counts as handled.
bool CEquipmentWin::DoFileMenuItem(const LMenuItem& item) {
  if (item.HasCommand(LStdCmd_Open)) return OpenCommand(), true;
  if (item.HasCommand(LStdCmd_Save)) return SaveCommand(), true;
  if (item.HasCommand(LStdCmd_SaveAs)) return SaveAsCommand(), true;
  return false;
}

// ---- Preference keys

void CEquipmentWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kMonitorKey, m_monitor ? 1 : 0);
  node.PutInt(kPercentKey, m_percent);
  node.PutInt(kRelativeKey, m_relative ? 1 : 0);
  node.PutInt(kEntryModeKey, m_entry_mode);
  node.PutInt(kSceneModeKey, m_scene_mode ? 1 : 0);
  node.PutInt(kLfoEditKey, m_lfo_edit);
  node.PutInt(kLfoUseKey, m_lfo_use ? 1 : 0);
  node.PutInt(kFxUseKey, m_fx_use ? 1 : 0);
  node.PutInt(kUnitNumbersKey, m_unit_numbers ? 1 : 0);
  // Without a document no key is put. ReadKeys takes the presence of the key as the sign that
  // there is a file to load.
  if (!m_doc.File().IsEmpty()) node.PutFileSpec(kFileKey, m_doc.File());
  node.PutRect(kPadPlaceKey, {m_pad_place.left, m_pad_place.top, m_pad_place.right, m_pad_place.bottom});
  std::vector<long> bases;
  // Only the base addresses are kept here, in instrument order; scenes are stored in the document,
  // not in the keys.
  for (size_t u = 0; u < m_set.InstrumentCount(); ++u) bases.push_back(m_set.Instrument(u)->Base());
  node.PutIntArray(kInstrumentsKey, bases);
  // The array has the full frame length whatever the current frame holds, with 0 in the rest.
  // Index k is slot k, so entry 0 is the start code, which ReadKeys skips.
  std::vector<long> turn(CDmxFrame::kMaxLength, 0);
  const CDmxFrame& levels = Levels();
  for (uint32_t k = 0; k < levels.Length(); ++k) turn[k] = levels[k];
  node.PutIntArray(kTurnKey, turn);
  WriteFrameKeys(node);
  CModuleWin::WriteKeys(node);
  WriteInstrumentKeys(node);
}

// The order matters: the plain options, then instruments and levels from the keys, then the
// document, which may replace both, and last the keys that build on the result.
void CEquipmentWin::ReadKeys(LPrefNode& node) {
  m_monitor = node.GetInt(kMonitorKey, m_monitor ? 1 : 0) != 0;
  m_percent = static_cast<int32_t>(std::clamp<long>(node.GetInt(kPercentKey, m_percent), 0, 2));
  m_relative = node.GetInt(kRelativeKey, m_relative ? 1 : 0) != 0;
  m_entry_mode = static_cast<int32_t>(std::clamp<long>(node.GetInt(kEntryModeKey, m_entry_mode), 0, 255));
  m_lfo_edit = static_cast<int32_t>(std::clamp<long>(node.GetInt(kLfoEditKey, m_lfo_edit), 0, 2));
  m_lfo_use = node.GetInt(kLfoUseKey, m_lfo_use ? 1 : 0) != 0;
  m_fx_use = node.GetInt(kFxUseKey, m_fx_use ? 1 : 0) != 0;
  m_unit_numbers = node.GetInt(kUnitNumbersKey, m_unit_numbers ? 1 : 0) != 0;
  // The runner and the engine are told separately, since setting the two members does not reach
  // them. ReadChunk does the same.
  m_runner.SetLfoEnabled(m_lfo_use);
  m_engine.SetEnabled(m_fx_use);
  SetSceneMode(node.GetInt(kSceneModeKey, m_scene_mode ? 1 : 0) != 0);
  ReadRect(node, kPadPlaceKey, m_pad_place);
  LStr file;
  const bool has_file = node.GetFileSpec(kFileKey, file);
  // Set before the loading is tried, so the window still refers to its file when Load fails.
  if (has_file) SetDocument(file);
  // The instruments and levels as they were, before the document's scenes.
  std::vector<long> bases(kMaxInstruments, 0);
  const int32_t base_count = node.GetIntArray(kInstrumentsKey, bases.data(), kMaxInstruments);
  // A negative count leaves the present instruments alone, whereas a count of 0 clears them all.
  if (base_count >= 0) {
    m_set.Clear();
    for (int32_t k = 0; k < base_count; ++k) {
      // Clamped before narrowing to 16 bits: 600 becomes 512, whereas an unclamped 70000 would
      // wrap to 4464.
      m_set.AddInstrument(nullptr, -1, static_cast<uint16_t>(std::clamp<long>(bases[static_cast<size_t>(k)], 0, 512)));
    }
  }
  std::vector<long> turn(CDmxFrame::kMaxLength, 0);
  const int32_t turn_count = node.GetIntArray(kTurnKey, turn.data(), CDmxFrame::kMaxLength);
  if (turn_count > 0) {
    CDmxFrame& levels = m_list.Values().Frame();
    levels.SetLength(CDmxFrame::kMaxLength);
    levels.SetStartCode(0);
    for (uint32_t slot = 1; slot < CDmxFrame::kMaxLength; ++slot) {
      // With 10 stored entries, slots 1 to 9 come from them and the others go to 0. A stored 300
      // is held to 255.
      levels[slot] = slot < static_cast<uint32_t>(turn_count)
                           ? static_cast<uint8_t>(std::clamp<long>(turn[slot], 0, 255))
                           : uint8_t{0};
    }
    SendLevels();
  }
  // Rebuilding from the keys is no edit by the user. It has to come before Load, which sets the
  // mark itself when it succeeds.
  m_set.SetModified(false);
  if (has_file) Load(file, false);
  CModuleWin::ReadKeys(node);
  // Runs after Load, so a merge record stored in the keys takes effect over the one the document
  // brought.
  ReadInstrumentKeys(node);
  ApplyViewOptions();
  ReadFrameKeys(node);
}

// ---- Module-list chunks

void CEquipmentWin::WriteChunk(LChunkWriter& parent) {
  {
    // The fields have no names: ReadChunk finds them by position. The order is twelve 16-bit
    // values, the path text, then the relative flag, and a change here needs the same change
    // there.
    LChunkWriter chunk(parent, kTagState);
    chunk.PutU16(m_monitor ? 1 : 0);
    chunk.PutU16(static_cast<uint16_t>(m_percent));
    chunk.PutU16(static_cast<uint16_t>(m_entry_mode));
    chunk.PutU16(m_scene_mode ? 1 : 0);
    chunk.PutU16(static_cast<uint16_t>(m_lfo_edit));
    chunk.PutU16(m_lfo_use ? 1 : 0);
    // The cast keeps the low 16 bits and ReadChunk reads them back signed, so a left edge of -20
    // is written as 65516 and returns as -20.
    chunk.PutU16(static_cast<uint16_t>(m_pad_place.left));
    chunk.PutU16(static_cast<uint16_t>(m_pad_place.top));
    chunk.PutU16(static_cast<uint16_t>(m_pad_place.right));
    chunk.PutU16(static_cast<uint16_t>(m_pad_place.bottom));
    chunk.PutU16(m_unit_numbers ? 1 : 0);
    chunk.PutU16(m_fx_use ? 1 : 0);
    chunk.PutText(FileSpecToURLText(m_doc.File()).View());
    chunk.PutU16(m_relative ? 1 : 0);
  }
  {
    CEqDocHeader header;
    header.equipment_id = m_equipment_id;
    header.template_name = m_definition_name;
    header.frame.Assign(Levels());
    header.merge_record = CopyMergeRecord();
    // The whole document is embedded as it stands in memory, so changes not yet saved to the file
    // go into the module list too.
    WriteEquipmentDoc(parent.Stream(), header, m_set);
  }
  CModuleWin::WriteChunk(parent);
  WriteInstrumentChunks(parent);
}

// Goes through the chunks until the tag is 0 and sorts them by tag: the embedded document, the
// selection sets, the window state, and the rest to ReadBaseChunk.
void CEquipmentWin::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kEqTagForm) {
      // The document reader takes the form from its own header.
      chunk.Stream().SetPos(chunk.Stream().Pos() - LChunkWriter::kHeaderSize);
      CEqDocHeader header;
      if (!ReadEquipmentDoc(chunk.Stream(), header, m_set)) continue;
      if (header.merge_record) TakeMergeRecord(*header.merge_record);
      ApplyMergeTable();
      const bool ours = header.equipment_id.View() == m_equipment_id.View() ||
                        header.template_name.View() == m_definition_name.View();
      if (ours && header.frame.Length() > 1 && header.frame.StartCode() == 0) {
        CDmxFrame& levels = m_list.Values().Frame();
        levels.SetLength(CDmxFrame::kMaxLength);
        for (uint32_t slot = 1; slot < CDmxFrame::kMaxLength; ++slot) levels[slot] = header.frame.LevelAt(slot);
        SendLevels();
      }
      // Scenes that arrive with the module list are its stored state, so they do not count as
      // changes.
      m_set.SetModified(false);
      continue;
    }
    if (ReadInstrumentChunk(chunk)) continue;
    if (chunk.Tag() != kTagState) {
      ReadBaseChunk(chunk);
      continue;
    }
    std::array<int32_t, 12> values{};
    size_t got = 0;
    // got ends up as the number of leading values present, and a setting is taken only if its
    // index is below it. A chunk of ten values sets everything up to the pad's place and leaves
    // m_unit_numbers and m_fx_use alone.
    for (; got < values.size(); ++got) {
      if (!chunk.GetI16(values[got])) break;
    }
    if (got > 0) m_monitor = values[0] != 0;
    if (got > 1) m_percent = std::clamp(values[1], 0, 2);
    if (got > 2) m_entry_mode = std::max(values[2], 0);
    if (got > 3) SetSceneMode(values[3] != 0);
    if (got > 4) m_lfo_edit = std::clamp(values[4], 0, 2);
    if (got > 5) m_lfo_use = values[5] != 0;
    // Taken as a whole or not at all, so a chunk ending inside the four edges cannot leave a mixed
    // rectangle.
    if (got > 9) m_pad_place = {values[6], values[7], values[8], values[9]};
    if (got > 10) m_unit_numbers = values[10] != 0;
    if (got > 11) m_fx_use = values[11] != 0;
    m_runner.SetLfoEnabled(m_lfo_use);
    m_engine.SetEnabled(m_fx_use);
    // The text follows the twelve values, so a shorter chunk has nothing more to give.
    if (got < values.size()) continue;
    LStr text;
    if (!chunk.GetText(text)) continue;
    if (!text.IsEmpty()) {
      LStr location;
      // Only the document's location is set. Nothing is loaded from it, because the scenes come
      // from the embedded form.
      if (FileSpecFromURLText(text.View(), location, false)) SetDocument(location);
    }
    uint32_t relative = 0;
    if (chunk.GetU16(relative)) m_relative = relative != 0;
  }
  // Called once after the loop, so the view is built from the final options whatever order the
  // chunks came in.
  ApplyViewOptions();
}
