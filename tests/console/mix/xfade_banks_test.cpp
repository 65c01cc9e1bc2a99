#include "console/mix/xfade_banks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <algorithm>
#include <initializer_list>
#include <string>

#include "console/state/console_state.h"
#include "foundation/records/rec.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace xfade_banks_test {

namespace {

using engine_test::ManualHost;

constexpr uint32_t kUnity = CCslXfadeBanks::kUnity;

struct Banks {
  Banks() : banks(&host, &state) {}
  // Levels of fader group g from channel 0 on, then both banks read again.
  void SetGroup(uint32_t g, std::initializer_list<uint8_t> levels) {
    uint32_t c = 0;
    for (uint8_t level : levels) state.SetGroupLevel(nullptr, g, c++, level);
    banks.Refresh();
  }
  // A frame of slots 1.. (start code 0).
  static void Fill(CDmxFrame& frame, std::initializer_list<uint8_t> slots) {
    frame.SetLength(1 + static_cast<uint32_t>(slots.size()));
    uint32_t k = 1;
    for (uint8_t v : slots) frame[k++] = v;
  }
  ManualHost host;
  CCslState state;
  CCslXfadeBanks banks;
  std::array<SFadeFactors, CCslXfadeBanks::kChannels> factors{};
};

struct ModeCase {
  const char* what;
  uint8_t all_modes;     // the state's mode of all channels
  uint8_t channel_mode;  // channel 0's own byte
  uint8_t input;
  uint8_t level;  // the console level (bank 0 at full manual position)
  uint32_t output_master;
  uint8_t expected;
};

class BankModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(BankModes, CombineTheConsoleLevelWithTheInput) {
  const ModeCase& c = GetParam();
  Banks b;
  LRecRef(b.state.Root()).SetU8(nullptr, kCslAllModes, c.all_modes);
  b.state.SetChannelMode(nullptr, 0, c.channel_mode);
  b.SetGroup(0, {c.level});
  CDmxFrame frame;
  Banks::Fill(frame, {c.input});
  b.banks.MixManual(frame, 1, kUnity, c.output_master, kUnity, kUnity, nullptr);
  EXPECT_EQ(frame[1], c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BankModes,
    ::testing::Values(ModeCase{"mix takes the input when higher", 0, 0, 100, 50, 256, 100},
                      ModeCase{"mix takes the level when higher", 0, 0, 50, 100, 256, 100},
                      ModeCase{"exc ignores the input", 1, 0, 200, 50, 256, 50},
                      ModeCase{"att at full gives the input", 2, 0, 255, 255, 256, 255},
                      ModeCase{"att at half rounds", 2, 0, 255, 128, 256, 128},
                      ModeCase{"att just below a half rounds down", 2, 0, 127, 1, 256, 0},
                      ModeCase{"att at a half rounds up", 2, 0, 128, 1, 256, 1},
                      ModeCase{"att in the middle of the range", 2, 0, 200, 100, 256, 78},
                      ModeCase{"add saturates", 4, 0, 200, 100, 256, 255},
                      ModeCase{"thru passes the input at output 0", 3, 0, 77, 200, 0, 77},
                      ModeCase{"mix at output 0 gives 0", 0, 0, 77, 200, 0, 0},
                      ModeCase{"exc at output 0 gives 0", 1, 0, 77, 200, 0, 0},
                      ModeCase{"att at output 0 gives 0", 2, 0, 77, 200, 0, 0},
                      ModeCase{"add at output 0 gives 0", 4, 0, 77, 200, 0, 0},
                      ModeCase{"output half scales", 1, 0, 0, 255, 128, 128},
                      ModeCase{"own mode when all is 5 or more", 5, 1, 200, 50, 256, 50},
                      ModeCase{"own mode ignored below 5", 0, 1, 200, 50, 256, 200},
                      ModeCase{"own mode past add mixes", 255, 7, 100, 50, 256, 100},
                      ModeCase{"own mode 5 mixes", 255, 5, 100, 50, 256, 100}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name) if (ch == ' ') ch = '_';
      return name;
    });

// Every level against every value of one other byte (an input byte or a
// master): the channels hold levels 0..255 twice, one render per value.
enum class Varied { kLevelMaster, kOutputMaster, kInput };

struct ArithmeticCase {
  const char* what;
  uint8_t mode;
  Varied varied;
  uint32_t level_master;   // when not varied
  uint32_t output_master;  // when not varied
  uint32_t (*expected)(uint32_t level, uint32_t value);
};

uint32_t Scaled(uint32_t level, uint32_t master) { return (level * master + 128) / 256; }

TEST(XfadeBanks, EveryLevelRoundsAsDocumentedForEveryMasterAndInput) {
  const ArithmeticCase cases[] = {
      {"exc, level master", 1, Varied::kLevelMaster, 0, kUnity, Scaled},
      {"exc, output master", 1, Varied::kOutputMaster, kUnity, 0, Scaled},
      {"att", 2, Varied::kInput, kUnity, kUnity,
       [](uint32_t level, uint32_t in) { return (in * level + 127) / 255; }},
      {"att, output master 100", 2, Varied::kInput, kUnity, 100,
       [](uint32_t level, uint32_t in) { return Scaled((in * level + 127) / 255, 100); }},
      {"add", 4, Varied::kInput, kUnity, kUnity,
       [](uint32_t level, uint32_t in) { return std::min(in + level, 255u); }},
      {"mix, level master 77", 0, Varied::kInput, 77, kUnity,
       [](uint32_t level, uint32_t in) { return std::max(in, Scaled(level, 77)); }},
  };
  for (const ArithmeticCase& c : cases) {
    SCOPED_TRACE(c.what);
    Banks b;
    LRecRef(b.state.Root()).SetU8(nullptr, kCslAllModes, c.mode);
    for (uint32_t k = 0; k < 512; ++k) b.state.SetGroupLevel(nullptr, 0, k, static_cast<uint8_t>(k));
    b.banks.Refresh();
    CDmxFrame frame;
    const uint32_t last = c.varied == Varied::kInput ? 255 : kUnity;
    for (uint32_t value = 0; value <= last; ++value) {
      frame.SetLength(513);
      for (uint32_t k = 1; k <= 512; ++k) frame[k] = c.varied == Varied::kInput ? static_cast<uint8_t>(value) : 0;
      b.banks.MixManual(frame, 512, c.varied == Varied::kLevelMaster ? value : c.level_master,
                        c.varied == Varied::kOutputMaster ? value : c.output_master, kUnity, kUnity, nullptr);
      for (uint32_t k = 0; k < 512; ++k) {
        ASSERT_EQ(frame[k + 1], c.expected(k % 256, value)) << "level " << k % 256 << ", value " << value;
      }
    }
  }
}

TEST(XfadeBanks, ChannelsAtOrPastTheCountKeepTheirInputAndTheFrameIsAlwaysWhole) {
  Banks b;
  LRecRef(b.state.Root()).SetU8(nullptr, kCslAllModes, 1);  // Exc: the input would vanish
  b.SetGroup(0, {9, 9, 9});
  CDmxFrame frame;
  Banks::Fill(frame, {50, 60, 70, 80});
  frame.SetStartCode(0);
  b.banks.MixManual(frame, 2, kUnity, 128, kUnity, kUnity, nullptr);
  EXPECT_EQ(frame.Length(), 513u);
  EXPECT_EQ(frame.StartCode(), 0);
  EXPECT_EQ(frame[1], 5);   // (9 x 128 + 128) >> 8
  EXPECT_EQ(frame[2], 5);
  EXPECT_EQ(frame[3], 70);  // past the count: input, unscaled
  EXPECT_EQ(frame[4], 80);
  EXPECT_EQ(frame[5], 0);  // the short frame was lengthened with zeros

  // Mix, Att and Add see 0 for slots the input did not have.
  LRecRef(b.state.Root()).SetU8(nullptr, kCslAllModes, 4);
  Banks::Fill(frame, {50});
  b.SetGroup(0, {9, 9, 9});
  b.banks.MixManual(frame, 3, kUnity, kUnity, kUnity, kUnity, nullptr);
  EXPECT_EQ(frame[1], 59);
  EXPECT_EQ(frame[3], 9);
}

TEST(XfadeBanks, TheLevelMasterScalesAndTheSceneMixRaises) {
  Banks b;
  LRecRef(b.state.Root()).SetU8(nullptr, kCslAllModes, 1);
  b.SetGroup(0, {255, 255, 10});
  CDmxFrame frame;
  std::array<uint8_t, 512> mix{};
  mix[1] = 200;
  mix[2] = 5;
  b.banks.MixManual(frame, 3, 128, kUnity, kUnity, kUnity, mix.data());
  EXPECT_EQ(frame[1], 128);
  EXPECT_EQ(frame[2], 200);  // the scene mix is higher
  EXPECT_EQ(frame[3], 5);    // (10 x 128 + 128) >> 8 = 5
  EXPECT_EQ(b.banks.Current()[0], 255);  // before the master
}

TEST(XfadeBanks, TimedRenderTruncatesAndManualRenderRounds) {
  Banks b;
  LRecRef(b.state.Root()).SetU8(nullptr, kCslAllModes, 1);
  b.SetGroup(1, {0, 40, 200, 200});
  b.SetGroup(0, {255, 40, 100, 200});
  ASSERT_EQ(b.banks.ActiveBank(), 1u);
  b.banks.SetActiveBank(0);  // fading from bank 1 to bank 0
  b.factors[0] = {0.5f, 0.0f};
  b.factors[1] = {0.3f, 0.9f};
  b.factors[2] = {1.0f, 0.25f};  // falling: the down factor
  b.factors[3] = {0.7f, 0.1f};
  CDmxFrame frame;
  b.banks.MixTimed(frame, 4, kUnity, kUnity, b.factors, nullptr);
  EXPECT_EQ(frame[1], 127);  // 0 -> 255 at 0.5, truncated
  EXPECT_EQ(frame[2], 40);   // equal levels whatever the factors
  EXPECT_EQ(frame[3], 175);
  EXPECT_EQ(frame[4], 200);

  b.banks.MixManual(frame, 1, kUnity, kUnity, 128, 128, nullptr);
  EXPECT_EQ(frame[1], 128);
  // Full manual positions give bank 0, zero gives bank 1, whatever the active bank.
  for (uint32_t active : {0u, 1u}) {
    b.banks.SetActiveBank(active);
    b.banks.MixManual(frame, 3, kUnity, kUnity, kUnity, kUnity, nullptr);
    EXPECT_EQ(frame[1], 255);
    EXPECT_EQ(frame[3], 100);
    b.banks.MixManual(frame, 3, kUnity, kUnity, 0, 0, nullptr);
    EXPECT_EQ(frame[1], 0);
    EXPECT_EQ(frame[3], 200);
  }
  // Different positions: rising channels follow A, falling ones B.
  b.banks.MixManual(frame, 3, kUnity, kUnity, kUnity, 0, nullptr);
  EXPECT_EQ(frame[1], 255);
  EXPECT_EQ(frame[3], 200);
}

TEST(XfadeBanks, SetBankStartsTheNextFadeFromTheLevelsLastRendered) {
  Banks b;
  LRecRef(b.state.Root()).SetU8(nullptr, kCslAllModes, 1);
  CDmxFrame scene;
  Banks::Fill(scene, {200, 100});
  b.banks.SetBank(0, &scene);
  b.factors.fill({0.5f, 0.5f});
  CDmxFrame frame;
  b.banks.MixTimed(frame, 3, kUnity, kUnity, b.factors, nullptr);  // interrupted half-way
  EXPECT_EQ(frame[1], 100);
  EXPECT_EQ(frame[2], 50);

  CDmxFrame next;
  Banks::Fill(next, {0, 0, 0});
  next.SetLength(2);  // channel 1 only: channels 2..512 become 0
  next[1] = 10;
  b.banks.SetBank(1, &next);
  EXPECT_EQ(b.banks.ActiveBank(), 1u);
  b.factors.fill({0.0f, 0.0f});
  b.banks.MixTimed(frame, 3, kUnity, kUnity, b.factors, nullptr);
  EXPECT_EQ(frame[1], 100);  // no jump
  EXPECT_EQ(frame[2], 50);
  EXPECT_EQ(b.banks.BankLevels(1)[0], 10);
  EXPECT_EQ(b.banks.BankLevels(1)[1], 0);

  // Without a frame the bank comes from its fader group.
  b.state.SetGroupLevel(nullptr, 0, 1, 33);
  b.banks.SetBank(0, nullptr);
  EXPECT_EQ(b.banks.BankLevels(0)[1], 33);
}

TEST(XfadeBanks, FaderEditsReachTheBanksAtOnceOnlyForOneLevelOfTheFirstTwoGroups) {
  Banks b;
  b.state.SetGroupLevel(nullptr, 0, 3, 30);
  b.state.SetGroupLevel(nullptr, 1, 511, 31);
  EXPECT_EQ(b.banks.BankLevels(0)[3], 30);
  EXPECT_EQ(b.banks.BankLevels(1)[511], 31);

  // A third group, and a whole-array change, wait for the next Refresh.
  ASSERT_TRUE(LRecRef(b.state.FaderSet()).InsertItem(nullptr, kFdsGroups, 2, LRec::Create(&FaderGroupSchema())));
  b.state.SetGroupLevel(nullptr, 2, 3, 99);
  EXPECT_EQ(b.banks.BankLevels(0)[3], 30);
  EXPECT_EQ(b.banks.BankLevels(1)[3], 0);
  EXPECT_EQ(b.banks.Mode(3), 0);  // nothing else took the level either
  uint8_t levels[3] = {7, 8, 9};
  LRecRef(b.state.FaderGroup(0)).SetArrayUndo(nullptr, kFdgLevels, levels, 3);
  EXPECT_EQ(b.banks.BankLevels(0)[0], 0);
  b.banks.Refresh();
  EXPECT_EQ(b.banks.BankLevels(0)[0], 7);
  EXPECT_EQ(b.banks.BankLevels(0)[3], 0);  // a short array loads zeros past its end

  // With one group left, loading bank 1 leaves it as it was.
  LRecRef(b.state.FaderSet()).DeleteItem(nullptr, kFdsGroups, 2);
  LRecRef(b.state.FaderSet()).DeleteItem(nullptr, kFdsGroups, 1);
  b.banks.Refresh();
  EXPECT_EQ(b.banks.BankLevels(1)[511], 31);
}

TEST(XfadeBanks, OwnModesApplyOnlyOnceTheModeOfAllChannelsIsFiveOrMore) {
  Banks b;  // the state starts with 255: own modes
  b.state.SetChannelMode(nullptr, 4, 2);
  EXPECT_EQ(b.banks.Mode(4), 2);
  LRecRef(b.state.Root()).SetU8(nullptr, kCslAllModes, 1);
  EXPECT_EQ(b.banks.Mode(4), 1);
  EXPECT_EQ(b.banks.Mode(0), 1);
  b.state.SetChannelMode(nullptr, 4, 4);
  EXPECT_EQ(b.banks.Mode(4), 1);
  LRecRef(b.state.Root()).SetU8(nullptr, kCslAllModes, 5);
  EXPECT_EQ(b.banks.Mode(4), 4);
  EXPECT_EQ(b.banks.Mode(0), 0);
  uint8_t modes[2] = {3, 3};
  LRecRef(b.state.FaderSet()).SetArrayUndo(nullptr, kFdsModes, modes, 2);
  EXPECT_EQ(b.banks.Mode(1), 3);
  EXPECT_EQ(b.banks.Mode(4), 0);  // past the array: Mix
}

}  // namespace

}  // namespace xfade_banks_test
