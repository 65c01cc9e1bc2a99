/*
 * Writes the cue sheet document as nested tagged chunks and reads such a file back. Writing walks
 * the document from its root, and the scope of each chunk writer decides what is nested in what.
 * Reading runs in two stages: the chunks are first gathered into a SheetContents, in whatever
 * order they come, and then the document is cleared and filled from it in a fixed order. The
 * module setup is the exception, as it goes to the module manager while the chunks are still being
 * read. Saving and loading wrap these two in a file and pass on its errors.
 */
#include "cuesheet/document/cue_sheet_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/file_save.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/read_faults.h"
#include "foundation/records/undo_strm.h"
#include "foundation/text/encoding.h"
#include "foundation/text/numbers.h"

namespace {

constexpr uint32_t kTagZozo = FourCC("ZOZO");
constexpr uint32_t kTagParm = FourCC("PARM");
constexpr uint32_t kTagList = FourCC("LIST");
constexpr uint32_t kTagName = FourCC("NAME");
constexpr uint32_t kTagTarget = FourCC("TRGT");
constexpr uint32_t kTagCommand = FourCC("CMDS");
constexpr uint32_t kListCues = FourCC("CUES");
constexpr uint32_t kListOperations = FourCC("OPRS");
constexpr uint32_t kListTargets = FourCC("TGTS");
constexpr uint32_t kTargetType = FourCC("TGT ");

// ---- Writing ----------------------------------------------------------------

void WriteTarget(LChunkWriter& parent, const LRec* operation) {
  // Operations and targets share this form. The module number is cut to 16 bits, so 65537 would
  // come back as 1.
  LChunkWriter target(parent, kTagTarget);
  target.PutText(operation->GetString(kCueOpTypeKey).View());
  target.PutText(operation->GetString(kCueOpModuleName).View());
  target.PutU16(static_cast<uint16_t>(operation->GetI32(kCueOpNumber)));
}

void WriteCue(LChunkWriter& list, const LRec* cue) {
  LChunkWriter record(list, kTagZozo);
  record.PutU32(kCueType);
  {
    // The braces end this chunk before the next one starts; a writer still alive at that point
    // would leave its chunk open around its sibling.
    LChunkWriter name(record, kTagName);
    name.PutText(cue->GetString(kCueName).View());
  }
  {
    LChunkWriter parm(record, kTagParm);
    parm.PutU32(static_cast<uint32_t>(cue->GetI32(kCueTime)));
    parm.PutText(cue->GetString(kCueNumber).View());
    parm.PutText(cue->GetString(kCueKey).View());
    parm.PutU8(cue->GetU8(kCueNameColor));
  }
  // Written for a cue without operations too, as a list that holds just its type.
  LChunkWriter operations(record, kTagList);
  operations.PutU32(kListOperations);
  for (uint32_t i = 0; i < cue->ItemCount(kCueOperations); ++i) {
    const LRec* operation = cue->Item(kCueOperations, i);
    if (!operation) continue;
    LChunkWriter item(operations, kTagZozo);
    item.PutU32(kCueOpType);
    WriteTarget(item, operation);
    LChunkWriter command(item, kTagCommand);
    command.PutText(operation->GetString(kCueOpCommand).View());
  }
}

// ---- Reading ------------------------------------------------------------------

// A text field; one whose NUL is missing ends at its chunk's end.
LStr ReadText(LChunkReader& chunk, bool legacy) {
  LStr text;
  const uint64_t start = chunk.Stream().Pos();
  if (legacy ? chunk.GetLegacyText(text) : chunk.GetText(text)) return text;
  // The failed read may have moved the stream, so the raw read begins again at the text's first
  // byte.
  chunk.Stream().SetPos(start);
  // At most 16 MiB (1 << 24 bytes) are taken, which bounds the buffer when a chunk claims a huge
  // length.
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(chunk.Remaining(), 1u << 24)), '\0');
  uint64_t count = 0;
  (void)chunk.GetBytes({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}, &count);
  bytes.resize(static_cast<size_t>(count));
  // Text that is already valid UTF-8 is left alone; converting it as well would garble its
  // accented letters.
  if (legacy && !IsValidUTF8(bytes)) bytes = LegacyToUTF8(bytes);
  return NormalizeLineEnds(LStr(bytes));
}

void ReadTargetFields(LChunkReader& target, LRec* operation) {
  operation->SetStringRaw(kCueOpTypeKey, ReadText(target, false));
  // A chunk that ends after the type key leaves the module name and number as NewOperation set
  // them.
  if (target.Remaining() == 0) return;
  operation->SetStringRaw(kCueOpModuleName, ReadText(target, false));
  uint32_t number = 0;
  if (target.GetU16(number)) operation->SetSlotRaw(kCueOpNumber, number);
}

// The 'TRGT' (and for an operation the 'CMDS') chunks of a record chunk.
LRecPtr ReadOperation(LChunkReader& record) {
  // Reads cue operations and targets alike; WriteCueSheet gives a target no command chunk, so its
  // command stays as NewOperation left it. A reader made on the parent takes the parent's next
  // child, and tag 0 means there is none left.
  LRecPtr operation = CCueSheetDoc::NewOperation();
  if (!operation) return nullptr;
  for (;;) {
    LChunkReader part(record);
    if (part.Tag() == 0) break;
    if (part.Tag() == kTagTarget) ReadTargetFields(part, operation.get());
    if (part.Tag() == kTagCommand) operation->SetStringRaw(kCueOpCommand, ReadText(part, true));
  }
  return operation;
}

LRecPtr ReadCue(LChunkReader& record) {
  LRecPtr cue = CCueSheetDoc::NewCue();
  if (!cue) return nullptr;
  for (;;) {
    LChunkReader part(record);
    if (part.Tag() == 0) break;
    if (part.Tag() == kTagName) {
      cue->SetStringRaw(kCueName, ReadText(part, true));
    } else if (part.Tag() == kTagParm) {
      int32_t time = 0;
      // The continue goes on to the cue's next part. Fields read before the cut stay, and those
      // after it keep the defaults from NewCue.
      if (!part.GetI32(time)) continue;
      // A negative time becomes 0, and one of kCueDayMs or more becomes the last millisecond of
      // the day.
      cue->SetSlotRaw(kCueTime, static_cast<uint32_t>(std::clamp(time, 0, kCueDayMs - 1)));
      if (part.Remaining() == 0) continue;
      cue->SetStringRaw(kCueNumber, NormalizeNumberText(ReadText(part, true).View(), false));
      if (part.Remaining() == 0) continue;
      cue->SetStringRaw(kCueKey, ReadText(part, true));
      uint32_t mark = 0;
      if (part.GetU8(mark)) cue->SetSlotRaw(kCueNameColor, mark);
    } else if (part.Tag() == kTagList) {
      uint32_t type = 0;
      if (!part.GetU32(type) || type != kListOperations) continue;
      for (;;) {
        LChunkReader item(part);
        if (item.Tag() == 0) break;
        // This overwrites the list's type with the item's, which is fine because the list's type
        // was checked before the loop and is not used again.
        if (item.Tag() != kTagZozo || !item.GetU32(type) || type != kCueOpType) continue;
        if (LRecPtr operation = ReadOperation(item)) {
          cue->InsertItemRaw(kCueOperations, cue->ItemCount(kCueOperations), std::move(operation));
        }
      }
    }
  }
  return cue;
}

// What a file holds, gathered before the document is touched.
struct SheetContents {
  std::vector<int32_t> params;  // tdly, tlpf, tlpt, loop, uscn, sqwo: as many as were read
  std::vector<LRecPtr> cues;
  std::vector<LRecPtr> targets;
  LRecPtr sequences;
};

// A later 'PARM' replaces an earlier one.
void ReadParams(LChunkReader& parm, SheetContents& contents) {
  contents.params.clear();
  // The order must match kParams in ReadCueSheet, which pairs values with fields by index. A chunk
  // of 14 bytes yields three 32-bit values and the loop mode, so four entries, and the two flags
  // keep their defaults.
  for (int i = 0; i < 3; ++i) {
    int32_t value = 0;
    if (!parm.GetI32(value)) return;
    contents.params.push_back(value);
  }
  for (int i = 0; i < 3; ++i) {
    uint32_t value = 0;
    if (!parm.GetU16(value)) return;
    contents.params.push_back(static_cast<int32_t>(value));
  }
}

void ReadList(LChunkReader& list, SheetContents& contents) {
  uint32_t type = 0;
  if (!list.GetU32(type) || (type != kListCues && type != kListTargets)) return;
  for (;;) {
    LChunkReader item(list);
    if (item.Tag() == 0) break;
    uint32_t item_type = 0;
    if (item.Tag() != kTagZozo || !item.GetU32(item_type)) continue;
    // The list's type and the item's must agree: a target inside a cue list is passed over.
    if (type == kListCues && item_type == kCueType) {
      if (LRecPtr cue = ReadCue(item)) contents.cues.push_back(std::move(cue));
    } else if (type == kListTargets && item_type == kTargetType) {
      if (LRecPtr target = ReadOperation(item)) contents.targets.push_back(std::move(target));
    }
  }
}

// The cues of every sequence, read as a typed record, get times within one
// day, as cues of the main list do.
void KeepTimesWithinADay(LRec* sequences) {
  for (uint32_t s = 0; s < sequences->ItemCount(kCsqsSequences); ++s) {
    LRec* sequence = sequences->Item(kCsqsSequences, s);
    if (!sequence) continue;
    for (uint32_t c = 0; c < sequence->ItemCount(kCsqCues); ++c) {
      LRec* cue = sequence->Item(kCsqCues, c);
      if (cue) cue->SetSlotRaw(kCueTime, static_cast<uint32_t>(std::clamp(cue->GetI32(kCueTime), 0, kCueDayMs - 1)));
    }
  }
}

}  // namespace

void WriteCueSheet(LStrm& stream, const CCueSheetDoc& doc) {
  const LRec* root = doc.Root();
  if (!root) {
    // SaveCueSheet gets this error back from Commit, so a document without a root does not replace
    // the file on disk.
    stream.SetError(LStrm::kWriteFailed);
    return;
  }
  LChunkWriter top(stream, kTagZozo);
  top.PutU32(kCueSheetType);
  {
    LChunkWriter setup(top, kTagZozo);
    setup.PutU32(kCueSheetModuleSetup);
    if (doc.Modules()) doc.Modules()->WriteDoc(setup);
  }
  {
    LChunkWriter parm(top, kTagParm);
    parm.PutU32(static_cast<uint32_t>(root->GetI32(kCsDelay)));
    // The cast keeps the bits, so a loop bound of -1 goes out as FFFFFFFF and GetI32 reads it back
    // as -1.
    parm.PutU32(static_cast<uint32_t>(root->GetI32(kCsLoopFrom)));
    parm.PutU32(static_cast<uint32_t>(root->GetI32(kCsLoopTo)));
    parm.PutU16(static_cast<uint16_t>(root->GetI32(kCsLoopMode)));
    parm.PutU16(root->GetU8(kCsUseNumbers) != 0 ? 1 : 0);
    parm.PutU16(root->GetU8(kCsSeqWinOpen) != 0 ? 1 : 0);
  }
  {
    LChunkWriter cues(top, kTagList);
    cues.PutU32(kListCues);
    for (uint32_t i = 0; i < root->ItemCount(kCsCues); ++i) {
      if (const LRec* cue = root->Item(kCsCues, i)) WriteCue(cues, cue);
    }
  }
  {
    LChunkWriter targets(top, kTagList);
    // Targets have their own list so that their order is kept, along with those that no operation
    // names.
    targets.PutU32(kListTargets);
    for (uint32_t i = 0; i < root->ItemCount(kCsTargets); ++i) {
      const LRec* target = root->Item(kCsTargets, i);
      if (!target) continue;
      LChunkWriter item(targets, kTagZozo);
      item.PutU32(kTargetType);
      WriteTarget(item, target);
    }
  }
  LRec::WriteChunk(top, root->GetNested(kCsSequences));
}

uint32_t SaveCueSheet(const LStr& location, CCueSheetDoc& doc, CueSheetWriter writer) {
  LFileSave save(location);
  writer(save.Stream(), doc);
  const uint32_t error = save.Commit();
  // Cleared only once Commit has succeeded; after a failure the document still counts as it did
  // before.
  if (error == 0) doc.SetModified(false);
  return error;
}

bool ReadCueSheet(LStrm& stream, CCueSheetDoc& doc, const LStr& document, LHandler* undo_owner,
                  CueSheetSetup setup) {
  LChunkReader top(stream);
  uint32_t type = 0;
  // The whole refusal happens here, before the document or the modules are changed; past this
  // point the read returns true.
  if (top.Tag() != kTagZozo || !top.GetU32(type) || type != kCueSheetType || !doc.Root()) return false;

  SheetContents contents;
  for (;;) {
    LChunkReader chunk(top);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kTagParm) {
      ReadParams(chunk, contents);
    } else if (chunk.Tag() == kTagList) {
      ReadList(chunk, contents);
    } else if (chunk.Tag() == kTagZozo && chunk.GetU32(type)) {
      if (type == kCueSheetModuleSetup) {
        if (setup == CueSheetSetup::kApply && doc.Modules()) doc.Modules()->ReadDoc(chunk, document);
      } else if (type == kCueSequencesType) {
        LRecPtr sequences = LRec::Create(&CueSequencesSchema());
        // A sequences record that fails to read is dropped, and the rest of the file still loads.
        if (sequences && LRec::ReadChunk(chunk, sequences.get())) {
          KeepTimesWithinADay(sequences.get());
          contents.sequences = std::move(sequences);
        }
      }
    }
  }

  // The history goes first, since its steps belong to the contents that ClearAll is about to
  // remove.
  CUndoStrm::ClearHistory(undo_owner);
  doc.ClearAll();
  LRecRef root(doc.Root());
  // Relies on these settings being numbered in one run. The reset gives defaults to those a short
  // PARM did not supply.
  for (uint8_t field = kCsDelay; field <= kCsSeqWinOpen; ++field) root.ResetField(field);
  constexpr CueSheetField kParams[] = {kCsDelay, kCsLoopFrom, kCsLoopTo, kCsLoopMode, kCsUseNumbers, kCsSeqWinOpen};
  for (size_t i = 0; i < contents.params.size(); ++i) {
    int32_t value = contents.params[i];
    if (kParams[i] == kCsUseNumbers || kParams[i] == kCsSeqWinOpen) value = value != 0 ? 1 : 0;
    doc.SetParam(nullptr, kParams[i], value);
  }
  // Targets first, so that the file's order of targets is kept.
  for (LRecPtr& target : contents.targets) doc.AddTarget(nullptr, std::move(target));
  // Each cue goes to the end of the list instead of being placed by its time, so the file's order
  // stays as it was.
  for (LRecPtr& cue : contents.cues) root.InsertItem(nullptr, kCsCues, doc.Root()->ItemCount(kCsCues), std::move(cue));
  if (contents.sequences) root.SetNested(nullptr, kCsSequences, std::move(contents.sequences));
  // Every operation of the current list names a target.
  for (uint32_t c = 0; c < doc.CueCount(); ++c) {
    const LRec* cue = doc.CueAt(c);
    for (uint32_t o = 0; o < cue->ItemCount(kCueOperations); ++o) {
      const LRec* operation = cue->Item(kCueOperations, o);
      // A target is the operation's type key, module name and number; the command is left empty
      // because it is no part of that.
      LRecPtr copy = CCueSheetDoc::NewOperation(operation->GetString(kCueOpTypeKey).View(),
                                                operation->GetString(kCueOpModuleName).View(),
                                                operation->GetI32(kCueOpNumber), "");
      doc.AddTarget(nullptr, std::move(copy));
    }
  }
  // Comes last, because the document is filled through its own editing calls, which could leave it
  // marked as modified.
  doc.SetModified(false);
  return true;
}

bool LoadCueSheet(const LStr& location, CCueSheetDoc& doc, LHandler* undo_owner, CueSheetSetup setup) {
  LBufForkStrm stream(location, 0);
  if (stream.Error() != 0) {
    LReadFaults::NoteStreamFailure();  // nothing was read: no word on the content
    return false;
  }
  return ReadCueSheet(stream, doc, location, undo_owner, setup);
}
