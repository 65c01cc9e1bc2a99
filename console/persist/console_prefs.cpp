/*
 * Stores a console's controls and state as named preference keys and reads them back, and does the
 * same for the settings last used. Unlike a positional format, each value stands alone: the
 * readers pass the present value as the default, so an absent key changes nothing, and bound what
 * they find. The state record is also saved whole in a child node, which is loaded after the flat
 * keys and so has the last word, followed by BoundState. The last-used settings go through one
 * table of keys and member pointers that drives both saving and loading.
 */
#include "console/persist/console_prefs.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <variant>

#include "console/persist/console_controls.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/rec.h"

namespace {

// The child node that holds the whole state record; WriteConsoleKeys and ReadConsoleKeys must
// agree on it.
constexpr std::string_view kStateNode = "prefs";

void PutFlag(LPrefNode& node, std::string_view key, bool flag) { node.PutInt(key, flag ? 1 : 0); }
// The flag's present value serves as the default. Any number but 0 reads as true.
void GetFlag(const LPrefNode& node, std::string_view key, bool& flag) { flag = node.GetInt(key, flag ? 1 : 0) != 0; }

// A value within 0..max; past it `fallback`.
void GetBounded(const LPrefNode& node, std::string_view key, uint32_t& value, uint32_t max, uint32_t fallback) {
  const long read = node.GetInt(key, static_cast<long>(value));
  // The sign is tested before the cast, as -1 would turn into a huge unsigned number. With a
  // maximum of 2, a stored 2 stays, while 3 and -1 both take the fallback.
  value = read >= 0 && read <= static_cast<long>(max) ? static_cast<uint32_t>(read) : fallback;
}
void GetSlider(const LPrefNode& node, std::string_view key, uint32_t& value) {
  const long read = node.GetInt(key, static_cast<long>(value));
  // Clamps while the value is still a signed long, so -5 becomes 0 and 300 becomes 256 before the
  // type narrows.
  value = static_cast<uint32_t>(std::clamp(read, 0L, static_cast<long>(kCslSliderMax)));
}
void GetTime(const LPrefNode& node, std::string_view key, float& seconds) {
  seconds = static_cast<float>(node.GetNum(key, seconds));
}

uint8_t StateByte(const CCslState& state, uint8_t field) { return state.Root()->GetU8(field); }

void PutStateFlag(LPrefNode& node, std::string_view key, const CCslState& state, uint8_t field) {
  node.PutInt(key, StateByte(state, field));
}
void GetStateByte(const LPrefNode& node, std::string_view key, CCslState& state, uint8_t field) {
  const long read = node.GetInt(key, StateByte(state, field));
  // Clamped before the cast, so 300 is stored as 255; the cast alone would wrap it to 44.
  LRecRef(state.Root()).SetU8(nullptr, field, static_cast<uint8_t>(std::clamp(read, 0L, 255L)));
}

// The settings a file or a store may hold out of range.
void BoundState(CCslState& state) {
  // The record load in ReadConsoleKeys fills fields without the bounds of the flat-key helpers, so
  // this has to run after it. A channel count of 0 becomes 1 and one of 600 becomes 512; a
  // separate-fade value of 7 becomes 2.
  LRecRef root(state.Root());
  root.SetI32(nullptr, kCslChannelCount,
              std::clamp(state.Root()->GetI32(kCslChannelCount), 1, static_cast<int32_t>(kConsoleChannels)));
  root.SetU8(nullptr, kCslSeparateFade, std::min<uint8_t>(StateByte(state, kCslSeparateFade), 2));
}

// The last settings' keys in their stored order.
struct LastKey {
  std::string_view name;
  // The type of the member pointer decides how the value is stored: a location, a flag, an integer
  // or a floating-point number.
  std::variant<LStr SCslLastSettings::*, bool SCslLastSettings::*, long SCslLastSettings::*,
               double SCslLastSettings::*>
      member;
};
// Saving and loading both walk this table, so a new setting takes one row. The keys are what
// existing preferences hold and need not resemble the members ("otherchmdf" is relative_edit);
// renaming a key would lose the stored value.
const LastKey kLastKeys[] = {
    {"fspec", &SCslLastSettings::folder},
    {"lastscnnum", &SCslLastSettings::scene_number},
    {"lastsimple", &SCslLastSettings::simple},
    {"lastlink", &SCslLastSettings::link},
    {"lastusewait", &SCslLastSettings::use_wait},
    {"lastdigmode", &SCslLastSettings::digit_mode},
    {"lastautoapprange", &SCslLastSettings::auto_apply_range},
    {"lastvwprffdrh", &SCslLastSettings::fader_height},
    {"lastvwsingle", &SCslLastSettings::single_view},
    {"lastvwcmdin", &SCslLastSettings::command_input},
    {"lastvwsldr", &SCslLastSettings::sliders},
    {"lastvwval", &SCslLastSettings::values},
    {"lastvwpct", &SCslLastSettings::percent},
    {"lastvwname", &SCslLastSettings::names},
    {"lastjasciidec", &SCslLastSettings::ascii_percent},
    {"otherchmdf", &SCslLastSettings::relative_edit},
    {"backtime", &SCslLastSettings::back_time},
    {"usebacktime", &SCslLastSettings::use_back_time},
    {"ignorearrowkey", &SCslLastSettings::ignore_arrow_keys},
    {"lastmastertype", &SCslLastSettings::master_type},
    {"lastdualcross", &SCslLastSettings::dual_crossfader},
    {"lastchmode", &SCslLastSettings::channel_mode},
};

}  // namespace

// Writes the flat keys first and the record last. Several view fields are thus stored twice, once
// under their own key and once in the record.
void WriteConsoleKeys(LPrefNode& node, const CConsoleContext& context, const SCslControls& c) {
  const CCslState& state = *context.state;
  // One buffer of long, the element type PutIntArray is given here, is refilled for the modes and
  // for each fader group. Every pass writes all its channels, so nothing carries over.
  std::array<long, kConsoleChannels> values{};
  for (uint32_t i = 0; i < kConsoleChannels; ++i) values[i] = state.GetChannelMode(i);
  node.PutIntArray("exclusive", values);
  for (const uint32_t group : {0u, 1u}) {
    for (uint32_t i = 0; i < kConsoleChannels; ++i) values[i] = state.GetGroupLevel(group, i);
    node.PutIntArray(group == 0 ? "fader" : "subfader", values);
  }
  node.PutInt("mastertype", c.master_type);
  PutFlag(node, "dualcross", c.dual_crossfader);
  node.PutInt("master", c.master_slider);
  PutFlag(node, "bypass", c.bypass);
  node.PutInt("slchmaster", c.master_slot);
  node.PutInt("slchmainx", c.main_xfade_slot);
  node.PutInt("slchsubx", c.sub_xfade_slot);
  node.PutInt("slchauto", c.automatic_slot);
  node.PutInt("slchscnmix", c.scene_mix_slot);
  PutFlag(node, "slchautotgl", c.automatic_toggle);
  // Stored inverted, as in the 'CNSL' chunk: a display value of 1 is written as 0, and 0 as 1.
  node.PutInt("scenemode", 1 - StateByte(state, kCslSceneDisplay));
  node.PutInt("xfader", c.xfade_slider);
  node.PutInt("subxsl", c.sub_xfade_slider);
  node.PutNum("xudtime", c.up_delay);
  node.PutNum("xuftime", c.up_fade);
  node.PutNum("xddtime", c.down_delay);
  node.PutNum("xdftime", c.down_fade);
  node.PutNum("xwttime", c.wait);
  PutFlag(node, "autostep", c.auto_step);
  PutFlag(node, "autoload", c.auto_load);
  PutFlag(node, "scenetime", c.scene_time);
  PutFlag(node, "autofade", c.auto_fade);
  PutFlag(node, "scnmix", c.scene_mix);
  PutFlag(node, "snumber", c.number_mode);
  PutFlag(node, "simple", c.simple);
  PutFlag(node, "link", c.link);
  // An empty location writes no key, so "no scene file" shows as an absent key and not as an empty
  // one.
  if (!c.scene_file.IsEmpty()) node.PutFileSpec("scenefile", c.scene_file);
  node.PutInt("vwfdrh", state.Root()->GetI32(kCslSliderHeight));
  PutStateFlag(node, "vwsingle", state, kCslSingleView);
  PutFlag(node, "vwcmdin", c.command_input_shown);
  PutStateFlag(node, "vwsldr", state, kCslShowSliders);
  PutStateFlag(node, "vwval", state, kCslShowValues);
  PutStateFlag(node, "vwpct", state, kCslShowPercent);
  PutStateFlag(node, "vwname", state, kCslShowNames);
  PutFlag(node, "relmdf", c.relative_edit);
  // The child node is opened on top of the flat keys, and the record is skipped if it can't be
  // opened.
  LPrefNode record(node, kStateNode);
  if (record.IsOpen()) LRec::SaveToPrefs(record, state.Root());
}

// The order counts: flat keys, then the record over them, then the bounds. The control settings
// have no second source, so the helpers here are their one check.
void ReadConsoleKeys(LPrefNode& node, const CConsoleContext& context, SCslControls& c) {
  CCslState& state = *context.state;
  std::array<long, kConsoleChannels> values{};
  // The result is the number of values to apply; channels from there on keep their present modes.
  const int32_t modes = node.GetIntArray("exclusive", values.data(), kConsoleChannels);
  for (int32_t i = 0; i < modes; ++i) {
    state.SetChannelMode(nullptr, static_cast<uint32_t>(i), static_cast<uint8_t>(std::clamp(values[i], 0L, 255L)));
  }
  for (const uint32_t group : {0u, 1u}) {
    // The buffer still holds the previous array's values, so just the first `count` entries belong
    // to this group. Reading further would copy modes or main levels into it.
    const int32_t count = node.GetIntArray(group == 0 ? "fader" : "subfader", values.data(), kConsoleChannels);
    for (int32_t i = 0; i < count; ++i) {
      // Clamped to a byte, so a stored 256 becomes 255, where the chunk reader would keep the low
      // byte and give 0.
      state.SetGroupLevel(nullptr, group, static_cast<uint32_t>(i), static_cast<uint8_t>(std::clamp(values[i], 0L, 255L)));
    }
  }
  GetBounded(node, "mastertype", c.master_type, kCslMasterTypeMax, 0);
  GetFlag(node, "dualcross", c.dual_crossfader);
  GetSlider(node, "master", c.master_slider);
  GetFlag(node, "bypass", c.bypass);
  GetBounded(node, "slchmaster", c.master_slot, kCslSlotMax, 0);
  GetBounded(node, "slchmainx", c.main_xfade_slot, kCslSlotMax, 0);
  GetBounded(node, "slchsubx", c.sub_xfade_slot, kCslSlotMax, 0);
  GetBounded(node, "slchauto", c.automatic_slot, kCslSlotMax, 0);
  // A number out of range gives 0, no slot, though the control starts at 1; an absent key keeps
  // the present slot.
  GetBounded(node, "slchscnmix", c.scene_mix_slot, kCslSlotMax, 0);
  GetFlag(node, "slchautotgl", c.automatic_toggle);
  GetSlider(node, "xfader", c.xfade_slider);
  GetSlider(node, "subxsl", c.sub_xfade_slider);
  GetTime(node, "xudtime", c.up_delay);
  GetTime(node, "xuftime", c.up_fade);
  GetTime(node, "xddtime", c.down_delay);
  GetTime(node, "xdftime", c.down_fade);
  GetTime(node, "xwttime", c.wait);
  GetFlag(node, "autostep", c.auto_step);
  GetFlag(node, "autoload", c.auto_load);
  GetFlag(node, "scenetime", c.scene_time);
  GetFlag(node, "autofade", c.auto_fade);
  node.GetFileSpec("scenefile", c.scene_file);
  // The default is inverted like the stored value, so an absent key changes nothing: display 1
  // gives the default 0, which the next line turns back into 1.
  const long scene_mode = node.GetInt("scenemode", 1 - StateByte(state, kCslSceneDisplay));
  LRecRef(state.Root()).SetU8(nullptr, kCslSceneDisplay, scene_mode == 0 ? 1 : 0);
  GetFlag(node, "scnmix", c.scene_mix);
  GetFlag(node, "snumber", c.number_mode);
  GetFlag(node, "simple", c.simple);
  GetFlag(node, "link", c.link);
  const long height = node.GetInt("vwfdrh", state.Root()->GetI32(kCslSliderHeight));
  // The upper limit is the largest number the 16-bit item of the 'CNSL' chunk can hold, so a
  // height read here can be written there without being cut.
  LRecRef(state.Root()).SetI32(nullptr, kCslSliderHeight, static_cast<int32_t>(std::clamp(height, 0L, 0xFFFFL)));
  GetStateByte(node, "vwsingle", state, kCslSingleView);
  GetFlag(node, "vwcmdin", c.command_input_shown);
  GetStateByte(node, "vwsldr", state, kCslShowSliders);
  GetStateByte(node, "vwval", state, kCslShowValues);
  GetStateByte(node, "vwpct", state, kCslShowPercent);
  GetStateByte(node, "vwname", state, kCslShowNames);
  GetFlag(node, "relmdf", c.relative_edit);
  // Opened to find and not to create, so reading doesn't add an empty child. Without the child,
  // the values from the flat keys stand.
  LPrefNode record(node, kStateNode, LPrefOpen::kFindOnly);
  if (record.IsOpen()) LRec::LoadFromPrefs(record, LRecRef(state.Root()));
  // Runs whether or not a record was loaded, since the state may hold values out of range from
  // before.
  BoundState(state);
}

SCslLastSettings& ConsoleLastSettings() {
  // Built on the first call and kept until the program ends. Callers get a reference to this one
  // object, so a change through it is seen by all of them.
  static SCslLastSettings last;
  return last;
}

void SaveConsoleLastSettings(LPrefNode& group, const SCslLastSettings& last) {
  for (const LastKey& key : kLastKeys) {
    std::visit(
        [&](auto member) {
          using Value = std::remove_cvref_t<decltype(last.*member)>;
          // The lambda is instantiated once for each member type. The branches must be `if
          // constexpr`, because the calls in the unused ones need not compile for that type.
          if constexpr (std::is_same_v<Value, bool>) {
            PutFlag(group, key.name, last.*member);
          } else if constexpr (std::is_same_v<Value, long>) {
            group.PutInt(key.name, last.*member);
          } else if constexpr (std::is_same_v<Value, double>) {
            group.PutNum(key.name, last.*member);
          } else {
            // The remaining alternative, LStr. A new type added to the variant would end up here
            // unless it gets a branch of its own.
            group.PutFileSpec(key.name, last.*member);
          }
        },
        key.member);
  }
}

void LoadConsoleLastSettings(LPrefNode& group, SCslLastSettings& last) {
  for (const LastKey& key : kLastKeys) {
    std::visit(
        [&](auto member) {
          // A reference, so the assignments below land in `last`. Its type therefore has to be
          // stripped before the comparisons; otherwise none would match and a bool would reach the
          // file branch.
          auto& value = last.*member;
          using Value = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, bool>) {
            GetFlag(group, key.name, value);
          } else if constexpr (std::is_same_v<Value, long>) {
            // The present value is the default here too, so a group without this key leaves the
            // setting alone.
            value = group.GetInt(key.name, value);
          } else if constexpr (std::is_same_v<Value, double>) {
            value = group.GetNum(key.name, value);
          } else {
            group.GetFileSpec(key.name, value);
          }
        },
        key.member);
  }
}
