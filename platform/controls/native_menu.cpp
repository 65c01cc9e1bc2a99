#include "platform/controls/native_menu.h"

namespace platform {

std::string FormatMenuTitle(std::string_view title, std::string_view app_name) {
  std::string out;
  out.reserve(title.size());
  for (size_t i = 0; i < title.size(); ++i) {
    if (title[i] == '%' && i + 1 < title.size() && title[i + 1] == '0') {
      out.append(app_name);
      ++i;
    } else {
      out.push_back(title[i]);
    }
  }
  return out;
}

std::string MenuKeyShownText(uint32_t key_character, uint32_t key_flags) {
  if (key_character < 32 || key_character > 126 || (key_flags & kMenuKeyFlagNone)) return {};
  std::string out;
  if (key_flags & kMenuKeyFlagControl) out += "Meta+";
  if (!(key_flags & kMenuKeyFlagNoCommand)) out += "Ctrl+";
  if (key_flags & kMenuKeyFlagOption) out += "Alt+";
  if (key_flags & kMenuKeyFlagShift) out += "Shift+";
  if (key_character == ' ') {
    out += "Space";
  } else {
    const char c = static_cast<char>(key_character);
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

}  // namespace platform
