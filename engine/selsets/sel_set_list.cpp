/*
 * Stores named channel sets as records with undo, and carries them to and from chunk streams.
 * Edits go through SetRecord to the record tree, where channels are kept as run bytes. Writing
 * nests the sets in a list chunk, followed by channel names and colours drawn from the
 * SSelChanInfo callback; reading clears both sides and fills them again from the chunks. A file is
 * first loaded into memory and searched for a list of sets, so that one without it leaves the open
 * sets as they were.
 */
#include "engine/selsets/sel_set_list.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine/selsets/sel_run_bytes.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/undo_strm.h"

namespace {

constexpr uint32_t kTagList = FourCC("LIST");
constexpr uint32_t kTagName = FourCC("NAME");
constexpr uint32_t kTagRegion = FourCC("REGN");
constexpr uint32_t kTagNames = FourCC("NAMS");
constexpr uint32_t kTagColors = FourCC("COLS");

constexpr LRecField kSelSetFields[] = {
    RecStringField(FourCC("name")),
    RecArrayField(FourCC("srgn"), LRecSubtype::kU8, 0, kRecQuiet),
};

constexpr LRecField kSelListFields[] = {
    RecListField(FourCC("sels"), kSelClass, kSelSetType),
};

// Run bytes as they are kept: whatever the source said, only channels
// 0..511, in the shortest form.
std::vector<uint8_t> Bounded(std::span<const uint8_t> bytes) {
  // Decoding merges and clips, and encoding writes the result afresh: 0x80, 0x80 (two runs of one
  // channel) becomes 0x81, and a trailing gap byte disappears.
  return EncodeSelRunBytes(DecodeSelRunBytes(bytes));
}

// The inside of a single-set chunk (the reader stands after 'SELE').
void ReadSetBody(LChunkReader& chunk, CSelSetRec& set) {
  // Each turn opens a reader on the next child chunk, and tag 0 ends the loop. Other tags are
  // passed over. A chunk that is absent leaves its field untouched, so callers hand in a fresh
  // record.
  for (;;) {
    LChunkReader child(chunk);
    if (child.Tag() == 0) break;
    if (child.Tag() == kTagName) {
      LStr name;
      if (child.GetLegacyText(name)) set.name = name;
    } else if (child.Tag() == kTagRegion) {
      // Every byte moves on by at least one channel: bytes past the 512th
      // can only name channels past 511, which are dropped anyway.
      std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(child.Remaining(), kSelChannelCount)));
      uint64_t count = 0;
      child.GetBytes(bytes, &count);
      // Fewer bytes than asked for may have arrived; without the cut, the zeros left in the buffer
      // would decode as gaps.
      bytes.resize(static_cast<size_t>(count));
      set.bytes = Bounded(bytes);
    }
  }
}

// Exactly one target is used: `parent` for a set nested in a list, or `stream`, when parent is
// null, for a set standing alone. Both get the same body.
void WriteSetChunk(LChunkWriter* parent, LStrm* stream, const CSelSetRec& set) {
  auto write = [&set](LChunkWriter& zozo) {
    zozo.PutU32(kSelSetType);
    {
      // The inner scope ends the name chunk before the region chunk starts, which makes the two
      // siblings.
      LChunkWriter name(zozo, kTagName);
      name.PutText(set.name.View());
    }
    LChunkWriter region(zozo, kTagRegion);
    region.PutBytes(set.bytes);
  };
  if (parent) {
    LChunkWriter zozo(*parent, kSelChunkTag);
    write(zozo);
  } else {
    LChunkWriter zozo(*stream, kSelChunkTag);
    write(zozo);
  }
}

}  // namespace

const LRecSchema& SelSetSchema() {
  static const LRecSchema schema(kSelClass, kSelSetType, kSelSetFields);
  return schema;
}

const LRecSchema& SelSetListSchema() {
  static const LRecSchema schema(kSelClass, kSelListType, kSelListFields);
  return schema;
}

void RegisterSelSetSchemas() {
  SelSetSchema();
  SelSetListSchema();
}

// ---- SSelChanInfo -----------------------------------------------------------

void SSelChanInfo::SetName(uint32_t index, const LStr& name) const {
  // An empty name is held back because ClearAll uses an empty text as its request to clear; passed
  // on, it could wipe names instead of setting one.
  if (!fn || index > kSelMaxChannel || name.IsEmpty()) return;
  LStr text = name;
  fn(context, kSelInfoSet, index, text, nullptr);
}

void SSelChanInfo::SetColor(uint32_t index, uint8_t color) const {
  // Colour 0 is likewise the value ClearAll sends, so it is not set for a single channel.
  if (!fn || index > kSelMaxChannel || color == 0) return;
  LStr unused;
  fn(context, kSelInfoSet, index, unused, &color);
}

// Finds the next channel with a name, or with a colour when `color` is given, at or after `from`,
// and moves `from` there. Callers add 1 before asking again. On false, `from` is unchanged.
bool SSelChanInfo::Next(uint32_t& from, LStr& name, uint8_t* color) const {
  if (!fn || from > kSelMaxChannel) return false;
  uint32_t index = from;
  if (!fn(context, kSelInfoGet, index, name, color)) return false;
  // An answer below `from` would make the callers' loops visit the same channels without end, so
  // it stops the walk, as does an index past the last channel.
  if (index < from || index > kSelMaxChannel) return false;
  from = index;
  return true;
}

void SSelChanInfo::ClearAll() const {
  if (!fn) return;
  uint32_t index = 0;
  LStr empty;
  // The colour pointer tells the two requests apart: null addresses the names, a pointer to 0 the
  // colours.
  fn(context, kSelInfoSet, index, empty, nullptr);
  uint8_t none = 0;
  // The callback may have changed the index in the first call, as it does when Next asks it, so it
  // is set again.
  index = 0;
  fn(context, kSelInfoSet, index, empty, &none);
}

// ---- CSelSetRec -------------------------------------------------------------

void CSelSetRec::Write(LStrm& stream) const { WriteSetChunk(nullptr, &stream, *this); }

bool CSelSetRec::Read(LStrm& stream) {
  LChunkReader chunk(stream);
  uint32_t type = 0;
  if (chunk.Tag() != kSelChunkTag || !chunk.GetU32(type) || type != kSelSetType) return false;
  // Reading into a fresh record means that a chunk without a name or region gives an empty one
  // rather than keeping the old value.
  CSelSetRec read;
  ReadSetBody(chunk, read);
  *this = std::move(read);
  return true;
}

bool CSelSetRec::ReadBytes(std::span<const uint8_t> bytes) {
  LMemStrm stream(bytes);
  return Read(stream);
}

std::vector<uint8_t> CSelSetRec::WriteBytes() const {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    // The stream's scope ends before the buffer is copied out. The stream's own length says how
    // much of the buffer was written; a write error gives an empty vector.
    LMemStrm stream(buffer);
    Write(stream);
    if (stream.Error() != 0) return {};
    length = stream.Length();
  }
  return {buffer.Data(), buffer.Data() + length};
}

// ---- CSelSetList ------------------------------------------------------------

CSelSetList::CSelSetList(LHandler* undo_parent)
    : m_own(std::make_unique<CRecNotifier>(LRec::Create(&SelSetListSchema()))),
      m_record(m_own->Root()),
      m_undo_parent(undo_parent) {}

// Works on a record that someone else owns: m_own stays null, and the record must outlive this
// list. `sets` may be null; the list then counts 0 sets and InsertNew answers -1.
CSelSetList::CSelSetList(LHandler* undo_parent, LRec* sets) : m_record(sets), m_undo_parent(undo_parent) {}

CSelSetList::~CSelSetList() = default;

LRec* CSelSetList::SetRecord(int32_t i) const noexcept {
  // Negative indices are refused before the cast, which would turn -1 into 4294967295.
  if (!m_record || i < 0) return nullptr;
  return m_record->Item(kSelSets, static_cast<uint32_t>(i));
}

int32_t CSelSetList::Count() const noexcept {
  return m_record ? static_cast<int32_t>(m_record->ItemCount(kSelSets)) : 0;
}

LStr CSelSetList::GetName(int32_t i) const {
  const LRec* set = SetRecord(i);
  return set ? set->GetString(kSelName) : LStr();
}

void CSelSetList::SetName(int32_t i, std::string_view name) {
  if (LRec* set = SetRecord(i)) LRecRef(set).SetString(m_undo_parent, kSelName, LStr(name));
}

CLRegion CSelSetList::GetChannels(int32_t i) const {
  const LRec* set = SetRecord(i);
  return set ? DecodeSelRunBytes(set->U8Items(kSelRegion)) : CLRegion();
}

void CSelSetList::SetChannels(int32_t i, const CLRegion& channels) {
  LRec* set = SetRecord(i);
  if (!set) return;
  const std::vector<uint8_t> bytes = EncodeSelRunBytes(channels);
  LRecRef(set).SetArrayUndo(m_undo_parent, kSelRegion, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool CSelSetList::GetSet(int32_t i, CSelSetRec& out) const {
  const LRec* set = SetRecord(i);
  if (!set) return false;
  out.name = set->GetString(kSelName);
  const std::span<const uint8_t> bytes = set->U8Items(kSelRegion);
  out.bytes.assign(bytes.begin(), bytes.end());
  return true;
}

void CSelSetList::SetSet(int32_t i, const CSelSetRec& in) {
  LRec* set = SetRecord(i);
  if (!set) return;
  // Groups the name and the channels into one undo step.
  CUndoStrmGroup group(m_undo_parent, {});
  LRecRef(set).SetString(m_undo_parent, kSelName, in.name);
  // The bytes may come from outside the program, so they are brought to their bounded form before
  // they enter the record.
  const std::vector<uint8_t> bytes = Bounded(in.bytes);
  LRecRef(set).SetArrayUndo(m_undo_parent, kSelRegion, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

int32_t CSelSetList::InsertNew(int32_t i) {
  if (!m_record) return -1;
  LRecPtr set = LRec::Create(&SelSetSchema());
  if (!set) return -1;
  const int32_t count = Count();
  // A negative index appends, and one past the end is pulled back to it: with 3 sets, both -1 and
  // 10 insert at 3.
  const uint32_t at = static_cast<uint32_t>(i < 0 ? count : std::min(i, count));
  // The plain pointer is taken before the move empties `set`. It is used only after a successful
  // insert, when the list holds the record.
  LRec* const made = set.get();
  if (!LRecRef(m_record).InsertItem(m_undo_parent, kSelSets, at, std::move(set))) return -1;
  return made->ListIndex();
}

void CSelSetList::Remove(int32_t i) {
  if (i < 0 || i >= Count()) return;
  LRecRef(m_record).DeleteItem(m_undo_parent, kSelSets, static_cast<uint32_t>(i));
}

void CSelSetList::RemoveAll() {
  // Leaving early avoids opening an undo group for nothing.
  if (Count() == 0) return;
  CUndoStrmGroup group(m_undo_parent, {});
  // Going from the last set down keeps the indices of those still to be removed unchanged.
  for (int32_t i = Count() - 1; i >= 0; --i) Remove(i);
}

bool CSelSetList::AddListener(void* context, LRecListener listener) {
  // Listeners are kept by the notifier that owns the root of the record's tree, not by this list,
  // so a borrowed record works the same way. Without a notifier the answer is false.
  CRecNotifier* notifier = m_record ? m_record->RootOwner() : nullptr;
  return notifier && notifier->AddListener(context, listener);
}

bool CSelSetList::RemoveListener(void* context, LRecListener listener) {
  CRecNotifier* notifier = m_record ? m_record->RootOwner() : nullptr;
  return notifier && notifier->RemoveListener(context, listener);
}

void CSelSetList::WriteChunks(LChunkWriter& parent, const SSelChanInfo& info) const {
  {
    LChunkWriter list(parent, kTagList);
    list.PutU32(kSelListType);
    // One record serves all turns, since GetSet overwrites both of its fields.
    CSelSetRec set;
    for (int32_t i = 0; i < Count(); ++i) {
      if (GetSet(i, set)) WriteSetChunk(&list, nullptr, set);
    }
  }
  if (!info) return;
  {
    LChunkWriter names(parent, kTagNames);
    LStr name;
    // With names on channels 4 and 9, Next moves `from` to 4, the increment to 5, Next to 9, and
    // the call from 10 ends the loop. After channel 511 the increment gives 512, which Next
    // refuses.
    for (uint32_t from = 0; info.Next(from, name, nullptr); ++from) {
      names.PutU16(static_cast<uint16_t>(from));
      names.PutText(name.View());
    }
  }
  LChunkWriter colors(parent, kTagColors);
  LStr unused;
  uint8_t color = 0;
  for (uint32_t from = 0; info.Next(from, unused, &color); ++from) {
    colors.PutU16(static_cast<uint16_t>(from));
    colors.PutU8(color);
  }
}

void CSelSetList::ReadChunks(LChunkReader& parent, const SSelChanInfo& info) {
  // The removal and all the insertions below form one undo group, so undoing a load brings the
  // former sets back in one step.
  CUndoStrmGroup group(m_undo_parent, {});
  // The old sets go before anything is read, so a caller that must not lose them checks for a list
  // first, as CSelSetFile::Read does.
  RemoveAll();
  info.ClearAll();
  bool list_read = false;
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kTagList && !list_read) {
      uint32_t kind = 0;
      // A list of another kind leaves list_read false, so a later list can still be taken. Once
      // one has been read, further lists are skipped.
      if (!chunk.GetU32(kind) || kind != kSelListType) continue;
      list_read = true;
      for (;;) {
        LChunkReader item(chunk);
        if (item.Tag() == 0) break;
        uint32_t type = 0;
        if (item.Tag() != kSelChunkTag || !item.GetU32(type) || type != kSelSetType) continue;
        CSelSetRec set;
        ReadSetBody(item, set);
        // Appending keeps the sets in the order of the file. The record is inserted empty and then
        // filled through SetSet, which bounds its bytes again.
        const int32_t at = InsertNew(-1);
        if (at < 0) break;
        SetSet(at, set);
      }
    } else if (chunk.Tag() == kTagNames && info) {
      // Pairs are read until either half is missing, so a pair cut off at the end of the chunk is
      // dropped. SetName filters out indices past 511.
      uint32_t index = 0;
      LStr name;
      while (chunk.GetU16(index) && chunk.GetLegacyText(name)) info.SetName(index, name);
    } else if (chunk.Tag() == kTagColors && info) {
      uint32_t index = 0;
      uint32_t color = 0;
      while (chunk.GetU16(index) && chunk.GetU8(color)) info.SetColor(index, static_cast<uint8_t>(color));
    }
  }
}

// ---- CSelSetFile ------------------------------------------------------------

void CSelSetFile::Write(LStrm& stream, const CSelSetList& sets, const SSelChanInfo& info) {
  LChunkWriter top(stream, kSelChunkTag);
  // The kind word comes before any child chunk; Read refuses a file that lacks it.
  top.PutU32(kSelListType);
  sets.WriteChunks(top, info);
}

namespace {

constexpr uint64_t kMaxSetFileBytes = 16u << 20;  // far past any rig's sets
// Four bytes of tag and four of data length, both big-endian.
constexpr size_t kChunkHeader = 8;

uint32_t BigEndianU32(std::span<const uint8_t> bytes, size_t at) {
  // Reads without a bounds check: the caller makes sure that at + 4 does not pass the end.
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// One chunk's place inside `bytes`: its tag and its data.
struct SChunkSpan {
  uint32_t tag = 0;
  std::span<const uint8_t> data;
};

// Splits `bytes` into whole chunks: false when a header or a data length
// runs past the end, or bytes are left that make no chunk. The pad byte
// after an odd length may be missing only at the very end.
bool SplitChunks(std::span<const uint8_t> bytes, std::vector<SChunkSpan>& chunks) {
  chunks.clear();
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kChunkHeader) return false;
    const uint64_t length = BigEndianU32(bytes, at + 4);
    // Subtracting on the right side cannot wrap, because the line above the length has established
    // that a header fits.
    if (length > bytes.size() - at - kChunkHeader) return false;
    chunks.push_back({BigEndianU32(bytes, at), bytes.subspan(at + kChunkHeader, static_cast<size_t>(length))});
    at += kChunkHeader + static_cast<size_t>(length);
    // Odd data is followed by one pad byte that the length does not count: a chunk at 0 with
    // length 5 ends at 13, and the next starts at 14.
    if (length % 2 != 0 && at < bytes.size()) ++at;
  }
  return true;
}

// A chunk's data that starts with the word `kind`, then holds whole chunks.
bool IsWholeList(std::span<const uint8_t> data, uint32_t kind, std::vector<SChunkSpan>& chunks) {
  // The size test must come first, as both the word and the subspan need four bytes to be there.
  return data.size() >= 4 && BigEndianU32(data, 0) == kind && SplitChunks(data.subspan(4), chunks);
}

// Whether `bytes` is a whole set file: 'ZOZO' { 'SELS', whole chunks, one
// of them 'LIST' { 'SELS', whole chunks, each set 'ZOZO' { 'SELE', whole
// chunks } } } (a later 'LIST', which the reader skips, is checked too). The chunk readers are tolerant and take a cut or damaged
// file for a shorter one, so a file is checked whole before it replaces
// anything. Bytes after the top chunk are not looked at.
bool IsWholeSetFile(std::span<const uint8_t> bytes) {
  if (bytes.size() < kChunkHeader || BigEndianU32(bytes, 0) != kSelChunkTag) return false;
  const uint64_t length = BigEndianU32(bytes, 4);
  if (length > bytes.size() - kChunkHeader) return false;
  std::vector<SChunkSpan> top;
  if (!IsWholeList(bytes.subspan(kChunkHeader, static_cast<size_t>(length)), kSelListType, top)) return false;
  bool list_seen = false;
  std::vector<SChunkSpan> items;
  std::vector<SChunkSpan> fields;
  for (const SChunkSpan& chunk : top) {
    // The same test as in ReadChunks: a list of another kind is passed over and does not make the
    // file damaged.
    if (chunk.tag != kTagList || chunk.data.size() < 4 || BigEndianU32(chunk.data, 0) != kSelListType) continue;
    if (!IsWholeList(chunk.data, kSelListType, items)) return false;
    for (const SChunkSpan& item : items) {
      // Chunks of other kinds are skipped by the reader, and so here.
      const bool is_set = item.tag == kSelChunkTag && item.data.size() >= 4 && BigEndianU32(item.data, 0) == kSelSetType;
      if (is_set && !SplitChunks(item.data.subspan(4), fields)) return false;
    }
    list_seen = true;
  }
  return list_seen;
}

}  // namespace

// Replaces the sets with those of the file. On false nothing in `sets` or `info` has changed.
// `whole` is separate from the result: a damaged file that still shows a list is loaded, and
// `whole` stays false so that the caller can tell.
bool CSelSetFile::Read(LStrm& stream, CSelSetList& sets, const SSelChanInfo& info, bool* whole) {
  // Cleared up front so that the early returns below report false as well.
  if (whole) *whole = false;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> block(65536);
  for (;;) {
    const uint64_t got = stream.Read(block);
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(got));
    // Checked after each 64 KB block, so a stream past the limit is given up soon after crossing
    // it instead of being read to its end.
    if (bytes.size() > kMaxSetFileBytes || stream.Error() != 0) return false;
    // A short block is taken as the end of the stream.
    if (got < block.size()) break;
  }
  // Without a list of sets there is nothing to replace the open sets with:
  // such a file is no set file.
  bool has_list = false;
  {
    // This first pass only looks for a list and stops at the first one found. Loading starts over
    // below with a new stream on the same bytes.
    LMemStrm memory{std::span<const uint8_t>(bytes)};
    LChunkReader top(memory);
    uint32_t kind = 0;
    if (top.Tag() != kSelChunkTag || !top.GetU32(kind) || kind != kSelListType) return false;
    for (;;) {
      LChunkReader chunk(top);
      if (chunk.Tag() == 0) break;
      uint32_t list_kind = 0;
      if (chunk.Tag() == kTagList && chunk.GetU32(list_kind) && list_kind == kSelListType) {
        has_list = true;
        break;
      }
    }
  }
  if (!has_list) return false;
  if (whole) *whole = IsWholeSetFile(bytes);
  LMemStrm memory{std::span<const uint8_t>(bytes)};
  LChunkReader top(memory);
  uint32_t kind = 0;
  // Steps over the kind word, already checked above, so that ReadChunks starts at the first child
  // chunk.
  top.GetU32(kind);
  sets.ReadChunks(top, info);
  return true;
}
