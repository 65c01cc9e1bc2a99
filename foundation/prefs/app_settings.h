// The application-wide settings record: a typed record of class 'ZOZO' and
// type 'PREF' owned by its notifier, read from and written to the preference
// store under the node "prefs", and reached everywhere through one global
// pointer. Beside its typed fields it carries a parameter list of named
// values in which any part of the program keeps a setting by name (for
// instance "annetifname", the interface chosen for Art-Net).
// The Monitor options record 'ZOZO'/'PFMN' keeps its two toggles under tags
// of their own: 'vsvl' (values shown) and 'vspc' (values as percent), so
// that both survive the preference store, which is keyed by tag.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/text/lstr.h"
#include "foundation/records/rec.h"

class LPrefNode;

inline constexpr uint32_t kSettingsClass = FourCC("ZOZO");
inline constexpr uint32_t kSettingsType = FourCC("PREF");
inline constexpr uint32_t kMonitorOptionsType = FourCC("PFMN");
inline constexpr char kSettingsPrefsKey[] = "prefs";

// Fields of 'ZOZO'/'PREF'.
enum LSettingsField : uint8_t {
  kSetOsus = 0,
  kSetOspt = 1,
  kSetCssr = 2,
  kSetCseo = 3,
  kSetNbyo = 4,
  kSetObyn = 5,
  kSetPtfc = 6,
  kSetPthv = 7,
  kSetPtsl = 8,
  kSetPtbk = 9,
  kSetChrs = 10,
  kSetCcst = 11,
  kSetDisplayColor = 12,  // 'chrc': red, green, blue as floats 0..1
  kSetNamedValues = 13,   // 'misc': the named values
  kSetMonitor = 14,       // 'mntr': 'ZOZO'/'PFMN'
  kSetCueSelection = 15,  // 'snsl'
  kSetViewPrefs = 16,     // 'vwpr'
  kSetHttp = 17,          // 'htps'
  kSetCueSheet = 18,      // 'cspr'
  kSetMemoryOnly = 19,
};

// Fields of 'ZOZO'/'PFMN'.
enum LMonitorOptionsField : uint8_t {
  kMonitorShowValues = 0,  // 'vsvl'
  kMonitorPercent = 1,     // 'vspc'
};

const LRecSchema& SettingsSchema();
const LRecSchema& MonitorOptionsSchema();
// Registers both, and the parameter list schemas they use.
void RegisterSettingsSchemas();

class CAppSettings : public CRecNotifier {
 public:
  static constexpr uint32_t kDefaultColor = 128 | 255u << 8 | 128u << 16;

  // Makes the record and becomes the global instance (the latest one made).
  CAppSettings();
  ~CAppSettings() override;

  static CAppSettings* Instance() noexcept;

  // Red | green << 8 | blue << 16: each component clamped to 0..1 (NaN as
  // 0), times 255, cut; kDefaultColor while fewer than 3 components are set.
  uint32_t GetColor() const;

  // Named values; no undo step, but the record's listeners hear of them.
  LStr GetString(std::string_view name) const;
  void SetString(std::string_view name, std::string_view text);
  // The value read as a decimal integer; 0 when absent.
  long GetInt(std::string_view name) const;
  void SetInt(std::string_view name, long value);
  // The value read as hexadecimal bytes; empty when absent.
  std::vector<uint8_t> GetData(std::string_view name) const;
  void SetData(std::string_view name, std::span<const uint8_t> bytes);

  // The record under the store's node "prefs". Load resets the fields
  // missing from the store to their defaults; false when there is no node.
  bool Load(LPrefNode& store);
  void Save(LPrefNode& store) const;

  LRec* NamedValues() const noexcept;
};
