#include "engine/timecode/time_value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "foundation/text/text_stream.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace time_value_test {

namespace {

CTimeValue Make(uint32_t rate, uint32_t h, uint32_t m, uint32_t s, uint32_t f) {
  CTimeValue value(rate);
  value.Set(h, m, s, f);
  return value;
}

std::string Text(const CTimeValue& value) {
  char buffer[32];
  LCharBufSink out(buffer, sizeof buffer);
  value.Format(out);
  return std::string(out.View());
}

TEST(TimeValue, DropFrameLabelsSkipTwoFramesEachMinuteButNotEachTenth) {
  const CTimeValue label = Make(29, 0, 1, 0, 2);
  EXPECT_EQ(label.ToUnits(1000), 60061u);
  CTimeValue back(29);
  back.FromUnits(60061, 1000);
  EXPECT_EQ(back, label);
  // Frame n of a ten-minute block starts at n x 1001/30 ms.
  const struct {
    uint32_t frame;
    CTimeValue label;
  } frames[] = {
      {1799, Make(29, 0, 0, 59, 29)},
      {1800, Make(29, 0, 1, 0, 2)},
      {17982, Make(29, 0, 10, 0, 0)},  // 1800 + 9 x 1798: the tenth minute keeps ;00
  };
  for (const auto& row : frames) {
    CTimeValue value(29);
    value.FromUnits(row.frame * 1001 / 30, 1000);
    EXPECT_EQ(value, row.label) << row.frame << " gave " << Text(value);
  }
}

TEST(TimeValue, CountPastADayWrapsAndSetRateKeepsTheTime) {
  CTimeValue value(30);
  value.FromUnits(86400 * 1000 + 34, 1000);
  EXPECT_EQ(value, Make(30, 0, 0, 0, 1));
  CTimeValue frames(24);
  frames.Set(0, 0, 0, 12);
  frames.SetRate(30);
  EXPECT_EQ(frames, Make(30, 0, 0, 0, 15));
  CTimeValue none(25);
  none.FromUnits(1234, 0);  // no units: the zero time, no division
  EXPECT_EQ(none, Make(25, 0, 0, 0, 0));
}

TEST(TimeValue, FormatWritesTheFieldsOfEachRate) {
  EXPECT_EQ(Text(Make(30, 0, 0, 0, 0)), "00:00:00:00");
  EXPECT_EQ(Text(Make(1, 12, 30, 0, 0)), "12:30:00");
  EXPECT_EQ(Text(Make(100, 1, 2, 3, 45)), "01:02:03.45");
  EXPECT_EQ(Text(Make(29, 23, 59, 59, 29)), "23:59:59:29");
}

TEST(TimeValue, ParseReadsFieldsFromHoursOnWithTheSignInFront) {
  const struct {
    std::string text;
    uint32_t rate;
    int sign;
    const char* time;
  } cases[] = {
      {"10", 30, 1, "10:00:00:00"},
      {"1:30", 30, 1, "01:30:00:00"},
      {"::90", 30, 1, "00:01:30:00"},
      {"-0:0:5", 30, -1, "00:00:05:00"},
      {"", 30, 1, "00:00:00:00"},
      {"0:0:1.5", 25, 1,
       "00:00:01:13"},  // a decimal point, whatever the locale; 12.5 frames round up
      {"0:0:0:50", 100, 1, "00:00:00.50"},
      {"1:2:3:4:5", 30, 1, "01:02:03:04"},  // reading stops after the frames
      {"0:1:0:0", 29, 1, "00:01:00:02"},    // a dropped label moves to ;02
      {"0:10:0:0", 29, 1, "00:10:00:00"},
      {"25:0:0", 30, 1, "01:00:00:00"},                // wraps into a day
      {"99999999999999999999", 30, 1, "11:39:44:00"},  // hours: wrapped in a double, no overflow
      {std::string(400, '9'), 30, 1, "00:00:00:00"},   // not a finite number
  };
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, locale)) continue;
    for (const auto& c : cases) {
      CTimeValue value(c.rate);
      value.Set(9, 9, 9, 9);
      EXPECT_EQ(value.Parse(c.text), c.sign) << c.text;
      EXPECT_EQ(Text(value), c.time) << c.text << " under " << locale;
      EXPECT_EQ(value.Rate(), c.rate);
    }
    std::setlocale(LC_ALL, saved.c_str());
  }
}

// Every label of a day at each rate comes back from a count of milliseconds
// and of 1/1024 s.
TEST(TimeValue, EveryLabelOfADaySurvivesTheRoundTripThroughUnits) {
  for (const uint32_t rate : {1u, 24u, 25u, 29u, 30u, 100u}) {
    const uint32_t frames_per_second = rate == 1 ? 1 : CTimeValue::EffectiveRate(rate);
    int failures = 0;
    for (const uint32_t units : {1000u, 1024u}) {
      for (uint32_t h = 0; h < 24 && failures < 5; ++h) {
        for (uint32_t m = 0; m < 60; ++m) {
          for (uint32_t s = 0; s < 60; ++s) {
            for (uint32_t f = 0; f < frames_per_second; ++f) {
              if (rate == 29 && s == 0 && m % 10 != 0 && f < 2) continue;  // dropped labels
              const CTimeValue value = Make(rate, h, m, s, rate == 1 ? 0 : f);
              CTimeValue back(rate);
              back.FromUnits(value.ToUnits(units), units);
              if (back != value && ++failures < 5) {
                ADD_FAILURE() << Text(value) << " at " << rate << " in " << units << " came back "
                              << Text(back);
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace

}  // namespace time_value_test
