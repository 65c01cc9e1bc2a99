// The Chaser window's files: the ".dmc" chase document (Open, Save, Save As,
// a document offered from the command line, closing with changes), the
// window's preference keys and state chunks, and the family group "chs".
// Every write goes through LFileSave, so a failed one leaves the old file
// and shows the file-error dialog.
// Main thread only.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/modules/last_used.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/read_faults.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kOpenTypesName[] = "CHASEFFLT";
constexpr char kSaveTypesName[] = "CHASEFFMT";
constexpr char kUntitled[] = "untitled.dmc";
constexpr std::string_view kExtension = ".dmc";

// Items of CHSWIN.
constexpr uint32_t kOpenTitle = 8;
constexpr uint32_t kSaveTitle = 9;
constexpr uint32_t kSaveAsTitle = 10;

// Window keys.
constexpr std::string_view kBypassKey = "bypass";
constexpr std::string_view kMixInKey = "mixin";
constexpr std::string_view kFixedRateKey = "fixrate";
constexpr std::string_view kRelativeRateKey = "relrate";
// In this key, in kLastRateModeKey and in the state chunk, 0 stands for fixed and 1 for relative.
// FixedRateMode() is therefore turned round when written and again when read.
constexpr std::string_view kRateModeKey = "ratemode";
constexpr std::string_view kChaseMixKey = "patmix";
constexpr std::string_view kFileKey = "chasefile";
constexpr std::string_view kSettingsNode = "setn";
constexpr std::string_view kSpeedOnKey = "spct";
constexpr std::string_view kSpeedChannelKey = "spch";

// Family group "chs".
constexpr std::string_view kFolderKey = "fspec";
constexpr std::string_view kLastMixKey = "lastmix";
constexpr std::string_view kLastRateModeKey = "lastratemode";

}  // namespace

// ---- Family group

void CChaserWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CChaserWin>::SaveLastSettings(group);
  // An empty folder is not stored, so the group never gets a blank entry from here.
  if (!LastSettings().folder.IsEmpty()) group.PutFileSpec(kFolderKey, LastSettings().folder);
  group.PutInt(kLastMixKey, LastSettings().mix_in ? 1 : 0);
  group.PutInt(kLastRateModeKey, LastSettings().relative ? 1 : 0);
}

void CChaserWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CChaserWin>::LoadLastSettings(group);
  LStr folder;
  // Read into a local first, so a failed read leaves the folder in use alone. The two flags below
  // pass their current value as the default, which does the same for a missing key.
  if (group.GetFileSpec(kFolderKey, folder)) LastSettings().folder = folder;
  SLastSettings& last = LastSettings();
  last.mix_in = group.GetInt(kLastMixKey, last.mix_in ? 1 : 0) != 0;
  last.relative = group.GetInt(kLastRateModeKey, last.relative ? 1 : 0) != 0;
}

// ---- Document

SModuleDocKind CChaserWin::DocKind() { return {kOpenTypesName, kSaveTypesName, kUntitled, &LastSettings().folder}; }

LStr CChaserWin::DocumentTitle() const { return LStr(m_doc.Title()); }

void CChaserWin::SetDocument(const LStr& location) { m_doc.SetFile(location); }

bool CChaserWin::HasUnsavedDocument() const { return m_set.IsModified(); }

std::string_view CChaserWin::DocumentExtension() const { return kExtension; }

void CChaserWin::WriteDocument(LStrm& stream) { m_set.Write(stream); }

CModuleDocRead CChaserWin::ReadDocument(const LStr& location) {
  // Emptied first, so a file that does not open cannot carry the refusal of an earlier one.
  m_refusal = {};
  LForkStrm file(location, 0, 0);
  if (!file.IsOpen()) return CModuleDocRead::kNotRead;
  LReadFaults faults;
  // `faults` is not handed to the read: it has to exist before the read starts for Refusal() to
  // have anything to tell. A failed read returns before the undo steps and the step list are
  // touched.
  if (!m_set.Read(file)) {
    m_refusal = faults.Refusal();
    return CModuleDocRead::kNotRead;
  }
  // Steps recorded on the chases read over must not replay.
  m_undo.Buffer().Clear();
  m_step_list.ShowChase(m_chase_list.SelectedRow());
  return CModuleDocRead::kDocument;
}

bool CChaserWin::WriteTo(const LStr& location) {
  LFileSave save(location);
  m_set.Write(save.Stream());
  // The modified mark goes only once Commit() has answered 0, so after a failed save closing still
  // asks about the changes.
  if (save.Commit() != 0) return false;
  m_set.SetModified(false);
  return true;
}

// Any answer but kNotRead counts as opened. Nothing is asked here about unsaved changes.
bool CChaserWin::OpenDocument(const LStr& location) { return m_doc.Read(location) != CModuleDocRead::kNotRead; }

bool CChaserWin::WriteDocumentTo(const LStr& location) {
  // Written first, named after: a failed write leaves the document tied to its former file.
  if (!WriteTo(location)) return false;
  SetDocument(location);
  return true;
}

bool CChaserWin::SaveDocument() { return m_doc.Save(); }

bool CChaserWin::SaveDocumentAs() { return m_doc.SaveAs(); }

void CChaserWin::OpenCommand() { m_doc.Open(); }

bool CChaserWin::TakeFile(const LStr& location) {
  const std::string name = GetPathFileName(location);
  // The length test wants something in front of the extension: ".dmc" has 4 characters and is
  // refused, "a.dmc" has 5 and goes on.
  if (name.size() <= kExtension.size() || !name.ends_with(kExtension)) return false;
  // Only a chase document is taken; anything else stays untouched.
  {
    // Only the tag and the type word are read. The block ends this stream before m_doc is handed
    // the same location.
    LForkStrm file(location, 0, 0);
    if (!file.IsOpen()) return false;
    LChunkReader top(file);
    uint32_t type = 0;
    if (top.Tag() != kChsZozo || !top.GetU32(type) || type != kChsDocType) return false;
  }
  // True says that this window claimed the file, not that the document was then read.
  m_doc.TakeHandedFile(location);
  return true;
}

bool CChaserWin::CanClose() { return m_doc.AskToGoOn(CSaveChangesDialog::kQuestionClose); }

void CChaserWin::ReadyFileMenus(LMenuBar& bar) {
  bar.EnableCommand(LStdCmd_Open, m_texts.GetString(kOpenTitle).View());
  if (m_set.IsModified()) bar.EnableCommand(LStdCmd_Save, m_texts.GetString(kSaveTitle).View());
  bar.EnableCommand(LStdCmd_SaveAs, m_texts.GetString(kSaveAsTitle).View());
}

bool CChaserWin::DoFileCommand(const LMenuItem& item) {
  // The comma form drops the result: true means the item was one of these three, even when a save
  // failed.
  if (item.HasCommand(LStdCmd_Open)) return OpenCommand(), true;
  if (item.HasCommand(LStdCmd_Save)) return SaveDocument(), true;
  if (item.HasCommand(LStdCmd_SaveAs)) return SaveDocumentAs(), true;
  return false;
}

// ---- Preference keys

void CChaserWin::SetStoredRate(CNumVol& field, double value) {
  // An infinite or NaN value leaves the field as it is. NaN would otherwise pass through
  // std::clamp, since every comparison with it is false.
  if (!std::isfinite(value)) return;
  // Clamped as a double before the cast: a stored 1e300 becomes field.Max(), where casting it
  // directly would overflow a float.
  field.SetValue(static_cast<float>(std::clamp(value, double{field.Min()}, double{field.Max()})));
}

void CChaserWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kBypassKey, m_bypassed ? 1 : 0);
  node.PutInt(kMixInKey, MixIn() ? 1 : 0);
  node.PutNum(kFixedRateKey, m_fixed_rate.GetValue());
  node.PutNum(kRelativeRateKey, m_relative_rate.GetValue());
  node.PutInt(kRateModeKey, FixedRateMode() ? 0 : 1);
  node.PutInt(kChaseMixKey, ChaseMixMode() ? 1 : 0);
  // An untitled document writes no file entry; ReadKeys opens a document only when it finds one
  // that is not empty.
  if (!m_doc.File().IsEmpty()) node.PutFileSpec(kFileKey, m_doc.File());
  {
    LPrefNode settings(node, kSettingsNode);
    settings.PutInt(kSpeedOnKey, SpeedControl() ? 1 : 0);
    settings.PutInt(kSpeedChannelKey, static_cast<long>(SpeedChannel()));
  }
  CModuleWin::WriteKeys(node);
}

void CChaserWin::ReadKeys(LPrefNode& node) {
  // Bypass and mix are read here but applied only after OpenDocument and the base class's keys, so
  // that neither of those has the last word.
  const bool bypass = node.GetInt(kBypassKey, m_bypassed ? 1 : 0) != 0;
  const bool mix_in = node.GetInt(kMixInKey, MixIn() ? 1 : 0) != 0;
  SetStoredRate(m_fixed_rate, node.GetNum(kFixedRateKey, m_fixed_rate.GetValue()));
  SetStoredRate(m_relative_rate, node.GetNum(kRelativeRateKey, m_relative_rate.GetValue()));
  const bool fixed = node.GetInt(kRateModeKey, FixedRateMode() ? 0 : 1) == 0;
  const bool chase_mix = node.GetInt(kChaseMixKey, ChaseMixMode() ? 1 : 0) != 0;
  LStr file;
  // The result is not looked at: a document that cannot be read does not stop the remaining keys
  // from being applied.
  if (node.GetFileSpec(kFileKey, file) && !file.IsEmpty()) OpenDocument(file);
  {
    LPrefNode settings(node, kSettingsNode);
    const bool on = settings.GetInt(kSpeedOnKey, SpeedControl() ? 1 : 0) != 0;
    const long channel = settings.GetInt(kSpeedChannelKey, static_cast<long>(SpeedChannel()));
    // Clamped while still signed: a stored -5 becomes 1 and 600 becomes 512. Cast first, -5 would
    // turn into a huge number and end up as 512.
    SetSpeedControl(on, static_cast<uint32_t>(std::clamp<long>(channel, 1, 512)));
  }
  CModuleWin::ReadKeys(node);
  SetBypass(bypass);
  SetMixIn(mix_in);
  m_chase_list.SetFixedRate(fixed);
  ShowRateField();
  SetChaseMixMode(chase_mix);
  Relayout();
  // Comes last, when both rate fields, the rate mode and the mix settings hold their restored
  // values.
  ApplyRate(false);
}

// ---- State chunks

void CChaserWin::WriteChunk(LChunkWriter& parent) {
  {
    LChunkWriter state(parent, kTagState);
    // The order of these values is the format. ReadChunk takes them by position and stops at the
    // first one missing, so a new value belongs at the end, where older chunks simply lack it.
    state.PutU16(m_bypassed ? 1 : 0);
    state.PutU16(MixIn() ? 1 : 0);
    state.PutU16(FixedRateMode() ? 0 : 1);
    state.PutF32(m_fixed_rate.GetValue());
    state.PutF32(m_relative_rate.GetValue());
    state.PutU16(ChaseMixMode() ? 1 : 0);
    state.PutText(m_doc.File().View());
  }
  // The chases themselves travel in the state, so restoring it does not need the document's file.
  m_set.Write(parent);
  if (m_settings) LRec::WriteChunk(parent, m_settings.get());
  CModuleWin::WriteChunk(parent);
}

void CChaserWin::ReadChunk(LChunkReader& parent) {
  // The locals start from the window's present state and are applied after the loop, so a parent
  // without a state chunk, or with a short one, changes nothing it does not name.
  bool bypass = m_bypassed;
  bool mix_in = MixIn();
  bool fixed = FixedRateMode();
  bool chase_mix = ChaseMixMode();
  for (;;) {
    LChunkReader chunk(parent);
    const uint32_t tag = chunk.Tag();
    // Tag 0 ends the list of chunks. A `continue` further down gives up the rest of one chunk and
    // goes on to the next.
    if (tag == 0) break;
    if (tag == kTagState) {
      uint32_t value = 0;
      float rate = 0;
      LStr location;
      // Each field is taken in order until the first that is missing.
      if (!chunk.GetU16(value)) continue;
      bypass = value != 0;
      if (!chunk.GetU16(value)) continue;
      mix_in = value != 0;
      if (!chunk.GetU16(value)) continue;
      fixed = value == 0;
      if (!chunk.GetF32(rate)) continue;
      SetStoredRate(m_fixed_rate, rate);
      if (!chunk.GetF32(rate)) continue;
      SetStoredRate(m_relative_rate, rate);
      if (!chunk.GetU16(value)) continue;
      chase_mix = value != 0;
      if (chunk.GetLegacyText(location) && !location.IsEmpty() && LocationToPath(location)) {
        // Sets only the document's name. The file is not opened; the chases come from the kChsZozo
        // chunk.
        SetDocument(location);
      }
    } else if (tag == kChsZozo) {
      // The type word is read to choose a branch. The chase set reads it again itself, hence the
      // step back to `start`; the settings record is read from behind it.
      const uint64_t start = chunk.Stream().Pos();
      uint32_t type = 0;
      if (!chunk.GetU32(type)) continue;
      if (type == kChsDocType) {
        chunk.Stream().SetPos(start);
        if (m_set.Read(chunk)) {
        m_undo.Buffer().Clear();
        m_step_list.ShowChase(m_chase_list.SelectedRow());
      }
      } else if (type == kChsSettingsType && m_settings) {
        LRec::ReadChunk(chunk, m_settings.get());
      }
    } else {
      ReadBaseChunk(chunk);
    }
  }
  m_chase_list.SetFixedRate(fixed);
  ShowRateField();
  SetChaseMixMode(chase_mix);
  SetBypass(bypass);
  SetMixIn(mix_in);
  Relayout();
  ApplyRate(false);
}
