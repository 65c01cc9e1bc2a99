// The last fade, wait and chase times a user typed, shared by every module
// that offers them as defaults (the console's new scenes, the chaser). The
// application reads and writes them with its preferences, under
// "common"/"plom" ("lastupdelaytime" ... "lastwaittime", the chase values).
// Main thread.
#pragma once

struct SLastUsedValues {
  double up_delay = 0;
  double up_fade = 2.5;
  double down_delay = 0;
  double down_fade = 2.5;
  double wait = 10.0;
  double chase_rate = 2.0;
  long chase_fade = 0;
  double chase_fade_in = 0;
  double chase_fade_out = 0;
  long chase_direction = 0;
};
