/*
 * Prepares scenes for the cue writers by giving each scene a number in tenths and sorting its
 * individually timed channels into parts. MakeCueNumbers looks at the whole list, since a number
 * depends on the others. MakeCueParts looks at one scene and, when there are too many groups,
 * joins neighbours in sort order. Channels are zero-based in the scene's timing records and
 * one-based in the parts, which is what IsChannelInParts expects.
 */
#include "console/exchange/cue_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "console/scenes/scene_set.h"
#include "foundation/text/numbers.h"

namespace {

using PartKey = std::array<float, 4>;  // up delay, down delay, up fade, down fade

// The array compares field by field in this order, which gives the parts their sort order.
PartKey KeyOf(const CCuePart& part) { return {part.up_delay, part.down_delay, part.up_fade, part.down_fade}; }

}  // namespace

std::vector<uint32_t> MakeCueNumbers(const CSceneSet& set) {
  std::vector<uint32_t> numbers;
  std::set<uint32_t> used;
  for (uint32_t s = 0; s < set.Count(); ++s) {
    const std::string text = set.Scene(s)->GetString(kScnNumb).ToString();
    const double tenths = std::round(TextToDouble(text.c_str()) * 10.0);
    uint32_t number = 0;
    // NaN fails the test and stays 0, the mark for a missing number; values that are too large are
    // cut to kMaxCueTenths.
    if (tenths >= 1) number = static_cast<uint32_t>(std::min(tenths, static_cast<double>(kMaxCueTenths)));
    if (number != 0 && !used.insert(number).second) number = 0;
    numbers.push_back(number);
  }
  // Starts one below kFirstFreeCue so that an unnumbered first scene tries 10, cue 1.0. Numbers
  // "", "5" and "" give 10, 50 and 51.
  uint32_t previous = kFirstFreeCue - 1;
  for (uint32_t& number : numbers) {
    if (number == 0) {
      uint32_t candidate = previous + 1;
      // At most every number once: a list that uses them all keeps its zero.
      for (uint32_t tries = 0; tries <= kMaxCueTenths; ++tries) {
        if (candidate > kMaxCueTenths) candidate = kFirstFreeCue;
        if (used.count(candidate) == 0) {
          number = candidate;
          used.insert(candidate);
          break;
        }
        ++candidate;
      }
    }
    previous = number;
  }
  return numbers;
}

std::vector<CCuePart> MakeCueParts(const LRec* scene, uint32_t limit, bool single) {
  std::vector<CCuePart> parts;
  if (limit == 0 || !scene) return parts;
  for (uint32_t i = 0; i < scene->ItemCount(kScnChanTimes); ++i) {
    const LRec* times = scene->Item(kScnChanTimes, i);
    if (!times) continue;
    const int32_t channel = times->GetI32(kSctChan);
    if (channel < 0 || channel >= static_cast<int32_t>(kSceneChannels)) continue;
    CCuePart key;
    key.up_delay = times->GetFloat(kSctUpDelay);
    key.up_fade = times->GetFloat(kSctUpFade);
    key.down_delay = single ? key.up_delay : times->GetFloat(kSctDownDelay);
    key.down_fade = single ? key.up_fade : times->GetFloat(kSctDownFade);
    // Finds either the part with exactly these times or the place where a new one keeps the list
    // sorted.
    const auto place = std::lower_bound(parts.begin(), parts.end(), KeyOf(key),
                                        [](const CCuePart& part, const PartKey& k) { return KeyOf(part) < k; });
    auto part = place;
    // The insert may reallocate the vector, so its returned iterator is used from here on and
    // `place` is not touched again.
    if (place == parts.end() || KeyOf(*place) != KeyOf(key)) part = parts.insert(place, key);
    part->channels.push_back(static_cast<uint32_t>(channel) + 1);
  }
  const auto count = static_cast<uint32_t>(parts.size());
  if (count <= limit) return parts;
  std::vector<CCuePart> merged;
  // Spreads the surplus parts evenly over the groups. Five parts with limit 2 add 3 to spare for
  // each group: the first joins one neighbour and carries 1 over, the second starts with 4 and
  // joins two, so the groups are 2 and 3 parts.
  uint32_t spare = 0;
  for (uint32_t i = 0; i < count;) {
    CCuePart kept = parts[i];
    PartKey sum = KeyOf(kept);
    uint32_t joined = 1;
    spare += count - limit;
    for (++i; spare >= limit && i < count; ++i, spare -= limit, ++joined) {
      const PartKey times = KeyOf(parts[i]);
      for (size_t t = 0; t < sum.size(); ++t) sum[t] += times[t];
      kept.channels.insert(kept.channels.end(), parts[i].channels.begin(), parts[i].channels.end());
    }
    // The average is taken over the joined parts, whatever the number of channels in each.
    kept.up_delay = sum[0] / static_cast<float>(joined);
    kept.down_delay = sum[1] / static_cast<float>(joined);
    kept.up_fade = sum[2] / static_cast<float>(joined);
    kept.down_fade = sum[3] / static_cast<float>(joined);
    merged.push_back(std::move(kept));
  }
  return merged;
}

bool IsChannelInParts(uint32_t channel, const std::vector<CCuePart>& parts) {
  return std::any_of(parts.begin(), parts.end(), [channel](const CCuePart& part) {
    return std::find(part.channels.begin(), part.channels.end(), channel) != part.channels.end();
  });
}
