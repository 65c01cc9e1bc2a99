// Parameter lists and parameter tables: loosely structured settings (window
// places, paths, options, small tables) kept as ordinary typed records, so
// that they are saved in documents and preferences, undone and announced like
// any other record.
// Schemas of class 'YUND':
//   'PRAM' one parameter: 'i   ' key (string, quiet), 'v   ' value (string),
//          'prms' optional nested 'PRMS' (quiet, optional)
//   'PRMS' a list: 'prms' record list of 'PRAM', in insertion order
//   'PRMT' a table: 'cols' column count, 'elms' record list of 'PRMS' cells
//          row by row (cell c, r is item r x columns + c), then five
//          memory-only fields: counters A and B, the row or column of the
//          operation in progress, the column count last announced, and the
//          operation (LParamTableOperation as a byte)
// Value texts: integers in decimal, floats as number texts, bytes as
// lower-case hexadecimal pairs, places as "left top right bottom", scrambled
// values as hexadecimal of 4 salt bytes (little-endian) and the text run
// through the CRC-keyed scrambler with (key number XOR salt).
// Keys compare exactly (case counts). Hexadecimal values are read into a
// bounded buffer: a long value never writes past it.
// Main thread only, like the records it edits.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/text/lstr.h"
#include "foundation/records/rec.h"

class LFormStrm;
class LHandler;

inline constexpr uint32_t kParamClass = FourCC("YUND");
inline constexpr uint32_t kParamItemType = FourCC("PRAM");
inline constexpr uint32_t kParamListType = FourCC("PRMS");
inline constexpr uint32_t kParamTableType = FourCC("PRMT");

// Fields of 'PRAM', 'PRMS' and 'PRMT'.
enum LParamField : uint8_t { kParamKey = 0, kParamValue = 1, kParamNested = 2 };
enum LParamListField : uint8_t { kParamItems = 0 };
enum LParamTableField : uint8_t {
  kTableColumns = 0,
  kTableCells = 1,
  kTableCounterA = 2,     // stepped when an insertion starts or a deletion ends
  kTableCounterB = 3,     // stepped when an insertion ends or a deletion starts
  kTableWhere = 4,        // row or column of the operation
  kTableAnnounced = 5,    // column count as last announced
  kTableOperation = 6,    // LParamTableOperation
};

// The row or column operation in progress, as the memory-only byte
// kTableOperation holds it while the operation runs.
enum class LParamTableOperation : uint8_t { kNone = 0, kRows = 1, kColumns = 2 };

const LRecSchema& ParamItemSchema();
const LRecSchema& ParamListSchema();
const LRecSchema& ParamTableSchema();
void RegisterParamListSchemas();

// Where a change inside a tree of parameter lists happened.
struct LParamAddress {
  LStr key;
  LRec* list = nullptr;    // the list holding the item
  LRec* table = nullptr;   // when the list is a cell of a table
  int32_t column = -1;
  int32_t row = -1;
  LRec* holder = nullptr;  // the record whose field holds the table or the outermost list
  uint8_t holder_field = kRecNoField;
  std::vector<LRec*> enclosing;  // items whose nested lists lead to `list`, innermost first
};

class LParamList {
 public:
  // Index of the first item with exactly this key, and its value; -1 when
  // absent (value untouched).
  static int32_t Find(LRecRef list, std::string_view key, LStr* value = nullptr);
  // Present and non-empty: the value is set (a nested list is dropped in the
  // same undo step); present and empty: the item is deleted; absent and
  // non-empty: an item is appended; absent and empty: nothing.
  static void SetString(LRecRef list, LHandler* undo_parent, std::string_view key,
                        std::string_view value);

  static int32_t GetInt(LRecRef list, std::string_view key, long& value);
  static long GetIntOr(LRecRef list, std::string_view key, long fallback);
  static long GetIntOrTwin(LRecRef list, std::string_view key, long fallback) {
    return GetIntOr(list, key, fallback);
  }
  static int32_t GetFloat(LRecRef list, std::string_view key, double& value);
  // Two hexadecimal characters per byte, at most buffer.size() bytes (a lone
  // last digit is dropped); `count` is the bytes written. -1 when absent.
  static int32_t GetHex(LRecRef list, std::string_view key, std::span<uint8_t> buffer, uint32_t& count);
  // The same into a vector sized to the value.
  static int32_t GetHex(LRecRef list, std::string_view key, std::vector<uint8_t>& bytes);

  static void SetInt(LRecRef list, LHandler* undo_parent, std::string_view key, long value);
  static void SetFloat(LRecRef list, LHandler* undo_parent, std::string_view key, int decimals, double value);
  static void SetHex(LRecRef list, LHandler* undo_parent, std::string_view key, std::span<const uint8_t> bytes);
  static void SetIntKey(LRecRef list, std::string_view key, long value);

  // The key's nested list, or null.
  static LRec* GetSublist(LRecRef list, std::string_view key);
  static LRec* GetSublistN(LRecRef list, long n);
  // The key's nested list, making the item and the list when missing (one
  // undo step).
  static LRec* OpenSublist(LRecRef list, LHandler* undo_parent, std::string_view key);
  static LRecPtr NewList();

  // A location kept as its location text; the null location when absent or
  // unusable.
  static bool GetPath(LStr& location, LRecRef list, std::string_view key);
  static void SetPath(LRecRef list, std::string_view key, const LStr& location);
  // Left, top, right, bottom; all four 0 when absent or fewer than four
  // numbers read.
  static std::array<int32_t, 4> GetPlace(LRecRef list, std::string_view key);
  static void SetPlace(LRecRef list, std::string_view key, const std::array<int32_t, 4>& place);

  static void PutScrambled(LRecRef list, std::string_view key, uint32_t key_number, std::string_view text);
  // False, with the empty text, when the value holds fewer than 4 bytes.
  static bool GetScrambled(LStr& text, LRecRef list, std::string_view key, uint32_t key_number);

  // For listeners of trees that hold parameter lists: a value change or the
  // removal of an item ('PRAM', kinds 0 and 5) or an insertion into a list
  // ('PRMS', kind 1). False for other changes, and for a table cell outside
  // its table.
  static bool DecodeChange(const LRecChange& change, LParamAddress& address);
};

class LParamTable {
 public:
  static void GetSize(LRecRef table, uint32_t& columns, uint32_t& rows);
  static bool GetCell(LRecRef table, uint32_t column, uint32_t row, std::string_view key, LStr& value);
  static void SetCell(LRecRef table, LHandler* undo_parent, uint32_t column, uint32_t row,
                      std::string_view key, std::string_view value);
  // Each new cell is the next record of `cells` when that is a 'PRMS', else a
  // new empty list. Each operation is one undo step.
  static void InsertRow(LRecRef table, LHandler* undo_parent, uint32_t row, LFormStrm* cells);
  static void AppendRow(LRecRef table, LHandler* undo_parent);
  static void InsertColumn(LRecRef table, LHandler* undo_parent, uint32_t column, LFormStrm* cells);
  static void AppendColumn(LRecRef table, LHandler* undo_parent);
  static void DeleteRow(LRecRef table, LHandler* undo_parent, uint32_t row);
};

// A device identity under "devid".
void SetDevIdParam(const LStr& identity, LRecRef list);
bool GetDevIdParam(LStr& identity, LRecRef list);
