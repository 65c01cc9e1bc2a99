// A console's preference keys: its own, in its module node, and the
// application-wide last settings a new console starts with, in the "csl"
// family group.
// Module node, in this order: "exclusive", "fader", "subfader" (512
// integers each: channel modes, group 0 and group 1 levels); "mastertype",
// "dualcross", "master", "bypass"; the input slots "slchmaster",
// "slchmainx", "slchsubx", "slchauto", "slchscnmix" and "slchautotgl";
// "scenemode" (1 - snmd); "xfader", "subxsl"; the times "xudtime",
// "xuftime", "xddtime", "xdftime", "xwttime" (seconds, single precision);
// "autostep", "autoload", "scenetime", "autofade"; "scnmix", "snumber",
// "simple", "link"; "scenefile" (only when there is one); the view keys
// "vwfdrh", "vwsingle", "vwcmdin", "vwsldr", "vwval", "vwpct", "vwname";
// "relmdf"; and node "prefs", the state record (LRec::SaveToPrefs). The
// window adds "wpos" and node "selsuit" after "relmdf".
// Reading takes each key with the present value as its default, so a
// missing key changes nothing; arrays set as many entries as are stored (at
// most 512); values are bounded as in the module chunks.
// Last settings: "lastplace" (written by the window first), then the keys of
// SCslLastSettings in its order; booleans read as "not 0".
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/text/lstr.h"

class LPrefNode;
struct CConsoleContext;
struct SCslControls;

void WriteConsoleKeys(LPrefNode& node, const CConsoleContext& context, const SCslControls& controls);
// Reads the keys into the state record and `controls`; the window then
// applies them (the driver's hold, master level, crossfader positions, scene
// frames, the scene file opened, the title).
void ReadConsoleKeys(LPrefNode& node, const CConsoleContext& context, SCslControls& controls);

// What a new console starts with, shared by all consoles of the process.
struct SCslLastSettings {
  LStr folder;                    // "fspec": folder of the last scene file
  bool scene_number = false;      // "lastscnnum"
  bool simple = false;            // "lastsimple"
  bool link = false;              // "lastlink"
  bool use_wait = false;          // "lastusewait"
  bool digit_mode = false;        // "lastdigmode": the channel list's value display
  long auto_apply_range = 0;      // "lastautoapprange"
  long fader_height = 0;          // "lastvwprffdrh"
  bool single_view = false;       // "lastvwsingle"
  bool command_input = false;     // "lastvwcmdin"
  bool sliders = true;            // "lastvwsldr"
  bool values = true;             // "lastvwval"
  bool percent = false;           // "lastvwpct"
  bool names = false;             // "lastvwname"
  bool ascii_percent = false;     // "lastjasciidec": ASCII exports write levels in percent
  bool relative_edit = false;     // "otherchmdf"
  double back_time = 3.0;         // "backtime", seconds
  bool use_back_time = false;     // "usebacktime"
  bool ignore_arrow_keys = true;  // "ignorearrowkey" while fading
  long master_type = 0;           // "lastmastertype"
  bool dual_crossfader = false;   // "lastdualcross"
  long channel_mode = 255;        // "lastchmode": chmd
};

// The process's last settings.
SCslLastSettings& ConsoleLastSettings();

void SaveConsoleLastSettings(LPrefNode& group, const SCslLastSettings& last);
// A missing key keeps the value it has.
void LoadConsoleLastSettings(LPrefNode& group, SCslLastSettings& last);
