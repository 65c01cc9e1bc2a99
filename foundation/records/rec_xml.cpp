/*
 * Turns a record tree into XML text and reads it back, driven in both directions by the record
 * schemas. RecXmlWriter builds the text in memory, and it reaches the stream only once the whole
 * tree has been written; until something in an element has to appear, it waits in a chain of
 * LazyElement. Reading pulls events from one LXmlReader that the RecXmlReader methods share, so
 * the caller of a method that handles an element counts on its being read up to its end. A depth
 * count passed down the recursion bounds both directions. Values are stored through LRecRef edits,
 * except arrays, which are set on the record and then announced.
 */
#include "foundation/records/rec_xml.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/text/encoding.h"
#include "foundation/four_cc.h"
#include "foundation/log.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"
#include "foundation/text/quoted_fields.h"
#include "foundation/text/xml_reader.h"
#include "foundation/text/xml_writer.h"

namespace {

constexpr size_t kDeferredMinBytes = 33;  // a text with a line break this long goes into CDATA

std::string DepthLimitText() { return std::string(FormatULong(LRec::kMaxDepth).View()); }

std::string CodeText(uint32_t code) { return FourCCToText(code).ToString(); }

std::string ElementName(uint32_t class_code, uint32_t type_code) {
  return CodeText(class_code) + "_" + CodeText(type_code);
}

// The fields written as attributes: those before the first nested record or list.
uint32_t AttributeEnd(const LRecSchema& schema) {
  // The result divides the two passes of WriteRecord: fields below it can become attributes, and
  // from it on only nested records and lists produce output. Fields I32, string, list, U8 give 2.
  for (uint32_t i = 0; i < schema.FieldCount(); ++i) {
    const LRecType type = schema.Field(i).type;
    if (type == LRecType::kNested || type == LRecType::kList) return i;
  }
  return schema.FieldCount();
}

// ---- Writing -------------------------------------------------------------------

class StringWriter final : public LTextWriter {
 public:
  void Write(const char* bytes, size_t n) override { text.append(bytes, n); }
  std::string text;
};

bool IsDeferred(std::string_view text) {
  // The length counts bytes, not characters, so a 32-byte text with a line break stays an
  // attribute. A text holding "]]>" must stay one too, because that sequence would end the CDATA
  // section early.
  return text.size() >= kDeferredMinBytes && text.find_first_of("\r\n") != std::string_view::npos &&
         text.find("]]>") == std::string_view::npos;
}

// An element that is written only once it must be: its start tag when it gets
// an attribute or a child (opening its parent first), its end when it closes.
struct LazyElement {
  std::string name;
  // Points at an element in a calling WriteRecord frame, which outlives this one because children
  // are written and closed before that frame returns.
  LazyElement* parent = nullptr;
  // Set once the tag's name is out; attributes can still follow until has_children is set.
  bool started = false;
  // Set once the start tag is closed with ">", after which no attribute may be written. It also
  // decides which form of end Close writes.
  bool has_children = false;
};

class RecXmlWriter {
 public:
  explicit RecXmlWriter(LTextWriter& out) : m_xml(out) {}

  // False, with a document that is not to be kept, when the tree is nested
  // past the depth limit.
  bool WriteDocument(const LRec* record) {
    m_xml.WriteProlog();
    if (!record) {
      WriteNullElement();
      return true;
    }
    // The root must appear even when every field has its default, since ReadXml looks for its
    // element.
    WriteRecord(*record, nullptr, true, 0);
    return !m_too_deep;
  }

 private:
  // Opens the missing ancestors from the outermost inwards through the mutual recursion with
  // OpenForChild. When the first non-default value lies three records down, this one call writes
  // all the pending tags above it.
  void Start(LazyElement& element) {
    if (element.started) return;
    // This has to come before the new tag begins, or the tag would land inside the parent's still
    // open start tag.
    if (element.parent) OpenForChild(*element.parent);
    m_xml.BeginStartTag();
    m_xml.WriteName(element.name);
    element.started = true;
  }

  // Ends the attribute phase of the element, so all its attributes must be written before the
  // first call. Later calls for further children do nothing.
  void OpenForChild(LazyElement& element) {
    Start(element);
    if (element.has_children) return;
    m_xml.EndTag();
    m_xml.NewLine();
    element.has_children = true;
  }

  void Close(LazyElement& element) {
    // An element that never started leaves no trace, which is how a record or field with nothing
    // to say drops out of the document.
    if (!element.started) return;
    if (element.has_children) {
      m_xml.BeginEndTag();
      m_xml.WriteName(element.name);
      m_xml.EndTag();
    } else {
      m_xml.EndEmptyTag();
    }
    m_xml.NewLine();
  }

  // Writes straight to the output without a LazyElement, so a caller inside a record must first
  // open the enclosing element with OpenForChild.
  void WriteNullElement() {
    m_xml.BeginStartTag();
    m_xml.WriteName(ElementName(kRecNullClass, kRecNullType));
    m_xml.EndEmptyTag();
    m_xml.NewLine();
  }

  // `depth` is the number of records above `record`.
  void WriteRecord(const LRec& record, LazyElement* parent, bool must_appear, uint32_t depth) {
    // With the root at 0, the deepest record written has depth kMaxDepth - 1. Once the flag is
    // set, each further call returns at once; the half-written text does not matter because
    // WriteXml drops it.
    if (depth >= LRec::kMaxDepth || m_too_deep) {
      m_too_deep = true;
      return;
    }
    const LRecSchema& schema = record.Schema();
    LazyElement element{ElementName(schema.ClassCode(), schema.TypeCode()), parent};
    if (must_appear) Start(element);

    const uint32_t attribute_end = AttributeEnd(schema);
    // A CDATA element is a child and would close the start tag, so these texts are held back until
    // the remaining attributes are out.
    std::vector<std::pair<uint32_t, std::string>> deferred;  // field index, text
    for (uint32_t i = 0; i < attribute_end; ++i) {
      const LRecField& field = schema.Field(i);
      if (field.tag == 0 || !field.IsKnown()) continue;
      const std::optional<std::string> value = AttributeText(record, i, field);
      if (!value) continue;
      if (field.type == LRecType::kString && IsDeferred(*value)) {
        deferred.emplace_back(i, *value);
        continue;
      }
      // Starting the element only here, after a value is known to differ, keeps a record made up
      // of defaults from opening its ancestors.
      Start(element);
      m_xml.WriteName(CodeText(field.tag));
      m_xml.WriteAttrValue(field.type == LRecType::kString ? NormalizeLineEnds(LStr(*value)).View()
                                                           : std::string_view(*value));
    }
    for (const auto& [i, text] : deferred) {
      OpenForChild(element);
      const std::string name = element.name + "_" + CodeText(schema.Field(i).tag);
      m_xml.BeginStartTag();
      m_xml.WriteName(name);
      m_xml.EndTag();
      m_xml.WriteRaw("<![CDATA[");
      // The text goes out unescaped, which holds only because IsDeferred ruled out "]]>". Its line
      // breaks are not converted here; StoreValue normalizes them on reading.
      m_xml.WriteRaw(text);
      m_xml.WriteRaw("]]>");
      m_xml.BeginEndTag();
      m_xml.WriteName(name);
      m_xml.EndTag();
      m_xml.NewLine();
    }

    for (uint32_t i = attribute_end; i < schema.FieldCount(); ++i) {
      const LRecField& field = schema.Field(i);
      const auto index = static_cast<uint8_t>(i);
      if (field.tag == 0) continue;
      // Stays unwritten until a record or null item inside it opens it, so an empty list or an
      // absent nested record leaves no field element.
      LazyElement field_element{element.name + "_" + CodeText(field.tag), &element};
      if (field.type == LRecType::kNested) {
        if (const LRec* nested = record.GetNested(index)) {
          // A present optional record must leave an element even when it holds only defaults, or
          // it would look the same as an absent one. A required record may drop out.
          WriteRecord(*nested, &field_element, field.Has(kRecOptional), depth + 1);
        }
      } else if (field.type == LRecType::kList) {
        for (uint32_t n = 0; n < record.ItemCount(index); ++n) {
          if (const LRec* item = record.Item(index, n)) {
            // Items always appear, because an omitted one would change the count and the positions
            // of those after it.
            WriteRecord(*item, &field_element, true, depth + 1);
          } else {
            OpenForChild(field_element);
            WriteNullElement();
          }
        }
      }
      Close(field_element);
    }
    Close(element);
  }

  // The attribute text of a field that differs from its default; nothing when
  // it does not.
  static std::optional<std::string> AttributeText(const LRec& record, uint32_t i,
                                                  const LRecField& field) {
    const auto index = static_cast<uint8_t>(i);
    switch (field.type) {
      case LRecType::kI32:
        if (record.GetI32(index) == static_cast<int32_t>(field.default_bits)) return std::nullopt;
        return std::string(FormatLong(record.GetI32(index)).View());
      case LRecType::kU32:
        if (record.GetU32(index) == field.default_bits) return std::nullopt;
        return std::string(FormatULong(record.GetU32(index)).View());
      case LRecType::kU8:
        if (record.GetU8(index) == static_cast<uint8_t>(field.default_bits)) return std::nullopt;
        return std::string(FormatULong(record.GetU8(index)).View());
      case LRecType::kFloat:
        // Comparing bits rather than values tells 0 from -0, so a -0 is written where the default
        // is 0, and a NaN with the default's exact bits is left out.
        if (std::bit_cast<uint32_t>(record.GetFloat(index)) == field.default_bits)
          return std::nullopt;
        return std::string(FormatNum(record.GetFloat(index), field.Decimals()).View());
      case LRecType::kString: {
        // Texts end at a NUL, as in the chunk form: a NUL inside a CDATA
        // section would end the whole document for the reader.
        const LStr text = record.GetString(index);
        const std::string_view view = text.View().substr(0, text.View().find('\0'));
        // A field without a default text counts as having an empty one. An empty text under a
        // non-empty default still differs and yields an empty attribute, which StoreValue stores
        // as an empty text.
        if (view == std::string_view(field.default_text ? field.default_text : ""))
          return std::nullopt;
        return std::string(view);
      }
      case LRecType::kArray:
        if (record.ItemCount(index) == 0) return std::nullopt;
        return ArrayText(record, index, field);
      default:
        return std::nullopt;
    }
  }

  static std::string ArrayText(const LRec& record, uint8_t index, const LRecField& field) {
    StringWriter out;
    // Looking at the text so far is enough to spot the first item, because a number always writes
    // at least one character.
    auto separate = [&out] {
      if (!out.text.empty()) out.AppendChar(' ');
    };
    switch (static_cast<LRecSubtype>(field.subtype)) {
      case LRecSubtype::kI32:
        for (const int32_t item : record.I32Items(index)) {
          separate();
          out.WriteText(FormatLong(item).View());
        }
        break;
      case LRecSubtype::kU32:
        for (const uint32_t item : record.U32Items(index)) {
          separate();
          out.WriteText(FormatULong(item).View());
        }
        break;
      case LRecSubtype::kU8:
        // The fixed width of two digits stands in for a separator: 10 and 255 give "0aff". With
        // shorter forms, 5 and 16 would run together as "510" and could not be split again.
        for (const uint8_t item : record.U8Items(index)) WriteHex(out, item, false, false, 2);
        break;
      case LRecSubtype::kFloat:
        for (const float item : record.FloatItems(index)) {
          separate();
          out.WriteText(FormatNum(item, field.Decimals()).View());
        }
        break;
      case LRecSubtype::kString: {
        bool first = true;
        for (const LStr& item : record.StringItems(index)) {
          if (!first) out.AppendChar(' ');
          first = false;
          // An empty item needs a visible mark; with nothing between the blanks it would be lost
          // and the later items would move down by one.
          if (item.IsEmpty()) {
            out.WriteText("''");
          } else {
            // A leading apostrophe would read back as a quote: quote such a text.
            WriteQuoted(item.CStr(), out, item.View().front() == '\'');
          }
        }
        break;
      }
    }
    // The member of a local object is not moved on return by itself, so the explicit move saves a
    // copy of the text.
    return std::move(out.text);
  }

  LXmlWriter m_xml;
  bool m_too_deep = false;
};

// ---- Reading -------------------------------------------------------------------

// An element name split at "_" into at most three codes (the third keeps any
// further "_").
std::vector<uint32_t> SplitName(std::string_view name) {
  // Callers tell the kind of element by the number of codes: "YUND_PRMS" gives two and names a
  // record, while "YUND_PRMS_ab_c" gives three, the last made from "ab_c", and names a field.
  std::vector<uint32_t> codes;
  for (int part = 0; part < 3; ++part) {
    const size_t cut = part < 2 ? name.find('_') : std::string_view::npos;
    // The copy supplies the terminating NUL that a part cut out of the middle of a name lacks.
    const std::string text(name.substr(0, cut));
    codes.push_back(TextToFourCC(text.c_str()));
    if (cut == std::string_view::npos) break;
    name.remove_prefix(cut + 1);
  }
  return codes;
}

// The words of a text, split at white space.
std::vector<std::string_view> Words(std::string_view text) {
  // The words are views into `text`, which must outlive them. Leading, trailing and repeated white
  // space yields no empty words.
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsSpaceChar(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !IsSpaceChar(text[at])) ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int32_t ToI32(std::string_view text) {
  // Where long has 64 bits, 3000000000 becomes 2147483647 instead of wrapping to a negative
  // number.
  const long value = ScanLong(text).value;
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

uint32_t ToU32(std::string_view text) {
  // Limits instead of wrapping: with a 64-bit unsigned long, 5000000000 becomes 4294967295.
  return static_cast<uint32_t>(std::min<unsigned long>(ScanULong(text).value, UINT32_MAX));
}

float ToFloat(std::string_view text) { return static_cast<float>(ScanDouble(text).value); }

// Replaces an array's items from its attribute text and announces the field.
void StoreArray(LRec& record, uint8_t index, std::string_view text) {
  bool stored = true;
  switch (static_cast<LRecSubtype>(record.ArraySubtype(index))) {
    case LRecSubtype::kI32: {
      std::vector<int32_t> items;
      for (const std::string_view word : Words(text)) items.push_back(ToI32(word));
      stored = record.SetArray(index, items.data(), static_cast<uint32_t>(items.size()));
      break;
    }
    case LRecSubtype::kU32: {
      std::vector<uint32_t> items;
      for (const std::string_view word : Words(text)) items.push_back(ToU32(word));
      stored = record.SetArray(index, items.data(), static_cast<uint32_t>(items.size()));
      break;
    }
    case LRecSubtype::kFloat: {
      std::vector<float> items;
      for (const std::string_view word : Words(text)) items.push_back(ToFloat(word));
      stored = record.SetArray(index, items.data(), static_cast<uint32_t>(items.size()));
      break;
    }
    case LRecSubtype::kU8: {
      std::vector<uint8_t> items;
      // Takes digits in pairs and stops at the first pair that is not hexadecimal, keeping the
      // bytes before it. "0aff1" gives 10 and 255 with the odd digit ignored, and "0a ff" gives
      // only 10 because the blank falls into the second pair.
      for (size_t at = 0; at + 1 < text.size(); at += 2) {
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0) break;
        items.push_back(static_cast<uint8_t>(high * 16 + low));
      }
      stored = record.SetArray(index, items.data(), static_cast<uint32_t>(items.size()));
      break;
    }
    case LRecSubtype::kString: {
      std::vector<LStr> items;
      LCharSrc source(text);
      for (;;) {
        // A new buffer per item keeps the texts from running together.
        LInlineTextStream word;
        if (!ReadQuoted(source, word, true)) break;
        items.push_back(word.ToStr());
      }
      stored = record.SetArray(index, items.data(), static_cast<uint32_t>(items.size()));
      break;
    }
  }
  // Comes after the items are replaced, so whoever is told finds the new ones, and is left out
  // when SetArray reports failure.
  if (stored) record.Announce(nullptr, LRecChangeKind::kValue, index, -1, record.IndexInParent());
}

// Stores an attribute's (or a field element's) text in a scalar or array field.
void StoreValue(LRec& record, uint8_t index, const LStr& raw_text) {
  const LStr text = NormalizeLineEnds(raw_text);
  LRecRef ref(&record);
  switch (record.Schema().Field(index).type) {
    case LRecType::kI32:
      // An empty text leaves a number at its current value, whereas the string case stores it,
      // since an empty string is a value of its own.
      if (!text.IsEmpty()) ref.SetI32(nullptr, index, ToI32(text.View()));
      break;
    case LRecType::kU32:
      if (!text.IsEmpty()) ref.SetU32(nullptr, index, ToU32(text.View()));
      break;
    case LRecType::kU8:
      if (!text.IsEmpty())
        ref.SetU8(nullptr, index, static_cast<uint8_t>(ScanULong(text.View()).value));
      break;
    case LRecType::kFloat:
      if (!text.IsEmpty()) ref.SetFloat(nullptr, index, ToFloat(text.View()));
      break;
    case LRecType::kString:
      ref.SetString(nullptr, index, text);
      break;
    case LRecType::kArray:
      StoreArray(record, index, text.View());
      break;
    default:
      break;
  }
}

class RecXmlReader {
 public:
  RecXmlReader(LXmlReader& xml, CRecNotifier* notifier) : m_xml(xml), m_notifier(notifier) {}

  // Reads the rest of a record element whose start event was just read, up to
  // and including its end. False when a part that must succeed failed; the
  // element is read to its end either way.
  // `depth` is the number of records above `record` (a root's is 0); a
  // record at the depth limit fails the read.
  bool ReadElement(LRec& record, uint32_t depth) {
    if (depth >= LRec::kMaxDepth) {
      LogLine("A record tree nested " + DepthLimitText() + " levels deep or deeper was refused");
      // Reading on to the end keeps the shared reader in step, so the caller can go on with the
      // next sibling after the failure.
      SkipElement();
      return false;
    }
    const LRecSchema& schema = record.Schema();
    bool sound = true;
    for (;;) {
      switch (m_xml.Next()) {
        // The end of the document counts like the element's end, so a text that breaks off keeps
        // what was read and does not by itself turn the result false.
        case LXmlReader::kEnd:
        case LXmlReader::kEndElement:
          return sound;
        case LXmlReader::kAttribute: {
          // Nested records and lists are never attributes.
          const int found =
              schema.FieldWithTag(TextToFourCC(std::string(m_xml.AttrName()).c_str()));
          if (found >= 0 &&
              (schema.Field(found).IsScalar() || schema.Field(found).type == LRecType::kArray)) {
            StoreValue(record, static_cast<uint8_t>(found), m_xml.GetAttrValue());
          }
          break;
        }
        case LXmlReader::kStartElement:
          // The call stands left of && on purpose: after an earlier failure, `sound` on the left
          // would skip it and leave the child element unread. ReadNested uses the same order.
          sound = ReadFieldElement(record, depth) && sound;
          break;
        default:
          break;
      }
    }
  }

  void SkipElement() {
    // Starts at 1 for the element whose start was already read; a child raises it to 2 and its end
    // brings it back, so only the matching end stops the loop.
    for (uint32_t open = 1; open > 0;) {
      switch (m_xml.Next()) {
        case LXmlReader::kEnd:
          return;
        case LXmlReader::kStartElement:
          ++open;
          break;
        case LXmlReader::kEndElement:
          --open;
          break;
        default:
          break;
      }
    }
  }

 private:
  // A child element of a record element, whose start was just read.
  bool ReadFieldElement(LRec& record, uint32_t depth) {
    const LRecSchema& schema = record.Schema();
    const std::vector<uint32_t> codes = SplitName(m_xml.ElementName());
    // Both prefix codes must match this record's own schema, so a field element named for another
    // record type is skipped even if its tag exists here.
    const int found =
        codes.size() == 3 && codes[0] == schema.ClassCode() && codes[1] == schema.TypeCode()
            ? schema.FieldWithTag(codes[2])
            : -1;
    if (found < 0) {
      SkipElement();
      // An unknown field is not a failure, which lets documents with additional fields load.
      return true;
    }
    const auto index = static_cast<uint8_t>(found);
    switch (schema.Field(index).type) {
      case LRecType::kList:
        return ReadList(record, index, depth);
      case LRecType::kNested:
        return ReadNested(record, index, depth);
      default:
        if (schema.Field(index).IsKnown()) StoreValue(record, index, CollectText());
        return true;
    }
  }

  // The text of the element whose start was just read, nested elements left out.
  LStr CollectText() {
    std::string text;
    for (uint32_t open = 1; open > 0;) {
      switch (m_xml.Next()) {
        case LXmlReader::kEnd:
          return LStr(text);
        case LXmlReader::kText:
          // A text may arrive in several events, so the pieces are joined.
          if (open == 1) text += m_xml.Text();
          break;
        case LXmlReader::kStartElement:
          ++open;
          break;
        case LXmlReader::kEndElement:
          --open;
          break;
        default:
          break;
      }
    }
    return LStr(text);
  }

  const LRecSchema* Choose(uint32_t class_code, uint32_t type_code, const LRec& parent,
                           uint8_t field) const {
    // The notifier may answer with a schema other than the one asked for; NewRecord checks for
    // that before it reads the element into the record.
    if (m_notifier) return m_notifier->SchemaFor(class_code, type_code, &parent, field);
    return LRecSchema::Find(class_code, type_code);
  }

  // A new record for the element (class, type) whose start was just read,
  // a child of `parent` at `depth`, read from it; null (the element
  // skipped) when its schema is unknown, its creation is refused or its read
  // fails. `sound` turns false when the creation or the read fails, as in
  // the chunk form.
  LRecPtr NewRecord(uint32_t class_code, uint32_t type_code, const LRec& parent, uint8_t field,
                    uint32_t depth, bool& sound) {
    const LRecSchema* schema = Choose(class_code, type_code, parent, field);
    LRecPtr fresh = schema ? LRec::CreateAt(schema, depth + 1) : nullptr;
    // Only a known schema whose record could not be created is a failure; an unknown schema gives
    // null and leaves `sound` alone.
    if (schema && !fresh) sound = false;
    if (!fresh || !fresh->Is(class_code, type_code)) {
      SkipElement();  // a substituted schema keeps its defaults
      return fresh;
    }
    if (!ReadElement(*fresh, depth + 1)) {
      // A half-read record is dropped whole. Because the failure is passed up, the newly created
      // records around it are dropped as well, until one that was read in place, which keeps what
      // it has.
      fresh.reset();
      sound = false;
    }
    return fresh;
  }

  // Moves to the start of the next child element; false once the element
  // whose children are read has ended (or the document has).
  bool NextChildElement() {
    // The child found last must have been read to its end before the next call, or its end would
    // be taken for that of the enclosing element. Attributes and texts in between are passed over.
    for (;;) {
      switch (m_xml.Next()) {
        case LXmlReader::kEnd:
        case LXmlReader::kEndElement:
          return false;
        case LXmlReader::kStartElement:
          return true;
        default:
          break;
      }
    }
  }

  bool ReadList(LRec& record, uint8_t field, uint32_t depth) {
    const LRecField& descriptor = record.Schema().Field(field);
    // The document's items replace the present ones, so the list is emptied first. Deleting from
    // the last item down leaves the numbers of the others unchanged.
    LRecRef ref(&record);
    while (record.ItemCount(field) > 0) ref.DeleteItem(nullptr, field, record.ItemCount(field) - 1);
    bool sound = true;
    bool ended = false;  // an element that names no record ends the list
    while (NextChildElement()) {
      const std::vector<uint32_t> codes = SplitName(m_xml.ElementName());
      if (ended || codes.size() != 2) {
        ended = true;
        SkipElement();
        continue;
      }
      LRecPtr item;
      if (codes[0] == kRecNullClass && codes[1] == kRecNullType) {
        SkipElement();
      } else if (!descriptor.Has(kRecAnySchema) &&
                 (codes[0] != descriptor.item_class || codes[1] != descriptor.item_type)) {
        // A well-formed record name of the wrong kind only loses that item, unlike a name without
        // exactly two codes, after which everything left in the list is skipped.
        SkipElement();
        continue;
      } else {
        item = NewRecord(codes[0], codes[1], record, field, depth, sound);
      }
      // Where null items are allowed, one that could not be created or read is inserted as null
      // and so holds its position; elsewhere it is left out. The explicit null element takes the
      // same path.
      if (!item && !descriptor.Has(kRecOptional)) continue;
      if (!ref.InsertItem(nullptr, field, record.ItemCount(field), std::move(item))) sound = false;
    }
    return sound;
  }

  bool ReadNested(LRec& record, uint8_t field, uint32_t depth) {
    const LRecField& descriptor = record.Schema().Field(field);
    LRecRef ref(&record);
    bool sound = true;
    bool read = false;  // only the first record element counts
    while (NextChildElement()) {
      const std::vector<uint32_t> codes = SplitName(m_xml.ElementName());
      if (read || codes.size() != 2) {
        SkipElement();
        continue;
      }
      read = true;
      // A record of the same kind is kept and read in place, so the object stays the same one and
      // fields the document does not mention keep their present values.
      if (LRec* current = record.GetNested(field); current && current->Is(codes[0], codes[1])) {
        sound = ReadElement(*current, depth + 1) && sound;
        continue;
      }
      if (!descriptor.Has(kRecAnySchema) &&
          (codes[0] != descriptor.item_class || codes[1] != descriptor.item_type)) {
        // The field keeps its present record, and since `read` is already set, no later element
        // can replace it.
        SkipElement();
        continue;
      }
      LRecPtr fresh = NewRecord(codes[0], codes[1], record, field, depth, sound);
      // A null result clears an optional field, while a required one keeps the record it has.
      if (fresh || descriptor.Has(kRecOptional)) ref.SetNested(nullptr, field, std::move(fresh));
    }
    return sound;
  }

  LXmlReader& m_xml;
  CRecNotifier* m_notifier;
};

}  // namespace

void LRec::WriteXml(LStrm& stream, const LRec* record) {
  // Building the document in memory first means that a tree found too deep halfway through leaves
  // the stream's contents alone.
  StringWriter out;
  if (!RecXmlWriter(out).WriteDocument(record)) {
    // A stream that has already failed is not logged again.
    if (stream.Error() == 0) {
      LogLine("A record tree nested " + DepthLimitText() + " levels deep or deeper cannot be written");
    }
    stream.SetError(LStrm::kWriteFailed);
    return;
  }
  // Cutting before writing keeps the tail of a longer earlier content from following the new
  // document.
  stream.SetEOF();
  stream.WriteText(out.text);
}

bool LRec::ReadXml(LCharSrc& source, LRecRef record) {
  if (!record) return false;
  const LRecSchema& schema = record->Schema();
  LXmlReader xml(source);
  RecXmlReader reader(xml, record->RootOwner());
  for (;;) {
    switch (xml.Next()) {
      case LXmlReader::kEnd:
        return false;
      case LXmlReader::kStartElement:
        if (SplitName(xml.ElementName()) ==
            std::vector<uint32_t>{schema.ClassCode(), schema.TypeCode()}) {
          // The reset waits until a matching element is found, so a document without one changes
          // nothing.
          record.Reset();
          return reader.ReadElement(*record.Get(), 0);
        }
        // Skipping the whole element means that a matching name deeper inside it is not mistaken
        // for the root.
        reader.SkipElement();
        break;
      default:
        break;
    }
  }
}
