// A small owner of selection sets for the tests: a handler with a channel
// list of 512 rows, a channel selection, and channel names and colours served
// through CSelChanInfoFn. Its tables grow when told of a channel past the
// end, as a careless owner's would, so a test sees any index that got
// through unbounded.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/selsets/sel_run_bytes.h"
#include "engine/selsets/sel_set_list.h"
#include "foundation/text/lstr.h"

namespace sel_test {

class CSelTestChannels {
 public:
  std::vector<LStr> names = std::vector<LStr>(kSelChannelCount);
  std::vector<uint8_t> colors = std::vector<uint8_t>(kSelChannelCount, 0);
  uint32_t highest_set = 0;  // the highest index ever set

  SSelChanInfo Info() { return {this, &CSelTestChannels::ChanInfo}; }

  static bool ChanInfo(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color) {
    auto& self = *static_cast<CSelTestChannels*>(context);
    if (mode == kSelInfoGet) {
      for (uint32_t i = index; i < self.names.size(); ++i) {
        if (color ? self.colors[i] != 0 : !self.names[i].IsEmpty()) {
          index = i;
          if (color) {
            *color = self.colors[i];
          } else {
            name = self.names[i];
          }
          return true;
        }
      }
      return false;
    }
    if (color ? *color == 0 : name.IsEmpty()) {
      if (color) {
        std::fill(self.colors.begin(), self.colors.end(), 0);
      } else {
        std::fill(self.names.begin(), self.names.end(), LStr());
      }
      return true;
    }
    self.highest_set = std::max(self.highest_set, index);
    if (index >= self.names.size()) {
      self.names.resize(index + 1);
      self.colors.resize(index + 1);
    }
    if (color) {
      self.colors[index] = *color;
    } else {
      self.names[index] = name;
    }
    return true;
  }
};

}  // namespace sel_test
