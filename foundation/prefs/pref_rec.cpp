#include "foundation/prefs/pref_rec.h"

#include <vector>

#include "foundation/four_cc.h"
#include "foundation/log.h"
#include "foundation/text/numbers.h"

namespace {

// Calls `visit(field, key, index)` for each field the preference form
// holds: one with a tag and a known type, stored under its tag's text.
template <typename Visit>
void ForEachStoredField(const LRecSchema& schema, Visit visit) {
  for (uint32_t i = 0; i < schema.FieldCount(); ++i) {
    const LRecField& field = schema.Field(i);
    if (field.tag == 0 || !field.IsKnown()) continue;
    const LStr key = FourCCToText(field.tag);
    if (key.IsEmpty()) continue;
    visit(field, key, static_cast<uint8_t>(i));
  }
}

// True when a record at `depth` lies past the tree depth limit: the form
// leaves it out and notes the cut.
bool TooDeep(uint32_t depth, bool& cut) {
  if (depth < LRec::kMaxDepth) return false;
  cut = true;
  return true;
}

void SaveFields(LPrefNode& node, const LRec* record, uint32_t depth, bool& cut) {
  if (!record) return;
  const LRecSchema& schema = record->Schema();
  ForEachStoredField(schema, [&](const LRecField& field, const LStr& key, uint8_t index) {
    switch (field.type) {
      case LRecType::kI32:
        node.PutInt(key.View(), record->GetI32(index));
        break;
      case LRecType::kU32:
        node.PutInt(key.View(), static_cast<long>(record->GetU32(index)));
        break;
      case LRecType::kU8:
        node.PutInt(key.View(), record->GetU8(index));
        break;
      case LRecType::kFloat:
        node.PutString(key.View(), FormatNum(record->GetFloat(index), field.precision).View());
        break;
      case LRecType::kString:
        node.PutString(key.View(), record->GetString(index).View());
        break;
      case LRecType::kArray:
        switch (static_cast<LRecSubtype>(field.subtype)) {
          case LRecSubtype::kI32: {
            const auto items = record->I32Items(index);
            const std::vector<long> values(items.begin(), items.end());
            node.PutIntArray(key.View(), values);
            break;
          }
          case LRecSubtype::kU32: {
            const auto items = record->U32Items(index);
            const std::vector<long> values(items.begin(), items.end());
            node.PutIntArray(key.View(), values);
            break;
          }
          case LRecSubtype::kU8:
            node.PutBlob(key.View(), record->U8Items(index));
            break;
          case LRecSubtype::kFloat: {
            const auto items = record->FloatItems(index);
            const std::vector<double> values(items.begin(), items.end());
            node.PutNumArray(key.View(), values);
            break;
          }
          case LRecSubtype::kString: {
            node.RemoveChild(key.View());
            LPrefNode strings(node, key.View());
            const auto items = record->StringItems(index);
            for (size_t n = 0; n < items.size(); ++n) {
              strings.PutString(MakeIndexedKey("s", static_cast<long>(n)).View(), items[n].View());
            }
            break;
          }
        }
        break;
      case LRecType::kNested:
        if (const LRec* nested = record->GetNested(index); nested && !TooDeep(depth + 1, cut)) {
          LPrefNode child(node, key.View());
          SaveFields(child, nested, depth + 1, cut);
        }
        break;
      case LRecType::kList: {
        node.RemoveChild(key.View());
        LPrefNode list(node, key.View());
        const uint32_t count = record->ItemCount(index);
        if (count > 0 && TooDeep(depth + 1, cut)) break;
        for (uint32_t n = 0; n < count; ++n) {
          LPrefNode item(list, MakeIndexedKey("a", n).View());
          SaveFields(item, record->Item(index, n), depth + 1, cut);
        }
        break;
      }
    }
  });
}

bool IsEmptyNode(const LPrefNode& node) {
  const auto stop = [](std::string_view) { return false; };
  return node.EnumValues(stop) && node.EnumChildren(stop);
}

// Reads a number list stored as `Raw` values (asking first for its length)
// and gives it to the record as `Item` values.
template <typename Item, typename Raw>
void LoadNumberArray(const LPrefNode& node, std::string_view key,
                     int32_t (LPrefNode::*get)(std::string_view, Raw*, uint32_t) const, LRecRef record,
                     uint8_t index) {
  const int32_t count = (node.*get)(key, nullptr, 0);
  if (count < 0) return;
  std::vector<Raw> values(static_cast<size_t>(count));
  const int32_t read = (node.*get)(key, values.data(), static_cast<uint32_t>(count));
  std::vector<Item> items;
  for (int32_t n = 0; n < read; ++n) items.push_back(static_cast<Item>(values[static_cast<size_t>(n)]));
  record.SetArrayUndo(nullptr, index, items.data(), static_cast<uint32_t>(items.size()));
}

void LoadArray(LPrefNode& node, LRecRef record, uint8_t index, const LRecField& field,
               std::string_view key) {
  switch (static_cast<LRecSubtype>(field.subtype)) {
    case LRecSubtype::kI32:
    case LRecSubtype::kU32: {
      LoadNumberArray<uint32_t>(node, key, &LPrefNode::GetIntArray, record, index);
      return;
    }
    case LRecSubtype::kU8: {
      LGrowBuffer<uint8_t> bytes;
      if (node.GetHandle(key, bytes)) record.SetArrayUndo(nullptr, index, bytes.Data(), bytes.Capacity());
      return;
    }
    case LRecSubtype::kFloat: {
      LoadNumberArray<float>(node, key, &LPrefNode::GetNumArray, record, index);
      return;
    }
    case LRecSubtype::kString: {
      std::vector<LStr> items;
      const LPrefNode strings(node, key, LPrefOpen::kFindOnly);
      for (long n = 0; strings.IsOpen(); ++n) {
        LStr text;
        if (!strings.GetString(MakeIndexedKey("s", n).View(), text)) break;
        items.push_back(text);
      }
      record.SetArrayUndo(nullptr, index, items.data(), static_cast<uint32_t>(items.size()));
      return;
    }
  }
}

void LoadFields(LPrefNode& node, LRecRef ref, uint32_t depth, bool& cut) {
  LRec* record = ref.Get();
  if (!record) return;
  ref.Reset();
  const LRecSchema& schema = record->Schema();
  ForEachStoredField(schema, [&](const LRecField& field, const LStr& key, uint8_t index) {
    switch (field.type) {
      case LRecType::kI32:
        ref.SetI32(nullptr, index, static_cast<int32_t>(node.GetInt(key.View(), record->GetI32(index))));
        break;
      case LRecType::kU32:
        ref.SetU32(nullptr, index, static_cast<uint32_t>(node.GetInt(key.View(), record->GetU32(index))));
        break;
      case LRecType::kU8:
        ref.SetU8(nullptr, index, static_cast<uint8_t>(node.GetInt(key.View(), record->GetU8(index)) & 0xFF));
        break;
      case LRecType::kFloat: {
        LStr text;
        if (node.GetString(key.View(), text)) {
          ref.SetFloat(nullptr, index, static_cast<float>(TextToDouble(text.CStr())));
        }
        break;
      }
      case LRecType::kString: {
        LStr text;
        if (node.GetString(key.View(), text)) ref.SetString(nullptr, index, text);
        break;
      }
      case LRecType::kArray:
        LoadArray(node, ref, index, field, key.View());
        break;
      case LRecType::kNested: {
        LPrefNode child(node, key.View(), LPrefOpen::kFindOnly);
        if (!child.IsOpen() || TooDeep(depth + 1, cut)) break;
        if (!record->GetNested(index)) {
          LRecPtr made =
              LRec::CreateAt(LRecSchema::Find(field.item_class, field.item_type), depth + 1);
          if (!made) break;
          ref.SetNested(nullptr, index, std::move(made));
        }
        if (LRec* nested = record->GetNested(index)) LoadFields(child, nested, depth + 1, cut);
        break;
      }
      case LRecType::kList: {
        const LRecSchema* item_schema = LRecSchema::Find(field.item_class, field.item_type);
        if (!item_schema) break;
        LPrefNode list(node, key.View(), LPrefOpen::kFindOnly);
        if (!list.IsOpen() || TooDeep(depth + 1, cut)) break;
        for (uint32_t n = record->ItemCount(index); n-- > 0;) ref.DeleteItem(nullptr, index, n);
        for (long n = 0;; ++n) {
          LPrefNode item_node(list, MakeIndexedKey("a", n).View(), LPrefOpen::kFindOnly);
          if (!item_node.IsOpen()) break;
          if (field.Has(kRecOptional) && IsEmptyNode(item_node)) {
            // A null item was saved as an empty node; the list keeps nulls.
            if (!ref.InsertItem(nullptr, index, record->ItemCount(index), nullptr)) break;
            continue;
          }
          LRecPtr item = LRec::CreateAt(item_schema, depth + 1);
          if (!item) break;
          LoadFields(item_node, item.get(), depth + 1, cut);
          if (!ref.InsertItem(nullptr, index, record->ItemCount(index), std::move(item))) break;
        }
        break;
      }
    }
  });
}

}  // namespace

void LRec::SaveToPrefs(LPrefNode& node, const LRec* record) {
  bool cut = false;
  SaveFields(node, record, 0, cut);
  if (cut) {
    LogLine("Preferences: records nested " + std::string(FormatULong(LRec::kMaxDepth).View()) +
            " levels deep or deeper were left out of the saved settings");
  }
}

void LRec::LoadFromPrefs(LPrefNode& node, LRecRef record) {
  bool cut = false;
  LoadFields(node, record, 0, cut);
  if (cut) {
    LogLine("Preferences: records nested " + std::string(FormatULong(LRec::kMaxDepth).View()) +
            " levels deep or deeper were left out of the settings read");
  }
}
