// Curve import from comma-separated text, as spreadsheets and scripts write
// it: one point per line, "input,output", each a decimal integer 0..255
// (an optional sign and blanks around it; values outside are clamped), read
// as the point (input / 255, output / 255). Fields follow the CSV quoting
// rules ("" inside quotes is one quote). Lines end with CR, LF, CR LF or
// LF CR. A line whose fields are not two such numbers adds nothing; a line
// with a third field ends the import there, and the result says so, so the
// user learns how many points were taken.
// Any thread, on a curve that thread owns.
#pragma once

#include <cstdint>
#include <string_view>

class CAttCurve;

struct SCurveImport {
  uint32_t points = 0;        // points added to the curve
  bool stopped_early = false; // a line with a third field ended the import
};

// Adds the points of `text` to `curve` (a point at input 0 or 255 replaces
// the curve's end point there).
SCurveImport ImportCurveCsv(std::string_view text, CAttCurve& curve);
