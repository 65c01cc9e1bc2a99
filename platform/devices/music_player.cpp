#include "platform/devices/music_player.h"

namespace platform {

std::string ChooseMusicPlayer(const std::vector<std::string>& players, std::string_view setting) {
  std::string wanted;
  if (!setting.empty()) {
    if (!setting.starts_with(kMprisNamePrefix)) wanted = kMprisNamePrefix;
    wanted += setting;
  }
  for (const std::string& name : players) {
    if (!std::string_view(name).starts_with(kMprisNamePrefix)) continue;
    if (wanted.empty() || name == wanted) return name;
    // A player that runs several instances numbers them after a dot.
    if (name.size() > wanted.size() && name.starts_with(wanted) && name[wanted.size()] == '.')
      return name;
  }
  return {};
}

}  // namespace platform
