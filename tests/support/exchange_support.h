// Helpers of the console exchange tests: the fixture files beside them and
// the small console whose USITT export is kept as golden files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "console/scenes/scene_set.h"
#include "engine/modules/patch_conv_req.h"

namespace exchange_test {

// The bytes of tests/console/exchange/fixtures/<name>.
inline std::string Fixture(const std::string& name) {
  const char* const root = std::getenv("QUORVANE_SOURCE_DIR");
  const std::string path = std::string(root ? root : ".") + "/tests/console/exchange/fixtures/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path << " (QUORVANE_SOURCE_DIR names the source tree)";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint8_t Level(const CSceneSet& set, uint32_t n, uint32_t channel) {
  uint8_t frame[kSceneTurnSize] = {};
  CSceneHandle handle;
  handle.Reference(set.Scene(n));
  handle.GetLevels(frame, sizeof frame);
  return frame[channel];
}

// Two scenes: cue 1 "Open" with times, a link to the next, a wait, two
// levels and channel 7 with its own times; cue 2.5 with channel 512 at 1.
inline void FillGoldenConsole(CSceneSet& set) {
  RegisterSceneSchemas();
  set.AppendNew(nullptr);
  set.AppendNew(nullptr);
  set.SetNumber(nullptr, 0, "1");
  set.SetName(nullptr, 0, "Open");
  set.SetUpFade(nullptr, 0, 3);
  set.SetDownFade(nullptr, 0, 2);
  set.SetUpDelay(nullptr, 0, 1);
  set.SetWait(nullptr, 0, 5);
  set.SetLink(nullptr, 0, 1);
  set.SetLevel(nullptr, 0, 1, 255);
  set.SetLevel(nullptr, 0, 5, 10);
  set.SetLevel(nullptr, 0, 7, 128);
  CSceneHandle first;
  first.Reference(set.Scene(0));
  LRecRef times(first.GetOrAddChanTiming(nullptr, 6));
  times.SetFloat(nullptr, kSctUpDelay, 0.5f);
  times.SetFloat(nullptr, kSctDownDelay, 0);
  times.SetFloat(nullptr, kSctUpFade, 6);
  times.SetFloat(nullptr, kSctDownFade, 6);
  set.SetNumber(nullptr, 1, "2.5");
  set.SetLevel(nullptr, 1, 512, 1);
}

// The patch the golden export writes.
inline CPatchConvReq GoldenPatch() {
  CPatchConvReq patch;
  patch.pairs = {{1, 1}, {2, 0}, {3, 7}};
  return patch;
}

}  // namespace exchange_test
