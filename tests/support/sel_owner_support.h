// A small owner of selection sets for the tests: channel names and colours
// served through CSelChanInfoFn (CSelTestChannels), and a module window with
// a channel list of 512 rows, a channel selection and a selection-set suite
// that it embeds as a channel module does (CSelTestOwner). The tables grow
// when told of a channel past the end, as a careless owner's would, so a
// test sees any index that got through unbounded.
// Modal dialogs the suite runs reach the owner as "LHandler_Mode"; a test
// plays the user in on_modal (a run that never ends is ended after 20
// steps).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/selsets/sel_run_bytes.h"
#include "engine/selsets/sel_set_list.h"
#include "engine/selsets/sel_set_suite.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/text/lstr.h"
#include "ui/dialogs/dialog.h"
#include "ui/frames/frame.h"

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

class CSelTestOwner : public LFrame {
 public:
  static constexpr int32_t kChannels = 512;

  explicit CSelTestOwner(LHandler* root, bool with_names = true)
      : LFrame(root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6))),
        suite(this, with_names ? channels.Info() : SSelChanInfo{}) {}

  // The user selects channels in the owner's own list.
  void SelectChannels(const CLRegion& region) {
    selection = region;
    suite.SetSelection(region);
  }
  void WriteKeys(LPrefNode& module) {
    LPrefNode node(module, kSelSuiteNode);
    suite.WriteKeys(node);
  }
  void ReadKeys(LPrefNode& module) {
    LPrefNode node(module, kSelSuiteNode, LPrefOpen::kFindOnly);
    suite.ReadKeys(node);
  }

  void StateChanged(LPaneState state) override {
    LFrame::StateChanged(state);
    if (state == LPaneState::kActivate) suite.ShowIfVisible();
    if (state == LPaneState::kDeactivate) suite.HideUnlessOwnerFront();
  }

  LMessage Handle(const LMessage& in) override {
    // The suite's own last word comes while it is being destroyed.
    if (in.Is(LHandler_Destructing)) return LFrame::Handle(in);
    if (in.Is(CPlomSelSetSuit_Select) && in.Origin() == &suite) {
      selection = suite.GetSelection();
      ++selects;
      return LMessage::Empty();
    }
    if (in.Is(CPlomSelSetSuit_Repeat) && in.Origin() == &suite && runs_repeat_itself) {
      suite.RunRepeat(0, kChannels - 1, 1);
      return LMessage::Empty();
    }
    if (in.Is(LHandler_Mode)) {
      if (auto* dialog = dynamic_cast<LModalDialog*>(in.Origin())) {
        ++modal_steps;
        if (modal_steps > 20) LMessage(LDialog_Escape, dialog, dialog).Send();  // a stuck run ends
        if (on_modal) {
          on_modal(*dialog, modal_steps);
        } else {
          LMessage(LDialog_Escape, dialog, dialog).Send();
        }
        return LMessage::Empty();
      }
    }
    const LMessage answer = suite.Handle(in);
    if (answer.Is(CPlomSelSetSuit_Handled)) return LMessage::Empty();
    return LFrame::Handle(in);
  }

  CSelTestChannels channels;
  CLRegion selection;
  int selects = 0;
  bool runs_repeat_itself = false;
  int modal_steps = 0;
  std::function<void(LModalDialog&, int step)> on_modal;
  CPlomSelSetSuit suite;  // last: it goes before the channels it serves
};

}  // namespace sel_test
