// The settings of a console's controls that live in its window rather than
// in the state record: sliders, check boxes, time edits, input assignments
// and the scene file. The window owns one, keeps it in step with its
// controls, and hands it to the module chunks (console_chunks.h), which
// write and read it in the 'CNSL' chunk.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/text/lstr.h"

inline constexpr uint32_t kCslSliderMax = 256;    // the sliders' range 0..256
inline constexpr uint32_t kCslSlotMax = 512;      // input slots 1..512; 0 is none
inline constexpr uint32_t kCslMasterTypeMax = 2;

struct SCslControls {
  uint32_t master_slider = 256;  // 0..256
  bool bypass = false;
  bool simple = false;          // one fade time per scene
  bool auto_load = false;
  bool scene_time = false;
  bool auto_fade = false;
  uint32_t xfade_slider = 0;     // the crossfader slider, 0..256
  float up_delay = 0;           // the crossfader frame's time edits, seconds
  float up_fade = 0;
  float down_delay = 0;
  float down_fade = 0;
  bool link = false;
  bool scene_mix = false;
  bool number_mode = false;
  bool relative_edit = false;   // channel edits add to the level ("+" in the title)
  bool auto_step = false;
  uint32_t master_type = 0;     // 0 none, 1 scales the console levels, 2 the whole output
  bool dual_crossfader = false;
  uint32_t sub_xfade_slider = 0;  // 0..256
  // Input assignments: a slot 1..512 of the input frame, 0 for none.
  uint32_t master_slot = 0;
  uint32_t main_xfade_slot = 0;
  uint32_t sub_xfade_slot = 0;
  uint32_t scene_mix_slot = 1;  // the first scene-mix slot
  bool command_input_shown = false;
  LStr scene_file;              // location of the scene file; empty: none
  float wait = 0;               // seconds
  uint32_t automatic_slot = 0;
  bool automatic_toggle = false;
};
