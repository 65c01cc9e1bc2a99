#include "levels/attenuator/curve_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "levels/attenuator/att_curves.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace curve_csv_test {

namespace {

// Points as levels 0..255, as the user typed them.
using Levels = std::vector<std::pair<int, int>>;

Levels LevelsOf(const CAttCurve& curve) {
  Levels levels;
  for (const SAttPoint& point : curve.Points()) {
    levels.emplace_back(static_cast<int>(point.x * 255.0f + 0.5f), static_cast<int>(point.y * 255.0f + 0.5f));
  }
  return levels;
}

}  // namespace

TEST(CurveCsv, FilesFromOtherProgramsImportTheirPoints) {
  // python_*.csv: /usr/bin/python3's csv.writer with QUOTE_ALL and each of
  // the four line ends as lineterminator, rows [" 0","+10"], ["128","64"],
  // ['"64"'," 32"] (a quoted quote: no number), ["300","-5"] (clamped).
  // spreadsheet.csv: written by hand as spreadsheets export (a header row,
  // every field quoted, CR LF).
  // third_field.csv: written by hand; the line "40,80,120" ends the import.
  struct Case {
    const char* file;
    Levels points;
    uint32_t imported;
    bool stopped_early;
  };
  const Levels kPython = {{0, 10}, {128, 64}, {255, 0}};
  const Case cases[] = {
      {"python_cr.csv", kPython, 3, false},
      {"python_lf.csv", kPython, 3, false},
      {"python_crlf.csv", kPython, 3, false},
      {"python_lfcr.csv", kPython, 3, false},
      {"spreadsheet.csv", {{0, 0}, {51, 0}, {255, 255}}, 3, false},
      {"third_field.csv", {{0, 0}, {12, 200}, {40, 80}, {255, 255}}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = file_test::ReadSourceFile(std::string("tests/levels/attenuator/csv/") + c.file);
    CAttCurve curve;
    const SCurveImport result = ImportCurveCsv(text, curve);
    EXPECT_EQ(LevelsOf(curve), c.points);
    EXPECT_EQ(result.points, c.imported);
    EXPECT_EQ(result.stopped_early, c.stopped_early);
  }
}

TEST(CurveCsv, FieldsMustBeWholeLevels) {
  struct Case {
    const char* text;
    Levels points;
  };
  const Case cases[] = {
      {"128,64", {{0, 0}, {128, 64}, {255, 255}}},
      {"  7 , 9 \n", {{0, 0}, {7, 9}, {255, 255}}},
      {"1.5,9\n-,3\n5\n,\n", {{0, 0}, {255, 255}}},
      {"99999999999999999999999,-99999999999999999999", {{0, 0}, {255, 0}}},
      {"\"1\"\"2\",3", {{0, 0}, {255, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CAttCurve curve;
    ImportCurveCsv(c.text, curve);
    EXPECT_EQ(LevelsOf(curve), c.points);
  }
}

}  // namespace curve_csv_test
