// What the cue sheet player reads of a sheet: the current cue list in time
// order (time, number, name, key and the operations of each cue) and whether
// cue numbers are in use. The document offers it over its record tree; the
// plain list here serves the command-line player and the benchmarks.
// An operation names its target by module type key, module name and number;
// whether two operations drive the same target is SameCueTarget's to say
// (cuesheet/model/cue_sheet_doc.h; the command text does not count).
// Main thread only; the texts handed out live until the list changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SCueOpRef {
  std::string_view type_key;     // the module kind's key name ("Console")
  std::string_view module_name;  // empty: the kind's label
  int32_t number = 0;            // module number, zero-based
  std::string_view command;      // handed unchanged to the module
};

class CCuePlayList {
 public:
  virtual ~CCuePlayList() = default;

  virtual size_t CueCount() const = 0;
  // Milliseconds of the day, 0 to 86,399,999; non-decreasing over the list.
  virtual int32_t CueTime(size_t cue) const = 0;
  virtual std::string_view CueNumber(size_t cue) const = 0;
  virtual std::string_view CueName(size_t cue) const = 0;
  virtual std::string_view CueKey(size_t cue) const = 0;
  virtual size_t OperationCount(size_t cue) const = 0;
  virtual SCueOpRef Operation(size_t cue, size_t op) const = 0;
  virtual bool NumbersInUse() const = 0;
};

// A cue list held in plain vectors.
class CCueVectorList final : public CCuePlayList {
 public:
  struct SOperation {
    std::string type_key;
    std::string module_name;
    int32_t number = 0;
    std::string command;
  };
  struct SCue {
    int32_t time = 0;
    std::string number;
    std::string name;
    std::string key;
    std::vector<SOperation> operations;
  };

  std::vector<SCue> cues;  // kept in time order by whoever fills it
  bool numbers_in_use = false;

  size_t CueCount() const override { return cues.size(); }
  int32_t CueTime(size_t cue) const override { return cues[cue].time; }
  std::string_view CueNumber(size_t cue) const override { return cues[cue].number; }
  std::string_view CueName(size_t cue) const override { return cues[cue].name; }
  std::string_view CueKey(size_t cue) const override { return cues[cue].key; }
  size_t OperationCount(size_t cue) const override { return cues[cue].operations.size(); }
  SCueOpRef Operation(size_t cue, size_t op) const override {
    const SOperation& each = cues[cue].operations[op];
    return {each.type_key, each.module_name, each.number, each.command};
  }
  bool NumbersInUse() const override { return numbers_in_use; }
};
