/*
 * Checks that records survive a trip through the preference store, and that the application
 * settings built on them survive one through a real file. A filled record is saved under a node
 * and loaded into a fresh one, and the two are compared by their chunk bytes, which covers the
 * stored fields at once. The settings tests follow the same path with LPrefFile in a temporary
 * folder. Schemas are static objects built on first use, so a schema has to be touched before
 * records that refer to it are made.
 */
#include "foundation/prefs/pref_rec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/prefs/app_settings.h"
#include "foundation/four_cc.h"
#include "foundation/files/location.h"
#include "foundation/records/param_list.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/files/stream.h"
#include "foundation/log.h"
#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace pref_rec_test {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kClass = FourCC("QPRF");

// These values are slot indexes into kItemFields, so both lists must keep the same order.
enum ItemField : uint8_t { kNum, kName };
constexpr LRecField kItemFields[] = {
    RecI32Field(FourCC("num ")),
    RecStringField(FourCC("name"), "item"),
};

// Indexes into kAllFields, entry for entry. kMemo stands for the entry with tag 0, so a field
// added to one list has to go to the same place in the other.
enum AllField : uint8_t {
  kSint, kUint, kByte, kFlot, kText, kMemo, kAi32, kAu32, kAu8, kAflt, kAstr, kItem, kOptn, kList, kLost
};
constexpr LRecField kAllFields[] = {
    RecI32Field(FourCC("sint"), -1),
    RecU32Field(FourCC("uint"), 2),
    RecU8Field(FourCC("byte"), 3),
    RecFloatField(FourCC("flot"), 1.5f, 3),
    RecStringField(FourCC("text"), "default"),
    RecU32Field(0, 77),  // memory only
    RecArrayField(FourCC("ai32"), LRecSubtype::kI32),
    RecArrayField(FourCC("au32"), LRecSubtype::kU32),
    RecArrayField(FourCC("au8 "), LRecSubtype::kU8),
    RecArrayField(FourCC("aflt"), LRecSubtype::kFloat, 2),
    RecArrayField(FourCC("astr"), LRecSubtype::kString),
    RecNestedField(FourCC("item"), kClass, FourCC("ITEM")),
    RecNestedField(FourCC("optn"), kClass, FourCC("ITEM"), kRecOptional),
    RecListField(FourCC("list"), kClass, FourCC("ITEM"), kRecOptional),
    RecListField(FourCC("lost"), kClass, FourCC("NONE")),  // items of a schema nobody registered
};

const LRecSchema& ItemSchema() {
  static const LRecSchema schema(kClass, FourCC("ITEM"), kItemFields);
  return schema;
}
const LRecSchema& AllSchema() {
  static const LRecSchema schema(kClass, FourCC("ALL "), kAllFields);
  return schema;
}

// The chunk form: equal bytes, equal contents (memory-only fields aside).
Bytes ChunkOf(const LRec* record) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  LRec::WriteChunkTop(stream, record);
  // The length is read while the stream is still open. It then bounds the copy, so the result
  // holds just the bytes written and not the whole buffer.
  const uint64_t length = stream.Length();
  stream.Close();
  return Bytes(buffer.Data(), buffer.Data() + length);
}

// A slot is set as an unsigned 32-bit value, so a negative number travels as its bit pattern: -1
// becomes 0xFFFFFFFF.
LRecPtr NewItem(int32_t num, const char* name) {
  LRecPtr item = LRec::Create(&ItemSchema());
  item->SetSlotRaw(kNum, static_cast<uint32_t>(num));
  item->SetStringRaw(kName, name);
  return item;
}

LRecPtr FilledRecord() {
  // Called only for its effect: the nested and list fields of AllSchema refer to ITEM records, so
  // that schema has to exist before the record is created.
  ItemSchema();
  LRecPtr record = LRec::Create(&AllSchema());
  LRecRef ref(record.get());
  ref.SetI32(nullptr, kSint, -123456);
  // 4000000000 is above INT32_MAX (2147483647), so a trip through a signed 32-bit number would
  // spoil it. The arrays below include the limits of their types for the same reason.
  ref.SetU32(nullptr, kUint, 4000000000u);
  ref.SetU8(nullptr, kByte, 200);
  ref.SetFloat(nullptr, kFlot, 0.125f);
  ref.SetString(nullptr, kText, "Front wash \xC3\xA9");
  const int32_t i32s[] = {-5, 0, INT32_MAX, INT32_MIN};
  ref.SetArrayUndo(nullptr, kAi32, i32s, 4);
  const uint32_t u32s[] = {UINT32_MAX, 7};
  ref.SetArrayUndo(nullptr, kAu32, u32s, 2);
  const uint8_t u8s[] = {0, 255, 10};
  ref.SetArrayUndo(nullptr, kAu8, u8s, 3);
  const float floats[] = {0.1f, -2.5f, 1e30f};
  ref.SetArrayUndo(nullptr, kAflt, floats, 3);
  const LStr texts[] = {"one", "", "three"};
  ref.SetArrayUndo(nullptr, kAstr, texts, 3);
  // kItem is not optional, so Create has already made its record and it can be changed in place.
  // kOptn is optional and has to be given one.
  LRecRef(record->GetNested(kItem)).SetI32(nullptr, kNum, 9);
  ref.SetNested(nullptr, kOptn, NewItem(10, "optional"));
  for (int i = 0; i < 5; ++i) ref.InsertItem(nullptr, kList, static_cast<uint32_t>(i), NewItem(i, "listed"));
  // Inserting at 2 moves items 2, 3 and 4 to 3, 4 and 5, which makes six. The gap has to keep its
  // place through saving and loading.
  ref.InsertItem(nullptr, kList, 2, nullptr);  // a null item
  return record;
}

TEST(PrefRecords, ARecordComesBackFieldByField) {
  const LRecPtr saved = FilledRecord();
  Bytes bytes;
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, "rec");
    LRec::SaveToPrefs(node, saved.get());
    ASSERT_EQ(store.Close(), 0u);
  }
  LVectorStrm stream(bytes, 0);
  LPrefStore store(stream);
  LPrefNode node(store, "rec");
  LRecPtr loaded = LRec::Create(&AllSchema());
  LRec::LoadFromPrefs(node, loaded.get());
  // One comparison covers the stored fields; the null item is checked on its own as well, since it
  // must come back as a null and not as a default record.
  EXPECT_EQ(ChunkOf(loaded.get()), ChunkOf(saved.get()));
  EXPECT_EQ(loaded->ItemCount(kList), 6u);
  EXPECT_EQ(loaded->Item(kList, 2), nullptr);

  // Keys as the format fixes them.
  LStr text;
  EXPECT_TRUE(node.GetString("flot", text));
  // A single float is stored without the blank that follows an integer, as the next check shows.
  EXPECT_EQ(text.View(), "0.125");
  EXPECT_TRUE(node.GetString("uint", text));
  EXPECT_EQ(text.View(), "4000000000 ");
  EXPECT_TRUE(node.GetString("au8", text));  // the tag's blanks are dropped
  EXPECT_EQ(Bytes(text.View().begin(), text.View().end()), (Bytes{0, 255, 10}));
  // An array of strings becomes a child node named after the tag, with one key per element counted
  // from s0, so the third text is under s2.
  const LPrefNode strings(node, "astr", LPrefOpen::kFindOnly);
  EXPECT_TRUE(strings.GetString("s2", text));
  EXPECT_EQ(text.View(), "three");
}

TEST(PrefRecords, MissingKeysLeaveDefaultsAndLoadingAnnouncesChanges) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode empty(store, "empty");
  // Starting from a filled record shows that loading does not keep old values where a key is
  // missing. For example, sint goes from -123456 back to its default of -1.
  CRecNotifier notifier(FilledRecord());
  int changes = 0;
  notifier.AddListener(&changes, [](void* context, LRecChange&) { ++*static_cast<int*>(context); });
  LRec::LoadFromPrefs(empty, notifier.Root());
  EXPECT_GT(changes, 0);
  LRecPtr fresh = LRec::Create(&AllSchema());
  EXPECT_EQ(ChunkOf(notifier.Root()), ChunkOf(fresh.get()));
  EXPECT_EQ(notifier.Root()->GetI32(kSint), -1);
  // Checked separately because a memory-only field does not appear in the chunk bytes.
  EXPECT_EQ(notifier.Root()->GetU32(kMemo), 77u);
}

TEST(PrefRecords, AShrinkingListLeavesNoStaleItems) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "rec");
  LRecPtr record = FilledRecord();
  LRec::SaveToPrefs(node, record.get());
  const LPrefNode list_node(node, "list", LPrefOpen::kFindOnly);
  // Six nodes for six items: the null item has a node too, which is how the later indexes stay
  // right.
  EXPECT_EQ(Children(list_node).size(), 6u);
  LRecRef ref(record.get());
  // Deleting from the end keeps the remaining indexes valid. Items 0 and 1 and the null item at 2
  // are left.
  ref.DeleteItem(nullptr, kList, 5);
  ref.DeleteItem(nullptr, kList, 4);
  ref.DeleteItem(nullptr, kList, 3);
  LRec::SaveToPrefs(node, record.get());
  // Opened anew after the second save, so the check does not depend on the earlier handle. That
  // save must have dropped a3, a4 and a5 from a node that already held them.
  const LPrefNode list_again(node, "list", LPrefOpen::kFindOnly);
  EXPECT_EQ(Children(list_again), (std::vector<std::string>{"a0", "a1", "a2"}));
}

TEST(PrefRecords, ListItemsOfAnUnknownSchemaAreNotLoaded) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "rec");
  {
    // Builds by hand what a saved list looks like: a node named after the tag, holding one node
    // per item, here a0. The list's item schema was never built, so the load must skip the item
    // and not add a null for it.
    LPrefNode lost(node, "lost");
    LPrefNode a0(lost, "a0");
    a0.PutInt("num", 1);
  }
  LRecPtr record = LRec::Create(&AllSchema());
  LRec::LoadFromPrefs(node, record.get());
  EXPECT_EQ(record->ItemCount(kLost), 0u);
}

// A chain of records, each holding the next in an optional nested field.
constexpr LRecField kLinkFields[] = {RecNestedField(FourCC("next"), kClass, FourCC("LINK"), kRecOptional)};

// The single field refers to this same schema. Being optional, it starts out empty, which is what
// lets a chain end.
const LRecSchema& LinkSchema() {
  static const LRecSchema schema(kClass, FourCC("LINK"), kLinkFields);
  return schema;
}

// The root counts as one level, so a chain of n levels has its last record at depth n - 1.
uint32_t Levels(const LRec* root) {
  uint32_t levels = 0;
  for (const LRec* at = root; at; at = at->GetNested(0)) ++levels;
  return levels;
}

// The preference form is tolerant: it keeps the records above the depth limit
// (the root is depth 0, as in every form), leaves out deeper ones and says
// so in one line, both when saving and when loading.
TEST(PrefRecords, RecordsPastTheDepthLimitAreLeftOutWithAWarning) {
  std::vector<std::string> logged;
  // The sink refers to the local vector, so it has to be taken out again before the test returns.
  SetLogSinkForTesting([&logged](std::string_view line) { logged.emplace_back(line); });
  // The first chain just fits, with its deepest record at depth kMaxDepth - 1; the second has one
  // record too many.
  for (const uint32_t levels : {LRec::kMaxDepth, LRec::kMaxDepth + 1}) {
    SCOPED_TRACE(levels);
    logged.clear();
    LRecPtr chain = LRec::Create(&LinkSchema());
    LRec* at = chain.get();
    // Begins at 1 because the root is already there. Each step hangs a new record under the last
    // one and moves down to it.
    for (uint32_t level = 1; level < levels; ++level) {
      LRecRef(at).SetNested(nullptr, 0, LRec::Create(&LinkSchema()));
      at = at->GetNested(0);
    }
    Bytes bytes;
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, "rec");
    LRec::SaveToPrefs(node, chain.get());
    // Only the longer chain is cut, and it logs a single line. What was stored is then within the
    // limit, so both loads return kMaxDepth levels.
    EXPECT_EQ(logged.size(), levels > LRec::kMaxDepth ? 1u : 0u);
    LRecPtr loaded = LRec::Create(&LinkSchema());
    LRec::LoadFromPrefs(node, loaded.get());
    EXPECT_EQ(Levels(loaded.get()), LRec::kMaxDepth);
  }
  {
    // Nodes nested one level too deep, as another program might leave them.
    Bytes bytes;
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    // Each node is opened from the one before it. Holding them by pointer means that a growing
    // vector never moves a node.
    std::vector<std::unique_ptr<LPrefNode>> nodes;
    nodes.push_back(std::make_unique<LPrefNode>(store, "rec"));
    // Running up to and including kMaxDepth gives kMaxDepth + 1 nodes with "rec", so the last one
    // lies just past the limit.
    for (uint32_t level = 1; level <= LRec::kMaxDepth; ++level) {
      nodes.push_back(std::make_unique<LPrefNode>(*nodes.back(), "next"));
    }
    logged.clear();
    LRecPtr loaded = LRec::Create(&LinkSchema());
    LRec::LoadFromPrefs(*nodes.front(), loaded.get());
    EXPECT_EQ(Levels(loaded.get()), LRec::kMaxDepth);
    EXPECT_EQ(logged.size(), 1u);
  }
  // The vector was cleared before the last load, so this looks only at what that load logged.
  for (const std::string& line : logged) EXPECT_NE(line.find(" 200 levels deep"), std::string::npos) << line;
  SetLogSinkForTesting({});
}

// ---- The application settings ----

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/settings-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
  }
  // rmdir removes only an empty folder, so the file goes first. A test that saved nothing has no
  // file, and the failed removal is ignored.
  void TearDown() override {
    std::remove((m_folder + "/" + kPrefFileName).c_str());
    rmdir(m_folder.c_str());
  }
  LStr Folder() const { return LocationFromPath(m_folder); }

  // Closes explicitly so that a failed write is noticed here. The ASSERT leaves only this helper:
  // the calling test is marked as failed but runs on.
  void Save(const CAppSettings& settings) {
    LPrefFile file;
    file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kWrite);
    settings.Save(file.Store());
    ASSERT_EQ(file.Close(), 0u);
  }
  // With no file in the folder the result is false, as the first test below expects.
  bool Load(CAppSettings& settings) {
    LPrefFile file;
    file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kRead);
    return settings.Load(file.Store());
  }

  std::string m_folder;
};

TEST_F(SettingsFile, FreshSettingsHoldTheDefaults) {
  CAppSettings settings;
  EXPECT_EQ(CAppSettings::Instance(), &settings);
  EXPECT_EQ(settings.GetColor(), CAppSettings::kDefaultColor);
  EXPECT_EQ(settings.Root()->GetU32(kSetOspt), 51001u);
  const LRec* monitor = settings.Root()->GetNested(kSetMonitor);
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->GetU8(kMonitorShowValues), 1);
  EXPECT_EQ(monitor->GetU8(kMonitorPercent), 1);
  EXPECT_NE(settings.NamedValues(), nullptr);
  EXPECT_FALSE(Load(settings));  // no file yet
}

TEST_F(SettingsFile, SettingsSurviveARestartFieldByField) {
  CAppSettings saved;
  LRecRef root = saved.Root();
  root.SetU8(nullptr, kSetOsus, 1);
  root.SetU32(nullptr, kSetOspt, 6454);
  root.SetU8(nullptr, kSetChrs, 3);
  const float rgb[] = {1.0f, 0.25f, 0.0f};
  root.SetArrayUndo(nullptr, kSetDisplayColor, rgb, 3);
  saved.SetString("annetifname", "eth1");
  saved.SetInt("count", -42);
  // Contains a zero byte and values above 127, which must come back unchanged.
  const Bytes data = {0, 1, 0xAB, 0xFF};
  saved.SetData("blob", data);
  LParamList::SetString(saved.Root()->GetNested(kSetCueSheet), nullptr, "column", "3");
  LRecRef(saved.Root()->GetNested(kSetMonitor)).SetU8(nullptr, kMonitorShowValues, 0);
  Save(saved);

  CAppSettings loaded;
  ASSERT_TRUE(Load(loaded));
  EXPECT_EQ(ChunkOf(loaded.Root()), ChunkOf(saved.Root()));
  EXPECT_EQ(loaded.GetString("annetifname").View(), "eth1");
  EXPECT_EQ(loaded.GetInt("count"), -42);
  EXPECT_EQ(loaded.GetData("blob"), data);
  // Each component is multiplied by 255 and cut to an integer, with the first in the lowest byte:
  // 1.0 gives 255, 0.25 gives 63.75 and so 63, and 0.0 gives 0.
  EXPECT_EQ(loaded.GetColor(), 255u | 63u << 8);
  // Instance() follows the object built last, even though the earlier one is still alive.
  EXPECT_EQ(CAppSettings::Instance(), &loaded);
}

TEST_F(SettingsFile, TheTwoMonitorTogglesAreKeptApart) {
  // The two values differ in each round. If both fields shared one stored key, they would come
  // back equal and one of the checks would fail.
  for (const auto& [show, percent] : {std::pair<uint8_t, uint8_t>{0, 1}, {1, 0}}) {
    CAppSettings saved;
    LRecRef monitor = saved.Root()->GetNested(kSetMonitor);
    monitor.SetU8(nullptr, kMonitorShowValues, show);
    monitor.SetU8(nullptr, kMonitorPercent, percent);
    Save(saved);
    CAppSettings loaded;
    ASSERT_TRUE(Load(loaded));
    const LRec* back = loaded.Root()->GetNested(kSetMonitor);
    EXPECT_EQ(back->GetU8(kMonitorShowValues), show);
    EXPECT_EQ(back->GetU8(kMonitorPercent), percent);
  }
}

TEST(Settings, ColorComponentsAreClampedBeforeScaling) {
  CAppSettings settings;
  // In C++, converting NaN or an out-of-range float to an integer is undefined, so the limits have
  // to be applied first. Here -1 and NaN become 0, and 0.5 gives 127.5 and so 127.
  const float wild[] = {-1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
  LRecRef(settings.Root()).SetArrayUndo(nullptr, kSetDisplayColor, wild, 3);
  EXPECT_EQ(settings.GetColor(), 0u | 127u << 8 | 0u << 16);
  const float bright[] = {2.0f, 1.0f, 0.999f};
  LRecRef(settings.Root()).SetArrayUndo(nullptr, kSetDisplayColor, bright, 3);
  // 2.0 is held at 1.0 and gives 255, while 0.999 gives 254.745, which is cut to 254 and not
  // rounded up.
  EXPECT_EQ(settings.GetColor(), 255u | 255u << 8 | 254u << 16);
  // Two components do not make a colour, so the default is used instead of filling in the third.
  const float two[] = {0.5f, 0.5f};
  LRecRef(settings.Root()).SetArrayUndo(nullptr, kSetDisplayColor, two, 2);
  EXPECT_EQ(settings.GetColor(), CAppSettings::kDefaultColor);
}

TEST(Settings, NamedValuesNotifyListenersAndReadAsNumbers) {
  CAppSettings settings;
  int changes = 0;
  settings.AddListener(&changes, [](void* context, LRecChange&) { ++*static_cast<int*>(context); });
  settings.SetString("mode", "fast");
  EXPECT_GT(changes, 0);
  // A text without leading digits reads as 0, the same as a missing name, so GetInt alone cannot
  // tell them apart. "12abc" below reads as 12.
  EXPECT_EQ(settings.GetInt("mode"), 0);
  EXPECT_EQ(settings.GetInt("missing"), 0);
  settings.SetString("twelve", "12abc");
  EXPECT_EQ(settings.GetInt("twelve"), 12);
  EXPECT_TRUE(settings.GetData("missing").empty());
  EXPECT_EQ(settings.GetString("missing").View(), "");
  settings.SetString("mode", "");
  // Find gives -1 when no entry has the name, so the call above removed "mode" altogether.
  EXPECT_EQ(LParamList::Find(settings.NamedValues(), "mode"), -1);
}

}  // namespace

}  // namespace pref_rec_test
